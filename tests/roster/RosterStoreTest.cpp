/*
 * Tests of the roster model, its window and its facade. They cover the state right after
 * construction, naming of computer players, how the roster switch and levels shape the player set
 * and both side menus, picking and swapping sides, counting and saving games, and the facade with
 * and without a window. Most tests load kThreePlayers. With the roster on, its set is 権兵衛, A, B,
 * 弱Mac, 並Mac and 強Mac at indices 0..5, and the numbers passed to SelectPlayer and SelectedMenu
 * rely on that order. With the roster off, the set is 人間 and the three computer players.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "platform/FolderItem.h"
#include "platform/MenuBar.h"
#include "roster/GamePlayerEntryStore.h"
#include "tests/roster/RosterFixture.h"

namespace {

using Names = std::vector<std::string>;

// Roster on with A (常), B (出), C (欠) after the main player.
const std::string kThreePlayers =
    "000\t1\t3\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r1\t2\tB\t2\r1\t3\tC\t3\r";

// No Load is called, so this checks the model as the fixture constructs it. The main player is ID
// 0, and the set holds only the default player 人間 because the roster is off.
TEST_F(RosterModelTest, InitializeLeavesTheEmptyRoster) {
  EXPECT_EQ(Players(), (std::vector<PlayerRow>{{0, "権兵衛", 0}}));
  EXPECT_EQ(M().RefDefaultPlayer()->RefName(), "人間");
  EXPECT_EQ(M().RefDefaultPlayer()->RefID(), 0);
  EXPECT_TRUE(M().RefMacPlayerArrey().empty());
  EXPECT_TRUE(M().RefGameRecordArrey().empty());
  EXPECT_FALSE(M().RefEntryEnable());
  EXPECT_FALSE(M().RefCurrentEnable());
  EXPECT_EQ(M().RefLastID(), 0);
  EXPECT_EQ(SetNames(), Names{"人間"});
  EXPECT_EQ(M().SarchPlayerEntry(0), M().RefHumanPlayerArrey()[0]);
}

// Built without Open, so there are no menus or file. TearDown still closes it.
TEST_F(RosterTest, TheWindowIsBuiltHiddenOnTheEmptyRoster) {
  w = std::make_shared<GamePlayerEntryWindow>();
  w->Construct();
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(Players(), (std::vector<PlayerRow>{{0, "権兵衛", 0}}));
  EXPECT_EQ(SetNames(), Names{"人間"});
}

// An empty middle field is named by its position ("Mac-2"), and IDs run -1, -2, -3 by position.
TEST_F(RosterModelTest, DefineMacPlayerNamesAnEmptyFieldAfterItsPlace) {
  M().DefineMacPlayer("弱Mac\r\r強Mac");
  ASSERT_EQ(M().RefMacPlayerArrey().size(), 3u);
  EXPECT_EQ(M().RefMacPlayerArrey()[1]->RefName(), "Mac-2");
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(M().RefMacPlayerArrey()[k - 1]->RefID(), -k);
  EXPECT_EQ(M().SarchPlayerEntry(-3)->RefName(), "強Mac");
  EXPECT_TRUE(M().RefEntryChanged());
}

TEST_F(RosterTest, PlayerSetAndMenusFollowTheRosterSwitch) {
  WriteFile(kThreePlayers);
  Open();
  const Names on{"権兵衛", "A", "B", "弱Mac", "並Mac", "強Mac"};
  EXPECT_EQ(SetNames(), on);
  EXPECT_TRUE(M().RefCurrentEnable());
  for (int side = 0; side < 2; ++side) {
    EXPECT_EQ(MenuTexts(side), on);
    const MenuItemPtr& menu = side == 0 ? menu0_ : menu1_;
    for (int i = 0; i < menu->Count(); ++i) {
      // Every item carries its position in Index and the side in its Name.
      EXPECT_EQ(menu->Item(i)->Index, i);
      EXPECT_EQ(menu->Item(i)->Name, "GamePlayerEntryMenu" + std::to_string(side));
      EXPECT_FALSE(menu->Item(i)->AutoEnable);
    }
  }

  // Unticking only records the switch; EnableMenus rebuilds the set, which drops the persons and
  // shows 人間 in place of the main player.
  w->EntryEnableCheck().SetValue(false);
  EXPECT_EQ(SetNames(), on);  // applied at the next rebuild only
  w->EnableMenus();
  const Names off{"人間", "弱Mac", "並Mac", "強Mac"};
  EXPECT_EQ(SetNames(), off);
  EXPECT_EQ(MenuTexts(0), off);
  EXPECT_EQ(MenuTexts(1), off);
  EXPECT_FALSE(M().RefCurrentEnable());
}

TEST_F(RosterTest, StartUpTypesPutTheSidesOnComputerPlayers) {
  struct Case {
    bool on;
    int type0, type1;
    int index0, index1;
  };
  // With the roster on, persons fill 0..2, so types 1 and 2 give indices 3 and 4. With it off,
  // type 3 gives index 3. Types outside 1..3 (4, -1) leave the side on index 0 with type 0.
  for (const Case& c : {Case{false, 3, 0, 3, 0}, Case{true, 1, 2, 3, 4}, Case{true, 0, 3, 0, 5},
                        Case{false, 4, -1, 0, 0}, Case{false, 2, 2, 2, 2}}) {
    WriteFile(c.on ? kThreePlayers : "000\t0\t0\r");
    Open(c.type0, c.type1);
    EXPECT_EQ(M().RefCurrentPlayerIndex(0), c.index0) << c.on << c.type0;
    EXPECT_EQ(M().RefCurrentPlayerIndex(1), c.index1) << c.on << c.type1;
    EXPECT_EQ(M().RefCurrentPlayerType(0), c.type0 >= 1 && c.type0 <= 3 ? c.type0 : 0);
    // TearDown between cases, so each Open starts from a new window on the file just written.
    TearDown();
  }
}

TEST_F(RosterTest, ARebuildKeepsEachSideOnItsPlayerByID) {
  WriteFile(kThreePlayers);
  Open();
  w->SelectedMenu(0, 2);  // B
  w->SelectedMenu(1, 1);  // A
  Select(2);              // B to 欠
  w->EntryLevelPopup().SetListIndex(2);
  Select(3);  // C to 常: A moves from index 1 to ... still 1, the set grows after it
  w->EntryLevelPopup().SetListIndex(0);
  // List rows are 権兵衛, A, B, C, so two presses move A from row 1 to row 3, below C.
  Select(1);  // A down below C
  ASSERT_TRUE(Press(w->EntryDnButton()));
  ASSERT_TRUE(Press(w->EntryDnButton()));
  w->EnableMenus();
  EXPECT_EQ(SetNames(), (Names{"権兵衛", "C", "A", "弱Mac", "並Mac", "強Mac"}));
  // Side 0 was on B, who is now absent, so it falls back to index 0. Side 1 follows A by ID to
  // index 2.
  EXPECT_EQ(M().RefCurrentPlayerIndex(0), 0);  // B left the set
  EXPECT_EQ(M().RefCurrentPlayerName(1), "A");

  w->SelectedMenu(1, 4);  // 並Mac
  w->SelectedMenu(0, 2);  // A
  w->EntryEnableCheck().SetValue(false);
  w->EnableMenus();
  // With the roster off, a side on a person falls to 人間, while a computer player is kept by ID
  // even though its index changes from 4 to 2.
  EXPECT_EQ(M().RefCurrentPlayerName(0), "人間");
  EXPECT_EQ(M().RefCurrentPlayerName(1), "並Mac");
}

TEST_F(RosterTest, EnableMenusChecksTheCurrentItemAndDisablesAllDuringAGame) {
  WriteFile(kThreePlayers);
  Open(3, 0);
  // Items are disabled first, to show that EnableMenus enables them again.
  for (int i = 0; i < menu0_->Count(); ++i) menu0_->Item(i)->SetEnabled(false);  // a pass's start
  w->EnableMenus();
  for (int i = 0; i < menu0_->Count(); ++i) {
    // The current item (強Mac, index 5) is the only one checked and the only one left disabled.
    EXPECT_EQ(menu0_->Item(i)->Checked(), i == 5) << i;
    EXPECT_EQ(menu0_->Item(i)->Enabled(), i != 5) << i;
    EXPECT_EQ(menu1_->Item(i)->Checked(), i == 0) << i;
  }
  w->GameStart();
  w->EnableMenus();
  for (int i = 0; i < menu0_->Count(); ++i) EXPECT_FALSE(menu0_->Item(i)->Enabled() && i != 5);
}

TEST_F(RosterTest, PicksAndSwapsRaisePlayerChangedWithWhetherTheTypeChanged) {
  WriteFile(kThreePlayers);
  Open();  // both sides on the main player
  struct Step {
    const char* what;
    std::function<void(GamePlayerEntryWindow&)> act;
    std::vector<bool> raised;
    int index0, index1;
  };
  const Step steps[] = {
      {"same player again", [](GamePlayerEntryWindow& r) { r.SelectedMenu(0, 0); }, {false}, 0, 0},
      {"mirror swap does nothing", [](GamePlayerEntryWindow& r) { r.SwapTurns(); }, {}, 0, 0},
      {"person to 強Mac", [](GamePlayerEntryWindow& r) { r.SelectedMenu(0, 5); }, {true}, 5, 0},
      {"person to person", [](GamePlayerEntryWindow& r) { r.SelectedMenu(1, 1); }, {false}, 5, 1},
      {"swap person and computer", [](GamePlayerEntryWindow& r) { r.SwapTurns(); }, {true}, 1, 5},
      {"index outside the set", [](GamePlayerEntryWindow& r) { r.SelectedMenu(0, 6); }, {}, 1, 5},
      {"negative index", [](GamePlayerEntryWindow& r) { r.SelectedMenu(1, -1); }, {}, 1, 5},
      {"to another person", [](GamePlayerEntryWindow& r) { r.SelectedMenu(0, 2); }, {false}, 2, 5},
      {"computer to person", [](GamePlayerEntryWindow& r) { r.SelectedMenu(1, 1); }, {true}, 2, 1},
      {"swap two persons", [](GamePlayerEntryWindow& r) { r.SwapTurns(); }, {false}, 1, 2},
      {"during a game",
       [](GamePlayerEntryWindow& r) {
         r.GameStart();
         r.SelectedMenu(0, 3);
         r.SwapTurns();
       },
       {},
       1,
       2},
  };
  for (const Step& s : steps) {
    changes_.clear();
    s.act(*w);
    EXPECT_EQ(changes_, s.raised) << s.what;
    EXPECT_EQ(M().RefCurrentPlayerIndex(0), s.index0) << s.what;
    EXPECT_EQ(M().RefCurrentPlayerIndex(1), s.index1) << s.what;
  }
}

TEST_F(RosterTest, AChosenMenuItemPicksItsSidesPlayer) {
  WriteFile(kThreePlayers);
  Open();
  // The choice goes through the menu item's own dispatch rather than SelectedMenu. Item 4 of side
  // 1 is 並Mac, of type 2.
  ASSERT_TRUE(DispatchMenuChoice(*menu1_->Item(4)));
  EXPECT_EQ(M().RefCurrentPlayerName(1), "並Mac");
  EXPECT_EQ(M().RefCurrentPlayerType(1), 2);
  EXPECT_EQ(changes_, std::vector<bool>{true});
}

TEST_F(RosterModelTest, FinishedGamesCountForTheOrderedPairingWhileRecording) {
  WriteFile(kThreePlayers);
  Load();
  M().SelectPlayer(0, 1);  // A
  M().SelectPlayer(1, 2);  // B
  M().GameStart();
  EXPECT_TRUE(M().RefGameBusy());
  EXPECT_TRUE(M().GameEnd(0));
  // Result 0 counts as a win for side 0, result 1 for side 1, and anything else as a draw. Each
  // ordered pairing has its own record, so (B, A) starts at zero.
  EXPECT_EQ(Records(), (std::vector<RecordRow>{{1, 2, 0, 1, 0, 0}}));
  EXPECT_EQ(M().RefCurrentWin0(), 1);
  EXPECT_EQ(M().RefCurrentWin1(), 0);

  EXPECT_FALSE(M().GameEnd(1));  // no game running: nothing
  EXPECT_EQ(Records(), (std::vector<RecordRow>{{1, 2, 0, 1, 0, 0}}));

  M().SwapPlayers();
  EXPECT_EQ(M().RefCurrentWin0(), 0);  // (B, A) has no record yet
  M().GameStart();
  M().GameEnd(5);  // anything but 0 and 1 is a draw
  EXPECT_EQ(M().RefCurrentDraw(), 1);

  M().SelectPlayer(0, 3);  // 弱Mac against 強Mac
  M().SelectPlayer(1, 5);
  M().GameStart();
  M().GameEnd(1);
  M().SelectPlayer(1, 0);  // the main player against himself
  M().SelectPlayer(0, 0);
  M().GameStart();
  M().GameEnd(0);
  // Computer-against-computer games, and the main player against himself, are recorded as well.
  EXPECT_EQ(Records(),
            (std::vector<RecordRow>{
                {1, 2, 0, 1, 0, 0}, {2, 1, 0, 0, 0, 1}, {-1, -3, 0, 0, 1, 0}, {0, 0, 0, 1, 0, 0}}));
}

TEST_F(RosterModelTest, EveryRecordedGameIsOnDiskAtOnceAndAFailedSaveIsMadeGood) {
  WriteFile(kThreePlayers);
  Load();
  const std::string before = *ReadFile();
  M().SetEntryEnable(false);  // games with the roster off are not recorded, so nothing is saved
  Play(0, -3, {0});
  EXPECT_EQ(ReadFile(), before);

  M().SetEntryEnable(true);
  Play(1, -3, {1});
  // Result 1 is a win for side 1, so the record for (1, -3) reads 0 wins and 1 loss.
  EXPECT_NE(ReadFile()->find("\r2\t1\t-3\t0\t0\t1\t0\r"), std::string::npos) << *ReadFile();

  // Every write fails, so the file keeps the previous save and only the model holds this game.
  FilesForTesting::SetWriteFailsAfter(0);  // a full disk
  Play(1, -3, {0});
  FilesForTesting::SetWriteFailsAfter(std::nullopt);
  EXPECT_NE(ReadFile()->find("\r2\t1\t-3\t0\t0\t1\t0\r"), std::string::npos) << *ReadFile();
  Play(2, 1, {0});
  // The next save writes both games: (1, -3) now has one win each way, and (2, 1) is new.
  EXPECT_NE(ReadFile()->find("\r2\t1\t-3\t0\t1\t1\t0\r2\t2\t1\t0\t1\t0\t0\r"), std::string::npos)
      << "the game the full disk kept out comes with the next: " << *ReadFile();

  Load();  // a start after a kill finds every game
  EXPECT_EQ(Records(), (std::vector<RecordRow>{{1, -3, 0, 1, 1, 0}, {2, 1, 0, 1, 0, 0}}));
}

// The file holds what the last save wrote, not what the start read: a roster brought back to that
// (a game recorded and saved, then its record deleted) is written again.
TEST_F(RosterModelTest, ARecordDeletedAfterItsGameWasSavedStaysDeleted) {
  // The file as the start reads it: the roster on, with A and B.
  const std::string read = "000\t1\t2\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r1\t2\tB\t1\r";
  WriteFile(read);
  Load();
  Play(1, 2, {0});
  ASSERT_NE(ReadFile(), read);
  // Deleting the only record brings the roster back to what was read; the save still writes,
  // because it compares against the last save.
  M().DeleteRecord(0);
  M().SavePrefs();
  EXPECT_EQ(ReadFile(), read);
}

// A roster store after each of whose reads another writer may put something in the file, as a
// sync tool may at any time.
class StoreWrittenAfterARead : public GamePlayerEntryStore {
 public:
  using GamePlayerEntryStore::GamePlayerEntryStore;
  // The hook runs once, after the first disk read that follows its setting.
  std::function<void()> AfterRead;

 protected:
  DiskCopy ReadDisk(const FolderItemPtr& file) override {
    DiskCopy found = GamePlayerEntryStore::ReadDisk(file);
    // AfterRead is cleared before the call, so later reads, including one the hook itself causes,
    // do not run it again.
    if (const std::function<void()> after = std::exchange(AfterRead, nullptr)) after();
    return found;
  }
};

// Whether the file on disk is a roster to merge or something to set aside is judged on the file
// the save merges: another copy's game is kept, whatever a sync tool puts there after the read.
TEST_F(RosterFolderTest, ASaveJudgesTheFileItMerges) {
  // Roster text without the "00" prefix, which WriteFile takes and SetData does not.
  const std::string players = "0\t1\t1\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r";
  const std::string elsewhere = "2\t1\t-1\t0\t1\t0\t0\r", here = "2\t1\t-2\t0\t0\t1\t0\r";
  WriteFile("00" + players);
  StoreWrittenAfterARead store(kRosterFile, "RvSd");
  store.Restore();
  store.SetMacPlayers(3);
  // Another copy's game reaches the disk after Restore; the save must merge it.
  WriteFile("00" + players + elsewhere);
  // After the save has read the file, it is replaced by something that is not a roster.
  store.AfterRead = [&] { WriteFile("not a roster"); };
  store.SetData(players + here);
  store.Save();
  EXPECT_EQ(store.RefSaveError(), 0);
  // Both games are written, merged from the copy that was read. Nothing is set aside, although the
  // file on disk was no roster at the time of the write.
  EXPECT_EQ(ReadFile(), "00" + players + elsewhere + here);
  EXPECT_FALSE(ReadFile(std::string(kRosterFile) + ".unreadable"));
}

TEST_F(RosterModelTest, SidesChangeOnlyBetweenGamesAndWithinTheSet) {
  WriteFile(kThreePlayers);
  Load();
  // Both sides are on index 0, so a swap would change nothing and is refused.
  EXPECT_FALSE(M().SwapPlayers());  // both on the main player
  EXPECT_FALSE(M().SelectPlayer(0, 6));
  EXPECT_FALSE(M().SelectPlayer(1, -1));
  // The side must be 0 or 1, and the index must lie within 0..5.
  EXPECT_FALSE(M().SelectPlayer(2, 1));
  EXPECT_TRUE(M().SelectPlayer(0, 5));
  EXPECT_TRUE(M().SwapPlayers());
  EXPECT_EQ(M().RefCurrentPlayerIndex(0), 0);
  EXPECT_EQ(M().RefCurrentPlayerIndex(1), 5);
  M().GameStart();
  EXPECT_FALSE(M().SelectPlayer(0, 1));
  EXPECT_FALSE(M().SwapPlayers());
  EXPECT_EQ(M().RefCurrentPlayerIndex(0), 0);
}

TEST_F(RosterModelTest, WithTheRosterOffGamesAreNotRecorded) {
  // A record (0, -3) with 2 wins, 2 losses and 2 draws, on a roster that is off.
  WriteFile("000\t0\t0\r2\t0\t-3\t0\t2\t2\t2\r");  // would match 人間 against 強Mac
  Load();
  // Index 3 of the off set is 強Mac, so the sides match that record.
  M().SelectPlayer(1, 3);
  M().GameStart();
  EXPECT_FALSE(M().GameEnd(0));
  EXPECT_FALSE(M().RefGameBusy());
  EXPECT_EQ(Records(), (std::vector<RecordRow>{{0, -3, 0, 2, 2, 2}}));
  // With the roster off, the current counts stay 0 even though a matching record exists.
  EXPECT_EQ(M().RefCurrentWin0(), 0);
  EXPECT_EQ(M().RefCurrentWin1(), 0);
  EXPECT_EQ(M().RefCurrentDraw(), 0);

  // Switching on mid-game changes nothing until the game is over and the set is rebuilt.
  M().GameStart();
  M().SetEntryEnable(true);
  // The rebuild is refused while a game runs, and the game that started with the roster off is not
  // recorded.
  EXPECT_FALSE(M().MakePlayerSet());
  EXPECT_FALSE(M().GameEnd(1));
  EXPECT_EQ(Records().size(), 1u);
  // Once the game is over the rebuild succeeds, and the current counts show the stored record.
  EXPECT_TRUE(M().MakePlayerSet());
  EXPECT_TRUE(M().RefCurrentEnable());
  EXPECT_EQ(M().RefCurrentWin0(), 2);
}

TEST_F(RosterModelTest, EntryOrderCountsComputerPlayersAfterThePersons) {
  WriteFile("000\t1\t2\r1\t1\tA\t3\r1\t2\tB\t1\r");
  Load();
  // Entry order is persons in list order (main player 0, A 1, B 2), then 弱Mac 3, 並Mac 4 and 強Mac
  // 5. A has level 3 and is absent from the set, yet keeps order 1. Unknown IDs give -1.
  EXPECT_EQ(M().GetEntryOrder(-1), 3);
  EXPECT_EQ(M().GetEntryOrder(1), 1);  // an absent person keeps its place
  EXPECT_EQ(M().GetEntryOrder(9), -1);
  EXPECT_EQ(M().GetEntryOrder(-4), -1);
  EXPECT_EQ(M().EntryOrderToEntry(3)->RefName(), "弱Mac");
  EXPECT_EQ(M().EntryOrderToEntry(5)->RefName(), "強Mac");
  // The inverse lookup gives null outside 0..5.
  EXPECT_EQ(M().EntryOrderToEntry(6), nullptr);
  EXPECT_EQ(M().EntryOrderToEntry(-1), nullptr);
}

TEST_F(RosterTest, PlayerNamesForTheMenus) {
  WriteFile("000\t1\t1\r1\t0\t\t0\r");
  Open();
  // The empty main name reads as one space for the menus, while the current-player name returns it
  // as stored; indices outside the set give "".
  EXPECT_EQ(M().RefPlayerName(0), " ");
  EXPECT_EQ(M().RefCurrentPlayerName(0), "");
  EXPECT_EQ(M().RefPlayerName(-1), "");
  EXPECT_EQ(M().RefPlayerName(M().RefPlayerCount()), "");
  EXPECT_EQ(MenuTexts(0)[0], " ");
}

TEST(GamePlayerEntryInterface, WithoutARosterWindowAnswersNeutralValues) {
  GamePlayerEntryInterface facade;
  std::vector<bool> raised;
  facade.PlayerChanged = [&](GamePlayerEntryInterface&, bool b) { raised.push_back(b); };
  // With no window linked, every call is a no-op and every query answers "?", 0 or false.
  facade.GameStart();
  facade.GameEnd(0);
  facade.ShowWindow();
  facade.SwapTurns();
  facade.EnableMenu();
  facade.ChangeGameType(2);
  EXPECT_EQ(facade.CurrentPlayerName(0), "?");
  EXPECT_EQ(facade.CurrentPlayerType(1), 0);
  EXPECT_EQ(facade.CurrentPlayerWin(0), 0);
  EXPECT_EQ(facade.CurrentPlayerDraw(), 0);
  EXPECT_FALSE(facade.IsGameBusy());
  EXPECT_FALSE(facade.IsEntryEnable());
  EXPECT_FALSE(facade.IsMirrorPlayer());
  // PlayerChange still reaches the handler with its flag.
  facade.PlayerChange(false);
  EXPECT_EQ(raised, std::vector<bool>{false});
}

TEST_F(RosterTest, MakeWindowRaisesCreatedThenPlayerChangedOnAReadyWindow) {
  std::vector<std::string> log;
  facade_.Created = [&](GamePlayerEntryInterface& sender, GamePlayerEntryWindow& window) {
    log.push_back("Created");
    EXPECT_EQ(sender.ItsGamePlayerEntryWindow.get(), &window);
    EXPECT_EQ(window.ItsGamePlayerEntryInterface, &sender);
    // When Created fires, the window is linked both ways, already initialised and still hidden.
    EXPECT_EQ(window.Model().RefCurrentPlayerName(0), "人間");  // initialised already
    EXPECT_FALSE(window.Visible());
    window.Model().DefineMacPlayer(kMacNames);
    // Both sides are given type 2, so both sit on 並Mac, which makes IsMirrorPlayer true.
    window.SetupMenus(menu0_, menu1_, 2, 2);
  };
  facade_.PlayerChanged = [&](GamePlayerEntryInterface&, bool changed) {
    log.push_back(changed ? "PlayerChanged(true)" : "PlayerChanged(false)");
  };
  facade_.MakeWindow();
  // Created comes first, and PlayerChanged(true) follows once the handler has set up the menus.
  EXPECT_EQ(log, (std::vector<std::string>{"Created", "PlayerChanged(true)"}));
  EXPECT_TRUE(facade_.IsMirrorPlayer());
  EXPECT_EQ(facade_.CurrentPlayerType(0), 2);
  EXPECT_EQ(facade_.CurrentPlayerName(1), "並Mac");
  EXPECT_EQ(facade_.CurrentPlayerWin(2), 0);
  // Win queries for a side other than 0 or 1 give 0.
  EXPECT_EQ(facade_.CurrentPlayerWin(-1), 0);
  facade_.SwapTurns();  // the same player on both sides: nothing
  EXPECT_EQ(log.size(), 2u);
  facade_.GameStart();
  EXPECT_TRUE(facade_.IsGameBusy());
}

TEST(GamePlayerEntryInterfaceAlone, MakeWindowWithoutHandlersStillLinksTheWindow) {
  GamePlayerEntryInterface facade;
  facade.MakeWindow();
  // MakeWindow links the window even though no Created handler runs.
  ASSERT_TRUE(facade.ItsGamePlayerEntryWindow);
  EXPECT_EQ(facade.ItsGamePlayerEntryWindow->ItsGamePlayerEntryInterface, &facade);
  // keep holds the window through the close, since this test has no TearDown.
  std::shared_ptr<Window> keep = facade.ItsGamePlayerEntryWindow;
  keep->CloseWindow(true);
}

}  // namespace
