/*
 * Exercises the preference store from two sides: in memory, where a test subclass sets the data
 * directly and the part readers, part writers, default filling and merge are checked against exact
 * strings; and on disk, where a fixture gives each test its own preferences folder and checks what
 * Restore and Save leave there. The disk tests expect a saved file to hold a two-byte "00" header
 * followed by the data, with type "PREF" and the store's creator code. The fixture's TearDown
 * clears the yield hook and the injected write and code failures, so a test that sets them cannot
 * leak them into the next one.
 */
#include "foundation/ApplPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/Thread.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The name carries multi-byte characters, so every path built from it, including the numbered "_1"
// and "_2" fallbacks, goes through non-ASCII file names.
const std::string kSettingsName = "RuvakiSendoruの設定";
// Fourteen bytes long, so the writer cases below address positions 1 to 14, and position 14 is its
// last byte.
const std::string kDefaults = "03031050305030";

// A store whose data can be set directly, for the part readers and writers.
class Store : public ApplPreferences {
 public:
  // Installs the data with SetData alone, so part tests never touch the disk; the using
  // declaration makes MacFileMake reachable through Store.
  explicit Store(const std::string& data = "") : ApplPreferences(kSettingsName, "RvSd") {
    SetData(data);
  }
  using ApplPreferences::MacFileMake;
};

// One writer case: a label for failure output, the starting data, the action run on the store, and
// the exact data expected afterwards.
struct PartWriteCase {
  const char* what;
  std::string data;
  std::function<void(ApplPreferences&)> write;
  std::string expected;
};

// Lets gtest name a failing case by its label, since it cannot print the std::function member.
void PrintTo(const PartWriteCase& c, std::ostream* os) { *os << c.what; }

class PartWriteTest : public ::testing::TestWithParam<PartWriteCase> {};

TEST_P(PartWriteTest, LeavesTheExpectedData) {
  const PartWriteCase& c = GetParam();
  // A fresh Store per case, so no case sees another's writes.
  Store store(c.data);
  c.write(store);
  EXPECT_EQ(store.GetData(), c.expected) << c.what;
}

// Worked cases: 5 at position 3 with width 3 becomes "005" over bytes 3 to 5; 987 with width 2
// keeps only "87"; 123 at position 7 with width 3 would need bytes 7 to 9 of 8, so nothing is
// written rather than a cut value; width 12 writes only ten digits, "0000000042", leaving "KL".
// SetTailData replaces everything from its position on, and accepts at most one past the last
// byte.
INSTANTIATE_TEST_SUITE_P(
    Writers, PartWriteTest,
    ::testing::Values(
        PartWriteCase{"last byte replaced", kDefaults,
                      [](ApplPreferences& s) { s.SetPartData("X", 14); }, "0303105030503X"},
        PartWriteCase{"part past the end ignored", kDefaults,
                      [](ApplPreferences& s) { s.SetPartData("XY", 14); }, kDefaults},
        PartWriteCase{"part in the middle", kDefaults,
                      [](ApplPreferences& s) { s.SetPartData("XY", 2); }, "0XY31050305030"},
        PartWriteCase{"empty data never grows", "",
                      [](ApplPreferences& s) { s.SetPartData("A", 1); }, ""},
        PartWriteCase{"position below 1 ignored", "ABC",
                      [](ApplPreferences& s) { s.SetPartData("X", 0); }, "ABC"},
        PartWriteCase{"integer zero-filled", "AAAAAAAA",
                      [](ApplPreferences& s) { s.SetPartInteger(5, 3, 3); }, "AA005AAA"},
        PartWriteCase{"integer cut to its last digits", "AAAAAAAA",
                      [](ApplPreferences& s) { s.SetPartInteger(987, 1, 2); }, "87AAAAAA"},
        PartWriteCase{"integer that does not fit ignored", "AAAAAAAA",
                      [](ApplPreferences& s) { s.SetPartInteger(123, 7, 3); }, "AAAAAAAA"},
        PartWriteCase{"integer wider than ten digits", "ABCDEFGHIJKL",
                      [](ApplPreferences& s) { s.SetPartInteger(42, 1, 12); }, "0000000042KL"},
        PartWriteCase{"boolean false", "111",
                      [](ApplPreferences& s) { s.SetPartBoolean(false, 2); }, "101"},
        PartWriteCase{"boolean true", "000", [](ApplPreferences& s) { s.SetPartBoolean(true, 3); },
                      "001"},
        PartWriteCase{"colour as six hex digits", "#......",
                      [](ApplPreferences& s) { s.SetPartColor(RGB(255, 0, 16), 2); }, "#FF0010"},
        PartWriteCase{"tail replaced and grown", "ABCDE",
                      [](ApplPreferences& s) { s.SetTailData("XYZW", 3); }, "ABXYZW"},
        PartWriteCase{"tail replaced and shrunk", "ABCDE",
                      [](ApplPreferences& s) { s.SetTailData("", 2); }, "A"},
        PartWriteCase{"tail right after the end appends", "ABCDE",
                      [](ApplPreferences& s) { s.SetTailData("Q", 6); }, "ABCDEQ"},
        PartWriteCase{"tail further out ignored", "ABCDE",
                      [](ApplPreferences& s) { s.SetTailData("Q", 7); }, "ABCDE"},
        PartWriteCase{"tail at position 0 ignored", "ABCDE",
                      [](ApplPreferences& s) { s.SetTailData("Q", 0); }, "ABCDE"},
        PartWriteCase{"integer at a negative position ignored", "AAAA",
                      [](ApplPreferences& s) { s.SetPartInteger(7, -1, 2); }, "AAAA"}));

// Positions are 1-based byte offsets: in "AB0050C", (2,2) reads "B0", (6,10) is cut at the end to
// "0C", and (8,1), one past the end, reads nothing. An integer read of "0050" gives 50, while "AB"
// and a part past the end give 0.
TEST(ApplPreferencesParts, ReadersCountBytesAndCutAtTheEnd) {
  Store store("AB0050C");
  EXPECT_EQ(store.GetPartData(2, 2), "B0");
  EXPECT_EQ(store.GetPartData(6, 10), "0C");
  EXPECT_EQ(store.GetPartData(8, 1), "");
  EXPECT_EQ(store.GetPartInteger(3, 4), 50);
  EXPECT_EQ(store.GetPartInteger(1, 2), 0) << "text that is not a number reads 0";
  EXPECT_EQ(store.GetPartInteger(40, 2), 0);
  EXPECT_EQ(store.GetTailData(6), "0C");
  EXPECT_EQ(store.GetTailData(8), "");

  // Positions below 1 read nothing; they do not start at byte 1.
  EXPECT_EQ(store.GetPartData(0, 3), "");
  EXPECT_EQ(store.GetPartData(-1, 5), "");
  EXPECT_EQ(store.GetTailData(0), "");
  // Consistent with the boolean rule below: a position that reads nothing reads True.
  EXPECT_TRUE(store.GetPartBoolean(0));

  // Numbers that do not fit 32 bits are capped; a sign is read.
  Store wide("99999999999-0000000042-99999999999");
  // Bytes 1 to 11 are eleven nines, past the 32-bit maximum; bytes 12 to 22 read "-0000000042";
  // bytes 23 to 34 are a sign and eleven nines, capped at the minimum.
  EXPECT_EQ(wide.GetPartInteger(1, 11), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(wide.GetPartInteger(12, 11), -42);
  EXPECT_EQ(wide.GetPartInteger(23, 12), std::numeric_limits<std::int32_t>::min());

  // "本" starts at byte 4 because "日" takes bytes 1 to 3, so characters are never counted.
  Store bytes("日本");  // two characters of three bytes
  EXPECT_EQ(bytes.GetPartData(4, 3), "本");
  EXPECT_EQ(bytes.GetTailData(4), "本");
}

TEST(ApplPreferencesParts, BooleanIsFalseOnlyForZero) {
  Store store("01X");
  // Only the byte "0" is False; "1", "X" and a missing byte are all True.
  EXPECT_FALSE(store.GetPartBoolean(1));
  EXPECT_TRUE(store.GetPartBoolean(2));
  EXPECT_TRUE(store.GetPartBoolean(3));
  EXPECT_TRUE(store.GetPartBoolean(4)) << "past the end reads True";
}

TEST(ApplPreferencesParts, ColourReadsBackWhatIsWrittenAndShortPartsAreBlack) {
  Store store("..........");
  // The colour is written as six hex digits, so each write here covers bytes 3 to 8 and the second
  // write fully replaces the first.
  store.SetPartColor(RGB(255, 0, 16), 3);
  EXPECT_EQ(store.GetPartColor(3), RGB(255, 0, 16));
  store.SetPartColor(RGB(1, 171, 205), 3);
  EXPECT_EQ(store.GetPartColor(3), RGB(1, 171, 205));
  // Position 6 of ten bytes leaves only bytes 6 to 10, fewer than the six a colour needs.
  EXPECT_EQ(store.GetPartColor(6), RGB(0, 0, 0)) << "a 5-byte part reads black";
  Store lower("ff8000");
  // Lower-case hex digits read the same as the upper-case ones the writer produces.
  EXPECT_EQ(lower.GetPartColor(1), RGB(255, 128, 0));
}

TEST(ApplPreferencesParts, DefaultDataAppendsOnlyTheMissingTail) {
  Store store("9999999999");
  // Ten bytes are kept and kDefaults from its 11th byte on is appended, giving 14 bytes and True;
  // the second call finds nothing missing and returns False.
  EXPECT_TRUE(store.DefaultData(kDefaults));
  EXPECT_EQ(store.GetData(), "9999999999" + kDefaults.substr(10));
  EXPECT_FALSE(store.DefaultData(kDefaults));
  EXPECT_EQ(store.GetData(), "9999999999" + kDefaults.substr(10));

  Store longer("ABCDEFGHIJKLMNOP");
  // Data longer than the defaults is neither cut nor changed.
  EXPECT_FALSE(longer.DefaultData(kDefaults));
  EXPECT_EQ(longer.GetData(), "ABCDEFGHIJKLMNOP");
}

// The settings' merge onto a file another writer changed: the ranges this copy set and changed are
// laid whole over the disk's data, everything else is the disk's.
TEST(ApplPreferencesMerge, LaysTheRangesThisCopyChangedWholeOverTheDisksData) {
  using Ranges = ApplPreferences::Ranges;
  // Ranges here are 0-based and half-open, unlike the 1-based positions of the part API: {2,3} is
  // the third byte alone, and kTail as the end means to the end of the data.
  constexpr std::size_t kTail = std::string::npos;
  const struct {
    const char* what;
    std::string disk, base, mine;
    Ranges set;
    std::string merged;
  } cases[] = {
      {"another writer's field kept beside mine", "1000", "0000", "0020", {{2, 3}}, "1020"},
      {"a field set back to the base's bytes is no change",
       "1111",
       "0000",
       "0000",
       {{1, 2}},
       "1111"},
      {"a field laid whole, never mixed digit by digit",
       "X5999",
       "X5030",
       "X5031",
       {{1, 5}},
       "X5031"},
      {"unset bytes that differ from the base are not mine",
       "1111",
       "0000",
       "0022",
       {{3, 4}},
       "1112"},
      {"a shorter file takes the fields it lacks from mine", "12", "0000", "0030", {}, "1230"},
      {"no file on disk: mine", "", "0000", "0030", {{2, 3}}, "0030"},
      {"a tail set replaces the disk's tail", "ABCDEF", "ABC", "ABXY", {{2, kTail}}, "ABXY"},
      {"a tail set and unchanged keeps the disk's", "ABCDEF", "ABC", "ABC", {{2, kTail}}, "ABCDEF"},
      {"the whole data set", "outside", "A", "B", {{0, kTail}}, "B"},
  };
  // Each result is labelled with its case, so one failure names the case that broke.
  for (const auto& c : cases)
    EXPECT_EQ(ApplPreferences::MergeParts(c.disk, c.base, c.mine, c.set), c.merged) << c.what;
}

TEST(ApplPreferencesParts, VersionInfo) { EXPECT_EQ(Store().VersionInfo(), "2011-12-04,1"); }

// The preference store against a preferences folder of its own.
class PrefsFile : public ::testing::Test {
 protected:
  void TearDown() override {
    Thread::SetYieldHook({});
    FilesForTesting::SetWriteFailsAfter(std::nullopt);
    FilesForTesting::SetCodesFail(false);
  }

  fs::path PathOf(const std::string& name) const { return config_ / name; }

  // A file as another program (or this one) leaves it.
  void WriteFile(const std::string& name, const std::string& content, const std::string& creator,
                 const std::string& type = "PREF") {
    // A fatal assertion inside this helper returns only from the helper, so a failed write still
    // lets the calling test run on.
    ASSERT_TRUE(WriteFileWithCodes(PathOf(name), content, {type, creator}));
  }

  std::optional<std::string> Content(const std::string& name) const {
    return FolderItem(PathOf(name)).ReadAll();
  }

  // Everything in the preferences folder, hidden files included, but the folder where the
  // program keeps its lock.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    // Entries are compared as plain names; sorting makes the result independent of directory
    // order.
    for (const auto& entry : fs::directory_iterator(config_.Path()))
      if (entry.path().filename() != FolderLock::FolderName)
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    // The temporary folder where a save's shadow copy would be left; tests expect it empty after
    // every save, whether it succeeded or failed.
    const fs::path temp = config_ / ".RuvakiSendoru-temp";
    if (fs::exists(temp))
      for (const auto& entry : fs::directory_iterator(temp))
        names.push_back(entry.path().filename());
    return names;
  }

  // gtest builds a new fixture for each test, so every test starts with a folder of its own.
  TempDir config_{true};
};

TEST_F(PrefsFile, FirstRunCreatesTheSettingsFile) {
  ApplPreferences prefs(kSettingsName, "RvSd");
  // With no file, Restore leaves the data empty, and DefaultData then fills all fourteen bytes.
  prefs.Restore();
  EXPECT_EQ(prefs.GetData(), "");
  EXPECT_TRUE(prefs.DefaultData(kDefaults));
  EXPECT_EQ(prefs.GetData(), kDefaults);
  prefs.Save();
  EXPECT_EQ(prefs.RefSaveError(), 0);
  EXPECT_EQ(prefs.RefSavePath(), PathOf(kSettingsName).string());

  FolderItem file(PathOf(kSettingsName));
  EXPECT_EQ(file.ReadAll(), "00" + kDefaults);
  EXPECT_EQ(file.MacType(), "PREF");
  EXPECT_EQ(file.MacCreator(), "RvSd");
  EXPECT_TRUE(Leftovers().empty());

  // A second store reads back what the first saved, header stripped.
  ApplPreferences again(kSettingsName, "RvSd");
  again.Restore();
  EXPECT_EQ(again.GetData(), kDefaults);
}

TEST_F(PrefsFile, ContentWithoutTheHeaderReadsEmpty) {
  // Only content starting with exactly "00" has a body; everything after it is data byte for byte,
  // CR, LF, NUL and 0xFF included.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"00", ""},
      {"0", ""},
      {"", ""},
      {"01abc", ""},
      {"x0abc", ""},
      {"00abc", "abc"},
      {std::string("00\r\n\0\xff", 6), std::string("\r\n\0\xff", 4)},
  };
  for (const auto& [content, expected] : cases) {
    WriteFile(kSettingsName, content, "RvSd");
    ApplPreferences prefs(kSettingsName, "RvSd");
    // Stale data set first shows that Restore replaces the data even when the file has no body.
    prefs.SetData("stale");
    prefs.Restore();
    EXPECT_EQ(prefs.GetData(), expected) << "content " << ::testing::PrintToString(content);
  }
}

TEST_F(PrefsFile, SaveWritesOnlyWhenTheDataDiffersFromWhatWasRestored) {
  WriteFile(kSettingsName, "00A", "RvSd");
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();

  // Unchanged data is not written: a file changed behind the store's back stays as it is.
  WriteFile(kSettingsName, "00outside", "RvSd");
  // The data still equals what Restore read, so no write happens and the outside change survives.
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00outside");

  prefs.SetData("B");
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00B");
  {
    ApplPreferences next(kSettingsName, "RvSd");
    next.Restore();
    EXPECT_EQ(next.GetData(), "B") << "the file written over the old one is still the store's own";
  }

  // Back to what Restore read: nothing is written, the file keeps B.
  prefs.SetData("A");
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00B");

  // With save mode 1 even unchanged data is written: "A" differs from the file's "B", so it goes
  // out. After the outside change, the change is merged, and since this copy's data equals what it
  // last wrote, the disk's bytes win.
  prefs.SetSaveMode(1);
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00A");
  prefs.SetData("C");
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00C");
  WriteFile(kSettingsName, "00outside", "RvSd");
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00outside")
      << "save mode writes every time, yet nothing of this copy's over another writer's change";
}

// A file this copy has not read (changed by another writer since, or made after the start) is read
// at the save: the other writer's settings stay, this copy's changes go on them, and the result is
// the store's data from then on.
TEST_F(PrefsFile, ASaveReadsAFileThatChangedOnDiskFirstAndKeepsTheOtherWritersSettings) {
  const struct {
    const char* what;
    bool fileAtStart;
  } cases[] = {{"changed since it was read", true}, {"made after the start", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(PathOf(kSettingsName));
    if (c.fileAtStart) WriteFile(kSettingsName, "00" + kDefaults, "RvSd");
    ApplPreferences prefs(kSettingsName, "RvSd");
    prefs.Restore();
    prefs.DefaultData(kDefaults);
    prefs.SetPartData("2", 4);  // the computer level
    prefs.SetPartData("1", 1);  // quick kick, set back below
    // Setting position 1 and putting it back leaves it equal to the base, so the other writer's
    // "1" there is kept.
    prefs.SetPartData("0", 1);
    // Another writer: quick kick on, the record window moved.
    WriteFile(kSettingsName, "0013031051005030", "RvSd");
    prefs.Save();
    EXPECT_EQ(prefs.RefSaveError(), 0);
    // Worked: mine is kDefaults with a "2" at position 4; the disk has "1" at position 1 and "10"
    // at positions 8 and 9. Each byte comes from the copy that changed it, giving
    // "13021051005030".
    EXPECT_EQ(Content(kSettingsName), "0013021051005030");
    EXPECT_EQ(prefs.GetData(), "13021051005030");
    // The merge is the base of the next save, which writes this copy's data as it is.
    prefs.SetPartData("3", 5);
    prefs.Save();
    EXPECT_EQ(Content(kSettingsName), "0013023051005030");
  }
}

// Another copy of the program holds the folder: a save writes nothing and says so, and goes
// through once that copy has gone.
TEST_F(PrefsFile, ASaveWritesNothingWhileAnotherCopyHoldsTheFolder) {
  WriteFile(kSettingsName, "00" + kDefaults, "RvSd");
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  prefs.SetPartData("1", 1);
  {
    // FolderLockedElsewhere stands for another copy of the program holding the folder's lock for
    // as long as it is in scope.
    FolderLockedElsewhere other(config_.Path());
    ASSERT_TRUE(other.Held());
    prefs.Save();
    EXPECT_EQ(prefs.RefSaveError(), EWOULDBLOCK);
    EXPECT_EQ(prefs.RefSavePath(), PathOf(kSettingsName).string());
    EXPECT_EQ(Content(kSettingsName), "00" + kDefaults);
    // FolderNames leaves the lock folder out, so this shows the refused save created no file of
    // its own either.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName});
  }
  prefs.Save();
  EXPECT_EQ(prefs.RefSaveError(), 0);
  // The earlier "1" at position 1 was kept in the store and goes out once the lock is gone.
  EXPECT_EQ(Content(kSettingsName), "001" + kDefaults.substr(1));
}

TEST_F(PrefsFile, AStoreNeverRestoredWritesWhileItHasData) {
  ApplPreferences prefs(kSettingsName, "RvSd");
  // Empty data on a store never restored writes no file at all.
  prefs.Save();
  EXPECT_FALSE(fs::exists(PathOf(kSettingsName)));
  prefs.SetData("X");
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00X");
}

TEST_F(PrefsFile, OtherProgramsFilesArePassedOverByNumber) {
  // Three names passed over in turn: another creator, another type, and codes that differ only in
  // case, which still count as this program's.
  WriteFile(kSettingsName, "00theirs", "Othr");
  WriteFile(kSettingsName + "_1", "00text", "RvSd", "TEXT");
  WriteFile(kSettingsName + "_2", "00mine", "rvsd", "pref");  // codes compare ignoring case
  int yields = 0;
  Thread::SetYieldHook([&yields] { ++yields; });

  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  EXPECT_EQ(prefs.GetData(), "mine");
  EXPECT_EQ(yields, 2) << "one yield per name passed over";

  Thread::SetYieldHook({});
  prefs.SetData("new");
  prefs.Save();
  // The save goes to the numbered file it restored from, and the files it passed over are left as
  // they were.
  EXPECT_EQ(Content(kSettingsName + "_2"), "00new");
  EXPECT_EQ(Content(kSettingsName), "00theirs");
  EXPECT_EQ(Content(kSettingsName + "_1"), "00text");
}

TEST_F(PrefsFile, TheSearchStopsAtTheFirstMissingName) {
  WriteFile(kSettingsName, "00theirs", "Othr");
  // With "_1" missing the search ends there, so "_2" is never read, and the save creates "_1" with
  // the store's codes.
  WriteFile(kSettingsName + "_2", "00mine", "RvSd");

  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  EXPECT_EQ(prefs.GetData(), "");
  prefs.SetData("fresh");
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName + "_1"), "00fresh");
  EXPECT_EQ(FolderItem(PathOf(kSettingsName + "_1")).MacCreator(), "RvSd");
  EXPECT_EQ(Content(kSettingsName + "_2"), "00mine");
  EXPECT_EQ(Content(kSettingsName), "00theirs");

  // A folder of the name is nobody's settings either.
  fs::create_directory(PathOf("Folder"));
  // Store's constructor uses kSettingsName, so Constructor is called again with the directory's
  // name; the directory is passed over just like another program's file.
  Store folderStore;
  folderStore.Constructor("Folder", "RvSd");
  folderStore.SetData("x");
  folderStore.Save();
  EXPECT_EQ(Content("Folder_1"), "00x");
}

TEST_F(PrefsFile, AFailedWriteLeavesTheOldFileWholeAndNoShadow) {
  WriteFile(kSettingsName, "00" + kDefaults, "RvSd");
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  // The content is 16 bytes, "00" plus fourteen, so the failure points run from before the first
  // byte to just before the last one. At each one the old file must stay whole, no shadow copy may
  // remain, and ENOSPC is reported.
  for (std::size_t failAfter : {0u, 1u, 5u, 15u}) {
    FilesForTesting::SetWriteFailsAfter(failAfter);
    prefs.SetData("13031050305031");
    prefs.Save();
    EXPECT_EQ(Content(kSettingsName), "00" + kDefaults)
        << "failing after " << failAfter << " bytes";
    EXPECT_TRUE(Leftovers().empty()) << "failing after " << failAfter << " bytes";
    EXPECT_EQ(prefs.RefSaveError(), ENOSPC) << "failing after " << failAfter << " bytes";
  }
  FilesForTesting::SetWriteFailsAfter(std::nullopt);
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "0013031050305031");
  EXPECT_EQ(prefs.RefSaveError(), 0);
}

TEST_F(PrefsFile, AFailedFirstWriteCreatesNoFile) {
  // The write fails after its two header bytes, so not even a partial first file may appear.
  FilesForTesting::SetWriteFailsAfter(2);
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.SetData(kDefaults);
  prefs.Save();
  EXPECT_FALSE(fs::exists(PathOf(kSettingsName)));
  EXPECT_TRUE(Leftovers().empty());
}

// Copies, backups and editors drop the codes; only codes of another program make a file theirs.
TEST_F(PrefsFile, OnlyAnotherProgramsCodesMakeAFileTheirs) {
  struct Case {
    std::optional<std::string> creator, type;
    bool ours;
  };
  // A missing or empty code counts as this program's; only a code of another program makes the
  // save fall back to "_1".
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, true}, {"RvSd", std::nullopt, true},
      {std::nullopt, "PREF", true},       {"", "", true},
      {"Othr", std::nullopt, false},      {std::nullopt, "TEXT", false},
  };
  for (const Case& c : cases) {
    const std::string what = c.creator.value_or("-") + "/" + c.type.value_or("-");
    // Recreating the folder per case keeps an earlier case's "_1" from turning up in a later one.
    fs::remove_all(config_.Path());
    fs::create_directory(config_.Path());
    config_.Write(kSettingsName, "00" + kDefaults);
    FolderItem file(PathOf(kSettingsName));
    if (c.creator) {
      ASSERT_TRUE(file.SetMacCreator(*c.creator));
    }
    if (c.type) {
      ASSERT_TRUE(file.SetMacType(*c.type));
    }

    ApplPreferences prefs(kSettingsName, "RvSd");
    prefs.Restore();
    EXPECT_EQ(prefs.GetData(), c.ours ? kDefaults : "") << what;
    prefs.SetData("13031050305031");
    prefs.Save();
    const std::string written = c.ours ? kSettingsName : kSettingsName + "_1";
    EXPECT_EQ(Content(written), "0013031050305031") << what;
    EXPECT_EQ(FolderItem(PathOf(written)).MacCreator(), "RvSd")
        << "the save sets the codes again: " << what;
    EXPECT_EQ(FolderItem(PathOf(written)).MacType(), "PREF") << what;
    EXPECT_EQ(FolderNames().size(), c.ours ? 1u : 2u) << what;
  }
}

TEST_F(PrefsFile, ASaveWhoseCodesCannotBeSetIsStillReadNextTime) {
  FilesForTesting::SetCodesFail(true);
  // Two stores in turn save with no codes set; the second still finds the first's file as its own
  // and overwrites it rather than opening "_1".
  for (const std::string& data : {std::string("first"), std::string("second")}) {
    ApplPreferences prefs(kSettingsName, "RvSd");
    prefs.Restore();
    prefs.SetData(data);
    prefs.Save();
  }
  FilesForTesting::SetCodesFail(false);
  ApplPreferences next(kSettingsName, "RvSd");
  next.Restore();
  EXPECT_EQ(next.GetData(), "second");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName});
}

TEST_F(PrefsFile, AFolderThatTakesNoNewFileKeepsTheOldFileWhole) {
  WriteFile(kSettingsName, "00" + kDefaults, "RvSd");
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  ImmutableFolder immutable(config_.Path());
  if (!immutable.Set()) GTEST_SKIP() << "the file system cannot make a folder immutable";
  // The file itself stays writable, so the EPERM below can only come from the save refusing to
  // write in place when no new file can be made beside it.
  ASSERT_TRUE(FolderItem(PathOf(kSettingsName)).WriteAll("00" + kDefaults))
      << "the file is writable";
  prefs.SetData("13031050305031");
  prefs.Save();
  EXPECT_EQ(prefs.RefSaveError(), EPERM);
  EXPECT_EQ(Content(kSettingsName), "00" + kDefaults) << "never written in place";
  EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName});
}

TEST_F(PrefsFile, AFullFileSystemKeepsTheOldFileWholeAndLeavesNoShadow) {
  // On a 64 KiB file system a 40 KiB file leaves no room for a second 40 KiB copy beside it, so
  // the new data cannot be written next to the old.
  SmallFileSystem small(config_.Path(), 64 * 1024);
  if (!small.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
  const std::string old(40 * 1024, 'o');
  {
    ApplPreferences first(kSettingsName, "RvSd");
    first.SetData(old);
    first.Save();
  }
  ASSERT_EQ(Content(kSettingsName), "00" + old);
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  prefs.SetData(std::string(40 * 1024, 'n'));
  prefs.Save();
  EXPECT_EQ(prefs.RefSaveError(), ENOSPC);
  EXPECT_EQ(Content(kSettingsName), "00" + old);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName});

  // Once there is room again the save goes through.
  prefs.SetData("small");
  // Five bytes fit next to the old file, so the save goes through and replaces it.
  prefs.Save();
  EXPECT_EQ(Content(kSettingsName), "00small");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName});
}

TEST_F(PrefsFile, ASettingsFileBehindALinkIsReadAndSavedThroughIt) {
  TempDir dotfiles;
  const fs::path real = dotfiles / "settings";
  dotfiles.Write("settings", "00" + kDefaults);
  // The test expects these permissions to be the target's own, and still unchanged after the save.
  fs::permissions(real, fs::perms(0600));
  fs::create_symlink(real, PathOf(kSettingsName));

  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  EXPECT_EQ(prefs.GetData(), kDefaults);
  prefs.SetData("13031050305031");
  prefs.Save();
  EXPECT_TRUE(fs::is_symlink(PathOf(kSettingsName)));
  EXPECT_EQ(FolderItem(real).ReadAll(), "0013031050305031");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName});
  // Besides the link staying a link, the target's folder gains no extra file, so the save wrote
  // through the link into the target rather than replacing either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles.Path()), fs::directory_iterator()), 1);
}

// People link a settings file to /dev/null so that a program keeps nothing; a FIFO or a device
// under the name must not hang or flood the program either.
TEST_F(PrefsFile, ADeviceFifoOrSocketUnderTheNameIsNeitherReadNorReplaced) {
  TempDir elsewhere;
  // Each kind that can be made is tried twice: moved under the settings name, and linked to from
  // it.
  for (const SpecialFile kind : kEverySpecialFile) {
    const fs::path node = elsewhere / NameOf(kind);
    if (!MakeSpecialFile(node, kind)) continue;  // a device node needs root
    const mode_t type = FileTypeOf(node);
    for (const bool linked : {false, true}) {
      fs::remove(PathOf(kSettingsName));
      if (linked)
        fs::create_symlink(node, PathOf(kSettingsName));
      else
        fs::rename(node, PathOf(kSettingsName));
      ApplPreferences prefs(kSettingsName, "RvSd");
      prefs.Restore();
      EXPECT_EQ(prefs.GetData(), "") << NameOf(kind);
      // The name read nothing, so DefaultData fills the data and the save has something to write.
      EXPECT_TRUE(prefs.DefaultData(kDefaults));
      prefs.Save();
      EXPECT_EQ(prefs.RefSaveError(), 0) << "a name that takes no file is left alone on purpose";
      // The same node type and link state, and no other name in the folder, show the save created
      // and replaced nothing.
      EXPECT_EQ(FileTypeOf(PathOf(kSettingsName)), type) << NameOf(kind) << " linked " << linked;
      EXPECT_EQ(fs::is_symlink(PathOf(kSettingsName)), linked) << NameOf(kind);
      EXPECT_EQ(FolderNames(), std::vector<std::string>{kSettingsName}) << NameOf(kind);
      // The node is moved back so the linked round points at it where it was made.
      if (!linked) fs::rename(PathOf(kSettingsName), node);
    }
    // Exactly one entry, the node itself, shows neither round made a file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.Path()), fs::directory_iterator()), 1)
        << NameOf(kind);
    fs::remove(node);
  }
}

TEST_F(PrefsFile, AFileBeyondTheBoundReadsAsNoData) {
  const fs::path path = PathOf(kSettingsName);
  config_.Write(kSettingsName, "00" + kDefaults);
  // One byte past MaxFileBytes, so the bound itself is what makes Restore refuse to read the file.
  fs::resize_file(path, ApplPreferences::MaxFileBytes + 1);  // sparse: nothing is written
  ApplPreferences prefs(kSettingsName, "RvSd");
  prefs.Restore();
  EXPECT_EQ(prefs.GetData(), "");
}

}  // namespace
