// The roster inside the running program: start-up, menus, games, record window and the way out.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QWidget>

#include "game/PlayerHolder.h"
#include "platform/FolderItem.h"
#include "platform/Keyboard.h"
#include "platform/Label.h"
#include "roster/GamePlayerRecordWindow.h"
#include "shell/MainWindow.h"
#include "tests/roster/RosterFixture.h"
#include "tests/support/AppFixture.h"
#include "tests/support/PreferencesFile.h"

namespace {

class RosterAppTest : public AppTest {
 protected:
  RosterAppTest() : AppTest(77) {}

  // Roster dereferences the facade's window pointer without a check, so it is used only once the
  // facade has built that window.
  GamePlayerEntryInterface& Entry() { return W().TheGamePlayerEntry(); }
  GamePlayerEntryWindow& Roster() { return *Entry().ItsGamePlayerEntryWindow; }
  // ASSERT_TRUE(RosterFile()) is used before substr, because an empty optional here means nothing
  // could be read.
  std::optional<std::string> RosterFile() {
    return PreferencesFolder()->Child(kRosterFile)->ReadAll();
  }
  // A roster file as the program saves it, codes included, for the next start to read.
  void WriteRosterFile(const std::string& text) {
    // The file goes through WriteFileWithCodes so it carries the codes the program gives its own
    // roster, unlike a plain copy.
    ASSERT_TRUE(WriteFileWithCodes(config_ / kRosterFile, text));
  }

  // Clears the list selection, adds a row, renames it through UpdateNameButton, then sets the
  // level popup to index 0.
  void Register(const std::string& name) {
    Roster().PlayerEntryBox().SetListIndex(-1);
    Roster().NewEntryButton().Event_Action();
    Roster().EntryNameField().SetText(name);
    Roster().UpdateNameButton().Event_Action();
    Roster().EntryLevelPopup().SetListIndex(0);  // 常
  }
  // Picks set entries for both sides from the Game menu, then lets the computer play them.
  void PickAndPlay(int entry0, int entry1) {
    // Item indices follow the Game menu's side list; after two Register calls, items 1 and 2 are
    // those players in the order they were registered, as the item text check confirms.
    ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn0()->Item(entry0)));
    ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn1()->Item(entry1)));
    W().ThePlayerHolder(0).SetPlayer(3);
    W().ThePlayerHolder(1).SetPlayer(2);
    W().GameStart();
    // The busy check ensures that the wait below covers a game that really started, not one that
    // passes at once.
    ASSERT_TRUE(Entry().IsGameBusy());
    ASSERT_TRUE(RunUntil([this] { return !Entry().IsGameBusy(); }, 3'000'000));
  }
  // Both sides' wins are summed, so a drawn game would not be counted here.
  int GamesOfPairing() { return Entry().CurrentPlayerWin(0) + Entry().CurrentPlayerWin(1); }
};

TEST_F(RosterAppTest, PlayersAndRecordsSurviveRestartsHoweverTheProgramEnds) {
  Start();
  EXPECT_EQ(Entry().CurrentPlayerName(0), "強Mac");  // the default start-up types
  EXPECT_EQ(Entry().CurrentPlayerName(1), "人間");
  ASSERT_TRUE(W()._GameMenuPlayerEntry_Action());
  EXPECT_TRUE(Roster().Visible());
  Register("太郎");
  Register("花子");
  Roster().EntryEnableCheck().SetValue(true);
  Roster().CloseButton().Event_Action();
  EXPECT_FALSE(Roster().Visible());
  ASSERT_EQ(W().GameMenuTurn0()->Count(), 6);
  EXPECT_EQ(W().GameMenuTurn1()->Item(2)->Text(), "花子");
  PickAndPlay(1, 2);
  EXPECT_EQ(GamesOfPairing(), 1);
  Stop();  // the quit item

  Start();
  EXPECT_TRUE(Entry().IsEntryEnable());
  EXPECT_EQ(Roster().PlayerEntryBox().Cell(1, 0), "太郎");
  EXPECT_EQ(Roster().PlayerEntryBox().Cell(2, 0), "花子");
  // The roster window stays hidden this time; a game and the close box of the main window.
  PickAndPlay(1, 2);
  EXPECT_EQ(GamesOfPairing(), 2);
  // The extra shared pointer keeps the window alive through Close, and sending DeferredDelete
  // events runs any deletion Close posted before CloseRaised is read.
  std::shared_ptr<class MainWindow> keep = main_;
  keep->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(app_->CloseRaised());
  Stop();
  ASSERT_TRUE(RosterFile());
  // These are the 00 mark and a header with switch 1 and last ID 2 from the two registrations, so
  // the close-box ending also saved.
  EXPECT_EQ(RosterFile()->substr(0, 8), "000\t1\t2\r");

  Start();
  ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn0()->Item(1)));
  ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn1()->Item(2)));
  // Picking the same pairing in a third run reads two games back, so the games from both the
  // quit-item ending and the close-box ending were stored.
  EXPECT_EQ(GamesOfPairing(), 2);
}

// The Game menu's side item keeps its frame around a long name and cuts the name inside it.
TEST_F(RosterAppTest, TheSideItemCutsALongNameInsideItsFrame) {
  Start();
  ASSERT_TRUE(W()._GameMenuPlayerEntry_Action());
  std::string name;
  while (name.size() < 2000) name += "寿限無";
  Register(name);
  Roster().EntryEnableCheck().SetValue(true);
  Roster().CloseButton().Event_Action();
  ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn1()->Item(1)));
  ASSERT_EQ(Entry().CurrentPlayerName(1), name);
  // The side item's text is read only after the enabling pass has refreshed the menu.
  RunMenuEnablingPass();
  const MenuItemPtr side = W().GameMenuTurn1();
  EXPECT_EQ(side->Text(), "後手：Sendoru（" + name + "）");
  // Text() keeps the full name, while the Qt action shows the cut form; that form must keep the
  // prefix, and the closing bracket must follow the ellipsis.
  const QString shown = side->QtMenu()->menuAction()->text();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("後手：Sendoru（寿限無"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("…）"))) << shown.toStdString();
}

TEST_F(RosterAppTest, AQuitSavesTheRosterAlsoWhenItsWindowWasNeverShown) {
  Start();
  EXPECT_FALSE(Roster().Visible());
  Stop();
  // Stop writes the default roster even though the window was never built: switch off, last ID 0,
  // and only the main player at level 0.
  EXPECT_EQ(RosterFile(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
}

TEST_F(RosterAppTest, TheRosterWindowMakesItsWidgetsOnlyWhenFirstShown) {
  WriteRosterFile("000\t1\t1\r1\t0\t権兵衛\t0\r1\t1\t太郎\t2\r2\t1\t-3\t0\t3\t1\t2\r");
  Start();
  GamePlayerEntryWindow& r = Roster();
  EXPECT_EQ(r.MadeWidget(), nullptr) << "no top-level widget before it is shown";
  for (int i = 0; i < r.ControlCount(); ++i) {
    EXPECT_EQ(r.ControlAt(i)->MadeWidget(), nullptr) << r.ControlAt(i)->Name;
  }
  // A selection made before any widget exists must be remembered and show as the selected tree
  // item once the widgets are made.
  r.PlayerEntryBox().SetListIndex(1);
  ASSERT_TRUE(W()._GameMenuPlayerEntry_Action());
  ASSERT_TRUE(r.Visible());
  ASSERT_NE(r.MadeWidget(), nullptr);
  EXPECT_EQ(r.MadeWidget()->windowTitle().toStdString(), "対戦設定");
  EXPECT_EQ(r.ContentWidget()->size(), QSize(500, 320));
  // Centred on the main window, the front window when it was first shown.
  EXPECT_NEAR(r.Left() + r.Width() / 2.0, W().Left() + W().Width() / 2.0, 1);
  EXPECT_NEAR(r.Top() + r.Height() / 2.0, W().Top() + W().Height() / 2.0, 1);
  for (int i = 0; i < r.ControlCount(); ++i) {
    Control* c = r.ControlAt(i);
    ASSERT_NE(c->MadeWidget(), nullptr) << c->Name;
    EXPECT_TRUE(c->MadeWidget()->isVisible()) << c->Name;
    EXPECT_EQ(c->MadeWidget()->isEnabled(), c->Enabled()) << c->Name;
  }
  // Every cell the model holds must appear in the matching tree item, column by column, so lists
  // filled before the widgets existed are copied over in full.
  for (Listbox* list : {&r.PlayerEntryBox(), &r.GameRecordBox()}) {
    auto* tree = static_cast<QTreeWidget*>(list->MadeWidget());
    ASSERT_EQ(tree->topLevelItemCount(), list->ListCount()) << list->Name;
    for (int row = 0; row < list->ListCount(); ++row) {
      for (int c = 0; c < list->ColumnCount(); ++c) {
        EXPECT_EQ(tree->topLevelItem(row)->text(c).toStdString(), list->Cell(row, c)) << list->Name;
      }
    }
  }
  EXPECT_EQ(r.PlayerEntryBox().Cell(1, 0), "太郎");
  EXPECT_GT(r.GameRecordBox().ListCount(), 0);
  auto* players = static_cast<QTreeWidget*>(r.PlayerEntryBox().MadeWidget());
  ASSERT_EQ(players->selectedItems().size(), 1);
  EXPECT_EQ(players->indexOfTopLevelItem(players->selectedItems()[0]), 1);
  EXPECT_EQ(static_cast<QLineEdit*>(r.EntryNameField().MadeWidget())->text().toStdString(), "太郎");
  // Row 1 is 太郎, whose level in the file is 1, so the popup opens on index 1; the check box
  // follows the header's switch of 1.
  EXPECT_EQ(static_cast<QComboBox*>(r.EntryLevelPopup().MadeWidget())->currentIndex(), 1);
  EXPECT_TRUE(static_cast<QCheckBox*>(r.EntryEnableCheck().MadeWidget())->isChecked());
  EXPECT_EQ(static_cast<QCheckBox*>(r.AllowDeleteCheck().MadeWidget())->text().toStdString(),
            "削除可");
}

TEST_F(RosterAppTest, RecordWindowShowsThePairingAndKeepsItsPlace) {
  WriteRosterFile("000\t1\t1\r1\t0\t権兵衛\t0\r1\t1\t太郎\t1\r2\t1\t-3\t0\t3\t1\t2\r");
  Start();
  ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn0()->Item(1)));  // 太郎 against 強Mac
  ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuTurn1()->Item(4)));
  // The override is set only around the menu action and reset to -1 right after, so later code
  // runs without it.
  Keyboard::SetOverrideForTesting(0);
  ASSERT_TRUE(W()._GameMenuPlayerRecord_Action());
  Keyboard::SetOverrideForTesting(-1);
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  GamePlayerRecordWindow& rec = *W().ItsPlayerRecordWindow;
  EXPECT_TRUE(rec.Visible());
  EXPECT_EQ(rec.PlayerName0().Text(), "太郎");
  // The file's single record line holds 3 and 1 wins and 2 draws for this pairing, giving 3/6 =
  // 50% and 1/6 = 16%.
  EXPECT_EQ(rec.RecordWin0().Text(), "3 勝（50%）");
  EXPECT_EQ(rec.RecordDraw().Text(), "2 引分");
  EXPECT_EQ(rec.RecordWin1().Text(), "1 勝（16%）");
  EXPECT_EQ(rec.Left() - W().Left(), 30);

  // The user drags it: the offset is stored, and it follows the main window from there.
  rec.SetLeft(W().Left() + 120);
  rec.SetTop(W().Top() + 30);
  rec.Event_Moved();
  EXPECT_EQ(Settings().substr(5, 9), "151205030");
  W().SetLeft(W().Left() + 40);
  W().Event_Moved();
  // After the main window moves by 40, the record window keeps the stored offset of 120 rather
  // than its old absolute position.
  EXPECT_EQ(rec.Left() - W().Left(), 120);

  // Swapping sides shows the other ordered pairing, which has no record.
  ASSERT_TRUE(W()._GameMenuTurnX_Action());
  EXPECT_EQ(rec.PlayerName0().Text(), "強Mac");
  EXPECT_EQ(rec.RecordWin0().Text(), "0 勝");

  // Deactivating the main window hides the record window and activating it shows it again, without
  // closing it.
  W().Event_Deactivate();
  EXPECT_FALSE(rec.Visible());
  W().Event_Activate();
  EXPECT_TRUE(rec.Visible());
  Stop();

  Start();  // open at the last quit: back at its place
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(W().ItsPlayerRecordWindow->Left() - W().Left(), 120);
  EXPECT_EQ(W().ItsPlayerRecordWindow->Top() - W().Top(), 30);
  std::shared_ptr<GamePlayerRecordWindow> keep = W().ItsPlayerRecordWindow;
  keep->Close();  // the close box, while the program goes on
  EXPECT_FALSE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(Settings().substr(5, 1), "0");
}

}  // namespace
