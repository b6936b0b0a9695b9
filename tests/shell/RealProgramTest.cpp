// The real program on a virtual desktop, as a player meets it: one running copy per player, every
// finished game on disk at once, a quit that does not wait on another process's lock, and the
// roster window's level pop-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/InstanceLock.h"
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
      for (const auto& entry : fs::directory_iterator(tmp_.Path()))
        if (entry.path().extension() == ".log")
          std::fprintf(stderr, "%s:\n%s\n", entry.path().filename().c_str(),
                       ReadFile(entry.path()).c_str());
    }
    desktop_.reset();
  }

  void WritePrefs(const std::string& name, const std::string& data) {
    ASSERT_TRUE(WritePreferencesFile(config_ / name, data));
  }

  // Starts a copy of the program under a name of the test's; its log is name.log.
  Process& Start(const std::string& name, const Env& extra = {}) {
    ProgramStart start(config_, tmp_.Path());
    start.log = name + ".log";
    start.display = desktop_->Display();
    start.extra = extra;
    Process& program = programs_[name];
    program = StartProgram(start);
    return program;
  }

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

  // Every entry of the preferences folder with its content and modification time.
  std::map<std::string, std::string> FolderState() const {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::directory_iterator(config_)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      state[entry.path().filename()] = ReadFile(entry.path()) + "@" +
                                       std::to_string(st.st_mtim.tv_sec) + "." +
                                       std::to_string(st.st_mtim.tv_nsec);
    }
    return state;
  }

  TempDir tmp_;
  fs::path config_ = tmp_ / "config";
  std::unique_ptr<VirtualDesktop> desktop_;
  std::map<std::string, Process> programs_;
};

TEST_F(RealProgram, ASecondStartShowsTheRunningCopyAndLeavesWithoutWriting) {
  ComputersPlayAndRecord();
  Process& first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL) << "the first copy's main window never appeared";
  desktop_->Minimise(main);
  ASSERT_TRUE(WaitFor([&] { return !desktop_->Viewable(main); }));
  const auto before = FolderState();

  const auto started = std::chrono::steady_clock::now();
  Process& second = Start("second");
  EXPECT_EQ(second.WaitExit(milliseconds(10000)), 0) << "the second copy did not leave by itself";
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, milliseconds(5000));
  EXPECT_TRUE(WaitFor([&] { return desktop_->Viewable(main) && desktop_->ActiveWindow() == main; }))
      << "the running copy's main window did not come to the front";
  EXPECT_EQ(desktop_->WindowsTitled(kMainTitle), std::vector<unsigned long>{main});
  EXPECT_EQ(FolderState(), before) << "the second copy touched the preferences folder";
  EXPECT_TRUE(first.Running()) << "the first copy is gone";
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
// files again before the next: the next game's save brings both.
TEST_F(RealProgram, AGameTheFolderCouldNotTakeIsSavedWithTheNext) {
  ComputersPlayAndRecord();
  Process& first = Start("first");
  const unsigned long main = MainWindowOf(first);
  ASSERT_NE(main, 0UL);
  {
    ImmutableFolder immutable(config_);
    if (!immutable.Set()) GTEST_SKIP() << "the file system cannot make a folder immutable";
    ASSERT_TRUE(PlayGame(*desktop_, main));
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
            (std::vector<std::string>{InstanceLock::FileName, kRosterFileName, kSettingsFileName}))
      << "no shadow left behind";
}

// Another process holding the preferences folder's lock once kept the quit waiting for about 15 s.
TEST_F(RealProgram, QuitDoesNotWaitForAFolderLockAnotherProcessHolds) {
  Process holder = LockHeldElsewhere(config_);
  ASSERT_TRUE(holder.Running()) << "the other process did not get the lock";

  Process& program = Start("program");
  const unsigned long main = MainWindowOf(program);
  ASSERT_NE(main, 0UL);
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(Quit(program, main));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, milliseconds(4000));
  EXPECT_EQ(FolderItem(config_ / kSettingsFileName).ReadAll(), "0003031050305030");
  EXPECT_EQ(FolderItem(config_ / kRosterFileName).ReadAll(), "000\t0\t0\r1\t0\t権兵衛\t0\r");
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

// The icon of the menu entry, from the icon theme, where one is installed; the one built into the
// program elsewhere (a build tree, a prefix the desktop does not search). The installed one here is
// another picture in a size the built-in one has not.
TEST_F(RealProgram, TheWindowIconIsTheInstalledIconThemesOrElseTheBuiltInOne) {
  const fs::path share = tmp_ / "share";
  const fs::path theme = share / "icons" / "hicolor";
  fs::create_directories(theme / "32x32" / "apps");
  std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n"
                                          "[32x32/apps]\nSize=32\nContext=Applications\n"
                                          "Type=Threshold\n";
  struct Case {
    const char* name;
    bool installed;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {{"builtin", false, {{48, 48}, {128, 128}}},
                        {"installed", true, {{32, 32}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.installed)
      fs::copy_file(ResourcesPath() / "IconPict.png",
                    theme / "32x32" / "apps" / "RuvakiSendoru.png");
    Process& program = Start(c.name, {{"XDG_DATA_DIRS", share.string()}});
    const unsigned long main = MainWindowOf(program);
    ASSERT_NE(main, 0UL);
    std::vector<std::pair<int, int>> sizes = desktop_->IconSizes(main);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, c.sizes);
    EXPECT_TRUE(Quit(program, main));
  }
}

}  // namespace
