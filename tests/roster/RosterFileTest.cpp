/*
 * Tests the roster file: how GamePlayerEntryFile and the model read text into players and records,
 * what they write back, and how they treat foreign, special, oversized and codeless files and
 * failed writes. Tests built on RosterModelTest load into the model M() and save with SavePrefs.
 * Tests built on RosterTest open the roster window over the file, which saves when the window
 * closes. Each parameterised LoadCase gives a whole file together with the switch, last ID,
 * players and records the model must then hold. The last test compares crafted keys with ordinary
 * ones in thread CPU time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "foundation/ApplPreferences.h"
#include "platform/FolderItem.h"
#include "roster/GamePlayerEntryFile.h"
#include "tests/roster/RosterFixture.h"
#include "tests/support/CpuTime.h"
#include "tests/support/CraftedRoster.h"
#include "tests/support/FileTrouble.h"

namespace {

// The main player, ID 0, named 権兵衛 at level 0, is present after any load whose file does not
// rename it.
const PlayerRow kMain{0, "権兵衛", 0};

struct LoadCase {
  const char* what;
  std::optional<std::string> file;  // whole file, "00" header included; nullopt: no file
  bool on;
  int lastID;
  std::vector<PlayerRow> players;
  std::vector<RecordRow> records;
};

// Names a case in gtest output by its description instead of by its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class RosterFileLoad : public RosterModelTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(RosterFileLoad, ReadsIntoTheModel) {
  const LoadCase& c = GetParam();
  // With no file given, the load runs against a preferences folder without a roster file.
  if (c.file) WriteFile(*c.file);
  Load();
  EXPECT_EQ(M().RefEntryEnable(), c.on);
  EXPECT_EQ(M().RefLastID(), c.lastID);
  EXPECT_EQ(Players(), c.players);
  EXPECT_EQ(Records(), c.records);
}

TEST_F(RosterTest, TheListShowsTheLoadedRosterWithNothingSelected) {
  for (const bool on : {true, false}) {
    // After the header come last ID 4 and players 0, 1, 2 and 4 at levels 0 to 3, one with an
    // empty name, so each level label appears exactly once.
    WriteFile(std::string("000\t") + (on ? "1" : "0") +
              "\t4\r1\t0\t源\t0\r1\t1\tA\t1\r1\t2\tB\t2\r1\t4\t\t3\r");
    Open();
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"源|", "A|常", "B|出", "|欠"}));
    EXPECT_EQ(ListRows(), ArrayRows());
    EXPECT_EQ(w->EntryEnableCheck().Value(), on);
    EXPECT_EQ(w->PlayerEntryBox().ListIndex(), -1);
    // TearDown is called by hand so that each pass opens a fresh window over its own file.
    TearDown();
  }
}

// Each file is 00, then a header of 0, the switch and the last ID; lines starting 1 are players
// (ID, name, level) and lines starting 2 are records (two IDs, a count, wins of each ID, draws).
// In the last case, levels of 0, 9 or -2 become 3, a count of 5000 becomes 999 and -1 becomes 0,
// wins of -4 become 0, 99999999999 saturates to INT_MAX, and a last ID of -5 is raised to 3, the
// largest player ID.
INSTANTIATE_TEST_SUITE_P(
    Texts, RosterFileLoad,
    ::testing::Values(
        LoadCase{"no file", std::nullopt, false, 0, {kMain}, {}},
        LoadCase{"five bytes are completed, not parsed", "000\t1\t0", false, 0, {kMain}, {}},
        LoadCase{"without the 00 header", "XX0\t1\t4\r1\t1\tA\t1\r", false, 0, {kMain}, {}},
        LoadCase{"header with two fields", "000\t1\r\r\r\r", true, 0, {kMain}, {}},
        LoadCase{"two headers: on if either, later last ID",
                 "000\t1\t5\r0\t0\t7\r",
                 true,
                 7,
                 {kMain},
                 {}},
        LoadCase{"ID 0 renames the main player, even to nothing",
                 "000\t0\t0\r1\t0\r",
                 false,
                 0,
                 {{0, "", 0}},
                 {}},
        LoadCase{"negative IDs ignored, duplicate IDs kept",
                 "000\t1\t3\r1\t-1\tX\t1\r1\t2\tA\t1\r1\t2\tB\t3\r",
                 true,
                 3,
                 {kMain, {2, "A", 1}, {2, "B", 3}},
                 {}},
        LoadCase{"missing and non-numeric fields read 0 or empty",
                 "000\tx\tabc\r1\t4\r2\t1\r9\t1\r1 2 3\r",
                 false,
                 4,
                 {kMain, {4, "", 3}},
                 {{1, 0, 0, 0, 0, 0}}},
        LoadCase{"last line without CR",
                 "000\t1\t1\r1\t1\t花子\t1",
                 true,
                 1,
                 {kMain, {1, "花子", 1}},
                 {}},
        LoadCase{"repeated pairings merge into the first",
                 "000\t0\t2\r2\t1\t2\t0\t1\t0\t0\r2\t2\t1\t0\t0\t1\t0\r2\t1\t2\t0\t2\t3\t4\r",
                 false,
                 2,
                 {kMain},
                 {{1, 2, 0, 3, 3, 4}, {2, 1, 0, 0, 1, 0}}},
        LoadCase{"a last ID behind the players is raised to the largest ID",
                 "000\t1\t2\r1\t9\tA\t1\r1\t4\tB\t1\r0\t1\t3\r",
                 true,
                 9,
                 {kMain, {9, "A", 1}, {4, "B", 1}},
                 {}},
        LoadCase{"LF line ends",
                 "000\t1\t2\n1\t0\t源\t0\n1\t1\tA\t1\n2\t0\t1\t0\t1\t2\t3\n",
                 true,
                 2,
                 {{0, "源", 0}, {1, "A", 1}},
                 {{0, 1, 0, 1, 2, 3}}},
        LoadCase{"CR LF line ends",
                 "000\t1\t2\r\n1\t0\t源\t0\r\n1\t1\tA\t1\r\n2\t0\t1\t0\t1\t2\t3\r\n",
                 true,
                 2,
                 {{0, "源", 0}, {1, "A", 1}},
                 {{0, 1, 0, 1, 2, 3}}},
        LoadCase{"damaged values are brought into range",
                 "000\t1\t-5\r1\t1\tA\t0\r1\t2\tB\t9\r1\t3\tC\t-2\r"
                 "2\t1\t2\t5000\t-4\t99999999999\t7\r2\t1\t2\t-1\t1\t1\t1\r",
                 true,
                 3,
                 {kMain, {1, "A", 3}, {2, "B", 3}, {3, "C", 3}},
                 {{1, 2, 999, 0, INT_MAX, 7}, {1, 2, 0, 1, 1, 1}}}));

// Leading spaces and a sign are accepted and reading stops at the first non-digit; text with no
// digits reads 0, and values beyond the int range clamp rather than wrap.
TEST(GamePlayerEntryFile, ReadNumberTakesTheLeadingDecimalNumberSaturated) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case& c : {Case{"12", 12}, Case{" 12x", 12}, Case{"+3", 3}, Case{"-7", -7},
                        Case{"1.9", 1}, Case{"abc", 0}, Case{"", 0}, Case{"-", 0},
                        Case{"2147483647", INT_MAX}, Case{"99999999999", INT_MAX},
                        Case{"-2147483648", INT_MIN}, Case{"-99999999999", INT_MIN}}) {
    EXPECT_EQ(GamePlayerEntryFile::ReadNumber(c.text), c.value) << c.text;
  }
}

// The worked example: the main player against 強Mac, 花子 against the main player.
const std::string kExample =
    "000\t1\t2\r"
    "1\t0\t権兵衛\t0\r"
    "1\t1\t花子\t1\r"
    "1\t2\t2\t3\r"
    "2\t0\t-3\t0\t4\t6\t0\r"
    "2\t1\t0\t0\t2\t1\t0\r";

TEST_F(RosterTest, WritesTheExactBytesOfTheModel) {
  // substr(8) drops kExample's eight-byte header so that one with last ID 3 can replace it. Player
  // 3 with a record against player 1 is appended, along with a record of player 1 against -9;
  // neither record appears in the expected output.
  WriteFile("000\t1\t3\r" + kExample.substr(8) +
            "1\t3\t出る\t1\r2\t3\t1\t0\t5\t0\t0\r2\t1\t-9\t0\t1\t0\t0\r");
  Open();
  // 出る becomes 出; its records go with it when it is deleted; a name loses TAB, CR and LF.
  Select(3);
  w->EntryLevelPopup().SetListIndex(1);
  Select(2);
  // TAB, CR and LF each become a space, so the three control bytes give 二 号 followed by two
  // spaces.
  w->EntryNameField().SetText("二\t号\r\n");
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  Select(3);
  Tick(true);
  ASSERT_TRUE(Press(w->DelEntryButton()));
  // The new player gets ID 4, one past the last ID of 3, even though ID 3 was just freed; its
  // level of 2 is written as 3.
  Register("新", 2);
  CloseWindow();

  EXPECT_EQ(ReadFile(),
            "000\t1\t4\r"
            "1\t0\t権兵衛\t0\r"
            "1\t1\t花子\t1\r"
            "1\t2\t二 号  \t3\r"
            "1\t4\t新\t3\r"
            "2\t0\t-3\t0\t4\t6\t0\r"
            "2\t1\t0\t0\t2\t1\t0\r");
}

TEST_F(RosterTest, FirstStartWritesTheDefaultRoster) {
  Open();
  CloseWindow();
  EXPECT_EQ(ReadFile(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
}

TEST_F(RosterTest, WritesNothingWhenTheTextIsUnchanged) {
  WriteFile(kExample);
  const auto path = PreferencesFolder()->Child(kRosterFile)->Path();
  // The file's time is set a day back, so any rewrite would show as a newer time.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(path, old);
  Open();
  Select(2);  // looking at the roster changes nothing that is stored
  Select(-1);
  CloseWindow();
  EXPECT_EQ(std::filesystem::last_write_time(path), old);
  EXPECT_EQ(ReadFile(), kExample);
}

TEST_F(RosterModelTest, RewritesANonCanonicalFileEvenWithoutEdits) {
  // LF line ends and a repeated record line make this text differ from what the model writes.
  // SavePrefs therefore rewrites it with CR, the two records merged into one with 2 wins, and
  // level 2 written as 3.
  WriteFile("000\t0\t1\n1\t0\t権兵衛\t0\n1\t1\tA\t2\n2\t1\t0\t0\t1\t0\t0\n2\t1\t0\t0\t1\t0\t0\n");
  Load();
  M().SavePrefs();
  EXPECT_EQ(ReadFile(), "000\t0\t1\r1\t0\t権兵衛\t0\r1\t1\tA\t3\r2\t1\t0\t0\t2\t0\t0\r");
}

TEST_F(RosterModelTest, RoundTripKeepsPlayersRecordsAndSwitch) {
  Load();
  M().SetEntryEnable(true);
  for (const auto& [name, level] :
       {std::pair<std::string, int>{"太郎", 1}, {"花子", 2}, {"次郎", 3}}) {
    // NewEntry appends a row, so the size before the call is the new row's index.
    const int row = static_cast<int>(M().RefHumanPlayerArrey().size());
    ASSERT_TRUE(M().NewEntry());
    M().SetEntryName(row, name);
    M().SetEntryLevel(row, level);
  }
  Play(1, 2, {0, 0, 0, 1});
  Play(0, -2, {1, 1, 1, 1, 1, 2});
  const auto players = Players();
  const auto records = Records();
  ASSERT_EQ(records, (std::vector<RecordRow>{{1, 2, 0, 3, 1, 0}, {0, -2, 0, 0, 5, 1}}));
  M().SavePrefs();
  const std::string written = *ReadFile();

  Load();
  EXPECT_TRUE(M().RefEntryEnable());
  // The last ID is 3, after three new entries.
  EXPECT_EQ(M().RefLastID(), 3);
  auto expected = players;
  expected[2].level = 3;  // 出 comes back as 欠
  EXPECT_EQ(Players(), expected);
  EXPECT_EQ(Records(), records);
  M().SavePrefs();
  // Saving the reloaded model must give the same bytes, so load and save are inverses on the text
  // this program writes.
  EXPECT_EQ(ReadFile(), written);
}

TEST_F(RosterModelTest, AFileThatIsNotOursIsSetAsideBeforeTheWrite) {
  // Text that does not start with 00 counts as foreign, and its bytes must survive untouched in a
  // spare file.
  const std::string foreign = "not a roster\r\x01\x02";
  WriteFile(foreign);
  WriteFile("kept", std::string(kRosterFile) + ".unreadable");  // the first spare name is taken
  Load();
  EXPECT_EQ(Players(), std::vector<PlayerRow>{kMain});
  EXPECT_EQ(ReadFile(), foreign);  // nothing happens before the save
  M().SavePrefs();
  EXPECT_EQ(ReadFile(std::string(kRosterFile) + ".unreadable-2"), foreign);
  EXPECT_EQ(ReadFile(std::string(kRosterFile) + ".unreadable"), "kept");
  EXPECT_EQ(ReadFile(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
}

TEST_F(RosterModelTest, ADeviceFifoOrSocketInPlaceOfTheFileIsNeitherReadNorSetAside) {
  for (const SpecialFile kind : kEverySpecialFile) {
    const auto path = PreferencesFolder()->Child(kRosterFile)->Path();
    std::filesystem::remove(path);
    if (!MakeSpecialFile(path, kind)) continue;  // a device node needs root
    // The node's type is recorded so the test can show that the save leaves the same kind of node
    // at the path, not a regular file.
    const mode_t type = FileTypeOf(path);
    Load();
    EXPECT_EQ(Players(), std::vector<PlayerRow>{kMain}) << NameOf(kind);
    ASSERT_TRUE(M().NewEntry());
    M().SavePrefs();
    EXPECT_EQ(FileTypeOf(path), type) << NameOf(kind);
    // Only the special node and the folder lock may remain in the folder; a spare copy or a file
    // written beside the node would show up here.
    for (const auto& entry : std::filesystem::directory_iterator(config_.Path()))
      EXPECT_TRUE(entry.path() == path || entry.path().filename() == FolderLock::FolderName)
          << NameOf(kind) << ": " << entry.path() << " set aside or written beside it";
  }
}

TEST_F(RosterModelTest, AFileBeyondTheBoundCountsAsUnreadableAndIsSetAside) {
  WriteFile(kExample);
  const auto path = PreferencesFolder()->Child(kRosterFile)->Path();
  std::filesystem::resize_file(path, ApplPreferences::MaxFileBytes + 1);  // sparse
  Load();
  EXPECT_EQ(Players(), std::vector<PlayerRow>{kMain});
  M().SavePrefs();
  // The spare must keep the full oversized length, so the set-aside preserves the whole file.
  EXPECT_EQ(std::filesystem::file_size(path.string() + ".unreadable"),
            ApplPreferences::MaxFileBytes + 1);
  EXPECT_EQ(ReadFile(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
}

TEST_F(RosterModelTest, OurOwnShortFileIsCompletedNotSetAside) {
  // Five bytes starting with 00 count as this program's own file, so the save replaces it with the
  // defaults instead of setting it aside.
  WriteFile("000\t1");
  Load();
  M().SavePrefs();
  EXPECT_EQ(ReadFile(), "000\t0\t0\r1\t0\t権兵衛\t0\r");  // completed, not parsed: still off
  EXPECT_FALSE(ReadFile(std::string(kRosterFile) + ".unreadable"));
}

TEST_F(RosterModelTest, WithoutAFileNameOrAFourByteCreatorNothingIsStored) {
  // An empty name, a two-letter creator and a five-letter creator each make SetupData fail; the
  // model then reports no environment, and SavePrefs writes nothing even after the switch changes.
  for (const auto& [name, creator] : {std::pair<std::string, std::string>{"", "RvSd"},
                                      {kRosterFile, "Rv"},
                                      {kRosterFile, "RvSdX"}}) {
    GamePlayerEntryModel m;
    EXPECT_FALSE(m.SetupData(name, creator));
    EXPECT_FALSE(m.RefEnvironmentAvail());
    m.SetEntryEnable(true);
    m.SavePrefs();
    EXPECT_FALSE(ReadFile()) << name << " " << creator;
  }
}

TEST_F(RosterTest, AWindowWithoutAFileNameShowsTheEmptyRosterAndStoresNothing) {
  WriteFile("000\t1\t1\r1\t1\tA\t1\r");
  // The window is built by hand rather than through Open, so that SetupData can be given an empty
  // file name.
  w = std::make_shared<GamePlayerEntryWindow>();
  w->Construct();
  w->SetupData("", "RvSd");
  EXPECT_EQ(w->PlayerEntryBox().ListCount(), 0);
  w->EntryEnableCheck().SetValue(true);
  CloseWindow();
  // The existing file stays byte for byte the same, even though the switch was set.
  EXPECT_EQ(ReadFile(), "000\t1\t1\r1\t1\tA\t1\r");
}

// Copies and backups drop the codes; the roster in such a file is still the player's.
TEST_F(RosterModelTest, ARosterFileWithoutItsCodesLoadsCompletelyAndKeepsItsName) {
  WriteFile(kExample);
  Load();
  const auto players = Players();
  const auto records = Records();
  ASSERT_GT(players.size(), 1u);
  ASSERT_FALSE(records.empty());

  const FolderItemPtr file = PreferencesFolder()->Child(kRosterFile);
  ASSERT_TRUE(file->Delete());
  // WriteAll makes a plain file without codes, as the next assertion confirms.
  ASSERT_TRUE(file->WriteAll(kExample));
  ASSERT_EQ(file->MacCreator().value_or(""), "");
  Load();
  EXPECT_EQ(Players(), players);
  EXPECT_EQ(Records(), records);
  // NewEntry makes the model differ from the file, so the save must write.
  ASSERT_TRUE(M().NewEntry());
  M().SavePrefs();
  EXPECT_NE(ReadFile(), kExample);
  // Using the expected code as the value_or default lets these checks pass on a platform that
  // keeps no codes, while a wrong code still fails.
  EXPECT_EQ(file->MacCreator().value_or("RvSd"), "RvSd");
  EXPECT_EQ(file->MacType().value_or("PREF"), "PREF");
  EXPECT_FALSE(ReadFile(std::string(kRosterFile) + "_1"));
  EXPECT_FALSE(ReadFile(std::string(kRosterFile) + ".unreadable"));
}

// A game whose save failed stays in memory. On the way out a save that fails asks the player,
// with the file and the reason, as long as the player asks for another try; leaving keeps the old
// file as it was.
TEST_F(RosterTest, ASaveThatFailsOnTheWayOutAsksUntilItIsSavedOrLeft) {
  struct Case {
    const char* what;
    int roomAtAsk;  // the ask at which the disk has room again; 0: never
    int tries;      // how many asks the player answers with another try
    int asked;
    bool saved;
  };
  const Case cases[] = {
      {"another try while full, then one with room", 2, 2, 2, true},
      {"leaving at once", 0, 0, 1, false},
  };
  const std::string before = "000\t1\t0\r1\t0\t権兵衛\t0\r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(before);
    Open();
    FilesForTesting::SetWriteFailsAfter(0);  // a full disk from the game's end on
    M().GameStart();
    ASSERT_TRUE(M().GameEnd(0));
    EXPECT_EQ(ReadFile(), before);
    int asked = 0;
    // SaveFailed is asked after each failed save at close and returns whether to try again. In the
    // first case, ask 1 retries while the disk is still full, ask 2 restores room and retries, and
    // that write succeeds, so asking stops at 2.
    w->SaveFailed = [&](const std::string& file, int error) {
      ++asked;
      EXPECT_EQ(file, PreferencesFolder()->Child(kRosterFile)->Path().string());
      EXPECT_EQ(error, ENOSPC);
      if (asked == c.roomAtAsk) FilesForTesting::SetWriteFailsAfter(std::nullopt);
      return asked <= c.tries;
    };
    CloseWindow();
    // The setting is cleared after each case so that a failing write never carries over into the
    // next case or test.
    FilesForTesting::SetWriteFailsAfter(std::nullopt);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(ReadFile(), c.saved ? before + "2\t0\t0\t0\t1\t0\t0\r" : before);
  }
}

// IDs and pairings that all fall into one bucket of a hash table sized for them (each took 20 to
// 200 times as long while such a table was the index) load and save about as fast as ordinary
// ones, in processor time.
TEST_F(RosterModelTest, CraftedKeysLoadAndSaveAboutAsFastAsOrdinaryOnes) {
  struct Case {
    const char* what;
    std::function<std::string(bool crafted)> file;
    std::function<void()> prepare, run;
  };
  const Case cases[] = {
      {"loading 20,000 records",
       [](bool crafted) { return CraftedRoster::Records(20000, crafted); }, [] {},
       [this] { Load(); }},
      {"saving 20,000 players", [](bool crafted) { return CraftedRoster::Players(20000, crafted); },
       [this] { Load(); },
       [this] {
         // prepare loads the model, so run times Write alone over the loaded arrays.
         GamePlayerEntryFile::Write(true, M().RefLastID(), M().RefHumanPlayerArrey(),
                                    M().RefMacPlayerArrey(), M().RefGameRecordArrey());
       }},
  };
  for (const Case& c : cases) {
    const auto timed = [&](bool crafted) {
      return [&, crafted] {
        // The crafted text lacks the 00 mark, which is added here so that both texts parse as a
        // roster.
        WriteFile("00" + c.file(crafted));
        return ThreadCpuTimePerRun(c.prepare, c.run);
      };
    };
    const CpuRatio r = LowestCpuRatio(3, timed(false), timed(true));
    std::printf("%s: crafted against ordinary, %s\n", c.what, r.Figures().c_str());
    // Crafted CPU time must stay under three times the ordinary time; the figures are printed
    // first so they reach the log even when the check passes.
    EXPECT_LT(r.ratio, 3) << c.what << ": crafted against ordinary, " << r.Figures();
  }
}

}  // namespace
