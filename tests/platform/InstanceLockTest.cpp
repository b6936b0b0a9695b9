#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

// The running copy's socket for folder, in the runtime folder the test binary has of its own.
fs::path SocketOf(const fs::path& folder) {
  struct stat st {};
  ::stat((folder / InstanceLock::FileName).c_str(), &st);
  return fs::path(std::getenv("XDG_RUNTIME_DIR")) / InstanceLock::SocketFolderName /
         (std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino));
}

// Asks the copy listening at socket, in this process, to show itself; its answer, or 0.
char AskFromHere(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  char answer = 0;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    pollfd p{fd, POLLIN, 0};
    for (int i = 0; i < 200 && ::poll(&p, 1, 0) == 0; ++i) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(milliseconds(5));
    }
    if (::read(fd, &answer, 1) != 1) answer = 0;
  }
  ::close(fd);
  return answer;
}

// Another runtime folder while it lives.
class RuntimeFolder {
 public:
  RuntimeFolder() : old_(std::getenv("XDG_RUNTIME_DIR")) {
    ::setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
  }
  ~RuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1); }
  const fs::path& Path() const { return folder_.Path(); }

 private:
  std::string old_;
  TempDir folder_;
};

TEST(InstanceLock, ALaterStartShowsTheRunningCopyAndLeaves) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int asked = 0;
  running->ShowRequested = [&] { return ++asked > 0; };
  EXPECT_EQ(LaterStart(folder.Path(), 5000), "shown");
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::is_regular_file(folder / InstanceLock::FileName));
  const fs::path socket = SocketOf(folder.Path());
  EXPECT_TRUE(fs::is_socket(socket));
  EXPECT_EQ(fs::status(socket.parent_path()).permissions(), fs::perms::owner_all)
      << "only the user may enter the sockets' folder";
  running.reset();
  EXPECT_FALSE(fs::exists(socket)) << "the socket goes with the copy";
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

// However often one start asks, it is shown once; another start within a second of a showing is
// told to ask again, and is shown once the second has passed.
TEST(InstanceLock, EachStartIsShownOnceAndNoTwoStartsWithinASecond) {
  FakeClock clock;
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int shown = 0;
  running->ShowRequested = [&] { return ++shown > 0; };
  const fs::path socket = SocketOf(folder.Path());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(AskFromHere(socket), '1') << i;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(LaterStart(folder.Path(), 300), "no answer");
  EXPECT_EQ(shown, 1);
  clock.Advance(1'000'000);
  EXPECT_EQ(LaterStart(folder.Path(), 300), "shown");
  EXPECT_EQ(shown, 2);
}

// A socket left by a copy that was killed is replaced; a sockets' folder of another user is not
// trusted, and a later start says so at once rather than waiting.
TEST(InstanceLock, ASocketLeftBehindIsReplacedAndAnotherUsersSocketFolderIsNotTrusted) {
  {
    TempDir folder;
    ::close(
        ::open((folder / InstanceLock::FileName).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    const fs::path socket = SocketOf(folder.Path());
    fs::create_directory(socket.parent_path());
    fs::permissions(socket.parent_path(), fs::perms::all);
    ASSERT_TRUE(MakeSpecialFile(socket, SpecialFile::Socket));
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 5000), "shown");
    EXPECT_EQ(fs::status(socket.parent_path()).permissions(), fs::perms::owner_all)
        << "the folder is made the user's alone before the socket goes in";
  }
  RuntimeFolder runtime;
  const fs::path sockets = runtime.Path() / InstanceLock::SocketFolderName;
  fs::create_directory(sockets);
  if (::chown(sockets.c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "another user's folder needs root to make";
  TempDir folder;
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 5000);
  EXPECT_TRUE(running);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2500));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(LaterStart(folder.Path(), 5000), "no answer");
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2500));
  EXPECT_EQ(fs::directory_iterator(sockets), fs::directory_iterator()) << "nothing put in it";
}

}  // namespace
