// A save over a roster file this copy has not read: the roster merge, and the roster as the save
// leaves it.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "roster/GamePlayerEntryFile.h"
#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"
#include "tests/roster/RosterFixture.h"
#include "tests/support/FileTrouble.h"

namespace {

const std::string kMain = "1\t0\t権兵衛\t0\r";

std::string Header(int on, int lastID) {
  return "0\t" + std::to_string(on) + "\t" + std::to_string(lastID) + "\r";
}
std::string Player(int id, const std::string& name, int level) {
  return "1\t" + std::to_string(id) + "\t" + name + "\t" + std::to_string(level) + "\r";
}
std::string Record(int id0, int id1, int win0, int win1, int draw) {
  return "2\t" + std::to_string(id0) + "\t" + std::to_string(id1) + "\t0\t" + std::to_string(win0) +
         "\t" + std::to_string(win1) + "\t" + std::to_string(draw) + "\r";
}

TEST(GamePlayerEntryFileMerge, TheDisksRosterWithThisCopysChangesSinceItsBase) {
  const struct {
    const char* what;
    std::string disk, base, mine, merged;
    std::map<int, int> renumbered;
  } cases[] = {
      {"a file that appeared after the start",
       Header(1, 3) + kMain + Player(1, "X", 1) + Player(2, "Y", 1) + Player(3, "Z", 3) +
           Record(1, 2, 5, 5, 0),
       GamePlayerEntryFile::DefaultText,
       Header(1, 1) + kMain + Player(1, "A", 1) + Record(1, -1, 1, 0, 0),
       Header(1, 4) + kMain + Player(1, "X", 1) + Player(2, "Y", 1) + Player(3, "Z", 3) +
           Player(4, "A", 1) + Record(1, 2, 5, 5, 0) + Record(4, -1, 1, 0, 0),
       {{1, 4}}},
      {"an older copy put back",
       Header(1, 1) + kMain + Player(1, "A", 1) + Record(0, -1, 1, 0, 0),
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 1) + Record(1, 2, 3, 1, 0) +
           Record(0, -1, 2, 0, 0),
       Header(1, 3) + kMain + Player(1, "A", 1) + Player(2, "B", 1) + Player(3, "C", 3) +
           Record(1, 2, 4, 1, 0) + Record(0, -1, 2, 0, 0),
       Header(1, 3) + kMain + Player(1, "A", 1) + Player(2, "B", 1) + Player(3, "C", 3) +
           Record(0, -1, 2, 0, 0) + Record(1, 2, 4, 1, 0),
       {}},
      {"another writer's games in the same pairing and another",
       Header(1, 1) + kMain + Player(1, "A", 1) + Record(1, -1, 1, 1, 0) + Record(0, 1, 0, 0, 2),
       Header(1, 1) + kMain + Player(1, "A", 1) + Record(1, -1, 1, 0, 0),
       Header(1, 1) + kMain + Player(1, "A", 1) + Record(1, -1, 2, 0, 1),
       Header(1, 1) + kMain + Player(1, "A", 1) + Record(1, -1, 2, 1, 1) + Record(0, 1, 0, 0, 2),
       {}},
      {"players added on both sides with the same ID",
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "C", 1) + Record(1, 2, 0, 1, 0),
       Header(1, 1) + kMain + Player(1, "A", 1),
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 1) + Record(2, 1, 1, 0, 0),
       Header(1, 3) + kMain + Player(1, "A", 1) + Player(2, "C", 1) + Player(3, "B", 1) +
           Record(1, 2, 0, 1, 0) + Record(3, 1, 1, 0, 0),
       {{2, 3}}},
      {"a player and a record deleted here",
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "Bee", 1) + Record(1, 2, 3, 0, 0) +
           Record(1, -1, 1, 3, 0) + Record(0, -1, 1, 0, 0),
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 1) + Record(1, 2, 3, 0, 0) +
           Record(1, -1, 2, 2, 0) + Record(0, -1, 1, 0, 0),
       Header(1, 2) + kMain + Player(1, "A", 1) + Record(0, -1, 1, 0, 0),
       // Each count takes off only what the base had, and never goes below 0.
       Header(1, 2) + kMain + Player(1, "A", 1) + Record(1, -1, 0, 1, 0) + Record(0, -1, 1, 0, 0),
       {}},
      {"renames and levels here on the disk's players; the switch and main name only if changed",
       Header(0, 2) + kMain + Player(1, "A", 3) + Player(2, "Bee", 3),
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 3),
       Header(1, 2) + "1\t0\t太郎\t0\r" + Player(1, "Ann", 1) + Player(2, "B", 1),
       Header(0, 2) + "1\t0\t太郎\t0\r" + Player(1, "Ann", 3) + Player(2, "Bee", 1),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GamePlayerEntryFile::Merged merged =
        GamePlayerEntryFile::Merge(c.disk, c.base, c.mine, 3);
    EXPECT_EQ(merged.text, c.merged);
    EXPECT_EQ(merged.renumbered, c.renumbered);
  }
}

TEST(GamePlayerEntryFileMerge, PlayersStandInThisCopysOrderWhereItChangedSinceTheBase) {
  const std::string a = Player(1, "A", 1), b = Player(2, "B", 1), c = Player(3, "C", 1),
                    d = Player(4, "D", 1), e = Player(5, "E", 1);
  const std::string game = Record(1, 2, 1, 0, 0);
  const struct {
    const char* what;
    std::string disk, base, mine, merged;
  } cases[] = {
      {"reordered here", Header(1, 3) + kMain + a + b + c + game, Header(1, 3) + kMain + a + b + c,
       Header(1, 3) + kMain + c + a + b, Header(1, 3) + kMain + c + a + b + game},
      {"reordered here, a player new on disk after its neighbour there",
       Header(1, 4) + kMain + a + d + b + c, Header(1, 3) + kMain + a + b + c,
       Header(1, 3) + kMain + c + a + b, Header(1, 4) + kMain + c + a + d + b},
      {"reordered on disk only", Header(1, 3) + kMain + b + c + a, Header(1, 3) + kMain + a + b + c,
       Header(1, 3) + kMain + a + b + c, Header(1, 3) + kMain + b + c + a},
      {"a player added here and moved up", Header(1, 3) + kMain + a + b + c + game,
       Header(1, 3) + kMain + a + b + c, Header(1, 5) + kMain + a + e + b + c,
       Header(1, 5) + kMain + a + e + b + c + game},
      {"players added here and on disk after the same neighbour", Header(1, 4) + kMain + a + d + b,
       Header(1, 2) + kMain + a + b, Header(1, 5) + kMain + a + e + b,
       Header(1, 5) + kMain + a + d + e + b},
      {"a player added here and moved to the top", Header(1, 4) + kMain + a + d + b,
       Header(1, 2) + kMain + a + b, Header(1, 5) + kMain + e + a + b,
       Header(1, 5) + kMain + e + a + d + b},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(GamePlayerEntryFile::Merge(row.disk, row.base, row.mine, 3).text, row.merged);
  }
}

// Players are told apart by ID and name: a disk player of another name whose records for the ID
// do not continue this copy's base (a count lower, a pairing gone) is someone else, as in a roster
// another machine's sync put in place. Both stay, this copy's under a new ID with its own records.
// A rename never lowers a count, so one by hand keeps the records.
TEST(GamePlayerEntryFileMerge, ADiskPlayerWhoseRecordsDoNotContinueTheBaseIsSomeoneElse) {
  const std::string ours = Header(1, 5) + kMain + Player(4, "Dora", 1) + Player(5, "Fred", 1) +
                           Record(4, -3, 0, 3, 0) + Record(5, 4, 1, 0, 0);
  const struct {
    const char* what;
    std::string disk, base, mine, merged;
    std::map<int, int> renumbered;
  } cases[] = {
      {"another machine's roster",
       Header(1, 5) + kMain + Player(4, "Gina", 1) + Player(5, "Hugo", 1) + Record(4, -3, 2, 0, 0) +
           Record(5, -1, 1, 1, 0),
       ours,
       ours + Record(5, -2, 0, 0, 1),
       Header(1, 7) + kMain + Player(4, "Gina", 1) + Player(5, "Hugo", 1) + Player(6, "Dora", 1) +
           Player(7, "Fred", 1) + Record(4, -3, 2, 0, 0) + Record(5, -1, 1, 1, 0) +
           Record(6, -3, 0, 3, 0) + Record(7, 6, 1, 0, 0) + Record(7, -2, 0, 0, 1),
       {{4, 6}, {5, 7}}},
      {"renamed by hand, with more games since",
       Header(1, 5) + kMain + Player(4, "Dorothy", 1) + Player(5, "Fred", 1) +
           Record(4, -3, 1, 3, 0) + Record(5, 4, 1, 0, 0),
       ours,
       ours + Record(4, -1, 0, 0, 1),
       Header(1, 5) + kMain + Player(4, "Dorothy", 1) + Player(5, "Fred", 1) +
           Record(4, -3, 1, 3, 0) + Record(5, 4, 1, 0, 0) + Record(4, -1, 0, 0, 1),
       {}},
      {"renamed by hand and here, the one without games",
       Header(1, 2) + kMain + Player(1, "Al", 1) + Player(2, "Bo", 1) + Record(1, -1, 1, 0, 0),
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 1),
       Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "Bob", 1),
       Header(1, 2) + kMain + Player(1, "Al", 1) + Player(2, "Bob", 1) + Record(1, -1, 1, 0, 0),
       {}},
      {"someone else under the ID of a player deleted here",
       Header(1, 5) + kMain + Player(4, "Gina", 1) + Player(5, "Fred", 1) + Record(4, -3, 2, 0, 0),
       ours,
       Header(1, 5) + kMain + Player(5, "Fred", 1),
       Header(1, 5) + kMain + Player(4, "Gina", 1) + Player(5, "Fred", 1) + Record(4, -3, 2, 0, 0),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GamePlayerEntryFile::Merged merged =
        GamePlayerEntryFile::Merge(c.disk, c.base, c.mine, 3);
    EXPECT_EQ(merged.text, c.merged);
    EXPECT_EQ(merged.renumbered, c.renumbered);
  }
}

// A player added here never keeps or takes an ID in use, whatever the last IDs say; with none left,
// the disk's roster stays whole and the player is named as not saved.
TEST(GamePlayerEntryFileMerge, APlayerAddedHereTakesAnIDNobodyUses) {
  const std::string base = Header(1, 3) + kMain + Player(1, "A", 1);
  const std::string mine = Header(1, 4) + kMain + Player(1, "A", 1) + Player(4, "Dora", 1) +
                           Record(4, 1, 1, 0, 0) + Record(1, -1, 0, 1, 0);
  const struct {
    const char* what;
    std::string disk, merged;
    std::map<int, int> renumbered;
    std::vector<int> unsaved;
  } cases[] = {
      {"the disk's last ID spent, its IDs used up to 4",
       Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
           Record(4, 1, 0, 2, 0),
       Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
           Player(5, "Dora", 1) + Record(4, 1, 0, 2, 0) + Record(5, 1, 1, 0, 0) +
           Record(1, -1, 0, 1, 0),
       {{4, 5}},
       {}},
      {"the disk's last ID spent, records against IDs above its players",
       Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
           Record(4, 1, 0, 2, 0) + Record(5, 6, 1, 0, 0),
       Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
           Player(7, "Dora", 1) + Record(4, 1, 0, 2, 0) + Record(7, 1, 1, 0, 0) +
           Record(1, -1, 0, 1, 0),
       {{4, 7}},
       {}},
      {"no ID left",
       Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
           Player(INT_MAX, "Last", 1) + Record(4, 1, 0, 2, 0),
       Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
           Player(INT_MAX, "Last", 1) + Record(4, 1, 0, 2, 0) + Record(1, -1, 0, 1, 0),
       {},
       {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GamePlayerEntryFile::Merged merged = GamePlayerEntryFile::Merge(c.disk, base, mine, 3);
    EXPECT_EQ(merged.text, c.merged);
    EXPECT_EQ(merged.renumbered, c.renumbered);
    EXPECT_EQ(merged.unsaved, c.unsaved);
  }
}

// The merge's text keeps the records Write keeps: both IDs a player's, the main player's or a
// computer level's.
TEST(GamePlayerEntryFileMerge, TextLeavesOutTheRecordsWriteLeavesOut) {
  const std::string kept = Record(1, 0, 1, 0, 0) + Record(0, -3, 0, 1, 0) + Record(-1, 1, 0, 0, 1);
  const std::string text = Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 2) + kept +
                           Record(1, -7, 1, 0, 0) + Record(-4, 0, 1, 1, 0) + Record(9, 1, 0, 1, 0);
  const GamePlayerEntryFile file = GamePlayerEntryFile::Read(text);
  std::vector<std::shared_ptr<GamePlayerEntryObject>> humans{
      std::make_shared<GamePlayerEntryObject>(0)},
      macs;
  humans[0]->SetName(file.MainName);
  for (const auto& p : file.Players) {
    humans.push_back(std::make_shared<GamePlayerEntryObject>(p.ID));
    humans.back()->SetName(p.Name);
    humans.back()->SetLevel(p.Level);
  }
  for (int k = 1; k <= 3; ++k) macs.push_back(std::make_shared<GamePlayerEntryObject>(-k));
  std::vector<std::shared_ptr<GamePlayerEntryRecord>> records;
  for (const auto& r : file.Records) {
    records.push_back(std::make_shared<GamePlayerEntryRecord>(r.ID0, r.ID1, r.Type));
    records.back()->SetRecord(r.Win0, r.Win1, r.Draw);
  }
  const std::string written =
      GamePlayerEntryFile::Write(file.EntryEnable, file.LastID, humans, macs, records);
  EXPECT_EQ(written, Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "B", 3) + kept);
  EXPECT_EQ(file.Text(3), written);
  const GamePlayerEntryFile::Merged merged = GamePlayerEntryFile::Merge(text, text, text, 3);
  EXPECT_EQ(merged.text, written);
  EXPECT_EQ(merged.roster.Records.size(), 3u) << "the roster the merge loads holds what it wrote";
}

// After a save that took in another writer's file, the roster shows the merge: games recorded
// elsewhere appear, the sides stay on their players (one of them renumbered), and the next save
// builds on the merge without counting a game twice.
TEST_F(RosterModelTest, ASaveOverAChangedFileLeavesTheRosterShowingTheMerge) {
  WriteFile("00" + Header(1, 1) + kMain + Player(1, "A", 1));
  Load();
  ASSERT_TRUE(M().NewEntry());  // ID 2
  M().SetEntryName(2, "B");
  M().SetEntryLevel(2, 1);
  WriteFile("00" + Header(1, 2) + kMain + Player(1, "A", 1) + Player(2, "C", 1) +
            Record(2, -1, 4, 0, 0) + Record(1, -1, 0, 1, 0));
  Play(2, 1, {0});
  const std::string merged = Header(1, 3) + kMain + Player(1, "A", 1) + Player(2, "C", 1) +
                             Player(3, "B", 1) + Record(2, -1, 4, 0, 0) + Record(1, -1, 0, 1, 0) +
                             Record(3, 1, 1, 0, 0);
  EXPECT_EQ(ReadFile(), "00" + merged);
  EXPECT_TRUE(M().RefMerged());
  EXPECT_EQ(Players(),
            (std::vector<PlayerRow>{{0, "権兵衛", 0}, {1, "A", 1}, {2, "C", 1}, {3, "B", 1}}));
  EXPECT_EQ(M().RefPlayerSet()[M().RefCurrentPlayerIndex(0)]->RefID(), 3);
  EXPECT_EQ(M().RefPlayerSet()[M().RefCurrentPlayerIndex(1)]->RefID(), 1);
  EXPECT_EQ(M().RefCurrentWin0(), 1);

  M().GameStart();
  M().GameEnd(2);
  EXPECT_FALSE(M().RefMerged());
  EXPECT_EQ(ReadFile(), "00" + Header(1, 3) + kMain + Player(1, "A", 1) + Player(2, "C", 1) +
                            Player(3, "B", 1) + Record(2, -1, 4, 0, 0) + Record(1, -1, 0, 1, 0) +
                            Record(3, 1, 1, 0, 1));
}

// What the player set up in this copy survives a save that takes in another copy's game: the
// order given with ↑, and a player set 出 for this session, who stays in the side menus and on his
// side, so that the next game counts for him.
TEST_F(RosterTest, AReorderAndAPlayerSetPresentOutliveASaveThatMerges) {
  const std::string a = Player(1, "A", 1), b = Player(2, "B", 3), c = Player(3, "C", 1);
  WriteFile("00" + Header(1, 3) + kMain + a + b + c);
  Open();
  Select(2);
  w->EntryLevelPopup().SetListIndex(1);  // B 出
  Select(3);
  ASSERT_TRUE(Press(w->EntryUpButton()));
  ASSERT_TRUE(Press(w->EntryUpButton()));  // C to the top
  ASSERT_TRUE(Press(w->CloseButton()));
  const std::vector<std::string> menu{"権兵衛", "C", "A", "B", "弱Mac", "並Mac", "強Mac"};
  ASSERT_EQ(MenuTexts(0), menu);
  w->SelectedMenu(0, 3);  // B
  w->SelectedMenu(1, 6);  // 強Mac
  const std::string elsewhere = Record(1, -1, 1, 0, 0);
  WriteFile("00" + Header(1, 3) + kMain + a + b + c + elsewhere);

  for (int game = 1; game <= 2; ++game) {
    SCOPED_TRACE(game);
    w->GameStart();
    w->GameEnd(0);
    EXPECT_EQ(M().RefMerged(), game == 1);
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"権兵衛|", "C|常", "A|常", "B|出"}));
    EXPECT_EQ(MenuTexts(0), menu);
    EXPECT_EQ(M().RefCurrentPlayerName(0), "B");
    EXPECT_EQ(ReadFile(),
              "00" + Header(1, 3) + kMain + c + a + b + elsewhere + Record(2, -3, game, 0, 0));
  }
}

// A player registered here for whom the merge finds no free ID is left out, with his game, and the
// player is told; the disk's players and their records stay as they were.
TEST_F(RosterTest, ANewPlayerLeftWithoutAnIDIsToldAsNotSaved) {
  WriteFile("00" + Header(1, 3) + kMain + Player(1, "A", 1));
  Open();
  Register("Dora", 1);
  ASSERT_TRUE(Press(w->CloseButton()));
  std::vector<int> told;
  w->GameSaveFailed = [&](const std::string&, int error) { told.push_back(error); };
  w->SelectedMenu(0, 2);
  ASSERT_EQ(M().RefCurrentPlayerName(0), "Dora");
  const std::string disk = Header(1, INT_MAX) + kMain + Player(1, "A", 1) + Player(4, "Gina", 1) +
                           Player(INT_MAX, "Last", 1) + Record(4, 0, 0, 2, 0);
  WriteFile("00" + disk);

  w->GameStart();
  w->GameEnd(0);
  EXPECT_EQ(told, std::vector<int>{EOVERFLOW});
  EXPECT_EQ(ReadFile(), "00" + disk);
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"権兵衛|", "A|常", "Gina|常", "Last|常"}));
  EXPECT_NE(M().RefCurrentPlayerName(0), "Gina");
  w->GameStart();
  w->GameEnd(0);
  EXPECT_EQ(told, std::vector<int>{EOVERFLOW});
}

// A roster file that is not ours to read, put in place while the copy runs, goes aside as one
// found at the start does, and this copy's roster is written.
TEST_F(RosterModelTest, AFileNotOursPutInPlaceWhileRunningIsSetAside) {
  WriteFile("00" + Header(1, 0) + kMain);
  Load();
  WriteFile("something else");
  Play(0, -1, {0});
  EXPECT_EQ(ReadFile(std::string(kRosterFile) + ".unreadable"), "something else");
  EXPECT_EQ(ReadFile(), "00" + Header(1, 0) + kMain + Record(0, -1, 1, 0, 0));
}

// Another copy of the program holds the folder: the save after a game writes nothing and says
// why; the game is saved once that copy has gone.
TEST_F(RosterModelTest, AGameIsNotSavedWhileAnotherCopyHoldsTheFolder) {
  const std::string before = "00" + Header(1, 0) + kMain;
  WriteFile(before);
  Load();
  {
    FolderLockedElsewhere other(config_.Path());
    ASSERT_TRUE(other.Held());
    Play(0, -1, {0});
    EXPECT_EQ(M().RefSaveError(), EWOULDBLOCK);
    EXPECT_EQ(ReadFile(), before);
  }
  Play(0, -1, {1});
  EXPECT_EQ(M().RefSaveError(), 0);
  EXPECT_EQ(ReadFile(), before + Record(0, -1, 1, 1, 0));
}

// A failed save after a game is told at once, once for a run of failures, and again after a save
// reached the disk.
TEST_F(RosterTest, AGameThatCouldNotBeSavedIsToldOnceForARunOfFailures) {
  WriteFile("00" + Header(1, 0) + kMain);
  Open();
  std::vector<int> told;
  w->GameSaveFailed = [&](const std::string& file, int error) {
    EXPECT_EQ(file, PreferencesFolder()->Child(kRosterFile)->Path().string());
    told.push_back(error);
  };
  const auto play = [&](bool full) {
    FilesForTesting::SetWriteFailsAfter(full ? std::optional<std::size_t>(0) : std::nullopt);
    w->GameStart();
    w->GameEnd(0);
    FilesForTesting::SetWriteFailsAfter(std::nullopt);
  };
  play(true);
  play(true);
  EXPECT_EQ(told, std::vector<int>{ENOSPC});
  play(false);
  play(true);
  EXPECT_EQ(told, (std::vector<int>{ENOSPC, ENOSPC}));
}

}  // namespace
