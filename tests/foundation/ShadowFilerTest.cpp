/*
 * Checks ShadowFiler's full cycle: it picks a shadow file for a target, the caller writes that
 * shadow, and CleanUp commits it over the target by exchange (or by rename when exchange fails),
 * while Abort discards it. Shadows normally go into a hidden temporary folder beside the target.
 * If a file holds that folder's name, the shadow goes beside the target with a dot prefix; for a
 * symlink, it goes beside the file the link leads to. TestFiler exposes the exchange records and
 * the availability flag, and counts or forces name collisions. The fixture counts yields through
 * Thread's yield hook. The tests expect these statuses: 1 with a shadow, 0 for folders and special
 * files, -3 when no name is free, 2 after CleanUp, and 3 after Abort or a failed commit.
 */
#include "foundation/ShadowFiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/Thread.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Exposes what the tests look at, and can stand in for a folder whose names are all taken.
class TestFiler : public ShadowFiler {
 public:
  using ShadowFiler::ShadowFiler;
  // When set, every candidate counts as taken, standing in for a folder where all shadow names are
  // used.
  bool allTaken = false;
  // Counts each candidate name checked, so tests can see how many counters the search tried.
  long namesTested = 0;
  // The exchange test reads a record as follows: the name length at byte 6, the name from byte 7,
  // and the folder's device and number at bytes 2 to 5.
  const MemoryBlock* Record1() const { return TheFSSP1.get(); }
  const MemoryBlock* Record2() const { return TheFSSP2.get(); }
  bool FsspAvail() const { return IsFsspAvail; }

 protected:
  // Counts every check first, then forces a collision or falls back to the real existence test.
  bool ShadowNameTaken(const FolderItem& candidate) override {
    ++namesTested;
    return allTaken || ShadowFiler::ShadowNameTaken(candidate);
  }
};

class ShadowFilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each yield the filer makes bumps yields_, so tests can count the work done per name cut and
    // per candidate.
    Thread::SetYieldHook([this] { ++yields_; });
  }
  void TearDown() override {
    // Clearing the hook and the forced exchange failure keeps one test's settings from reaching
    // the next.
    Thread::SetYieldHook({});
    FilesForTesting::SetExchangeFails(false);
  }

  FolderItemPtr Target(const std::string& name) const {
    return std::make_shared<FolderItem>(dir_ / name);
  }
  fs::path TempFolder() const { return dir_ / ".RuvakiSendoru-temp"; }
  // Gives an empty list when the temporary folder is absent, so "nothing left" holds whether the
  // folder was emptied or removed.
  std::vector<std::string> TempNames() const {
    std::vector<std::string> names;
    if (fs::exists(TempFolder()))
      for (const auto& e : fs::directory_iterator(TempFolder()))
        names.push_back(e.path().filename());
    return names;
  }
  static std::optional<std::string> Read(const fs::path& p) { return FolderItem(p).ReadAll(); }

  TempDir dir_;
  int yields_ = 0;
};

struct NameCase {
  std::string target;
  std::string shadow;
  // Seven of 25 bytes plus a six-digit counter keeps every shadow name within 31 bytes.
  int trims;  // characters cut from the end, one yield each
};

// Names are cut by whole UTF-8 characters to at most 25 bytes, then the counter is added. For
// example, 30 ASCII bytes lose 5 characters, and nine three-byte kanji (27 bytes) lose one to
// reach 24. Twenty-four ASCII bytes plus one kanji (27) also drop to 24, while exactly 25 bytes
// stay whole. Each cut costs one yield, plus one for the single candidate.
TEST_F(ShadowFilerTest, ShadowNamesAreCutByWholeCharactersTo25Bytes) {
  const std::string kanji9 = "設定設定設定設定設";  // nine characters of three bytes: 27 bytes
  ASSERT_EQ(kanji9.size(), 27u);
  const std::vector<NameCase> cases = {
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxy000001", 5},
      {kanji9, "設定設定設定設定000001", 1},
      {"abc", "abc000001", 0},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx000001", 0},
      {"abcdefghijklmnopqrstuvwx設", "abcdefghijklmnopqrstuvwx000001",
       1},                                                                // 27 bytes, one character
      {"abcdefghijklmnopqrstuv設", "abcdefghijklmnopqrstuv設000001", 0},  // exactly 25 bytes
      {"RuvakiSendoruの設定", "RuvakiSendoruの設定000001", 0},
  };
  for (const NameCase& c : cases) {
    yields_ = 0;
    TestFiler filer(Target(c.target));
    ASSERT_EQ(filer.RefStatus(), 1) << c.target;
    EXPECT_TRUE(filer.RefShadowAvail());
    const FolderItemPtr shadow = filer.RefShadowFile();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->Name(), c.shadow) << c.target;
    EXPECT_LE(shadow->Name().size(), 31u);
    EXPECT_EQ(shadow->Parent()->Path(), TempFolder());
    // Only the name is chosen at construction; the caller creates and writes the file.
    EXPECT_FALSE(shadow->Exists()) << "the constructor creates no file";
    EXPECT_EQ(yields_, c.trims + 1)
        << "one yield per character cut and per candidate: " << c.target;
  }
}

// Counters 1 to 3 exist, so four candidates are tested (one yield each) before 000004 is free.
TEST_F(ShadowFilerTest, TakenCountersAreSkipped) {
  fs::create_directory(TempFolder());
  for (const char* n : {"settings000001", "settings000002", "settings000003"})
    FolderItem(TempFolder() / n).WriteAll("x");
  TestFiler filer;
  filer.Constructor(Target("settings"));
  EXPECT_EQ(filer.RefShadowFile()->Name(), "settings000004");
  EXPECT_EQ(filer.namesTested, 4);
  EXPECT_EQ(yields_, 4);
}

// With every name taken, the search stops after 900001 candidates with status -3 and gives no
// shadow. CleanUp then commits nothing, leaves the target unchanged and creates no temporary
// folder.
TEST_F(ShadowFilerTest, EveryNameTakenLeavesNothingToWriteAndTheTargetWhole) {
  dir_.Write("settings", "old");
  TestFiler filer;
  filer.allTaken = true;
  filer.Constructor(Target("settings"));
  EXPECT_EQ(filer.RefStatus(), -3);
  EXPECT_EQ(filer.namesTested, 900001);
  EXPECT_EQ(yields_, 900001);
  EXPECT_FALSE(filer.RefShadowAvail());
  EXPECT_FALSE(filer.FsspAvail());
  EXPECT_FALSE(filer.RefShadowFile()) << "the target is never handed out to be written in place";
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), -3) << "nothing was committed";
  EXPECT_EQ(Read(dir_ / "settings"), "old");
  EXPECT_FALSE(fs::exists(TempFolder()));
}

// A plain file holds the temporary folder's name, so the shadow becomes ".settings000001" beside
// the target. The commit works whether the target exists or not, and leaves that file alone.
TEST_F(ShadowFilerTest, AFileUnderTheTemporaryFolderNamePutsTheShadowBesideTheTarget) {
  dir_.Write(".RuvakiSendoru-temp", "a file where the folder would go");
  for (const bool targetExists : {false, true}) {
    if (targetExists) dir_.Write("settings", "old");
    ShadowFiler filer(Target("settings"));
    EXPECT_EQ(filer.RefStatus(), 1);
    const FolderItemPtr shadow = filer.RefShadowFile();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->Path(), dir_ / ".settings000001");
    ASSERT_TRUE(shadow->CreateNew());
    ASSERT_TRUE(shadow->WriteAll("new"));
    filer.CleanUp();
    EXPECT_EQ(filer.RefStatus(), 2);
    EXPECT_EQ(Read(dir_ / "settings"), "new") << targetExists;
    EXPECT_FALSE(fs::exists(dir_ / ".settings000001"));
    EXPECT_EQ(Read(TempFolder()), "a file where the folder would go");
    fs::remove(dir_ / "settings");
  }
}

// Removes base plus six digits inside the temporary folder, and dot, base plus six digits beside
// the target, then removes the folder once it is empty. For the long name the base is its first 25
// bytes. A non-digit, a seventh digit, a missing dot, another base or a missing counter each keep
// a file.
TEST_F(ShadowFilerTest, ShadowsLeftByKilledSavesAreRemoved) {
  const std::string longName = "abcdefghijklmnopqrstuvwxyz0123";  // shadows cut it to 25 bytes
  for (const std::string& target : {std::string("settings"), longName}) {
    const std::string base = target.substr(0, 25);
    dir_.Write(target, "old");
    fs::create_directory(TempFolder());
    for (const char* n : {"000001", "000003"})
      dir_.Write(".RuvakiSendoru-temp/" + base + n, "left");
    dir_.Write("." + base + "000002", "left beside");
    // Names that only look alike are someone else's.
    const std::vector<std::string> kept = {"." + base + "00000x", "." + base + "0000001",
                                           base + "000004", ".other000001", "." + base};
    for (const std::string& n : kept) dir_.Write(n, "kept");

    ShadowFiler::RemoveLeftShadows(Target(target));
    EXPECT_FALSE(fs::exists(TempFolder())) << "the emptied folder goes: " << target;
    EXPECT_FALSE(fs::exists(dir_ / ("." + base + "000002"))) << target;
    EXPECT_EQ(Read(dir_ / target), "old");
    for (const std::string& n : kept) {
      EXPECT_EQ(Read(dir_ / n), "kept") << n;
      fs::remove(dir_ / n);
    }
  }
}

// Exchange is forced to fail, and the immutable folder then blocks the rename as well. The commit
// fails with status 3, the old content stays, and the shadow is still removed.
TEST_F(ShadowFilerTest, ACommitThatFailsLeavesTheTargetAndNoShadow) {
  dir_.Write("settings", "old");
  FilesForTesting::SetExchangeFails(true);
  ShadowFiler filer(Target("settings"));
  ASSERT_TRUE(filer.RefShadowFile()->WriteAll("new"));
  // The folder refuses the rename now, as a file system gone read-only would.
  ImmutableFolder immutable(dir_.Path());
  if (!immutable.Set()) GTEST_SKIP() << "the file system cannot make a folder immutable";
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), 3);
  EXPECT_EQ(Read(dir_ / "settings"), "old");
  EXPECT_TRUE(TempNames().empty());
}

struct LinkCase {
  const char* what;
  std::string link;  // what the link named "settings" holds
  fs::path real;     // the file that gets the content, under dir_
  bool realExists;
};

// In each case the link itself stays as written, and the shadow's temporary folder sits in "dots"
// beside the real file. A chained link ("hop") resolves to the final file. A dangling link gets
// its file created, and an existing real file keeps its owner-only permissions.
TEST_F(ShadowFilerTest, ALinkStaysALinkAndWhatItNamesGetsTheContent) {
  const std::vector<LinkCase> cases = {
      {"relative", "dots/settings.real", "dots/settings.real", true},
      {"absolute", (dir_ / "dots/settings.real").string(), "dots/settings.real", true},
      {"to a link", "hop", "dots/settings.real", true},
      {"to nothing yet", "dots/new.real", "dots/new.real", false},
  };
  for (const LinkCase& c : cases) {
    fs::remove_all(dir_ / "dots");
    fs::remove(dir_ / "settings");
    fs::remove(dir_ / "hop");
    fs::create_directory(dir_ / "dots");
    if (c.realExists) {
      dir_.Write(c.real.string(), "old");
      fs::permissions(dir_ / c.real, fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::create_symlink("dots/settings.real", dir_ / "hop");
    fs::create_symlink(c.link, dir_ / "settings");

    TestFiler filer(Target("settings"));
    const FolderItemPtr shadow = filer.RefShadowFile();
    ASSERT_TRUE(shadow) << c.what;
    EXPECT_EQ(shadow->Parent()->Parent()->Path(), dir_ / "dots")
        << "beside the real file: " << c.what;
    ASSERT_TRUE(shadow->WriteAll("new"));
    filer.CleanUp();
    EXPECT_EQ(filer.RefStatus(), 2) << c.what;
    EXPECT_TRUE(fs::is_symlink(dir_ / "settings")) << c.what;
    EXPECT_EQ(fs::read_symlink(dir_ / "settings"), c.link) << c.what;
    EXPECT_EQ(Read(dir_ / c.real), "new") << c.what;
    if (c.realExists) {
      EXPECT_EQ(fs::status(dir_ / c.real).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << c.what;
    }
    EXPECT_FALSE(fs::exists(dir_ / "dots" / ".RuvakiSendoru-temp")) << c.what;
    EXPECT_FALSE(fs::exists(TempFolder())) << c.what;
  }
}

TEST_F(ShadowFilerTest, TheTargetKeepsItsPermissionBits) {
  // Each mode is checked through both commit paths: exchange, and rename after a forced exchange
  // failure.
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
    dir_.Write("settings", "old");
    fs::permissions(dir_ / "settings", mode);
    for (const bool exchange : {true, false}) {
      FilesForTesting::SetExchangeFails(!exchange);
      ShadowFiler filer(Target("settings"));
      ASSERT_TRUE(filer.RefShadowFile()->WriteAll("new"));
      filer.CleanUp();
      EXPECT_EQ(Read(dir_ / "settings"), "new");
      EXPECT_EQ(fs::status(dir_ / "settings").permissions() & fs::perms::all, mode)
          << std::oct << static_cast<int>(mode) << (exchange ? " by exchange" : " by rename");
    }
  }
}

// A folder gets status 0 and no shadow. CleanUp still moves the status to 2 and leaves the
// folder's contents untouched.
TEST_F(ShadowFilerTest, AFolderTargetGetsNoShadowAndIsNotTouched) {
  fs::create_directory(dir_ / "folder");
  dir_.Write("folder/inside", "kept");
  ShadowFiler filer(Target("folder"));
  EXPECT_EQ(filer.RefStatus(), 0);
  EXPECT_FALSE(filer.RefShadowFile());
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), 2);
  EXPECT_EQ(Read(dir_ / "folder" / "inside"), "kept");
}

// A name linked to /dev/null keeps nothing; as root a replacement would turn the device into a
// file.
TEST_F(ShadowFilerTest, ATargetLeadingToADeviceFifoOrSocketGetsNoShadowAndIsNotTouched) {
  TempDir elsewhere;
  for (const SpecialFile kind : kEverySpecialFile) {
    const fs::path node = elsewhere / NameOf(kind);
    // Skipped when the node cannot be made, as for a device node without root.
    if (!MakeSpecialFile(node, kind)) continue;  // a device node needs root
    const mode_t type = FileTypeOf(node);
    const fs::path link = dir_ / (std::string("link to ") + NameOf(kind));
    fs::create_symlink(node, link);
    for (const fs::path& target : {node, link}) {
      // Clearing left shadows must also leave the node alone, whether it is reached directly or
      // through a link.
      ShadowFiler::RemoveLeftShadows(std::make_shared<FolderItem>(target));
      ShadowFiler filer(std::make_shared<FolderItem>(target));
      EXPECT_EQ(filer.RefStatus(), 0) << target;
      EXPECT_FALSE(filer.RefShadowFile()) << target;
      filer.CleanUp();
      EXPECT_EQ(FileTypeOf(target), type) << target;
    }
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_FALSE(fs::exists(TempFolder()));
  EXPECT_FALSE(fs::exists(elsewhere / ".RuvakiSendoru-temp"));
}

// A commit with no existing target moves the shadow into place with its type and creator codes.
// After CleanUp the shadow is no longer offered, and the emptied temporary folder is removed.
TEST_F(ShadowFilerTest, CommitToANewTargetMovesTheShadowWithItsCodes) {
  ShadowFiler filer(Target("settings"));
  const FolderItemPtr shadow = filer.RefShadowFile();
  ASSERT_TRUE(shadow->WriteAll("00new"));
  shadow->SetMacType("PREF");
  shadow->SetMacCreator("RvSd");
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), 2);
  EXPECT_FALSE(filer.RefShadowAvail());
  EXPECT_FALSE(filer.RefShadowFile());
  FolderItem target(dir_ / "settings");
  EXPECT_EQ(target.ReadAll(), "00new");
  EXPECT_EQ(target.MacType(), "PREF");
  EXPECT_EQ(target.MacCreator(), "RvSd");
  EXPECT_FALSE(fs::exists(TempFolder())) << "the emptied temporary folder goes";
}

TEST_F(ShadowFilerTest, CommitOverAnExistingTargetByExchange) {
  dir_.Write("設定", "old");
  TestFiler filer(Target("設定"));
  ASSERT_TRUE(filer.RefShadowFile()->WriteAll("new content"));
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), 2);
  EXPECT_EQ(Read(dir_ / "設定"), "new content");
  EXPECT_TRUE(TempNames().empty()) << "the shadow holding the old content is deleted";

  // The records name the two files: their folder's device and number, and their names.
  ASSERT_TRUE(filer.Record1() && filer.Record2());
  const MemoryBlock& r1 = *filer.Record1();
  const MemoryBlock& r2 = *filer.Record2();
  // Record 1 names the target and record 2 the shadow, each by name length and name bytes; their
  // folder identity bytes differ because the shadow lives in the temporary folder.
  EXPECT_EQ(r1[6], std::string("設定").size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r1[7]), r1[6]), "設定");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r2[7]), r2[6]), "設定000001");
  EXPECT_NE(std::memcmp(&r1[2], &r2[2], 4), 0) << "target and shadow lie in different folders";
}

// When exchange fails, the rename path still moves the new content and its creator code onto the
// target.
TEST_F(ShadowFilerTest, AFailedExchangeStillPutsTheNewContentInPlace) {
  FilesForTesting::SetExchangeFails(true);
  dir_.Write("settings", "old");
  ShadowFiler filer(Target("settings"));
  const FolderItemPtr shadow = filer.RefShadowFile();
  ASSERT_TRUE(shadow->WriteAll("new"));
  shadow->SetMacCreator("RvSd");
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), 2);
  EXPECT_EQ(Read(dir_ / "settings"), "new");
  EXPECT_EQ(FolderItem(dir_ / "settings").MacCreator(), "RvSd");
  EXPECT_TRUE(TempNames().empty());
}

TEST_F(ShadowFilerTest, AbortDeletesTheShadowAndKeepsTheTarget) {
  dir_.Write("settings", "old");
  ShadowFiler filer(Target("settings"));
  const FolderItemPtr shadow = filer.RefShadowFile();
  ASSERT_TRUE(shadow->WriteAll("new"));
  // Abort deletes the written shadow and sets status 3; the target keeps its old content.
  filer.Abort();
  EXPECT_EQ(filer.RefStatus(), 3);
  EXPECT_FALSE(filer.RefShadowFile());
  EXPECT_EQ(Read(dir_ / "settings"), "old");
  EXPECT_TRUE(TempNames().empty());

  // Once done, a further call changes only the status.
  filer.CleanUp();
  EXPECT_EQ(filer.RefStatus(), 2);
  EXPECT_EQ(Read(dir_ / "settings"), "old");
}

// A shadow that was never created commits nothing. CleanUp still reports 2 and Abort 3, and
// neither touches the target or leaves files in the temporary folder.
TEST_F(ShadowFilerTest, AShadowNeverWrittenCommitsNothing) {
  dir_.Write("settings", "old");
  {
    ShadowFiler filer(Target("settings"));
    filer.CleanUp();
    EXPECT_EQ(filer.RefStatus(), 2);
  }
  {
    ShadowFiler filer(Target("settings"));
    filer.Abort();
    EXPECT_EQ(filer.RefStatus(), 3);
  }
  EXPECT_EQ(Read(dir_ / "settings"), "old");
  EXPECT_TRUE(TempNames().empty());
}

TEST_F(ShadowFilerTest, VersionInfo) { EXPECT_EQ(ShadowFiler().VersionInfo(), "2011-11-25,1"); }

}  // namespace
