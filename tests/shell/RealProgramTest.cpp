// The real program on a virtual desktop, as a player meets it: one running copy per preferences
// folder whatever the folders hold and whoever made what, reached by the player's own processes
// only; every finished game on
// disk at once (or the player told at once that it is not), no game lost to a roster file changed
// on disk while the program runs, a quit that does not wait on another process's lock, and the
// roster window's level pop-up.
#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/InstanceLock.h"
#include "platform/RunningCopyChannel.h"
#include "tests/support/CpuTime.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/MainWindowOnScreen.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"
#include "tests/support/RecordedGames.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VirtualDesktop.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const char kMainTitle[] = "RuvakiSendoru";
// The strong computer level against the weak one, whose games end soonest; the roster on.
const char kComputersPlay[] = "03131050305030";
const char kRosterOn[] = "0\t1\t0\r";
// The message box that tells of a file that could not be saved.
const char kNotSavedTitle[] = "保存できません";

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(config_);
    desktop_ = std::make_unique<VirtualDesktop>(tmp_.Path());
    ASSERT_TRUE(desktop_->Ready()) << "no virtual X server with openbox:\n" << desktop_->Logs();
  }

  void TearDown() override {
    programs_.clear();
    if (HasFailure()) {
      for (const auto& entry : fs::recursive_directory_iterator(tmp_.Path()))
        if (entry.path().extension() == ".log")
          std::fprintf(stderr, "%s:\n%s\n", entry.path().filename().c_str(),
                       ReadFile(entry.path()).c_str());
    }
    desktop_.reset();
  }

  void WritePrefs(const std::string& name, const std::string& data) {
    ASSERT_TRUE(WritePreferencesFile(config_ / name, data));
  }

  // Starts a copy of the program under a name of the test's; its log is name.log. Run as another
  // user, it has a home and runtime folder of that user's own.
  Process& Start(const std::string& name, const Env& extra = {}, uid_t user = 0) {
    const fs::path work = user == 0 ? tmp_.Path() : tmp_ / ("user" + std::to_string(user));
    if (user != 0) {
      fs::create_directories(work);
      fs::permissions(tmp_.Path(), fs::perms::others_exec, fs::perm_options::add);
    }
    ProgramStart start(config_, work);
    start.log = (work / (name + ".log")).string();
    start.display = desktop_->Display();
    start.extra = extra;
    start.user = user;
    Process& program = programs_[name];
    program = StartProgram(start);
    return program;
  }

  // Starts a copy under a name of the test's and minimises its main window once it is on screen;
  // the window, or 0 when it never came or would not go.
  unsigned long StartMinimised(const std::string& name, uid_t user = 0) {
    const unsigned long main = MainWindowOf(Start(name, {}, user));
    if (main == 0) return 0;
    desktop_->Minimise(main);
    return WaitFor([&] { return !desktop_->Viewable(main); }) ? main : 0;
  }

  // The running copy's sockets: in the preferences folder's own folder, and in the state folder
  // of the home the programs are given.
  std::vector<fs::path> RunningCopysSockets() const {
    const FolderItem state(tmp_ / "home" / ".local" / "state");
    std::vector<fs::path> sockets;
    for (const OwnPlace& place : InstanceLock::PlacesFor(FolderItem(config_), &state)) {
      sockets.push_back(place.Path() / RunningCopyChannel::SocketName);
    }
    return sockets;
  }
  fs::path RunningCopysSocket() const { return RunningCopysSockets().front(); }

  // The computer players on both sides, the roster on: games that play and record themselves.
  void ComputersPlayAndRecord() {
    WritePrefs(kSettingsFileName, kComputersPlay);
    WritePrefs(kRosterFileName, kRosterOn);
  }

  // Quits a copy with Ctrl+Q in its main window; true when it ended by itself with status 0.
  bool Quit(Process& program, unsigned long main) {
    if (!desktop_->Activate(main)) return false;
    desktop_->Key("ctrl+q");
    return program.WaitExit(milliseconds(15000)) == 0;
  }

  // The copy's main window once it is on screen; 0 when it never comes.
  unsigned long MainWindowOf(const Process& program) const {
    return desktop_->WindowOf(program.Pid(), kMainTitle);
  }

  int RecordedGames() const { return RecordedGamesIn(config_ / kRosterFileName); }

  // Plays a game whose save fails: the player is told at once, while the program runs, in a
  // message box, which is answered. True once the game is over.
  bool PlayGameToldNotSaved(Process& program, unsigned long main) {
    if (!desktop_->Activate(main) ||
        !WaitFor([&] { return StartButtonShowsItsArrow(*desktop_, main); }, milliseconds(30000)))
      return false;
    desktop_->Key("ctrl+t");
    const unsigned long told =
        desktop_->WindowOf(program.Pid(), kNotSavedTitle, true, milliseconds(240000));
    if (told == 0 || !program.Running() || !desktop_->Activate(told)) return false;
    desktop_->Key("Return");
    return WaitFor([&] { return StartButtonShowsItsArrow(*desktop_, main); }, milliseconds(30000));
  }

  // Every entry of the preferences folder with its type, its content (a regular file's) and
  // modification time.
  std::map<std::string, std::string> FolderState() const {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::directory_iterator(config_)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      state[entry.path().filename()] =
          std::to_string(st.st_mode) + ":" + (S_ISREG(st.st_mode) ? ReadFile(entry.path()) : "") +
          "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return state;
  }

  TempDir tmp_;
  fs::path config_ = tmp_ / "config";
  std::unique_ptr<VirtualDesktop> desktop_;
  std::map<std::string, Process> programs_;
};

const char kOldLockName[] = ".RuvakiSendoru.lock";
constexpr uid_t kNobody = 65534;

// What a case of the one-copy rule sets up and keeps while it runs.
struct Trouble {
  Process holder;                              // another user's process holding a file
  std::unique_ptr<ReadOnlyFolder> readOnly;    // a folder read-only in place
  std::unique_ptr<ImmutableFolder> immutable;  // a folder that takes no new entry
  uid_t player = 0;                            // the player's user: the test's own, or nobody
  bool gameOnceWritable = false;               // a game played once readOnly is let go
  std::filesystem::path held;                  // a lock's folder that holder holds
};

// Whatever the folders hold and whoever made what, and whatever the later start's environment: a
// second start shows the running copy and leaves, writing nothing, and the first copy runs on.
TEST_F(RealProgram, ASecondStartShowsTheRunningCopyAndLeavesWithoutWriting) {
  struct Case {
    std::string name;
    // Prepares the folders before the first start; false where this system cannot (no root).
    std::function<bool(Trouble&)> prepare;
    Env second;  // the second start's environment, over the first's
  };
  const fs::path sockets = tmp_ / "run" / FolderLock::FolderName;
  std::vector<Case> cases = {{"nothing in the way", [](Trouble&) { return true; }, {}}};
  for (const TakenName kind : kEveryTakenName)
    cases.push_back(
        {std::string(NameOf(kind)) + " at the old lock file's name",
         [this, kind](Trouble& t) { return TakeName(config_ / kOldLockName, kind, t.holder); },
         {}});
  const std::vector<Case> more = {
      {"a folder with a file in it at the old lock file's name",
       [this](Trouble&) {
         fs::create_directory(config_ / kOldLockName);
         std::ofstream(config_ / kOldLockName / "kept") << "kept";
         return true;
       },
       {}},
      {"a preferences folder read-only at start",
       [this](Trouble& t) {
         t.readOnly = std::make_unique<ReadOnlyFolder>(config_);
         t.gameOnceWritable = true;
         return t.readOnly->Mounted();
       },
       {}},
      {"an immutable preferences folder at start",
       [this](Trouble& t) {
         t.immutable = std::make_unique<ImmutableFolder>(config_);
         t.gameOnceWritable = true;
         return t.immutable->Set();
       },
       {}},
      {"a link as the runtime sockets' folder",
       [this, sockets](Trouble&) {
         fs::create_directory(tmp_ / "elsewhere");
         fs::create_directory_symlink(tmp_ / "elsewhere", sockets);
         return true;
       },
       {}},
      {"a plain file as the runtime sockets' folder",
       [sockets](Trouble&) {
         std::ofstream(sockets) << "kept";
         return true;
       },
       {}},
      {"another user's runtime sockets' folder",
       [sockets](Trouble&) {
         fs::create_directory(sockets);
         return ::chown(sockets.c_str(), kNobody, kNobody) == 0;
       },
       {}},
      {"a read-only runtime folder",
       [this](Trouble& t) {
         t.readOnly = std::make_unique<ReadOnlyFolder>(tmp_ / "run");
         return t.readOnly->Mounted();
       },
       {}},
      {"a second start with another runtime folder",
       [this](Trouble&) {
         fs::create_directory(tmp_ / "other-run");
         fs::permissions(tmp_ / "other-run", fs::perms::owner_all);
         return true;
       },
       {{"XDG_RUNTIME_DIR", (tmp_ / "other-run").string()}}},
      {"a second start without a runtime folder",
       [](Trouble&) { return true; },
       {{"XDG_RUNTIME_DIR", ""}}},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  ComputersPlayAndRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trouble trouble;
    if (!c.prepare(trouble)) {
      if (::geteuid() == 0) ADD_FAILURE() << "could not be set up as root";
      std::printf("[ SKIPPED  ] %s: another user or a mount needs root\n", c.name.c_str());
      continue;
    }
    const unsigned long main = StartMinimised("first", trouble.player);
    ASSERT_NE(main, 0UL) << "the first copy's main window never appeared";
    Process& first = programs_["first"];
    const auto before = FolderState();

    const auto started = std::chrono::steady_clock::now();
    Process& second = Start("second", c.second, trouble.player);
    EXPECT_EQ(second.WaitExit(milliseconds(30000)), 0) << "the second copy did not leave by itself";
    std::printf("[ INFO     ] %s: the second start left after %lld ms\n", c.name.c_str(),
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    EXPECT_TRUE(WaitFor([&] {
      return desktop_->Viewable(main) && desktop_->ActiveWindow() == main;
    })) << "the running copy's main window did not come to the front";
    EXPECT_EQ(desktop_->WindowsTitled(kMainTitle), std::vector<unsigned long>{main});
    EXPECT_EQ(FolderState(), before) << "the second copy touched the preferences folder";
    EXPECT_TRUE(first.Running()) << "the first copy is gone";
    if (trouble.gameOnceWritable) {
      // Once the folder takes files again the one copy saves its game, and no other overwrites it.
      trouble.readOnly.reset();
      trouble.immutable.reset();
      ASSERT_TRUE(desktop_->Activate(main));
      desktop_->Key("ctrl+t");
      EXPECT_TRUE(WaitFor([&] { return RecordedGames() == 1; }, milliseconds(240000)))
          << "the game was not saved";
      EXPECT_TRUE(Quit(first, main));
      EXPECT_EQ(RecordedGames(), 1);
    }

    programs_.clear();
    trouble = Trouble();
    fs::remove_all(config_);
    fs::remove_all(sockets);
    fs::create_directory(config_);
    ComputersPlayAndRecord();
  }
}

// A start that cannot reach the running copy says why in a message box as soon as it knows, writes
// nothing and leaves with a failure once the player has read it; the running copy runs on, and a
// copy that was stopped does not come forward for the start that has gone.
TEST_F(RealProgram, AStartThatCannotReachTheRunningCopySaysWhy) {
  struct Case {
    const char* name;
    // Makes the first copy, or what holds the folder, and gets it into the case's state; the
    // process, or none where this system cannot (no root).
    std::function<Process*(Trouble&)> prepare;
    uid_t second;           // the second start's user
    std::string said = {};  // what the refusal must name, where the case knows
  };
  const Case cases[] = {
      {"a stopped copy",
       [this](Trouble&) -> Process* {
         if (StartMinimised("first") == 0) return nullptr;
         programs_["first"].Signal(SIGSTOP);
         return &programs_["first"];
       },
       0},
      {"a copy that listens nowhere",
       [this](Trouble&) -> Process* {
         // A folder has the socket's name in both places: nothing can be bound there.
         for (const fs::path& socket : RunningCopysSockets())
           fs::create_directories(socket / "kept");
         return StartMinimised("first") == 0 ? nullptr : &programs_["first"];
       },
       0},
      {"a process of the player's that holds the program's folder and does not answer",
       [this](Trouble& t) -> Process* {
         fs::create_directory(config_ / FolderLock::FolderName);
         fs::permissions(config_ / FolderLock::FolderName, fs::perms::owner_all);
         t.held = config_ / FolderLock::FolderName;
         t.holder = LockHeldElsewhere(t.held);
         return t.holder.Running() ? &t.holder : nullptr;
       },
       0, "設定フォルダはすでに使われています"},
      {"a process of the player's that holds the lock of the folder's path and does not answer",
       [this](Trouble& t) -> Process* {
         t.held = RunningCopysSockets()[1].parent_path();
         // As a copy that ran on the folder before left it.
         fs::create_directory(config_ / FolderLock::FolderName);
         fs::permissions(config_ / FolderLock::FolderName, fs::perms::owner_all);
         fs::create_directories(t.held);
         fs::permissions(t.held, fs::perms::owner_all);
         t.holder = LockHeldElsewhere(t.held);
         return t.holder.Running() ? &t.holder : nullptr;
       },
       0, "設定フォルダのパスはすでに使われています"},
      {"a copy of root's running in the player's folder",
       [this](Trouble&) -> Process* {
         if (::geteuid() != 0 || ::chown(config_.c_str(), kNobody, kNobody) != 0) return nullptr;
         return StartMinimised("first") == 0 ? nullptr : &programs_["first"];
       },
       kNobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trouble trouble;
    Process* first = c.prepare(trouble);
    if (!first) {
      // Only the case of root's copy needs root.
      if (::geteuid() == 0 || c.second == 0) ADD_FAILURE() << "could not be set up";
      std::printf("[ SKIPPED  ] %s: another user's copy needs root\n", c.name);
      continue;
    }
    const std::vector<unsigned long> shown = desktop_->WindowsTitled(kMainTitle);
    const auto before = FolderState();
    const auto started = std::chrono::steady_clock::now();
    fs::remove(tmp_ / "refused.log");
    Process& refused = Start("refused", {}, c.second);
    // The message box carries the program's name, as the main window does.
    const unsigned long box =
        desktop_->WindowOf(refused.Pid(), kMainTitle, true, milliseconds(60000));
    ASSERT_NE(box, 0UL) << "no message came";
    std::printf("[ INFO     ] %s: the message after %lld ms\n", c.name,
                static_cast<long long>(std::chrono::duration_cast<milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    EXPECT_TRUE(refused.Running()) << "it did not wait for the player";
    EXPECT_EQ(FolderState(), before);
    ASSERT_TRUE(desktop_->Activate(box));
    desktop_->Key("Return");
    EXPECT_EQ(refused.WaitExit(milliseconds(30000)), 1);
    if (!c.said.empty()) {
      // The lock found held, named in the player's words, with the folder it was found in.
      const std::string log = ReadFile(tmp_ / "refused.log");
      EXPECT_NE(log.find(c.said), std::string::npos) << log;
      EXPECT_NE(log.find(trouble.held.string()), std::string::npos) << log;
    }
    first->Signal(SIGCONT);
    EXPECT_FALSE(WaitFor(
        [&] {
          for (const unsigned long w : shown)
            if (desktop_->Viewable(w)) return true;
          return false;
        },
        milliseconds(2000)))
        << "the running copy came forward for a start that had gone";
    EXPECT_TRUE(first->Running()) << "the running copy is gone";

    programs_.clear();
    trouble = Trouble();
    fs::remove_all(config_);
    fs::remove_all(tmp_ / "home");
    fs::create_directory(config_);
  }
}

// Root played in the player's folder first and was killed, leaving the folder where the program
// keeps its lock: the player's start is refused with a box that names it, carries the program's
// icon and desktop file name as every window does, and leaves root's folder as it was.
TEST_F(RealProgram, AFolderOfAnotherUsersWhereTheLockMustBeIsNamedAndKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root to make";
  Process& root = Start("root");
  ASSERT_NE(MainWindowOf(root), 0UL);
  root.Kill();
  const fs::path own = config_ / FolderLock::FolderName;
  ASSERT_TRUE(fs::is_directory(own));
  ASSERT_EQ(::chown(config_.c_str(), kNobody, kNobody), 0);

  Process& refused = Start("refused", {}, kNobody);
  const unsigned long box =
      desktop_->WindowOf(refused.Pid(), kMainTitle, true, milliseconds(60000));
  ASSERT_NE(box, 0UL) << "no message came";
  EXPECT_FALSE(desktop_->IconSizes(box).empty()) << "the box has no icon";
  EXPECT_EQ(desktop_->TextProperty(box, "_KDE_NET_WM_DESKTOP_FILE"),
            "io.github.ruvakisendoru.RuvakiSendoru");
  ASSERT_TRUE(desktop_->Activate(box));
  desktop_->Key("Return");
  EXPECT_EQ(refused.WaitExit(milliseconds(30000)), 1);
  struct stat st {};
  ASSERT_EQ(::stat(own.c_str(), &st), 0) << "root's folder was taken away";
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_NE(ReadFile(tmp_ / "user65534" / "refused.log").find(own.string()), std::string::npos)
      << "the reason does not name the folder";
}

// Only the player's own copies take part in the one-copy rule: another user's lock on the shared
// preferences folder, or one of the player's own programs (a backup script's flock), exclusive or
// shared, keeps no start out, and neither does a neighbour waiting for that lock.
TEST_F(RealProgram, LocksOnTheSharedPreferencesFolderKeepNoStartOut) {
  struct Case {
    const char* name;
    bool byAnotherUser;
    bool shared;
  };
  const Case cases[] = {{"the player's own flock", false, false},
                        {"the player's own shared flock", false, true},
                        {"another user's flock", true, false},
                        {"another user's shared flock", true, true}};
  // As Debian makes a home's folders: others may read them.
  for (const fs::path& folder : {tmp_.Path(), config_})
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process holder = LockHeldElsewhere(config_, c.byAnotherUser, c.shared);
    if (!holder.Running()) {
      if (::geteuid() == 0 || !c.byAnotherUser) ADD_FAILURE() << "the folder was not locked";
      std::printf("[ SKIPPED  ] %s: another user needs root\n", c.name);
      continue;
    }
    Process waiting = LockHeldElsewhere(config_, c.byAnotherUser, c.shared, false);
    for (int start = 0; start < 2; ++start) {
      Process& program = Start("program");
      const unsigned long main = MainWindowOf(program);
      ASSERT_NE(main, 0UL) << "start " << start << " did not run";
      EXPECT_TRUE(Quit(program, main)) << "start " << start;
    }
  }
}

// Whatever happens to the preferences folder while a copy runs (deleted, renamed with a copy put
// back, a link to it re-pointed to a copy, moved behind a link), a second start shows the running
// copy and leaves; every game the copy records before and after is on disk at the folder's path.
TEST_F(RealProgram, ASecondStartFindsTheCopyHoweverTheFolderChangedAndNoGameIsLost) {
  struct Case {
    const char* name;
    bool linked;  // the preferences folder is a link to real
    std::function<void(const fs::path& real)> change;
  };
  const fs::path real = tmp_ / "real";
  const Case cases[] = {
      {"deleted", false, [this](const fs::path&) { fs::remove_all(config_); }},
      {"renamed, and a copy put back", false,
       [this](const fs::path&) {
         fs::rename(config_, tmp_ / "config.old");
         fs::create_directory(config_);
         for (const char* name : {kSettingsFileName, kRosterFileName})
           fs::copy_file(tmp_ / "config.old" / name, config_ / name);
       }},
      {"its link re-pointed to a copy", true,
       [this](const fs::path& target) {
         fs::create_directory(tmp_ / "copy");
         for (const char* name : {kSettingsFileName, kRosterFileName})
           fs::copy_file(target / name, tmp_ / "copy" / name);
         fs::remove(config_);
         fs::create_directory_symlink(tmp_ / "copy", config_);
       }},
      {"moved behind a link", false,
       [this](const fs::path&) {
         fs::rename(config_, tmp_ / "moved");
         fs::create_directory_symlink(tmp_ / "moved", config_);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(config_);
    for (const char* left : {"real", "copy", "moved", "config.old", "home"})
      fs::remove_all(tmp_ / left);
    if (c.linked) {
      fs::create_directory(real);
      fs::create_directory_symlink(real, config_);
    } else {
      fs::create_directory(config_);
    }
    ComputersPlayAndRecord();
    const unsigned long main = StartMinimised("first");
    ASSERT_NE(main, 0UL);
    Process& first = programs_["first"];
    ASSERT_TRUE(desktop_->Activate(main));
    desktop_->Key("ctrl+t");
    ASSERT_TRUE(WaitFor([&] { return RecordedGames() == 1; }, milliseconds(240000)))
        << "the first game was not saved";

    c.change(real);
    Process& second = Start("second");
    EXPECT_EQ(second.WaitExit(milliseconds(30000)), 0) << "the second copy did not leave by itself";
    EXPECT_TRUE(WaitFor([&] {
      return desktop_->Viewable(main) && desktop_->ActiveWindow() == main;
    })) << "the running copy's main window did not come to the front";
    EXPECT_EQ(desktop_->WindowsTitled(kMainTitle), std::vector<unsigned long>{main});

    ASSERT_TRUE(desktop_->Activate(main));
    desktop_->Key("ctrl+t");
    EXPECT_TRUE(WaitFor([&] { return RecordedGames() == 2; }, milliseconds(240000)))
        << "the game after the change was not saved with the first";
    EXPECT_TRUE(Quit(first, main));
    EXPECT_EQ(RecordedGames(), 2);
    programs_.clear();
  }
}

// A preferences folder that cannot be made at start (a share not mounted yet): the player is told
// at once that nothing can be saved, and the copy runs. Once the folder is there with games of its
// own, a second start shows the running copy, and the copy's next save keeps those games.
TEST_F(RealProgram, AFolderThatAppearsAfterTheStartIsFoundAndItsGamesKept) {
  const fs::path share = tmp_ / "share";
  std::ofstream(share) << "not mounted";
  const fs::path config = share / "config";
  Process& first = Start("first", {{"XDG_CONFIG_HOME", config.string()}});
  const unsigned long box = desktop_->WindowOf(first.Pid(), kMainTitle, true, milliseconds(60000));
  ASSERT_NE(box, 0UL) << "the player was not told";
  ASSERT_TRUE(desktop_->Activate(box));
  desktop_->Key("Return");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL);
  EXPECT_NE(main, box);

  fs::remove(share);
  fs::create_directories(config);
  ASSERT_TRUE(WritePreferencesFile(config / kSettingsFileName, kComputersPlay));
  ASSERT_TRUE(WritePreferencesFile(config / kRosterFileName,
                                   "0\t1\t0\r2\t-3\t-1\t0\t3\t2\t0\r2\t-1\t-3\t0\t2\t3\t0\r"));
  ASSERT_EQ(RecordedGamesIn(config / kRosterFileName), 10);
  Process& second = Start("second", {{"XDG_CONFIG_HOME", config.string()}});
  EXPECT_EQ(second.WaitExit(milliseconds(30000)), 0) << "the second copy did not leave by itself";
  EXPECT_EQ(desktop_->WindowsTitled(kMainTitle), std::vector<unsigned long>{main});

  // The copy saves its roster, read from no file, at quit: over what appeared since, it would
  // leave none of the share's games.
  EXPECT_TRUE(Quit(first, main));
  EXPECT_EQ(RecordedGamesIn(config / kRosterFileName), 10) << "the share's games were lost";
}

// Where no folder of the program's own can be made at start (the home read-only, writable right
// after), a second start does not run beside the first: it says it cannot reach it, and every game
// the first records is kept. So too for a second start with another state folder, and where the
// preferences folder is missing at start and cannot be made: once it is there with games of its
// own, the second start is kept out and the first copy keeps those games.
TEST_F(RealProgram, ACopyStartedWhereNoLockFolderCanBeMadeKeepsTheNextOutAndNoGameIsLost) {
  struct Case {
    const char* name;
    bool missing;       // the preferences folder not there at start, in the read-only folder
    bool homeReadOnly;  // the home (so the state folder) read-only too
    Env second;
  };
  const Env otherState = {{"XDG_STATE_HOME", (tmp_ / "other-state").string()}};
  const Case cases[] = {
      {"the home read-only at start", false, true, {}},
      {"the preferences folder read-only at start, a second start with another state folder", false,
       false, otherState},
      {"the home read-only at start, the preferences folder in it missing", true, true, {}},
      {"the preferences folder missing at start in a read-only folder, a second start with "
       "another state folder",
       true, false, otherState},
  };
  const fs::path defaultConfig = config_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(tmp_ / "home");
    // A missing folder is the home's or a share's folder that cannot be made there.
    const fs::path readOnlyFolder = !c.missing       ? defaultConfig
                                    : c.homeReadOnly ? tmp_ / "home"
                                                     : tmp_ / "share";
    config_ = c.missing ? readOnlyFolder / "config" : defaultConfig;
    fs::create_directories(readOnlyFolder);
    if (!c.missing) ComputersPlayAndRecord();
    const Env where = {{"XDG_CONFIG_HOME", config_.string()}};
    unsigned long main = 0;
    {
      ReadOnlyFolder readOnly(readOnlyFolder);
      std::optional<ReadOnlyFolder> home;
      if (c.homeReadOnly && !c.missing) home.emplace(tmp_ / "home");
      if (!readOnly.Mounted()) GTEST_SKIP() << "a read-only bind mount needs root";
      Process& first = Start("first", where);
      if (c.missing) {
        // The player is told at once that nothing can be saved yet.
        const unsigned long box =
            desktop_->WindowOf(first.Pid(), kMainTitle, true, milliseconds(60000));
        ASSERT_NE(box, 0UL) << "the player was not told";
        ASSERT_TRUE(desktop_->Activate(box));
        desktop_->Key("Return");
        ASSERT_TRUE(WaitFor([&] { return !desktop_->Viewable(box); }));
      }
      main = MainWindowOf(first);
      ASSERT_NE(main, 0UL) << "the first copy's main window never appeared";
      desktop_->Minimise(main);
      ASSERT_TRUE(WaitFor([&] { return !desktop_->Viewable(main); }));
    }
    Process& first = programs_["first"];
    if (c.missing) {
      // The folder made elsewhere once it can be, with games of its own.
      fs::create_directories(config_);
      ASSERT_TRUE(WritePreferencesFile(config_ / kSettingsFileName, kComputersPlay));
      ASSERT_TRUE(WritePreferencesFile(config_ / kRosterFileName,
                                       "0\t1\t0\r2\t-3\t-1\t0\t3\t2\t0\r2\t-1\t-3\t0\t2\t3\t0\r"));
    }
    const int games = c.missing ? 10 : 1;
    fs::remove(tmp_ / "second.log");
    Env second = c.second;
    second.insert(where.begin(), where.end());
    Process& later = Start("second", second);
    const unsigned long box =
        desktop_->WindowOf(later.Pid(), kMainTitle, true, milliseconds(60000));
    ASSERT_NE(box, 0UL) << "the second start neither ran nor said anything";
    ASSERT_TRUE(desktop_->Activate(box));
    desktop_->Key("Return");
    EXPECT_EQ(later.WaitExit(milliseconds(30000)), 1) << "the second start ran";
    EXPECT_NE(ReadFile(tmp_ / "second.log").find(config_.string()), std::string::npos)
        << "the refusal does not name the folder";

    if (!c.missing) {
      ASSERT_TRUE(desktop_->Activate(main));
      desktop_->Key("ctrl+t");
      EXPECT_TRUE(WaitFor([&] { return RecordedGames() == 1; }, milliseconds(240000)))
          << "the game was not saved";
    }
    // A copy started on a missing folder saves its roster, read from no file, at quit.
    EXPECT_TRUE(Quit(first, main));
    EXPECT_EQ(RecordedGames(), games) << "a game was lost";

    programs_.clear();
    for (const char* left : {"config", "home", "share", "other-state"}) fs::remove_all(tmp_ / left);
    config_ = defaultConfig;
    fs::create_directory(config_);
  }
}

// A preferences folder its owner may write and enter but not read is used as it is: the program
// runs and saves its game there.
TEST_F(RealProgram, AFolderItsOwnerCannotReadStillPlaysAndSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "root reads any folder: the player is nobody, made by root";
  ComputersPlayAndRecord();
  ASSERT_EQ(::chown(config_.c_str(), kNobody, kNobody), 0);
  for (const char* name : {kSettingsFileName, kRosterFileName})
    ASSERT_EQ(::chown((config_ / name).c_str(), kNobody, kNobody), 0);
  fs::permissions(config_, fs::perms::owner_write | fs::perms::owner_exec);
  const unsigned long main = StartMinimised("program", kNobody);
  ASSERT_NE(main, 0UL) << "the start was refused";
  ASSERT_TRUE(desktop_->Activate(main));
  desktop_->Key("ctrl+t");
  EXPECT_TRUE(WaitFor([&] { return RecordedGames() == 1; }, milliseconds(240000)))
      << "the game was not saved";
  EXPECT_TRUE(Quit(programs_["program"], main));
}

// Two starts at once, again and again, while something odd has the old lock file's name: exactly
// one runs, and the other shows it and leaves.
TEST_F(RealProgram, OfTwoStartsAtOnceExactlyOneRuns) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(MakeSpecialFile(config_ / kOldLockName, SpecialFile::Fifo));
    Process& a = Start("a");
    Process& b = Start("b");
    // Until one has left, or both show a main window.
    ASSERT_TRUE(WaitFor(
        [&] {
          return !a.Running() || !b.Running() || desktop_->WindowsTitled(kMainTitle).size() > 1;
        },
        milliseconds(60000)))
        << "neither start left nor ran";
    EXPECT_NE(a.Running(), b.Running()) << "both run, or both left";
    if (a.Running() != b.Running()) {
      Process& left = a.Running() ? b : a;
      EXPECT_EQ(left.WaitExit(milliseconds(0)), 0) << "it did not show the running copy";
      EXPECT_NE(MainWindowOf(a.Running() ? a : b), 0UL);
      EXPECT_EQ(desktop_->WindowsTitled(kMainTitle).size(), 1U);
    }
    programs_.clear();
    fs::remove_all(config_);
    fs::create_directory(config_);
  }
}

TEST_F(RealProgram, AKilledCopyLetsTheNextStartRun) {
  Process& first = Start("first");
  ASSERT_NE(MainWindowOf(first), 0UL);
  first.Kill();

  Process& next = Start("next");
  const unsigned long main = MainWindowOf(next);
  ASSERT_NE(main, 0UL) << "the killed copy's lock stayed behind";
  EXPECT_TRUE(Quit(next, main));
  EXPECT_EQ(FolderItem(config_ / kSettingsFileName).ReadAll(), "0003031050305030");
}

TEST_F(RealProgram, EveryFinishedGameIsOnDiskWhenTheProgramIsKilled) {
  ComputersPlayAndRecord();
  Process& first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL);
  ASSERT_TRUE(PlayGame(*desktop_, main));
  EXPECT_EQ(RecordedGames(), 1);
  ASSERT_TRUE(PlayGame(*desktop_, main));
  EXPECT_EQ(RecordedGames(), 2);
  first.Kill();

  Process& again = Start("again");
  const unsigned long restarted = MainWindowOf(again);
  ASSERT_NE(restarted, 0UL);
  EXPECT_TRUE(Quit(again, restarted));
  EXPECT_EQ(RecordedGames(), 2) << ReadFile(config_ / kRosterFileName);
}

// A folder that takes no new file (immutable, which holds for root too) during a game, and takes
// files again before the next: the player is told at once, and the next game's save brings both.
TEST_F(RealProgram, AGameTheFolderCouldNotTakeIsSavedWithTheNext) {
  ComputersPlayAndRecord();
  Process& first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL);
  {
    ImmutableFolder immutable(config_);
    if (!immutable.Set()) GTEST_SKIP() << "the file system cannot make a folder immutable";
    ASSERT_TRUE(PlayGameToldNotSaved(first, main)) << "the failed save was not told at once";
    EXPECT_EQ(RecordedGames(), 0) << "the folder took a file";
  }
  ASSERT_TRUE(PlayGame(*desktop_, main));
  EXPECT_EQ(RecordedGames(), 2);
  first.Kill();
  EXPECT_EQ(RecordedGames(), 2);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(config_))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{FolderLock::FolderName, kRosterFileName, kSettingsFileName}))
      << "no shadow left behind";
}

struct Flooded {
  int connected = 0;
  int answered = 0;  // with "1": shown
  int refused = 0;   // connections that were not made
  int error = 0;     // why the last was not
};

// Connects to socket again and again for ms from a child process (of the user nobody when asked,
// which needs root), each connection waiting up to a second for the running copy's answer;
// meanwhile runs in this process until the child is done. Empty when the child failed.
std::optional<Flooded> Flood(const fs::path& socket, bool asNobody, int ms,
                             const std::function<void()>& meanwhile) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Calls that are safe in the child of a process with threads, and nothing else.
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    const auto nowMs = [] {
      timespec t{};
      ::clock_gettime(CLOCK_MONOTONIC, &t);
      return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
    };
    Flooded f;
    for (const long end = nowMs() + ms; nowMs() < end;) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ++f.connected;
        pollfd p{fd, POLLIN, 0};
        char c = 0;
        if (::poll(&p, 1, 1000) == 1 && ::read(fd, &c, 1) == 1 && c == '1') ++f.answered;
      } else {
        ++f.refused;
        f.error = errno;
      }
      ::close(fd);
    }
    ::_exit(::write(fds[1], &f, sizeof f) == sizeof f ? 0 : 3);
  }
  ::close(fds[1]);
  int status = 0;
  while (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
    if (meanwhile) meanwhile();
    std::this_thread::sleep_for(milliseconds(20));
  }
  Flooded f;
  const bool read = ::read(fds[0], &f, sizeof f) == sizeof f;
  ::close(fds[0]);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return f;
}

// Another user reaches the running copy neither through its folder nor, when the folders are
// opened to them, through the socket itself: the copy turns them away unanswered.
TEST_F(RealProgram, AnotherUsersConnectionsNeitherReachNorShowTheRunningCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root to become nobody";
  const unsigned long main = StartMinimised("program");
  ASSERT_NE(main, 0UL);
  const fs::path socket = RunningCopysSocket();
  ASSERT_FALSE(socket.empty()) << "the running copy has no socket";

  const std::optional<Flooded> kept = Flood(socket, true, 300, {});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->connected, 0);
  EXPECT_EQ(kept->error, EACCES) << std::strerror(kept->error);

  for (const fs::path& folder : {tmp_.Path(), config_, socket.parent_path()})
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(socket, fs::perms::all, fs::perm_options::add);
  bool cameBack = false;
  const std::optional<Flooded> turned =
      Flood(socket, true, 2000, [&] { cameBack = cameBack || desktop_->Viewable(main); });
  ASSERT_TRUE(turned);
  EXPECT_GT(turned->connected, 0) << std::strerror(turned->error);
  EXPECT_EQ(turned->answered, 0);
  EXPECT_FALSE(cameBack) << "another user brought the window back";
  EXPECT_TRUE(programs_["program"].Running());
}

// One process of the player's own connecting again and again for 3 s brings the minimised window
// back once.
TEST_F(RealProgram, AFloodOfConnectionsShowsTheRunningCopyOnce) {
  const unsigned long main = StartMinimised("program");
  ASSERT_NE(main, 0UL);
  const fs::path socket = RunningCopysSocket();
  ASSERT_FALSE(socket.empty()) << "the running copy has no socket";

  int cameBack = 0;
  const std::optional<Flooded> flood = Flood(socket, false, 3000, [&] {
    if (!desktop_->Viewable(main)) return;
    ++cameBack;
    // Once it is active: a request to activate it that came after would show it again.
    WaitFor([&] { return desktop_->ActiveWindow() == main; }, milliseconds(5000));
    desktop_->Minimise(main);
    WaitFor([&] { return !desktop_->Viewable(main); }, milliseconds(5000));
  });
  ASSERT_TRUE(flood);
  EXPECT_GT(flood->answered, 0);
  EXPECT_EQ(cameBack, 1);
  EXPECT_TRUE(programs_["program"].Running());
}

// A preferences folder that is full from a game's end through the quit (a small file system, filled
// up). The player is told at once, while the program runs, and the game stays in memory: a quit
// tells the player again and waits, and another try once space is freed saves the game; a
// termination signal ends the alert and tries once more. A termination signal alone asks nothing
// and goes; for that case a roster file as an editor leaves it (LF line ends, which the program
// writes back as CR) is something to save without playing a game.
TEST_F(RealProgram, AGameAFullFolderCouldNotTakeIsToldAtQuitAndSavedByAnotherTry) {
  enum class End { RetryOnceFreed, SignalOnceFreed, SignalWhileFull };
  const struct Case {
    const char* what;
    End end;
    int saved;
  } cases[] = {
      {"another try once space is freed", End::RetryOnceFreed, 1},
      {"a termination signal once space is freed", End::SignalOnceFreed, 1},
      {"a termination signal while full", End::SignalWhileFull, 0},
  };
  const char* const kAlertTitle = kNotSavedTitle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallFileSystem small(config_, 1 << 20);
    if (!small.Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    ComputersPlayAndRecord();
    const bool play = c.end != End::SignalWhileFull;
    if (!play) WritePrefs(kRosterFileName, "0\t1\t0\n1\t0\t権兵衛\t0\n");
    const std::string before = ReadFile(config_ / kRosterFileName);
    Process& program = Start("program");
    const unsigned long main = MainWindowOf(program);
    ASSERT_NE(main, 0UL);
    ASSERT_TRUE(small.Fill());
    if (play) {
      ASSERT_TRUE(PlayGameToldNotSaved(program, main)) << "the failed save was not told at once";
    }
    EXPECT_EQ(ReadFile(config_ / kRosterFileName), before) << "the full folder took a file";

    if (c.end == End::SignalWhileFull) {
      program.Signal(SIGTERM);
      bool alerted = false;
      EXPECT_TRUE(WaitFor([&] {
        alerted = alerted || !desktop_->WindowsTitled(kAlertTitle).empty();
        return !program.Running();
      }));
      EXPECT_FALSE(alerted) << "a termination signal waited for the player";
    } else {
      ASSERT_TRUE(desktop_->Activate(main));
      desktop_->Key("ctrl+q");
      const unsigned long alert = desktop_->WindowOf(program.Pid(), kAlertTitle);
      ASSERT_NE(alert, 0UL) << "the quit told the player nothing";
      EXPECT_TRUE(program.Running()) << "the quit did not wait for the player";
      small.Free();
      if (c.end == End::RetryOnceFreed) {
        ASSERT_TRUE(desktop_->Activate(alert));
        desktop_->Key("Return");  // "再試行"
      } else {
        program.Signal(SIGTERM);
      }
    }
    EXPECT_EQ(program.WaitExit(milliseconds(15000)), 0);
    EXPECT_EQ(RecordedGames(), c.saved);
    if (!play) {
      EXPECT_EQ(ReadFile(config_ / kRosterFileName), before);
    }
  }
}

// A roster file changed on disk while the program runs, as a player's system changes it: one put in
// place after the start (from a share, another machine), or an older copy put back (a restore from
// a backup). The program reads it before it saves over it: after the quit every game of the file
// and every game the program recorded is on disk.
TEST_F(RealProgram, NoGameIsLostToARosterFileChangedWhileTheProgramRuns) {
  // Ten games of the pairing the computers play, strong against weak.
  const std::string tenGames = std::string(kRosterOn) + "2\t-3\t-1\t0\t6\t3\t1\r";
  const struct Case {
    const char* what;
    std::optional<std::string> atStart;  // the roster file at the start; none: no file
    int gamesBefore;                     // games played before the change
    bool putBack;  // the file as it was at the start put back; else the ten games put in place
    int gamesAfter;
    int onDisk;  // games on disk after the quit
  } cases[] = {
      // Without a roster file the roster is off: the program records no game of its own.
      {"a roster file made after a start without one", std::nullopt, 0, false, 1, 10},
      {"the roster file replaced by another after the start", kRosterOn, 0, false, 2, 12},
      {"an older copy put back", tenGames, 1, true, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(config_);
    fs::create_directory(config_);
    WritePrefs(kSettingsFileName, kComputersPlay);
    if (c.atStart) WritePrefs(kRosterFileName, *c.atStart);
    const std::string atStart = c.atStart ? ReadFile(config_ / kRosterFileName) : "";
    Process& program = Start("program");
    const unsigned long main = MainWindowOf(program);
    ASSERT_NE(main, 0UL);
    for (int g = 0; g < c.gamesBefore; ++g) ASSERT_TRUE(PlayGame(*desktop_, main));
    if (c.putBack) {
      ASSERT_TRUE(WriteFileWithCodes(config_ / kRosterFileName, atStart));
    } else {
      fs::remove(config_ / kRosterFileName);
      WritePrefs(kRosterFileName, tenGames);
    }
    for (int g = 0; g < c.gamesAfter; ++g) ASSERT_TRUE(PlayGame(*desktop_, main));
    EXPECT_TRUE(Quit(program, main));
    EXPECT_EQ(RecordedGames(), c.onDisk) << ReadFile(config_ / kRosterFileName);
    std::printf("[ INFO     ] %s: %d games on disk after the quit\n", c.what, RecordedGames());
    programs_.clear();
  }
}

// Another process holding the lock of the folder the files are in (links to another folder) once
// kept the quit waiting for about 15 s.
TEST_F(RealProgram, QuitDoesNotWaitForAFolderLockAnotherProcessHolds) {
  const fs::path elsewhere = tmp_ / "elsewhere";
  fs::create_directory(elsewhere);
  // Empty files: the program starts as on a first run and writes both at quit.
  for (const char* name : {kSettingsFileName, kRosterFileName}) {
    std::ofstream(elsewhere / name).flush();
    fs::create_symlink(elsewhere / name, config_ / name);
  }
  Process holder = LockHeldElsewhere(elsewhere);
  ASSERT_TRUE(holder.Running()) << "the other process did not get the lock";

  Process& program = Start("program");
  const unsigned long main = MainWindowOf(program);
  ASSERT_NE(main, 0UL);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(Quit(program, main));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(4000));
  EXPECT_EQ(FolderItem(elsewhere / kSettingsFileName).ReadAll(), "0003031050305030");
  EXPECT_EQ(FolderItem(elsewhere / kRosterFileName).ReadAll(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
}

// Under X the pop-up's keyboard grab is reported as focus leaving the roster window and coming
// back; a level chosen in it left no player selected. The player stays selected: the name field
// takes a new name and "新規" stays disabled.
TEST_F(RealProgram, ALevelChosenInTheRosterWindowsPopUpKeepsThePlayerSelected) {
  WritePrefs(kRosterFileName, "0\t1\t2\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r1\t2\tB\t3\r");
  Process& program = Start("program");
  const unsigned long main = MainWindowOf(program);
  ASSERT_NE(main, 0UL);
  // "対戦設定..." from the Game menu: the menu bar's first title, two menus right, third from the
  // bottom.
  ASSERT_TRUE(desktop_->Activate(main));
  const VirtualDesktop::Geometry m = desktop_->GeometryOf(main);
  ASSERT_NE(desktop_->ClickForPopUp(m.x + 15, m.y + 8), 0UL) << "the menu did not open";
  desktop_->Key("Right Right Up Up Up Return");
  const unsigned long roster = desktop_->WindowOf(program.Pid(), "対戦設定");
  ASSERT_NE(roster, 0UL) << "the roster window did not open";
  const VirtualDesktop::Geometry g = desktop_->GeometryOf(roster);
  const int left = g.x, top = g.y + g.height - 320;  // the content, below the menu bar

  desktop_->Click(left + 60, top + 17);  // the main player's row, then down to B
  desktop_->Key("Down Down");
  const unsigned long levels = desktop_->ClickForPopUp(left + 240, top + 60);
  ASSERT_NE(levels, 0UL) << "the level pop-up did not open";
  const VirtualDesktop::Geometry p = desktop_->GeometryOf(levels);
  desktop_->Click(p.x + p.width / 2, p.y + p.height / 6);  // "常", the first of three
  ASSERT_TRUE(WaitFor([&] { return !desktop_->Viewable(levels); }, milliseconds(5000)));

  desktop_->Click(left + 290, top + 30);  // the name field
  desktop_->Key("ctrl+a");
  desktop_->Type("Bee");
  desktop_->Click(left + 391, top + 30);  // "変更"
  desktop_->Click(left + 330, top + 90);  // "新規", which a selected player disables
  desktop_->Key("ctrl+q");
  EXPECT_EQ(program.WaitExit(milliseconds(15000)), 0);
  EXPECT_EQ(ReadFile(config_ / kRosterFileName),
            "000\t1\t2\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r1\t2\tBee\t1\r");
}

// The window icon is the program's own, in the sizes window managers draw, with or without an
// installed icon theme: a theme holding another picture under the menu entry's icon name (in one
// size, which the window would then show alone) is not searched.
TEST_F(RealProgram, TheWindowIconIsTheProgramsOwnWhateverTheIconThemesHold) {
  const fs::path share = tmp_ / "share";
  const fs::path theme = share / "icons" / "hicolor";
  fs::create_directories(theme / "32x32" / "apps");
  std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                                          "[32x32/apps]\nSize=32\nContext=Applications\n"
                                          "Type=Threshold\n";
  const std::vector<std::pair<int, int>> own = {{16, 16}, {32, 32}, {48, 48}, {128, 128}};
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "another icon installed" : "no icon installed");
    if (installed)
      fs::copy_file(ResourcesPath() / "IconPict.png",
                    theme / "32x32" / "apps" / "io.github.ruvakisendoru.RuvakiSendoru.png");
    Process& program =
        Start(installed ? "installed" : "builtin", {{"XDG_DATA_DIRS", share.string()}});
    const unsigned long main = MainWindowOf(program);
    ASSERT_NE(main, 0UL);
    // The icon comes just after the window's first paint.
    std::vector<std::pair<int, int>> sizes;
    WaitFor([&] {
      sizes = desktop_->IconSizes(main);
      std::sort(sizes.begin(), sizes.end());
      return sizes == own;
    });
    EXPECT_EQ(sizes, own);
    EXPECT_TRUE(Quit(program, main));
  }
}

// What a player waits for with the main player's name far longer than any window shows, against
// an ordinary name: the Game menu, the first side's player submenu, the roster window and the
// record window, each until the program answers a click on a menu bar again, in the processor time
// the program spends meanwhile, which a busy machine does not stretch as it does the wall clock.
// How the cut name reads is the roster window's test.
TEST_F(RealProgram, ALongNameOpensTheWindowsAndMenusAboutAsFastAsAnOrdinaryOne) {
  const milliseconds limit(60000);
  struct Times {
    milliseconds gameMenu{}, sideMenu{}, roster{}, record{};
  };
  // Laid out whole, 60 KB still passed here and 100 KB held the program for over a minute.
  const std::string longName(200'000, 'N');
  // Acts, then waits until a new pop-up is on screen: the program has handled the action.
  const auto popUpAfter = [&](const std::function<void()>& act) {
    const std::set<unsigned long> before = desktop_->PopUps();
    act();
    return WaitFor(
        [&] {
          for (unsigned long id : desktop_->PopUps())
            if (!before.count(id)) return true;
          return false;
        },
        limit, milliseconds(20));
  };
  const auto measure = [&](const std::string& run,
                           const std::string& name) -> std::optional<Times> {
    WritePrefs(kSettingsFileName, "00031050305030");  // persons on both sides
    WritePrefs(kRosterFileName, "0\t1\t1\r1\t0\t" + name + "\t0\r1\t1\tA\t1\r");
    Process& program = Start(run);
    const unsigned long main = desktop_->WindowOf(program.Pid(), kMainTitle, true, limit);
    if (!main || !desktop_->Activate(main)) return std::nullopt;
    const VirtualDesktop::Geometry m = desktop_->GeometryOf(main);
    const auto clickMenuBar = [&](const VirtualDesktop::Geometry& g) {
      return popUpAfter([&] { desktop_->Click(g.x + 15, g.y + 8); });
    };
    const auto cpu = [&] { return ProcessCpuTime(program.Pid()); };
    Times t;
    // The menus are brought up to date when the menu bar is clicked; the Game menu is two titles
    // right of the first, the side's submenu its fourth item.
    auto start = cpu();
    if (!clickMenuBar(m) || !popUpAfter([&] { desktop_->Key("Right Right"); })) return std::nullopt;
    t.gameMenu = cpu() - start;
    start = cpu();
    if (!popUpAfter([&] { desktop_->Key("Down Down Right"); })) return std::nullopt;
    t.sideMenu = cpu() - start;
    desktop_->Key("Escape Escape Escape");
    // A window from the Game menu, counted from the command until its own menu bar (the roster
    // window's) or the main window's answers.
    const auto open = [&](const std::string& keys, const std::string& title, milliseconds& took) {
      if (!desktop_->Activate(main) || !clickMenuBar(m) ||
          !popUpAfter([&] { desktop_->Key("Right Right"); }))
        return false;
      desktop_->Key(keys);
      const milliseconds asked = cpu();
      desktop_->Key("Return");
      const unsigned long w = desktop_->WindowOf(program.Pid(), title, true, limit);
      if (!w || !clickMenuBar(title == "対戦設定" ? desktop_->GeometryOf(w) : m)) return false;
      took = cpu() - asked;
      desktop_->Key("Escape");
      return true;
    };
    if (!open("Up Up Up", "対戦設定", t.roster) || !open("Up Up", "対戦成績", t.record))
      return std::nullopt;
    if (!Quit(program, main)) return std::nullopt;
    return t;
  };

  const std::optional<Times> ordinary = measure("ordinary", "権兵衛");
  ASSERT_TRUE(ordinary) << "the program did not answer with an ordinary roster";
  const std::optional<Times> cut = measure("long", longName);
  ASSERT_TRUE(cut) << "the program did not answer within " << limit.count() << " ms";
  // Each took seconds to minutes more while the name was laid out whole; the slack is for the
  // kernel's counting in clock ticks and the program's own work besides (a repaint, a timer).
  const struct {
    const char* what;
    milliseconds Times::*wait;
  } waits[] = {{"Game menu", &Times::gameMenu},
               {"side's submenu", &Times::sideMenu},
               {"roster window", &Times::roster},
               {"record window", &Times::record}};
  for (const auto& w : waits) {
    std::printf("%s: %lld ms of processor time with an ordinary name, %lld ms with the long one\n",
                w.what, static_cast<long long>(((*ordinary).*w.wait).count()),
                static_cast<long long>(((*cut).*w.wait).count()));
    EXPECT_LT((*cut).*w.wait, 3 * (*ordinary).*w.wait + milliseconds(300))
        << w.what << ": " << ((*ordinary).*w.wait).count() << " ms with an ordinary name, "
        << ((*cut).*w.wait).count() << " ms with the long one";
  }
  EXPECT_TRUE(ReadFile(config_ / kRosterFileName) ==
              "000\t1\t1\r1\t0\t" + longName + "\t0\r1\t1\tA\t1\r")
      << "the file did not keep the whole name";
}

}  // namespace
