#include <string>
#include <vector>

#include "tests/support/AppFixture.h"

#include "foundation/ApplPreferences.h"
#include "foundation/Assets.h"
#include "foundation/PeriodicTimer.h"
#include "foundation/PictureButton.h"
#include "foundation/SoundPlayer.h"
#include "game/GameField.h"
#include "game/PlayerHolder.h"
#include "platform/Application.h"
#include "platform/MenuBar.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerRecordWindow.h"
#include "shell/FileTypes.h"
#include "shell/Menu.h"

namespace {

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, LayoutAndControlsInCreationOrder) {
  Start();
  EXPECT_EQ(W().Title(), "RuvakiSendoru");
  EXPECT_EQ(W().Width(), 333);
  EXPECT_EQ(W().Height(), 333);
  EXPECT_EQ(W().Frame(), Window::DocumentFrame);
  EXPECT_TRUE(W().Visible());
  EXPECT_EQ(W().MenuBar(), Menu());
  EXPECT_EQ(app_->MenuBar(), Menu());

  struct Place {
    std::string name;
    int index, left, top, width, height;
  };
  const std::vector<Place> expected = {
      {"MoveMenu", -1, 0, 0, 0, 0},          {"TheGamePoint", -1, 41, 303, 251, 20},
      {"TheDice", -1, 41, 5, 251, 30},       {"ThePlayerHolder", 0, 5, 270, 30, 60},
      {"ThePlayerHolder", 1, 298, 270, 30, 60}, {"QuitButton", -1, 5, 5, 30, 30},
      {"StartButton", -1, 298, 5, 30, 30},   {"TheGameField", -1, 40, 40, 253, 253},
  };
  ASSERT_EQ(W().ControlCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < W().ControlCount(); ++i) {
    const Control& c = *W().ControlAt(i);
    const Place& p = expected[static_cast<std::size_t>(i)];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(c.Name, p.name);
    EXPECT_EQ(c.Index, p.index);
    if (p.name == "MoveMenu") continue;
    EXPECT_FALSE(c.TabStop()) << "no visible control is in the keyboard order";
    EXPECT_EQ(c.Left(), p.left);
    EXPECT_EQ(c.Top(), p.top);
    EXPECT_EQ(c.Width(), p.width);
    EXPECT_EQ(c.Height(), p.height);
  }
  // The board sits in the middle of the width.
  EXPECT_EQ(W().TheGameField().Left(), 333 - W().TheGameField().Left() - 253);
  EXPECT_EQ(&W().ThePlayerHolder(1), W().ControlAt(4));
  EXPECT_EQ(W().ThePlayerHolder(0).TabIndex(), 3);
  EXPECT_EQ(W().ThePlayerHolder(1).TabIndex(), 4);

  const std::vector<std::pair<PeriodicTimer*, int>> timers = {
      {&W().StartingWait(), 100}, {&W().EndingWait(), 100}, {&W().DiceHeltz(), 20},
      {&W().GameHeltz(), 30}};
  for (const auto& [t, designPeriod] : timers) {
    EXPECT_EQ(t->RefStatus(), 0);
    EXPECT_EQ(t->Mode(), 0);
    EXPECT_EQ(t->Period(), designPeriod);
  }
  // A second call of the accessor finds the open window.
  const int windows = WindowCount();
  EXPECT_EQ(MainWindow(), main_);
  EXPECT_EQ(WindowCount(), windows);
}

TEST_F(MainWindowTest, FirstStartWithoutSettingsRunsOnDefaults) {
  Start();
  ASSERT_TRUE(FileTypes::pPrefsData);
  EXPECT_EQ(FileTypes::pPrefsData->Name, "PrefsData");
  EXPECT_EQ(FileTypes::pPrefsData->Extensions, "");
  EXPECT_EQ(FileTypes::pPrefsData->MacType, "PREF");
  EXPECT_EQ(FileTypes::pPrefsData->MacCreator, "RvSd");

  EXPECT_EQ(Settings(), "03031050305030");
  EXPECT_EQ(W().GameResult, -1);
  EXPECT_FALSE(W().TheGameField().RefSingleAction());
  ASSERT_TRUE(W().ItsSoundPlayer);
  EXPECT_EQ(W().ItsSoundPlayer->RefVolume(), 0);
  EXPECT_EQ(W().ThePlayerHolder(0).RefPlayer(), 3);
  EXPECT_EQ(W().ThePlayerHolder(1).RefPlayer(), 0);
  EXPECT_FALSE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(W().TheGameField().CurrentMouseCursor(), Move0cursor());
  EXPECT_EQ(W().ThePlayerHolder(0).CurrentMouseCursor(), ButtonCursor());
  EXPECT_TRUE(W().StartButton().RefButtonEnable());

  RunMenuEnablingPass();
  EXPECT_TRUE(W().GameMenuPlayerD(1)->Checked());
  EXPECT_FALSE(W().GameMenuPlayerD(0)->Checked());
  EXPECT_TRUE(W().GameMenuMacLevel(2)->Checked());
  EXPECT_FALSE(W().GameMenuSingle()->Checked());
  EXPECT_TRUE(W().GameMenuSoundVol(0)->Checked());

  EXPECT_EQ(SettingsFile(), std::nullopt) << "nothing is written before the application closes";
  Stop();
  EXPECT_EQ(SettingsFile(), "0003031050305030");
}

TEST_F(MainWindowTest, ShortStoredSettingsAreCompletedAndRead) {
  Start("1302B1");
  EXPECT_EQ(Settings(), "1302B150305030");
  EXPECT_TRUE(W().TheGameField().RefSingleAction());
  EXPECT_EQ(W().ThePlayerHolder(0).RefPlayer(), 3);
  EXPECT_EQ(W().ThePlayerHolder(1).RefPlayer(), 0);
  EXPECT_EQ(W().ItsSoundPlayer->RefVolume(), 1);
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_TRUE(W().ItsPlayerRecordWindow->Visible());
  EXPECT_EQ(W().ItsPlayerRecordWindow->Left() - W().Left(), 30);
  EXPECT_EQ(W().ItsPlayerRecordWindow->Top() - W().Top(), 30);

  RunMenuEnablingPass();
  EXPECT_TRUE(W().GameMenuPlayerD(1)->Checked());
  EXPECT_TRUE(W().GameMenuMacLevel(1)->Checked());
  EXPECT_TRUE(W().GameMenuSingle()->Checked());
  EXPECT_TRUE(W().GameMenuSoundVol(1)->Checked());
}

TEST_F(MainWindowTest, LongStoredSettingsKeepTheirExtraBytes) {
  Start("03031050305030ABCDEF");
  EXPECT_EQ(Settings(), "03031050305030ABCDEF");
  W()._GameMenuSingle_Action();
  Stop();
  EXPECT_EQ(SettingsFile(), "0013031050305030ABCDEF");
}

TEST_F(MainWindowTest, HolderClickPopsUpItsSidesPlayerMenuOnlyWhileSelectable) {
  Start(kPersonsBoth);
  std::vector<std::vector<std::string>> popped;
  MenusForTesting::SetPopupChooser([&](const std::vector<std::string>& rows) {
    popped.push_back(rows);
    return -1;
  });
  W().ThePlayerHolder(1).DeliverMouseDown(10, 10);
  W().ThePlayerHolder(1).DeliverMouseUp(10, 10);
  ASSERT_EQ(popped.size(), 1u);
  EXPECT_EQ(static_cast<int>(popped[0].size()), W().GameMenuTurn1()->Count());

  W().GameStart();
  W().ThePlayerHolder(0).DeliverMouseDown(10, 10);
  W().ThePlayerHolder(0).DeliverMouseUp(10, 10);
  EXPECT_EQ(popped.size(), 1u) << "no menu during a game";
  MenusForTesting::SetPopupChooser({});
}

}  // namespace
