/*
 * Starts the whole application through the AppTest fixture and checks the main window as it comes
 * up. The first tests cover the window's size, its controls in creation order, their timers and
 * their layout against the pictures they show. Later tests cover the settings string: defaults on
 * a first start, completion of a short stored string, and the extra characters of a long one,
 * together with what is written back when Stop closes the application. The last test covers the
 * pop-up player menu opened by clicking a player holder. Start, W, Settings, SettingsFile and Stop
 * come from the fixture.
 */
#include <string>
#include <utility>
#include <vector>

#include "tests/support/AppFixture.h"

#include "foundation/ApplPreferences.h"
#include "foundation/Assets.h"
#include "foundation/PeriodicTimer.h"
#include "foundation/PictureButton.h"
#include "foundation/SoundPlayer.h"
#include "game/GameDice.h"
#include "game/GameField.h"
#include "game/GamePointDisplay.h"
#include "game/PlayerHolder.h"
#include "platform/Application.h"
#include "platform/MenuBar.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerRecordWindow.h"
#include "shell/FileTypes.h"
#include "shell/Menu.h"
#include "tests/support/Layout.h"

namespace {

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, WindowAndControlsInCreationOrder) {
  Start();
  EXPECT_EQ(W().Title(), "RuvakiSendoru");
  EXPECT_EQ(W().Width(), 333);
  EXPECT_EQ(W().Height(), 333);
  EXPECT_EQ(W().Frame(), Window::DocumentFrame);
  EXPECT_TRUE(W().Visible());
  // The window and the application both hold the single shared bar that Menu returns.
  EXPECT_EQ(W().MenuBar(), Menu());
  EXPECT_EQ(app_->MenuBar(), Menu());

  // Name and array index of each control in the order it was created. Non-array controls carry
  // index -1, and the two player holders are elements 0 and 1 of one control array.
  const std::vector<std::pair<std::string, int>> built = {
      {"MoveMenu", -1},       {"TheGamePoint", -1}, {"TheDice", -1},     {"ThePlayerHolder", 0},
      {"ThePlayerHolder", 1}, {"QuitButton", -1},   {"StartButton", -1}, {"TheGameField", -1},
  };
  ASSERT_EQ(W().ControlCount(), static_cast<int>(built.size()));
  for (int i = 0; i < W().ControlCount(); ++i) {
    const Control& c = *W().ControlAt(i);
    SCOPED_TRACE(built[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(c.Name, built[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(c.Index, built[static_cast<std::size_t>(i)].second);
    if (c.Name != "MoveMenu") {
      // MoveMenu is left out of this check, so its tab stop is not checked either way.
      EXPECT_FALSE(c.TabStop()) << "no visible control is in the keyboard order";
    }
  }
  EXPECT_EQ(&W().ThePlayerHolder(1), W().ControlAt(4));
  // Each holder's tab index equals its position in the creation order, 3 and 4.
  EXPECT_EQ(W().ThePlayerHolder(0).TabIndex(), 3);
  EXPECT_EQ(W().ThePlayerHolder(1).TabIndex(), 4);

  const std::vector<std::pair<PeriodicTimer*, int>> timers = {{&W().StartingWait(), 100},
                                                              {&W().EndingWait(), 100},
                                                              {&W().DiceHeltz(), 20},
                                                              {&W().GameHeltz(), 30}};
  // Each timer starts with a RefStatus of 0, a Mode of 0 and the period it was designed with.
  for (const auto& [t, designPeriod] : timers) {
    EXPECT_EQ(t->RefStatus(), 0);
    EXPECT_EQ(t->Mode(), 0);
    EXPECT_EQ(t->Period(), designPeriod);
  }
  // A second call of the accessor finds the open window.
  const int windows = WindowCount();
  // The accessor returns the window the fixture already opened, and the window count stays the
  // same.
  EXPECT_EQ(MainWindow(), main_);
  EXPECT_EQ(WindowCount(), windows);
}

// Each control shows its picture at the picture's own size, the backdrop fills the window, and the
// controls lie as a player knows the board: the quit and start buttons in the top corners with
// the die between them, the board centred below, the point bar under it, and each side's player
// icon in its bottom corner beside the point bar, the second side's mirroring the first's.
TEST_F(MainWindowTest, TheControlsFitTheirPicturesAndLieAroundTheBoard) {
  Start();
  // LayoutFaults lists every layout problem it finds, so an empty list means it found none.
  EXPECT_EQ(LayoutFaults(W()), std::vector<std::string>{});
  const int width = W().Width(), height = W().Height();
  // The backdrop picture has exactly the window's size, 333 by 333.
  EXPECT_EQ(std::pair(BackPict()->Width(), BackPict()->Height()), std::pair(width, height));
  const std::vector<std::pair<const Control*, std::pair<int, int>>> pictured = {
      {&W().TheGameField(), {FieldPict()->Width(), FieldPict()->Height()}},
      {&W().TheGamePoint(), {PointBarPict()->Width(), PointBarPict()->Height()}},
      {&W().TheDice(), {DiceBackPict()->Width(), DiceBackPict()->Height()}},
      {&W().QuitButton(), {QuitButtonPictN()->Width(), QuitButtonPictN()->Height()}},
      {&W().StartButton(), {StartButtonPictN()->Width(), StartButtonPictN()->Height()}},
      // A side's panel is its half of the picture.
      {&W().ThePlayerHolder(0), {PlayerDispPict()->Width() / 2, PlayerDispPict()->Height()}},
      {&W().ThePlayerHolder(1), {PlayerDispPict()->Width() / 2, PlayerDispPict()->Height()}},
  };
  for (const auto& [control, size] : pictured)
    EXPECT_EQ(std::pair(control->Width(), control->Height()), size) << control->Name;

  const Box quit = BoxOf(W().QuitButton()), start = BoxOf(W().StartButton());
  const Box dice = BoxOf(W().TheDice()), field = BoxOf(W().TheGameField());
  const Box bar = BoxOf(W().TheGamePoint());
  const Box first = BoxOf(W().ThePlayerHolder(0)), second = BoxOf(W().ThePlayerHolder(1));
  // The quit button's left offset is the margin, and every corner check below is measured against
  // it.
  const int margin = quit.left;
  EXPECT_EQ(quit.top, margin) << "the quit button is not in the corner";
  EXPECT_EQ(start.top, margin);
  EXPECT_EQ(width - start.right, margin) << "the start button is not in the corner";
  EXPECT_EQ(dice.top, quit.top);
  EXPECT_LE(quit.right, dice.left);
  EXPECT_LE(dice.right, start.left);
  EXPECT_EQ(field.left, width - field.right) << "the board is not centred";
  EXPECT_LE(quit.bottom, field.top);
  EXPECT_LE(field.bottom, bar.top);
  EXPECT_EQ(bar.left, width - bar.right) << "the point bar is not centred";
  EXPECT_EQ(first.left, margin) << "the first side's icon is not in its corner";
  // "At most the margin" lets an icon sit lower than the margin would put it, but never farther
  // from the bottom edge.
  EXPECT_LE(height - first.bottom, margin) << "the first side's icon is not in its corner";
  EXPECT_LE(first.top, bar.top) << "the point bar is not beside the icons";
  EXPECT_LE(bar.bottom, first.bottom) << "the point bar is not beside the icons";
  // The second icon's left gap equals the first icon's right gap, which makes the two a mirror
  // image across the window.
  EXPECT_EQ(second.left, width - first.right) << "the second side does not mirror the first";
  EXPECT_EQ(second.top, first.top);
  EXPECT_LE(first.right, bar.left);
  EXPECT_LE(bar.right, second.left);
}

TEST_F(MainWindowTest, FirstStartWithoutSettingsRunsOnDefaults) {
  Start();
  ASSERT_TRUE(FileTypes::pPrefsData);
  EXPECT_EQ(FileTypes::pPrefsData->Name, "PrefsData");
  EXPECT_EQ(FileTypes::pPrefsData->Extensions, "");
  EXPECT_EQ(FileTypes::pPrefsData->MacType, "PREF");
  EXPECT_EQ(FileTypes::pPrefsData->MacCreator, "RvSd");

  // With no stored settings the fixture runs on this fourteen-character default string.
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

  // SettingsFile is empty until Stop. The file then holds "00" followed by the settings string.
  EXPECT_EQ(SettingsFile(), std::nullopt) << "nothing is written before the application closes";
  Stop();
  EXPECT_EQ(SettingsFile(), "0003031050305030");
}

TEST_F(MainWindowTest, ShortStoredSettingsAreCompletedAndRead) {
  // The six stored characters are kept, and the string is filled out to fourteen with the
  // default's tail from position 6, "50305030".
  Start("1302B1");
  EXPECT_EQ(Settings(), "1302B150305030");
  // The leading "1" turns on single action, the one stored character that differs from the default
  // at that place.
  EXPECT_TRUE(W().TheGameField().RefSingleAction());
  EXPECT_EQ(W().ThePlayerHolder(0).RefPlayer(), 3);
  EXPECT_EQ(W().ThePlayerHolder(1).RefPlayer(), 0);
  EXPECT_EQ(W().ItsSoundPlayer->RefVolume(), 1);
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_TRUE(W().ItsPlayerRecordWindow->Visible());
  // The record window reopens visible, 30 units right of and below the main window.
  EXPECT_EQ(W().ItsPlayerRecordWindow->Left() - W().Left(), 30);
  EXPECT_EQ(W().ItsPlayerRecordWindow->Top() - W().Top(), 30);

  RunMenuEnablingPass();
  EXPECT_TRUE(W().GameMenuPlayerD(1)->Checked());
  EXPECT_TRUE(W().GameMenuMacLevel(1)->Checked());
  EXPECT_TRUE(W().GameMenuSingle()->Checked());
  EXPECT_TRUE(W().GameMenuSoundVol(1)->Checked());
}

TEST_F(MainWindowTest, LongStoredSettingsKeepTheirExtraBytes) {
  // Characters beyond the fourteen known ones are read in and written back unchanged.
  Start("03031050305030ABCDEF");
  EXPECT_EQ(Settings(), "03031050305030ABCDEF");
  // Toggling single action flips the first character from "0" to "1". The file shows it after the
  // "00" prefix, with the extra characters still at the end.
  W()._GameMenuSingle_Action();
  Stop();
  EXPECT_EQ(SettingsFile(), "0013031050305030ABCDEF");
}

TEST_F(MainWindowTest, HolderClickPopsUpItsSidesPlayerMenuOnlyWhileSelectable) {
  Start(kPersonsBoth);
  std::vector<std::vector<std::string>> popped;
  // The chooser records the rows of each pop-up menu and returns -1, so that no row is chosen and
  // the players stay as they are.
  MenusForTesting::SetPopupChooser([&](const std::vector<std::string>& rows) {
    popped.push_back(rows);
    return -1;
  });
  W().ThePlayerHolder(1).DeliverMouseDown(10, 10);
  W().ThePlayerHolder(1).DeliverMouseUp(10, 10);
  ASSERT_EQ(popped.size(), 1u);
  // The pop-up offers as many rows as the second side's item in the game menu holds.
  EXPECT_EQ(static_cast<int>(popped[0].size()), W().GameMenuTurn1()->Count());

  W().GameStart();
  W().ThePlayerHolder(0).DeliverMouseDown(10, 10);
  W().ThePlayerHolder(0).DeliverMouseUp(10, 10);
  // Once a game has started, a click on either holder opens no pop-up menu.
  EXPECT_EQ(popped.size(), 1u) << "no menu during a game";
  // Clearing the chooser keeps it from answering pop-up menus in later tests.
  MenusForTesting::SetPopupChooser({});
}

}  // namespace
