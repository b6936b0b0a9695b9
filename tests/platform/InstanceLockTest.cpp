#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/FolderItem.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// What a later start in another process makes of the folder while this process answers its
// requests: "runs", or why not: "shown", "no answer" or "unusable".
std::string LaterStart(const fs::path& folder, int waitMs,
                       const std::function<void()>& meanwhile = {}) {
  constexpr int kRuns = 10;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process of its own: nothing of this one's lock or socket.
    ::close_range(3, ~0U, 0);
    InstanceLock::Refusal refusal;
    const std::unique_ptr<InstanceLock> lock =
        InstanceLock::Acquire(FolderItem(folder), waitMs, &refusal);
    ::_exit(lock ? kRuns : refusal.kind);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    QCoreApplication::processEvents();
    if (meanwhile && std::chrono::steady_clock::now() - start > milliseconds(300)) meanwhile();
    std::this_thread::sleep_for(milliseconds(5));
  }
  switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
    case kRuns: return "runs";
    case InstanceLock::Refusal::Shown: return "shown";
    case InstanceLock::Refusal::NoAnswer: return "no answer";
    case InstanceLock::Refusal::Unusable: return "unusable";
  }
  return "ended otherwise";
}

TEST(InstanceLock, ALaterStartShowsTheRunningCopyAndLeaves) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int asked = 0;
  running->ShowRequested = [&] { return ++asked > 0; };
  EXPECT_EQ(LaterStart(folder.Path(), 5000), "shown");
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
  EXPECT_EQ(LaterStart(folder.Path(), 10000, [&] { running.reset(); }), "runs");
  EXPECT_GE(asked, 1);
}

TEST(InstanceLock, ACopyThatNeitherShowsItselfNorGoesSendsTheLaterStartAwayInTime) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LaterStart(folder.Path(), 300), "no answer");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Whatever had the lock file's name, a regular file of the user's own takes it and the lock holds.
TEST(InstanceLock, WhateverHasTheLockFilesNameTheLockHolds) {
  struct Case {
    std::string name;
    std::function<bool(const fs::path&, Process&)> make;
  };
  std::vector<Case> cases;
  for (const TakenName kind : kEveryTakenName)
    cases.push_back({NameOf(kind), [kind](const fs::path& p, Process& holder) {
                       return TakeName(p, kind, holder);
                     }});
  cases.push_back({"socket", [](const fs::path& p, Process&) {
                     return MakeSpecialFile(p, SpecialFile::Socket);
                   }});
  cases.push_back({"file no one may open", [](const fs::path& p, Process&) {
                     return ::close(::open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0)) == 0;
                   }});
  TempDir elsewhere;
  cases.push_back({"link to a missing file", [&](const fs::path& p, Process&) {
                     fs::create_symlink(elsewhere / "lock", p);
                     return true;
                   }});
  for (const Case& c : cases) {
    TempDir folder;
    Process holder;
    if (!c.make(folder / InstanceLock::FileName, holder)) continue;  // another user needs root
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running) << c.name;
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 0), "shown") << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / InstanceLock::FileName))) << c.name;
  }
  EXPECT_FALSE(fs::exists(elsewhere / "lock")) << "the lock file is never made through a link";
}

// What cannot be taken away is left as it was, and the start does not run.
TEST(InstanceLock, WhatHasTheNameAndCannotBeTakenAwayKeepsTheProgramFromRunning) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path& folder, Process& other)> make;
    int error;
  };
  const Case cases[] = {
      {"a folder with a file in it",
       [](const fs::path& folder, Process&) {
         fs::create_directory(folder / InstanceLock::FileName);
         std::ofstream(folder / InstanceLock::FileName / "kept") << "kept";
         return true;
       },
       ENOTEMPTY},
      {"a FIFO while another process holds the folder's lock",
       [](const fs::path& folder, Process& other) {
         other = LockHeldElsewhere(folder);
         return MakeSpecialFile(folder / InstanceLock::FileName, SpecialFile::Fifo) &&
                other.Running();
       },
       EWOULDBLOCK},
  };
  for (const Case& c : cases) {
    TempDir folder;
    Process other;
    ASSERT_TRUE(c.make(folder.Path(), other)) << c.name;
    const mode_t type = FileTypeOf(folder / InstanceLock::FileName);
    InstanceLock::Refusal refusal;
    EXPECT_FALSE(InstanceLock::Acquire(FolderItem(folder.Path()), 0, &refusal)) << c.name;
    EXPECT_EQ(refusal.kind, InstanceLock::Refusal::Unusable) << c.name;
    EXPECT_EQ(refusal.path, (folder / InstanceLock::FileName).string()) << c.name;
    EXPECT_EQ(refusal.error, c.error) << c.name << ": " << std::strerror(refusal.error);
    EXPECT_EQ(FileTypeOf(folder / InstanceLock::FileName), type) << c.name;
  }
}

// A folder that takes no lock file takes no save either: the program runs as it always did.
TEST(InstanceLock, AFolderThatTakesNoFileGivesALockThatHoldsNothing) {
  TempDir folder;
  EXPECT_TRUE(InstanceLock::Acquire(FolderItem(folder / "missing"), 0));
}

}  // namespace
