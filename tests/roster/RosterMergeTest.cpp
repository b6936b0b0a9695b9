// A save over a roster file this copy has not read: the roster merge, and the roster as the save
// leaves it.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "roster/GamePlayerEntryFile.h"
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
    const GamePlayerEntryFile::Merged merged = GamePlayerEntryFile::Merge(c.disk, c.base, c.mine);
    EXPECT_EQ(merged.text, c.merged);
    EXPECT_EQ(merged.renumbered, c.renumbered);
  }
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
