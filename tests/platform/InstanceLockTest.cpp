#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/FolderItem.h"
#include "platform/RunningCopyChannel.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What a later start in another process makes of the folder while this process answers its
// requests: "runs", or why not. The child's environment may be changed first (another runtime
// folder, none).
std::string LaterStart(const fs::path& folder, int waitMs,
                       const std::function<void()>& meanwhile = {},
                       const std::function<void()>& inChild = {}) {
  constexpr int kRuns = 10;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A process of its own: nothing of this one's lock or sockets.
    ::close_range(3, ~0U, 0);
    if (inChild) inChild();
    InstanceLock::Refusal refusal;
    const std::unique_ptr<InstanceLock> lock =
        InstanceLock::Acquire(FolderItem(folder), waitMs, &refusal);
    ::_exit(lock ? kRuns : refusal.kind);
  }
  int status = 0;
  const auto start = Clock::now();
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    QCoreApplication::processEvents();
    if (meanwhile && Clock::now() - start > milliseconds(300)) meanwhile();
    std::this_thread::sleep_for(milliseconds(5));
  }
  switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
    case kRuns: return "runs";
    case InstanceLock::Refusal::Shown: return "shown";
    case InstanceLock::Refusal::NoAnswer: return "no answer";
    case InstanceLock::Refusal::Stopped: return "stopped";
    case InstanceLock::Refusal::Unreachable: return "unreachable";
    case InstanceLock::Refusal::Unusable: return "unusable";
  }
  return "ended otherwise";
}

// The running copy's socket for folder in the sockets' folder under base.
fs::path SocketIn(const fs::path& base, const fs::path& folder) {
  struct stat st {};
  ::stat(folder.c_str(), &st);
  return base / RunningCopyChannel::FolderName /
         (std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino));
}

fs::path Runtime() { return std::getenv("XDG_RUNTIME_DIR"); }

// Connects to the copy listening at socket from this process; the connection, or -1.
int Connect(const fs::path& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// Asks the copy listening at socket, in this process, to show itself; its answer, or 0.
char AskFromHere(const fs::path& socket) {
  const int fd = Connect(socket);
  char answer = 0;
  if (fd >= 0) {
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

// Another runtime folder while it lives, or none.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(bool none = false) : old_(std::getenv("XDG_RUNTIME_DIR")) {
    if (none)
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
  }
  ~RuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1); }
  const fs::path& Path() const { return folder_.Path(); }

 private:
  std::string old_;
  TempDir folder_;
};

TEST(InstanceLock, ALaterStartShowsTheRunningCopyAndLeaves) {
  RuntimeFolder runtime;
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int asked = 0;
  running->ShowRequested = [&] { return ++asked > 0; };
  EXPECT_EQ(LaterStart(folder.Path(), 5000), "shown");
  EXPECT_EQ(asked, 1);
  for (const fs::path& base : {folder.Path(), runtime.Path()}) {
    const fs::path socket = SocketIn(base, folder.Path());
    EXPECT_TRUE(fs::is_socket(socket)) << base;
    EXPECT_EQ(fs::status(socket.parent_path()).permissions(), fs::perms::owner_all)
        << "only the user may enter the sockets' folder";
  }
  running.reset();
  EXPECT_FALSE(fs::exists(SocketIn(runtime.Path(), folder.Path())))
      << "the socket goes with the copy";
  EXPECT_EQ(fs::directory_iterator(folder.Path()), fs::directory_iterator())
      << "the preferences folder is left as it was found";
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
  EXPECT_EQ(LaterStart(folder.Path(), 300), "no answer");
}

// The folder's own lock is the lock: whatever has the name of the file older copies locked stays
// as it was, and a second copy is kept out all the same.
TEST(InstanceLock, WhateverHasTheOldLockFilesNameIsLeftAndTheLockHolds) {
  struct Case {
    std::string name;
    std::function<bool(const fs::path&, Process&)> make;
  };
  std::vector<Case> cases;
  for (const TakenName kind : kEveryTakenName)
    cases.push_back({NameOf(kind), [kind](const fs::path& p, Process& holder) {
                       return TakeName(p, kind, holder);
                     }});
  cases.push_back({"folder with a file in it", [](const fs::path& p, Process&) {
                     fs::create_directory(p);
                     std::ofstream(p / "kept") << "kept";
                     return true;
                   }});
  for (const Case& c : cases) {
    TempDir folder;
    Process holder;
    const fs::path old = folder / ".RuvakiSendoru.lock";
    if (!c.make(old, holder)) {
      if (::geteuid() == 0) ADD_FAILURE() << c.name << " could not be made as root";
      std::printf("[ SKIPPED  ] %s: another user's file needs root to make\n", c.name.c_str());
      continue;
    }
    const mode_t type = FileTypeOf(old);
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running) << c.name;
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 0), "shown") << c.name;
    EXPECT_TRUE(fs::exists(fs::symlink_status(old))) << c.name;
    EXPECT_EQ(FileTypeOf(old), type) << c.name;
  }
}

// Two starts at once, again and again: exactly one runs, and the other is shown it or told that
// it does not answer (the child here answers no request).
TEST(InstanceLock, OfTwoStartsAtOnceExactlyOneRuns) {
  for (int round = 0; round < 10; ++round) {
    TempDir folder;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t other = ::fork();
    if (other == 0) {
      const int verdict = ::fcntl(fds[1], F_DUPFD, 3);
      ::close_range(3, static_cast<unsigned>(verdict) - 1, 0);
      const std::unique_ptr<InstanceLock> lock =
          InstanceLock::Acquire(FolderItem(folder.Path()), 0);
      const char got = lock ? '1' : '0';
      (void)!::write(verdict, &got, 1);
      // Holds the folder until the test has its verdict too.
      if (lock) ::pause();
      ::_exit(0);
    }
    ::close(fds[1]);
    std::unique_ptr<InstanceLock> here = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    if (here) here->ShowRequested = [] { return true; };
    pollfd verdict{fds[0], POLLIN, 0};
    while (::poll(&verdict, 1, 5) == 0) QCoreApplication::processEvents();
    char got = 0;
    ASSERT_EQ(::read(fds[0], &got, 1), 1);
    ::close(fds[0]);
    EXPECT_EQ((here ? 1 : 0) + (got == '1' ? 1 : 0), 1) << "round " << round;
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
  }
}

// A folder that cannot be written at start still takes the lock, and it keeps the next start out
// after the folder is writable again.
TEST(InstanceLock, AFolderReadOnlyAtStartIsLockedAllTheSame) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running;
  {
    ReadOnlyFolder readOnly(folder.Path());
    if (!readOnly.Mounted()) GTEST_SKIP() << "a read-only bind mount needs root";
    running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 3000), "shown") << "while read-only";
  }
  EXPECT_EQ(LaterStart(folder.Path(), 3000), "shown") << "once writable";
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
  const fs::path socket = SocketIn(folder.Path(), folder.Path());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(AskFromHere(socket), '1') << i;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(LaterStart(folder.Path(), 300), "no answer");
  EXPECT_EQ(shown, 1);
  clock.Advance(1'000'000);
  EXPECT_EQ(LaterStart(folder.Path(), 300), "shown");
  EXPECT_EQ(shown, 2);
}

// A copy that is stopped cannot answer; a later start says so at once rather than waiting it out.
TEST(InstanceLock, ALaterStartIsToldAtOnceThatTheRunningCopyIsStopped) {
  TempDir folder;
  const pid_t copy = ::fork();
  if (copy == 0) {
    ::close_range(3, ~0U, 0);
    const std::unique_ptr<InstanceLock> lock = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    if (lock) ::raise(SIGSTOP);
    ::_exit(lock ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(copy, &status, WUNTRACED), copy);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the copy did not run";
  const auto start = Clock::now();
  EXPECT_EQ(LaterStart(folder.Path(), 60000), "stopped");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "it waited out its wait";
  ::kill(copy, SIGKILL);
  ::waitpid(copy, nullptr, 0);
}

// A start that has given up before the copy came to its request is not shown.
TEST(InstanceLock, AStartThatHasGoneIsNotShown) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int shown = 0;
  running->ShowRequested = [&] { return ++shown > 0; };
  ::close(Connect(SocketIn(folder.Path(), folder.Path())));
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(shown, 0);
}

// A sockets' folder that cannot be used in one place is left alone and the copy is reached in
// another; a start with another runtime folder, or none, finds it through the preferences
// folder. A socket left behind by a copy that was killed is replaced.
TEST(InstanceLock, ALaterStartReachesTheCopyWhereverOnePlaceCannotBeUsed) {
  struct Case {
    const char* name;
    // Spoils the sockets' folder in runtime, or the runtime folder; false where it cannot be.
    std::function<bool(const fs::path& runtime, const fs::path& folder)> spoil;
    bool laterStartHasNoRuntime;
  };
  TempDir elsewhere;
  const Case cases[] = {
      {"a socket left behind in a folder others may enter",
       [](const fs::path& runtime, const fs::path& folder) {
         fs::create_directory(runtime / RunningCopyChannel::FolderName);
         fs::permissions(runtime / RunningCopyChannel::FolderName, fs::perms::all);
         return MakeSpecialFile(SocketIn(runtime, folder), SpecialFile::Socket);
       },
       false},
      {"a link",
       [&](const fs::path& runtime, const fs::path&) {
         fs::create_directory_symlink(elsewhere.Path(), runtime / RunningCopyChannel::FolderName);
         return true;
       },
       false},
      {"a plain file",
       [](const fs::path& runtime, const fs::path&) {
         std::ofstream(runtime / RunningCopyChannel::FolderName) << "kept";
         return true;
       },
       false},
      {"another user's folder",
       [](const fs::path& runtime, const fs::path&) {
         const fs::path sockets = runtime / RunningCopyChannel::FolderName;
         fs::create_directory(sockets);
         return ::chown(sockets.c_str(), 65534, 65534) == 0;
       },
       false},
      {"a read-only runtime folder",
       [](const fs::path& runtime, const fs::path&) {
         return ::mount(runtime.c_str(), runtime.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                ::mount(nullptr, runtime.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                        nullptr) == 0;
       },
       false},
      {"a later start without a runtime folder",
       [](const fs::path&, const fs::path&) { return true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeFolder runtime;
    TempDir folder;
    if (!c.spoil(runtime.Path(), folder.Path())) {
      ::umount2(runtime.Path().c_str(), MNT_DETACH);
      if (::geteuid() == 0) ADD_FAILURE() << "could not be made as root";
      // The other cases still run.
      std::printf("[ SKIPPED  ] %s: another user's folder or a mount needs root\n", c.name);
      continue;
    }
    const auto spoilt = fs::symlink_status(runtime.Path() / RunningCopyChannel::FolderName);
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 3000, {},
                         [&] {
                           if (c.laterStartHasNoRuntime) ::unsetenv("XDG_RUNTIME_DIR");
                         }),
              "shown");
    if (fs::exists(spoilt))
      EXPECT_EQ(fs::symlink_status(runtime.Path() / RunningCopyChannel::FolderName).type(),
                spoilt.type())
          << "what had the name was replaced";
    EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "nothing made through a link";
    struct stat sockets {};
    if (::lstat((runtime.Path() / RunningCopyChannel::FolderName).c_str(), &sockets) == 0 &&
        S_ISDIR(sockets.st_mode) && sockets.st_uid == ::geteuid())
      EXPECT_EQ(sockets.st_mode & 07777, 0700u)
          << "a folder of the user's own is made theirs alone";
    running.reset();
    ::umount2(runtime.Path().c_str(), MNT_DETACH);
  }
}

// With no place at all to listen in, the copy runs and says so; a later start learns at once that
// it cannot reach it, rather than after its whole wait.
TEST(InstanceLock, ACopyThatListensNowhereIsToldAtOnce) {
  RuntimeFolder runtime(true);
  TempDir folder;
  std::ofstream(folder / RunningCopyChannel::FolderName) << "kept";
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  const auto start = Clock::now();
  EXPECT_EQ(LaterStart(folder.Path(), 60000), "unreachable");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "it waited out its wait";
}

// A folder held by another process that listens nowhere (a backup script's flock(1), say) is
// another copy as far as a start can tell; it is told so without waiting it out.
TEST(InstanceLock, AFolderAnotherProcessHoldsKeepsTheStartOutAndSaysSo) {
  TempDir folder;
  Process holder = LockHeldElsewhere(folder.Path());
  ASSERT_TRUE(holder.Running());
  InstanceLock::Refusal refusal;
  EXPECT_FALSE(InstanceLock::Acquire(FolderItem(folder.Path()), 60000, &refusal));
  EXPECT_EQ(refusal.kind, InstanceLock::Refusal::Unreachable);
  EXPECT_EQ(refusal.path, folder.Path().string());
}

// A folder that does not exist takes no save either: the program runs as it always did.
TEST(InstanceLock, AMissingFolderGivesALockThatHoldsNothing) {
  TempDir folder;
  EXPECT_TRUE(InstanceLock::Acquire(FolderItem(folder / "missing"), 0));
}

// A folder that cannot be opened to be locked is not guessed free: the start says why.
TEST(InstanceLock, AFolderThatCannotBeOpenedKeepsTheStartOutWithTheReason) {
  TempDir folder;
  const fs::path file = folder / "file";
  std::ofstream(file) << "";
  InstanceLock::Refusal refusal;
  EXPECT_FALSE(InstanceLock::Acquire(FolderItem(file), 0, &refusal));
  EXPECT_EQ(refusal.kind, InstanceLock::Refusal::Unusable);
  EXPECT_EQ(refusal.path, file.string());
  EXPECT_EQ(refusal.error, ENOTDIR) << std::strerror(refusal.error);
}

}  // namespace
