#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <grp.h>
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

// The running copy's sockets for the preferences folder: in the folder's own, and in the state
// folder's for the folder's path.
std::vector<fs::path> SocketsOf(const fs::path& folder) {
  std::vector<fs::path> sockets;
  for (const OwnPlace& place : InstanceLock::PlacesFor(FolderItem(folder))) {
    sockets.push_back(place.Path() / RunningCopyChannel::SocketName);
  }
  return sockets;
}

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

TEST(InstanceLock, ALaterStartShowsTheRunningCopyAndLeaves) {
  TempDir folder;
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  int asked = 0;
  running->ShowRequested = [&] { return ++asked > 0; };
  EXPECT_EQ(LaterStart(folder.Path(), 5000), "shown");
  EXPECT_EQ(asked, 1);
  const std::vector<fs::path> sockets = SocketsOf(folder.Path());
  ASSERT_EQ(sockets.size(), 2u);
  for (const fs::path& socket : sockets) {
    EXPECT_TRUE(fs::is_socket(socket)) << socket;
    EXPECT_EQ(fs::status(socket.parent_path()).permissions(), fs::perms::owner_all)
        << "only the user may enter the lock's folder";
  }
  running.reset();
  for (const fs::path& socket : sockets)
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket))) << "the socket goes with the copy";
  EXPECT_EQ(fs::directory_iterator(folder.Path())->path().filename(), FolderLock::FolderName)
      << "only the program's own folder is added to the preferences folder";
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
  const fs::path socket = SocketsOf(folder.Path()).front();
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
  ::close(Connect(SocketsOf(folder.Path()).front()));
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(milliseconds(5));
  }
  EXPECT_EQ(shown, 0);
}

// What the program finds at its own folders' names in the preferences and state folders: a
// link, a file or a socket left by a killed copy. The copy runs and is reached through the other
// place, what had the name stays as it was, nothing is made through a link, and a folder of the
// user's own that others could enter is closed to them.
TEST(InstanceLock, ALaterStartReachesTheCopyWhereverOnePlaceCannotBeUsed) {
  struct Case {
    const char* name;
    int place;  // 0: the preferences folder's own; 1: the state folder's
    std::function<bool(const fs::path& own)> spoil;
  };
  TempDir elsewhere;
  const auto link = [&](const fs::path& own) {
    fs::create_directory_symlink(elsewhere.Path(), own);
    return true;
  };
  const auto file = [](const fs::path& own) {
    std::ofstream(own) << "kept";
    return true;
  };
  const auto leftSocket = [](const fs::path& own) {
    fs::create_directories(own);
    fs::permissions(own, fs::perms::all);
    return MakeSpecialFile(own / RunningCopyChannel::SocketName, SpecialFile::Socket);
  };
  const Case cases[] = {
      {"a link in the preferences folder", 0, link},
      {"a file in the preferences folder", 0, file},
      {"a socket left in a folder others may enter, in the preferences folder", 0, leftSocket},
      {"a link in the state folder", 1, link},
      {"a file in the state folder", 1, file},
      {"a socket left in a folder others may enter, in the state folder", 1, leftSocket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    const fs::path own = SocketsOf(folder.Path())[c.place].parent_path();
    fs::create_directories(own.parent_path());
    ASSERT_TRUE(c.spoil(own));
    const auto spoilt = fs::symlink_status(own).type();
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 3000), "shown");
    EXPECT_EQ(fs::symlink_status(own).type(), spoilt) << "what had the name was replaced";
    EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "nothing made through a link";
    if (spoilt == fs::file_type::directory) {
      EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
    }
    running.reset();
    fs::remove_all(own);
  }
}

// Whatever happens to the preferences folder while a copy runs (deleted, renamed with a copy
// restored, a link re-pointed, moved behind a link), a later start by the same path finds the
// running copy; so does a start by another path to the same folder, and one with another runtime
// folder or none.
TEST(InstanceLock, ALaterStartFindsTheCopyHoweverTheFolderChangedSinceItsStart) {
  struct Case {
    const char* name;
    // Changes the folder at path (a link to real, where real is given) while the copy runs.
    std::function<void(const fs::path& path, const fs::path& real)> change;
    std::function<void()> inChild;
    bool byLink = false;  // the folder is reached through a link from the start
  };
  const Case cases[] = {
      {"nothing changed, the start by another path", {}, {}, true},
      {"deleted", [](const fs::path& path, const fs::path&) { fs::remove_all(path); }, {}},
      {"deleted and made again",
       [](const fs::path& path, const fs::path&) {
         fs::remove_all(path);
         fs::create_directory(path);
       },
       {}},
      {"renamed, and a copy restored",
       [](const fs::path& path, const fs::path&) {
         fs::rename(path, path.string() + ".old");
         fs::create_directory(path);
         fs::copy_file(path.string() + ".old/settings", path / "settings");
       },
       {}},
      {"moved behind a link",
       [](const fs::path& path, const fs::path&) {
         fs::rename(path, path.string() + ".moved");
         fs::create_directory_symlink(path.string() + ".moved", path);
       },
       {}},
      {"a link re-pointed to a copy",
       [](const fs::path& path, const fs::path& real) {
         fs::create_directory(real.string() + ".copy");
         fs::copy_file(real / "settings", real.string() + ".copy/settings");
         fs::remove(path);
         fs::create_directory_symlink(real.string() + ".copy", path);
       },
       {},
       true},
      {"a start with another runtime folder", {}, [] { ::setenv("XDG_RUNTIME_DIR", "/", 1); }},
      {"a start without a runtime folder", {}, [] { ::unsetenv("XDG_RUNTIME_DIR"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir top;
    const fs::path real = top / "real";
    const fs::path path = top / "config";
    fs::create_directory(real);
    std::ofstream(real / "settings") << "kept";
    if (c.byLink)
      fs::create_directory_symlink(real, path);
    else
      fs::rename(real, path);
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(path), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    if (c.change) c.change(path, real);
    EXPECT_EQ(LaterStart(c.byLink && !c.change ? real : path, 3000, {}, c.inChild), "shown");
  }
}

// Only the user's own copies take part: another user's or another program's lock on the shared
// preferences folder, exclusive or shared, keeps no start out, and neither does a neighbour
// waiting for it.
TEST(InstanceLock, OnlyTheUsersOwnCopiesCanKeepAStartOut) {
  struct Case {
    const char* name;
    bool byAnotherUser;
    bool shared;
  };
  for (const Case& c : {Case{"the user's own lock on the folder", false, false},
                        Case{"the user's own shared lock on the folder", false, true},
                        Case{"another user's lock on the folder", true, false},
                        Case{"another user's shared lock on the folder", true, true}}) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    fs::permissions(folder.Path(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    Process holder = LockHeldElsewhere(folder.Path(), c.byAnotherUser, c.shared);
    if (!holder.Running()) {
      if (::geteuid() == 0 || !c.byAnotherUser) ADD_FAILURE() << "the folder was not locked";
      std::printf("[ SKIPPED  ] %s: another user needs root\n", c.name);
      continue;
    }
    // A neighbour waits for the folder's lock too, to take it the moment it is let go.
    Process waiting = LockHeldElsewhere(folder.Path(), c.byAnotherUser, c.shared, false);
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 3000), "shown");
    running.reset();
    EXPECT_EQ(LaterStart(folder.Path(), 3000), "runs") << "after the copy quit";
  }
}

// A process of the user's own that holds a lock of the program's and listens nowhere is another
// copy as far as a start can tell: the start is told so without waiting it out, naming the lock
// it found held.
TEST(InstanceLock, ALockHeldWhereNoCopyListensIsNamed) {
  for (const InstanceLock::Refusal::Held held :
       {InstanceLock::Refusal::TheFolder, InstanceLock::Refusal::ThePath}) {
    TempDir folder;
    const fs::path own =
        SocketsOf(folder.Path())[held == InstanceLock::Refusal::TheFolder ? 0 : 1].parent_path();
    SCOPED_TRACE(own);
    fs::create_directories(own);
    fs::permissions(own, fs::perms::owner_all);
    Process holder = LockHeldElsewhere(own);
    ASSERT_TRUE(holder.Running());
    InstanceLock::Refusal refusal;
    const auto start = Clock::now();
    EXPECT_FALSE(InstanceLock::Acquire(FolderItem(folder.Path()), 60000, &refusal));
    EXPECT_EQ(refusal.kind, InstanceLock::Refusal::Unreachable);
    EXPECT_EQ(refusal.held, held);
    EXPECT_EQ(refusal.path, own.string());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "it waited out its wait";
  }
}

// A folder of the lock that cannot be made for a reason of the system's (an immutable folder
// answers EPERM, as some FUSE and network file systems do) is nobody else's: the copy runs
// without that lock, says so, and a later start finds it all the same.
TEST(InstanceLock, AFolderOfTheLockThatCannotBeMadeIsLeftOutNotTakenForAnotherUsers) {
  for (const int place : {0, 1}) {
    SCOPED_TRACE(place == 0 ? "an immutable preferences folder" : "an immutable state folder");
    TempDir folder;
    // The folder in which the lock's folder must be made.
    const fs::path parent = SocketsOf(folder.Path())[place].parent_path().parent_path();
    fs::create_directories(parent);
    ImmutableFolder immutable(parent);
    if (!immutable.Set()) GTEST_SKIP() << "the file system cannot make a folder immutable";
    InstanceLock::Refusal refusal;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<InstanceLock> running =
        InstanceLock::Acquire(FolderItem(folder.Path()), 0, &refusal);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(running) << "refused, kind " << refusal.kind << ": " << refusal.path;
    EXPECT_NE(said.find(parent.string()), std::string::npos) << said;
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(folder.Path(), 3000), "shown");
  }
}

// Where no folder of the program's own can be made in the preferences folder at start (the home
// read-only, then writable), the copy locks the folder itself, or where the folder is missing and
// cannot be made, the nearest folder above it: a later start once the folders can be made, or one
// with another state folder, does not run beside it. Another program's lock on either keeps no
// start out all the same.
TEST(InstanceLock, ACopyThatCouldMakeNoFolderOfItsOwnStillKeepsALaterStartOut) {
  TempDir otherState;
  const auto withOtherState = [&] { ::setenv("XDG_STATE_HOME", otherState.Path().c_str(), 1); };
  struct Case {
    const char* name;
    bool missing;       // the preferences folder not there, in a read-only folder
    bool homeReadOnly;  // the state folder too, not only the preferences folder
    std::function<void()> inChild;
  };
  const Case cases[] = {
      {"the home read-only at start", false, true, {}},
      {"the preferences folder read-only at start, a later start with another state folder", false,
       false, withOtherState},
      {"the home read-only at start, the preferences folder missing", true, true, {}},
      {"the preferences folder missing and cannot be made, a later start with another state "
       "folder",
       true, false, withOtherState},
  };
  const fs::path stateOwn = StateFolder()->Path() / "RuvakiSendoru";
  fs::create_directories(stateOwn);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir top;
    const fs::path folder = c.missing ? top / "config" : top.Path();
    std::unique_ptr<InstanceLock> running;
    {
      ReadOnlyFolder readOnly(top.Path());
      std::optional<ReadOnlyFolder> state;
      if (c.homeReadOnly) state.emplace(stateOwn);
      if (!readOnly.Mounted()) GTEST_SKIP() << "a read-only bind mount needs root";
      running = InstanceLock::Acquire(FolderItem(folder), 0);
      ASSERT_TRUE(running);
      EXPECT_EQ(running->FolderError(), c.missing ? EROFS : 0);
      running->ShowRequested = [] { return true; };
    }
    EXPECT_NE(LaterStart(folder, 3000, {}, c.inChild), "runs");
    running.reset();
    EXPECT_EQ(LaterStart(folder, 3000, {}, c.inChild), "runs") << "after the copy quit";
  }
  for (const bool missing : {false, true}) {
    for (const bool byAnotherUser : {false, true}) {
      SCOPED_TRACE(std::string(byAnotherUser ? "another user's flock" : "the user's own flock") +
                   (missing ? " on the folder above the missing one" : " on the folder"));
      TempDir top;
      fs::permissions(top.Path(), fs::perms::others_read | fs::perms::others_exec,
                      fs::perm_options::add);
      Process holder = LockHeldElsewhere(top.Path(), byAnotherUser);
      if (!holder.Running()) {
        if (::geteuid() == 0 || !byAnotherUser) ADD_FAILURE() << "the folder was not locked";
        continue;
      }
      ReadOnlyFolder readOnly(top.Path());
      ReadOnlyFolder state(stateOwn);
      if (!readOnly.Mounted() || !state.Mounted())
        GTEST_SKIP() << "a read-only bind mount needs root";
      EXPECT_TRUE(InstanceLock::Acquire(FolderItem(missing ? top / "config" : top.Path()), 0))
          << "kept out";
    }
  }
}

// The path's lock is the path the kernel reaches: ".." after a link is taken from where the link
// leads, and a link to a folder not there yet leads to that folder, whichever spelling a later
// start uses.
TEST(InstanceLock, ThePathsLockIsThePathTheKernelReaches) {
  TempDir top;
  fs::create_directories(top / "a" / "cfg");
  fs::create_directories(top / "b" / "y");
  fs::create_directories(top / "b" / "cfg");
  fs::create_directory_symlink(top / "b" / "y", top / "a" / "x");
  {
    // a/x/../cfg is b/cfg, not a/cfg.
    std::unique_ptr<InstanceLock> running =
        InstanceLock::Acquire(FolderItem(top / "a" / "x" / ".." / "cfg"), 0);
    ASSERT_TRUE(running);
    running->ShowRequested = [] { return true; };
    EXPECT_EQ(LaterStart(top / "a" / "cfg", 3000), "runs") << "another folder was locked";
    EXPECT_EQ(LaterStart(top / "b" / "cfg", 3000), "shown");
  }
  // A link to where the folder will be, and the folder cannot be made through it yet.
  fs::create_directory_symlink(top / "real", top / "link");
  std::unique_ptr<InstanceLock> running =
      InstanceLock::Acquire(FolderItem(top / "link" / "cfg"), 0);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->FolderError(), ENOENT);
  running->ShowRequested = [] { return true; };
  fs::create_directories(top / "real" / "cfg");
  EXPECT_EQ(LaterStart(top / "real" / "cfg", 3000), "shown");
  EXPECT_EQ(LaterStart(top / "link" / "cfg", 3000), "shown");
}

// Another user's folder where a folder of the program's own must be is not the user's to lock or
// take away: the start is refused, naming it, and it stays as it was.
TEST(InstanceLock, AnotherUsersFolderWhereTheLockMustBeRefusesTheStartNamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
  for (int place = 0; place < 2; ++place) {
    TempDir folder;
    const fs::path own = SocketsOf(folder.Path())[place].parent_path();
    fs::create_directories(own);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    InstanceLock::Refusal refusal;
    EXPECT_FALSE(InstanceLock::Acquire(FolderItem(folder.Path()), 0, &refusal));
    EXPECT_EQ(refusal.kind, InstanceLock::Refusal::Foreign) << place;
    EXPECT_EQ(refusal.path, own.string());
    struct stat st {};
    EXPECT_EQ(::stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "it was taken or changed";
    fs::remove_all(own);
  }
}

// With no place at all to listen in, the copy runs and says so; a later start learns at once that
// it cannot reach it, rather than after its whole wait.
TEST(InstanceLock, ACopyThatListensNowhereIsToldAtOnce) {
  TempDir folder;
  // A folder has the socket's name in both places: nothing can be bound there.
  for (const fs::path& socket : SocketsOf(folder.Path())) fs::create_directories(socket / "kept");
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(folder.Path()), 0);
  ASSERT_TRUE(running);
  const auto start = Clock::now();
  EXPECT_EQ(LaterStart(folder.Path(), 60000), "unreachable");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "it waited out its wait";
}

// A folder missing at start is made, the user's alone; one that cannot be made (a share not
// mounted yet) still has the lock of its path, and the copy knows why the folder is missing.
TEST(InstanceLock, AMissingFolderIsMadeOrItsPathIsLockedAllTheSame) {
  TempDir top;
  const fs::path made = top / "a" / "config";
  {
    std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(made), 0);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->FolderError(), 0);
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(top / "a").permissions(), fs::perms::owner_all);
  }
  // A file where a folder above it should be: the folder cannot be made.
  std::ofstream(top / "share") << "";
  const fs::path missing = top / "share" / "config";
  std::unique_ptr<InstanceLock> running = InstanceLock::Acquire(FolderItem(missing), 0);
  ASSERT_TRUE(running);
  EXPECT_EQ(running->FolderError(), ENOTDIR);
  running->ShowRequested = [] { return true; };
  EXPECT_EQ(LaterStart(missing, 3000), "shown");
  // A link to a folder that is not there (a dotfiles folder not yet in place) is as missing.
  const fs::path dangling = top / "dangling";
  fs::create_directory_symlink(top / "nowhere", dangling);
  const std::unique_ptr<InstanceLock> linked = InstanceLock::Acquire(FolderItem(dangling), 0);
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->FolderError(), ENOENT);
}

// A folder that cannot be opened is not guessed free: the start says why.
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

// A folder its owner may write and enter but not read is used as it is. Root reads any folder, so
// there the owner is a user that the mode binds.
TEST(InstanceLock, AFolderItsOwnerCannotReadIsUsedAsItIs) {
  constexpr uid_t kNobody = 65534;
  TempDir top;
  const fs::path unreadable = top / "unreadable";
  fs::create_directory(unreadable);
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(::chown(unreadable.c_str(), kNobody, kNobody), 0);
    fs::permissions(top.Path(), fs::perms::others_exec, fs::perm_options::add);
  }
  fs::permissions(unreadable, fs::perms::owner_write | fs::perms::owner_exec);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close_range(3, ~0U, 0);
    if (asRoot &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(2);
    InstanceLock::Refusal refusal;
    const bool runs = InstanceLock::Acquire(FolderItem(unreadable), 0, &refusal) != nullptr;
    ::_exit(runs ? 0 : 10 + refusal.kind);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become the owner; 10 and up: refused";
}

}  // namespace
