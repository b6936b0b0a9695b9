// The real program on a virtual desktop, as a player meets it: one running copy per player, every
// finished game on disk at once, a quit that does not wait on another process's lock, and the
// roster window's level pop-up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/FolderItem.h"
#include "platform/InstanceLock.h"
#include "roster/GamePlayerEntryFile.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/TestSupport.h"
#include "tests/support/VirtualDesktop.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const char kSettingsFile[] = "RuvakiSendoruの設定";
const char kRosterFile[] = "RuvakiSendoruの記録";
const char kMainTitle[] = "RuvakiSendoru";
// The strong computer level against the weak one, whose games end soonest; the roster on.
const char kComputersPlay[] = "03131050305030";
const char kRosterOn[] = "0\t1\t0\r";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(config_);
    desktop_ = std::make_unique<VirtualDesktop>(tmp_.Path());
    ASSERT_TRUE(desktop_->Ready()) << "no virtual X server with openbox";
  }

  void TearDown() override {
    for (auto& [log, pid] : programs_) VirtualDesktop::Stop(pid);
    desktop_.reset();
    if (HasFailure()) {
      for (const auto& entry : fs::directory_iterator(tmp_.Path()))
        if (entry.path().extension() == ".log")
          std::fprintf(stderr, "%s:\n%s\n", entry.path().filename().c_str(),
                       ReadText(entry.path()).c_str());
    }
  }

  // A preferences file as the program keeps it: "00", the data, type and creator.
  void WritePrefs(const std::string& name, const std::string& data) {
    FolderItem file(config_ / name);
    ASSERT_TRUE(file.WriteAll("00" + data));
    file.SetMacType("PREF");
    file.SetMacCreator("RvSd");
  }

  // Starts a copy of the program under a name of the test's; its log is name.log.
  pid_t& Start(const std::string& name) {
    pid_t& pid = programs_[name];
    pid = desktop_->StartProgram(config_, name + ".log");
    return pid;
  }

  // The computer players on both sides, the roster on: games that play and record themselves.
  void ComputersPlayAndRecord() {
    WritePrefs(kSettingsFile, kComputersPlay);
    WritePrefs(kRosterFile, kRosterOn);
  }

  // Quits a copy with Ctrl+Q in its main window; true when it ended by itself with status 0.
  static bool Quit(pid_t& pid, unsigned long main) {
    if (!VirtualDesktop::Activate(main)) return false;
    VirtualDesktop::Key("ctrl+q");
    const int status = VirtualDesktop::WaitExit(pid, milliseconds(15000));
    if (status >= 0) pid = 0;
    return status == 0;
  }

  // Kills a copy as a crash or a logout would.
  static void Kill(pid_t& pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = 0;
  }

  // The copy's main window once it is on screen; 0 when it never comes.
  static unsigned long MainWindowOf(pid_t pid) { return VirtualDesktop::WindowOf(pid, kMainTitle); }

  // Games recorded in the roster file on disk.
  int RecordedGames() const {
    const std::optional<std::string> content = FolderItem(config_ / kRosterFile).ReadAll();
    if (!content || content->size() < 2) return 0;
    int games = 0;
    for (const auto& r : GamePlayerEntryFile::Read(content->substr(2)).Records)
      games += r.Win0 + r.Win1 + r.Draw;
    return games;
  }

  // A checksum of the start button, which shows another picture while a game runs.
  std::uint64_t StartButton(unsigned long main) const {
    const VirtualDesktop::Geometry g = VirtualDesktop::GeometryOf(main);
    return desktop_->Pixels(g.x + 298 + 5, g.y + g.height - 333 + 5 + 5, 20, 20);
  }

  // Starts a game with Ctrl+T and waits until it is over and the start button is back.
  bool PlayGame(unsigned long main) {
    const std::uint64_t idle = StartButton(main);
    if (!VirtualDesktop::Activate(main)) return false;
    VirtualDesktop::Key("ctrl+t");
    if (!WaitFor([&] { return StartButton(main) != idle; }, milliseconds(5000))) return false;
    return WaitFor([&] { return StartButton(main) == idle; }, milliseconds(240000));
  }

  // Clicks at (x, y) and returns the pop-up window (a menu, a pop-up list) that the click opened
  // within 5 s; 0 when none did.
  static unsigned long ClickForPopUp(int x, int y) {
    const std::vector<unsigned long> before = VirtualDesktop::PopUps();
    VirtualDesktop::Click(x, y);
    unsigned long opened = 0;
    WaitFor(
        [&] {
          for (unsigned long id : VirtualDesktop::PopUps())
            if (std::find(before.begin(), before.end(), id) == before.end()) opened = id;
          return opened != 0;
        },
        milliseconds(5000));
    return opened;
  }

  // Every entry of the preferences folder with its content and modification time.
  std::map<std::string, std::string> FolderState() const {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::directory_iterator(config_)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      state[entry.path().filename()] = ReadText(entry.path()) + "@" +
                                       std::to_string(st.st_mtim.tv_sec) + "." +
                                       std::to_string(st.st_mtim.tv_nsec);
    }
    return state;
  }

  TempDir tmp_;
  fs::path config_ = tmp_ / "config";
  std::unique_ptr<VirtualDesktop> desktop_;
  std::map<std::string, pid_t> programs_;
};

TEST_F(RealProgram, ASecondStartShowsTheRunningCopyAndLeavesWithoutWriting) {
  ComputersPlayAndRecord();
  const pid_t first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL) << "the first copy's main window never appeared";
  Sh("xdotool windowminimize --sync " + std::to_string(main));
  ASSERT_TRUE(WaitFor([&] { return !VirtualDesktop::Viewable(main); }));
  const auto before = FolderState();

  const auto started = std::chrono::steady_clock::now();
  pid_t& second = Start("second");
  EXPECT_EQ(VirtualDesktop::WaitExit(second, milliseconds(10000)), 0)
      << "the second copy did not leave by itself";
  const auto took = std::chrono::steady_clock::now() - started;
  second = 0;
  EXPECT_LT(took, milliseconds(5000));
  EXPECT_TRUE(WaitFor([&] {
    return VirtualDesktop::Viewable(main) && VirtualDesktop::ActiveWindow() == main;
  })) << "the running copy's main window did not come to the front";
  EXPECT_EQ(VirtualDesktop::WindowsTitled(kMainTitle), std::vector<unsigned long>{main});
  EXPECT_EQ(FolderState(), before) << "the second copy touched the preferences folder";
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first copy is gone";
}

TEST_F(RealProgram, AKilledCopyLetsTheNextStartRun) {
  pid_t& first = Start("first");
  ASSERT_NE(MainWindowOf(first), 0UL);
  Kill(first);

  pid_t& next = Start("next");
  const unsigned long main = MainWindowOf(next);
  ASSERT_NE(main, 0UL) << "the killed copy's lock stayed behind";
  EXPECT_TRUE(Quit(next, main));
  EXPECT_EQ(FolderItem(config_ / kSettingsFile).ReadAll(), "0003031050305030");
}

TEST_F(RealProgram, EveryFinishedGameIsOnDiskWhenTheProgramIsKilled) {
  ComputersPlayAndRecord();
  pid_t& first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL);
  ASSERT_TRUE(PlayGame(main));
  EXPECT_EQ(RecordedGames(), 1);
  ASSERT_TRUE(PlayGame(main));
  EXPECT_EQ(RecordedGames(), 2);
  Kill(first);

  pid_t& again = Start("again");
  const unsigned long restarted = MainWindowOf(again);
  ASSERT_NE(restarted, 0UL);
  EXPECT_TRUE(Quit(again, restarted));
  EXPECT_EQ(RecordedGames(), 2) << ReadText(config_ / kRosterFile);
}

// A folder that takes no new file (immutable, which holds for root too) during a game, and takes
// files again before the next: the next game's save brings both.
TEST_F(RealProgram, AGameTheFolderCouldNotTakeIsSavedWithTheNext) {
  ComputersPlayAndRecord();
  pid_t& first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL);
  {
    ImmutableFolder immutable(config_);
    if (!immutable.Set()) GTEST_SKIP() << "the file system cannot make a folder immutable";
    ASSERT_TRUE(PlayGame(main));
    EXPECT_EQ(RecordedGames(), 0) << "the folder took a file";
  }
  ASSERT_TRUE(PlayGame(main));
  EXPECT_EQ(RecordedGames(), 2);
  Kill(first);
  EXPECT_EQ(RecordedGames(), 2);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(config_))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{InstanceLock::FileName, kRosterFile, kSettingsFile}))
      << "no shadow left behind";
}

// Another process holding the preferences folder's lock once kept the quit waiting for about 15 s.
TEST_F(RealProgram, QuitDoesNotWaitForAFolderLockAnotherProcessHolds) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(config_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "1", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  programs_["holder"] = holder;

  pid_t& program = Start("program");
  const unsigned long main = MainWindowOf(program);
  ASSERT_NE(main, 0UL);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(Quit(program, main));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(4000));
  EXPECT_EQ(FolderItem(config_ / kSettingsFile).ReadAll(), "0003031050305030");
  EXPECT_EQ(FolderItem(config_ / kRosterFile).ReadAll(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
}

// Under X the pop-up's keyboard grab is reported as focus leaving the roster window and coming
// back; a level chosen in it left no player selected. The player stays selected: the name field
// takes a new name and "新規" stays disabled.
TEST_F(RealProgram, ALevelChosenInTheRosterWindowsPopUpKeepsThePlayerSelected) {
  WritePrefs(kRosterFile, "0\t1\t2\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r1\t2\tB\t3\r");
  pid_t& program = Start("program");
  const unsigned long main = MainWindowOf(program);
  ASSERT_NE(main, 0UL);
  // "対戦設定..." from the Game menu: the menu bar's first title, two menus right, third from the
  // bottom.
  ASSERT_TRUE(VirtualDesktop::Activate(main));
  const VirtualDesktop::Geometry m = VirtualDesktop::GeometryOf(main);
  ASSERT_NE(ClickForPopUp(m.x + 15, m.y + 8), 0UL) << "the menu did not open";
  VirtualDesktop::Key("Right Right Up Up Up Return");
  const unsigned long roster = VirtualDesktop::WindowOf(program, "対戦設定");
  ASSERT_NE(roster, 0UL) << "the roster window did not open";
  const VirtualDesktop::Geometry g = VirtualDesktop::GeometryOf(roster);
  const int left = g.x, top = g.y + g.height - 320;  // the content, below the menu bar

  VirtualDesktop::Click(left + 60, top + 17);  // the main player's row, then down to B
  VirtualDesktop::Key("Down Down");
  const unsigned long levels = ClickForPopUp(left + 240, top + 60);
  ASSERT_NE(levels, 0UL) << "the level pop-up did not open";
  const VirtualDesktop::Geometry p = VirtualDesktop::GeometryOf(levels);
  VirtualDesktop::Click(p.x + p.width / 2, p.y + p.height / 6);  // "常", the first of three
  ASSERT_TRUE(WaitFor([&] { return !VirtualDesktop::Viewable(levels); }, milliseconds(5000)));

  VirtualDesktop::Click(left + 290, top + 30);  // the name field
  VirtualDesktop::Key("ctrl+a");
  Sh("xdotool type --delay 60 Bee");
  VirtualDesktop::Click(left + 391, top + 30);  // "変更"
  VirtualDesktop::Click(left + 330, top + 90);  // "新規", which a selected player disables
  VirtualDesktop::Key("ctrl+q");
  EXPECT_EQ(VirtualDesktop::WaitExit(program, milliseconds(15000)), 0);
  program = 0;
  EXPECT_EQ(ReadText(config_ / kRosterFile),
            "000\t1\t2\r1\t0\t権兵衛\t0\r1\t1\tA\t1\r1\t2\tBee\t1\r");
}

}  // namespace
