#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/FolderItem.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// What a later start in another process makes of the folder while this process answers its
// requests: 0 it left (the running copy showed itself or never went), 1 it may run.
int LaterStart(const fs::path& folder, int waitMs, const std::function<void()>& meanwhile = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process of its own: nothing of this one's lock or socket.
    ::close_range(3, ~0U, 0);
    const std::unique_ptr<InstanceLock> lock = InstanceLock::Acquire(FolderItem(folder), waitMs);
    ::_exit(lock ? 1 : 0);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    QCoreApplication::processEvents();
    if (meanwhile && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300))
      meanwhile();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, ALaterStartShowsTheRunningCopyAndLeaves) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int asked = 0;
  running->ShowRequested = [&] { return ++asked > 0; };
  EXPECT_EQ(LaterStart(folder.Path(), 5000), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::is_regular_file(folder / InstanceLock::FileName));
}

// A copy on its way out does not show itself; the later start waits for it to go, then runs.
TEST(InstanceLock, ALaterStartWaitsForACopyThatIsQuittingAndThenRuns) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int asked = 0;
  running->ShowRequested = [&] {
    ++asked;
    return false;
  };
  EXPECT_EQ(LaterStart(folder.Path(), 10000, [&] { running.reset(); }), 1);
  EXPECT_GE(asked, 1);
}

TEST(InstanceLock, ACopyThatNeitherShowsItselfNorGoesSendsTheLaterStartAwayInTime) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LaterStart(folder.Path(), 300), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Without a lock file to hold (a link or a FIFO in its place, a folder that takes none) the program
// runs as it always did.
TEST(InstanceLock, WithoutALockFileTheProgramRuns) {
  TempDir elsewhere;
  for (const SpecialFile kind : {SpecialFile::Fifo, SpecialFile::LinkToZero}) {
    TempDir folder;
    ASSERT_TRUE(MakeSpecialFile(folder / InstanceLock::FileName, kind));
    EXPECT_TRUE(InstanceLock::Acquire(FolderItem(folder.Path()), 0)) << NameOf(kind);
    EXPECT_EQ(LaterStart(folder.Path(), 0), 1) << NameOf(kind);
  }
  TempDir folder;
  fs::create_symlink(elsewhere / "lock", folder / InstanceLock::FileName);
  EXPECT_TRUE(InstanceLock::Acquire(FolderItem(folder.Path()), 0));
  EXPECT_FALSE(fs::exists(elsewhere / "lock")) << "the lock file is never made through a link";
  EXPECT_TRUE(InstanceLock::Acquire(FolderItem(folder / "missing"), 0));
}

}  // namespace
