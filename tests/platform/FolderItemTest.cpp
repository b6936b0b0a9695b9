/*
 * Checks the FolderItem file wrapper and the free functions around it. Whole-file reads and writes
 * must be byte-exact, and failures come back as false or an empty optional. Special files are
 * refused and their links too. Type and creator codes are held in extended attributes. Contents
 * can be exchanged, and moves never land on a taken name. It also covers folder creation and
 * deletion, link resolution, permission copying, the preferences, temporary and executable
 * locations, and a folder lock contended by another process. Failures the disk will not give on
 * demand are forced through FilesForTesting switches, which the tests turn back off afterwards.
 */
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/FolderItem.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

// Each round runs b*7+round over all 256 values of b; since 7 is odd, every byte value appears
// once per round in a shifted order (round 0 puts 7 at b=1, round 1 puts 8). 300 rounds give 76800
// bytes. The final NUL is appended as a one-character string, which a C string could not carry.
std::string AllBytes() {
  std::string s;
  for (int round = 0; round < 300; ++round)
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>((b * 7 + round) & 0xFF));
  return s + "\r\n\0鬼の設定" + std::string(1, '\0');
}

// ReadAll on a missing file gives an empty optional. After writes, each read must equal exactly
// the last data written, so a shorter write truncates. An empty write reads back as a present,
// empty string, distinct from failure.
TEST(FolderItemFiles, WriteThenReadIsByteExact) {
  TempDir dir;
  FolderItem f(dir / "RuvakiSendoruの設定");
  EXPECT_EQ(f.Name(), "RuvakiSendoruの設定");
  EXPECT_FALSE(f.Exists());
  EXPECT_FALSE(f.ReadAll());
  const std::string data = AllBytes();
  ASSERT_TRUE(f.WriteAll(data));
  EXPECT_TRUE(f.Exists());
  EXPECT_FALSE(f.Directory());
  EXPECT_EQ(f.ReadAll(), data);
  ASSERT_TRUE(f.WriteAll("00short"));  // a shorter write leaves nothing of the longer one
  EXPECT_EQ(f.ReadAll(), "00short");
  ASSERT_TRUE(f.WriteAll(""));
  EXPECT_EQ(f.ReadAll(), "");
}

// Writes into a missing folder, or onto a folder, fail. With writes failing after 3 bytes, a
// 6-byte write fails and a 2-byte one succeeds. nullopt restores normal writes.
TEST(FolderItemFiles, FailedWritesReportFalse) {
  TempDir dir;
  FolderItem inMissingFolder(dir / "no" / "file");
  EXPECT_FALSE(inMissingFolder.WriteAll("x"));
  FolderItem folder(dir.Path());
  EXPECT_FALSE(folder.WriteAll("x"));
  EXPECT_FALSE(folder.ReadAll());

  FolderItem f(dir / "full");
  FilesForTesting::SetWriteFailsAfter(3);
  EXPECT_FALSE(f.WriteAll("abcdef"));
  EXPECT_TRUE(f.WriteAll("ab"));  // fits before the disk is full
  FilesForTesting::SetWriteFailsAfter(std::nullopt);
  EXPECT_TRUE(f.WriteAll("abcdef"));
  EXPECT_EQ(f.ReadAll(), "abcdef");
}

// MakeSpecialFile may fail for a kind, and that kind is then skipped. A special file, or a link to
// one, must report Special(), and ReadAll must fail at once. A folder is neither special nor
// readable. The bound is inclusive: a 10-byte file reads with bound 10 and fails with 9. Missing
// paths and dangling links are not special.
TEST(FolderItemFiles, OnlyRegularFilesAreReadAndThoseWithinTheBound) {
  TempDir dir;
  for (const SpecialFile kind : kEverySpecialFile) {
    const fs::path path = dir / NameOf(kind);
    if (!MakeSpecialFile(path, kind)) continue;  // a device node needs root
    FolderItem item(path);
    EXPECT_TRUE(item.Special()) << NameOf(kind);
    EXPECT_FALSE(item.ReadAll()) << NameOf(kind) << ": neither read nor waited for";
    FolderItem link(dir / (std::string("link to ") + NameOf(kind)));
    fs::create_symlink(path, link.Path());
    EXPECT_TRUE(link.Special()) << NameOf(kind);
  }
  FolderItem folder(dir.Path());
  EXPECT_FALSE(folder.Special());
  EXPECT_FALSE(folder.ReadAll());
  FolderItem file(dir.Write("ten", "0123456789"));
  EXPECT_FALSE(file.Special());
  EXPECT_EQ(file.ReadAll(10), "0123456789");
  EXPECT_FALSE(file.ReadAll(9));
  FolderItem missing(dir / "missing");
  EXPECT_FALSE(missing.Special());
  fs::create_symlink(dir / "missing", dir / "dangling");
  EXPECT_FALSE(FolderItem(dir / "dangling").Special()) << "a dangling link leads nowhere yet";
}

// nullopt from MacType means the file system keeps no extended attributes, and the test is
// skipped. A file without codes reads "". A missing file refuses SetMacType yet reads "", not
// nullopt.
TEST(FolderItemFiles, TypeAndCreatorCodes) {
  TempDir dir;
  FolderItem f(dir.Write("prefs", "00"));
  std::optional<std::string> none = f.MacType();
  if (!none) GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
  EXPECT_EQ(*none, "");
  EXPECT_EQ(f.MacCreator(), "");
  EXPECT_TRUE(f.SetMacType("PREF"));
  EXPECT_TRUE(f.SetMacCreator("RvSd"));
  EXPECT_EQ(f.MacType(), "PREF");
  EXPECT_EQ(f.MacCreator(), "RvSd");
  // The codes belong to the file's content: rewriting it in place keeps them.
  ASSERT_TRUE(f.WriteAll("00new"));
  EXPECT_EQ(f.MacType(), "PREF");
  FolderItem missing(dir / "missing");
  EXPECT_FALSE(missing.SetMacType("PREF"));
  EXPECT_EQ(missing.MacType(), "");
  // A code longer than any buffer is read whole, so it is never mistaken for none.
  const std::string longCode(300, 'L');
  ASSERT_TRUE(f.SetMacCreator(longCode));
  EXPECT_EQ(f.MacCreator(), longCode);
}

// The shadow's type code must arrive with its content at the target; value_or accepts a file
// system that reports none. A forced failure leaves both files unchanged. An exchange with a
// missing file fails and does not create it.
TEST(FolderItemFiles, ExchangeSwapsContentsOrLeavesBoth) {
  TempDir dir;
  FolderItem target(dir.Write("target", "old"));
  FolderItem shadow(dir.Write("shadow", "new"));
  ASSERT_TRUE(shadow.SetMacType("PREF"));
  ASSERT_TRUE(ExchangeFileContents(target, shadow));
  EXPECT_EQ(target.ReadAll(), "new");
  EXPECT_EQ(shadow.ReadAll(), "old");
  EXPECT_EQ(target.MacType().value_or("PREF"), "PREF");  // the codes travel with the content

  FilesForTesting::SetExchangeFails(true);
  EXPECT_FALSE(ExchangeFileContents(target, shadow));
  FilesForTesting::SetExchangeFails(false);
  EXPECT_EQ(target.ReadAll(), "new");
  EXPECT_EQ(shadow.ReadAll(), "old");

  FolderItem missing(dir / "missing");
  EXPECT_FALSE(ExchangeFileContents(target, missing));
  EXPECT_FALSE(missing.Exists());
  EXPECT_EQ(target.ReadAll(), "new");
}

// A move onto a name that is taken says so, whether the file system refuses by itself or the
// program has to look first.
TEST(FolderItemFiles, AMoveOntoATakenNameFailsBecauseItExists) {
  // errno is zeroed before each move, so EEXIST must come from that call, for both a taken file
  // and a taken folder. Each pass uses a fresh TempDir, and the switch is turned back off after
  // the loop.
  for (const bool fileSystemRefuses : {true, false}) {
    SCOPED_TRACE(fileSystemRefuses ? "refused by the file system" : "looked for first");
    FilesForTesting::SetNoReplaceUnsupported(!fileSystemRefuses);
    TempDir dir;
    FolderItem a(dir.Write("a", "A"));
    dir.Write("b", "B");
    fs::create_directory(dir / "folder");
    for (const char* taken : {"b", "folder"}) {
      errno = 0;
      EXPECT_FALSE(a.MoveTo(FolderItem(dir.Path()), taken)) << taken;
      EXPECT_EQ(errno, EEXIST) << taken << ": " << std::strerror(errno);
    }
    EXPECT_EQ(FolderItem(dir / "b").ReadAll(), "B");
    EXPECT_TRUE(a.MoveTo(FolderItem(dir.Path()), "c"));
    EXPECT_EQ(FolderItem(dir / "c").ReadAll(), "A");
  }
  FilesForTesting::SetNoReplaceUnsupported(false);
}

// MoveTo also updates the item's own path. Delete fails on a non-empty folder, succeeds once it is
// empty, and fails on a missing name. The root has no Parent().
TEST(FolderItemFiles, MoveDeleteAndFolders) {
  TempDir dir;
  FolderItem sub(dir / "sub");
  EXPECT_TRUE(sub.CreateAsFolder());
  EXPECT_TRUE(sub.Directory());
  FolderItem a(dir.Write("a", "A"));
  FolderItem b(dir.Write("b", "B"));
  EXPECT_FALSE(a.MoveTo(FolderItem(dir.Path()), "b"));  // never over an existing file
  EXPECT_EQ(b.ReadAll(), "B");
  EXPECT_TRUE(a.MoveTo(sub, "moved"));
  EXPECT_EQ(a.Path(), dir / "sub" / "moved");
  EXPECT_EQ(FolderItem(dir / "sub" / "moved").ReadAll(), "A");
  EXPECT_FALSE(FolderItem(dir / "a").Exists());
  EXPECT_FALSE(sub.Delete());  // not empty
  EXPECT_TRUE(a.Delete());
  EXPECT_TRUE(sub.Delete());
  EXPECT_FALSE(sub.Exists());
  EXPECT_FALSE(FolderItem(dir / "nothing").Delete());

  EXPECT_EQ(FolderItem(dir / "x").Parent()->Path(), dir.Path());
  EXPECT_EQ(FolderItem(dir.Path()).Child("y")->Path(), dir / "y");
  EXPECT_FALSE(FolderItem("/").Parent());
}

// With the TempDir made with true, PreferencesFolder() reports that directory. Pointing
// XDG_CONFIG_HOME at a missing nested path makes it. The temporary folder sits beside the target,
// and a second call returns the same path.
TEST(FolderItemFolders, PreferencesAndTemporaryItems) {
  TempDir dir(true);
  auto prefs = PreferencesFolder();
  ASSERT_TRUE(prefs);
  EXPECT_EQ(prefs->Path(), dir.Path());

  std::string nested = (dir / "config" / "deeper").string();
  ::setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
  prefs = PreferencesFolder();
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(prefs->Directory());  // made when missing
  EXPECT_EQ(prefs->Path(), fs::path(nested));

  FolderItem target(dir / "settings");
  auto temp = TemporaryItemsFolderFor(target);
  ASSERT_TRUE(temp);
  EXPECT_EQ(temp->Path(), dir / ".RuvakiSendoru-temp");
  EXPECT_TRUE(temp->Directory());
  EXPECT_EQ(TemporaryItemsFolderFor(target)->Path(), temp->Path());
}

// Setting an executable path overrides ExecutableFile(), and nullopt restores the real test
// binary.
TEST(FolderItemFolders, ExecutableFileAndItsOverride) {
  auto exe = ExecutableFile();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(exe->Exists());
  EXPECT_EQ(exe->Name(), "platform_tests");
  FilesForTesting::SetExecutablePath(fs::path("/opt/app/bin/rs"));
  EXPECT_EQ(ExecutableFile()->Path(), fs::path("/opt/app/bin/rs"));
  FilesForTesting::SetExecutablePath(std::nullopt);
  EXPECT_EQ(ExecutableFile()->Path(), exe->Path());
}

// CreateNew makes an empty file only where nothing exists. A dangling link counts as something
// there, and its target is not created. A missing parent folder fails.
TEST(FolderItemFiles, CreateNewNeverTakesAnExistingName) {
  TempDir dir;
  FolderItem fresh(dir / "fresh");
  EXPECT_TRUE(fresh.CreateNew());
  EXPECT_EQ(fresh.ReadAll(), "");
  FolderItem taken(dir.Write("taken", "someone's"));
  EXPECT_FALSE(taken.CreateNew());
  EXPECT_EQ(taken.ReadAll(), "someone's");
  fs::create_symlink(dir / "nowhere", dir / "link");
  EXPECT_FALSE(FolderItem(dir / "link").CreateNew()) << "a link is something there, too";
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_FALSE(FolderItem(dir / "no" / "file").CreateNew());
}

// A relative link resolves against its own folder, and chains are followed to the end. A dangling
// link resolves to the path it names. A self-loop and a missing path each resolve to themselves.
TEST(FolderItemFiles, ResolvedFollowsLinksToTheEnd) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  dir.Write("sub/real", "x");
  fs::create_symlink("sub/real", dir / "relative");
  fs::create_symlink(dir / "relative", dir / "absolute");
  fs::create_symlink("missing", dir / "sub" / "dangling");
  fs::create_symlink("loop", dir / "loop");
  EXPECT_EQ(FolderItem(dir / "sub/real").Resolved()->Path(), dir / "sub/real");
  EXPECT_EQ(FolderItem(dir / "relative").Resolved()->Path(), dir / "sub/real");
  EXPECT_EQ(FolderItem(dir / "absolute").Resolved()->Path(), dir / "sub/real");
  EXPECT_EQ(FolderItem(dir / "sub/dangling").Resolved()->Path(), dir / "sub/missing");
  EXPECT_EQ(FolderItem(dir / "loop").Resolved()->Path(), dir / "loop");  // gives up, no hang
  EXPECT_EQ(FolderItem(dir / "none").Resolved()->Path(), dir / "none");
}

// Masking with perms::all compares only the permission bits; 0640 must be copied exactly. A
// missing source gives false.
TEST(FolderItemFiles, PermissionBitsAreCopied) {
  TempDir dir;
  FolderItem from(dir.Write("from", "a"));
  FolderItem to(dir.Write("to", "b"));
  fs::permissions(from.Path(), fs::perms(0640));
  ASSERT_TRUE(to.CopyPermissionsFrom(from));
  EXPECT_EQ(fs::status(to.Path()).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_FALSE(to.CopyPermissionsFrom(FolderItem(dir / "missing")));
}

// Whether another program (flock(1)) gets the folder's lock within waitMs; nullopt without it.
std::optional<bool> OtherProcessGetsTheLock(const fs::path& folder, int waitMs) {
  // flock is given the wait in seconds, so 20 ms becomes "0.020000". It runs true only when it
  // gets the lock, so exit status 0 means it did. The exit wait allows ten seconds beyond the lock
  // wait.
  Process flock(Launch{{"flock", "-w", std::to_string(waitMs / 1000.0), folder.string(), "true"},
                       HelperEnv(folder)});
  // Not started means the flock program is missing, reported as nullopt.
  if (!flock.Started()) return std::nullopt;
  return flock.WaitExit(std::chrono::milliseconds(waitMs + 10000)) == 0;
}

// The lock is on the program's own folder inside, made the user's alone; the folder itself, which
// other programs share, is never locked.
TEST(FolderItemFolders, AFolderLockIsHeldByOneProcessAtATime) {
  TempDir dir;
  FolderItem folder(dir.Path());
  const fs::path own = dir / FolderLock::FolderName;
  // Both nullopt and false skip: the tool must be able to lock the free folder before contention
  // means anything.
  if (!OtherProcessGetsTheLock(dir.Path(), 0)) GTEST_SKIP() << "no flock program to contend with";
  {
    const std::unique_ptr<FolderLock> first = FolderLock::LockRunFolderIn(folder);
    ASSERT_TRUE(first);
    // The program's own folder must be mode 0700 exactly, owner only.
    EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(OtherProcessGetsTheLock(dir.Path(), 0)) << "the shared folder itself is locked";
    // With a 20 ms wait on the held folder, flock times out and exits non-zero.
    EXPECT_EQ(OtherProcessGetsTheLock(own, 20), false)
        << "held: another process waits, then gives up";
    {
      // A second lock in the same process succeeds while the first is held, and releasing it
      // leaves the first in force.
      const std::unique_ptr<FolderLock> again = FolderLock::LockRunFolderIn(folder);
      EXPECT_TRUE(again) << "this process shares what it holds";
    }
    EXPECT_EQ(OtherProcessGetsTheLock(own, 0), false) << "still held by the first";
  }
  EXPECT_EQ(OtherProcessGetsTheLock(own, 0), true) << "let go with its last holder";
  // Locking inside a missing folder gives no lock.
  EXPECT_FALSE(FolderLock::LockRunFolderIn(FolderItem(dir / "missing")));
}

// The temporary name must be a real directory: a plain file at that name, or a link to a folder
// elsewhere, makes TemporaryItemsFolderFor give nothing.
TEST(FolderItemFolders, TheTemporaryFolderIsARealFolderBesideTheTarget) {
  TempDir dir;
  FolderItem target(dir / "settings");
  dir.Write(".RuvakiSendoru-temp", "a file holds the name");
  EXPECT_FALSE(TemporaryItemsFolderFor(target));
  fs::remove(dir / ".RuvakiSendoru-temp");
  TempDir elsewhere;
  fs::create_symlink(elsewhere.Path(), dir / ".RuvakiSendoru-temp");
  EXPECT_FALSE(TemporaryItemsFolderFor(target)) << "a link may lead off the target's file system";
}
}  // namespace
