// The real program with one of its sounds cut short plays a whole game between two computers and
// ends when it is quit. It runs under a virtual X server of its own, so that its buttons can be
// clicked: the start button starts the game, and the quit button, which does nothing while a game
// runs, quits the program once the game is over.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FolderItem.h"
#include "roster/GamePlayerEntryFile.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts argv with this process's environment plus extra; the pipe end given as displayFd becomes
// descriptor 3 of the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
            int displayFd = -1) {
  std::vector<std::string> env(extra);
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (displayFd >= 0) posix_spawn_file_actions_adddup2(&actions, displayFd, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// A virtual X server on a display number of its own choice.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {},
                 fds[1]);
    ::close(fds[1]);
    name_ = ReadDisplayName(fds[0]);
  }
  ~VirtualDisplay() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  const std::string& Name() const { return name_; }  // empty when the server did not come up

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct Cut {
  const char* sound;
  std::uintmax_t length;
  const char* what;
};

// Plays one game with the cut sound and quits; returns what went wrong, empty when nothing did.
std::string PlayAndQuit(const Cut& cut) {
  TempDir bundle, config;
  std::error_code ec;
  fs::create_directories(bundle / "bin");
  // The program and its sound output module, which it loads from beside itself: without the
  // module every sound would be silent and nothing here would be loaded at all.
  for (const fs::path& file :
       {ProgramPath(), ProgramPath().parent_path() / "sound_effect_output.so"}) {
    fs::create_hard_link(file, bundle / "bin" / file.filename(), ec);
    if (ec) fs::copy_file(file, bundle / "bin" / file.filename(), ec);
    if (ec) return "cannot make the bundle: " + ec.message();
  }
  fs::copy(ProgramPath().parent_path().parent_path() / "Resources", bundle / "Resources",
           fs::copy_options::recursive, ec);
  if (ec) return "cannot make the bundle: " + ec.message();
  fs::resize_file(bundle / "Resources" / (std::string(cut.sound) + ".wav"), cut.length);

  // The strong computer against the normal one, with the roster on so that the game is recorded.
  const auto put = [&](const char* name, const std::string& data) {
    FolderItem file(config / name);
    file.WriteAll("00" + data);
    file.SetMacType("PREF");
    file.SetMacCreator("RvSd");
  };
  put("RuvakiSendoruの設定", "03231050305030");
  put("RuvakiSendoruの記録", "0\t1\t0\r");
  // The X client library keeps a buffer of its own to the end.
  const fs::path suppressions = bundle.Write("lsan.supp", "leak:libdbus-1.so\n");

  VirtualDisplay display;
  if (display.Name().empty()) return "no virtual X server";
  const std::string xdotool = "DISPLAY=" + display.Name() + " timeout 30 xdotool ";
  const auto xdo = [&](const std::string& args) {
    std::string out;
    if (FILE* p = ::popen((xdotool + args + " 2>/dev/null").c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, p)) out += buf;
      ::pclose(p);
    }
    return out;
  };

  const pid_t pid = Spawn({(bundle / "bin" / "RuvakiSendoru").string()},
                          {"DISPLAY=" + display.Name(), "QT_QPA_PLATFORM=xcb",
                           "XDG_CONFIG_HOME=" + config.Path().string(),
                           "LSAN_OPTIONS=suppressions=" + suppressions.string()});
  if (pid <= 0) return "cannot start the program";
  const std::string window = xdo("search --sync --onlyvisible --name '^RuvakiSendoru$'");
  const std::string id = window.substr(0, window.find('\n'));
  if (id.empty()) {
    Stop(pid);
    return "the main window never showed";
  }
  // The window is the 333-pixel square content under its menu bar; both buttons are 30 pixels
  // square, 5 pixels from the top, the quit button at the left and the start button at the right.
  const std::string geometry = xdo("getwindowgeometry --shell " + id);
  const auto heightAt = geometry.find("HEIGHT=");
  const int menuBar =
      heightAt == std::string::npos ? 0 : std::stoi(geometry.substr(heightAt + 7)) - 333;
  const std::string buttonRow = std::to_string(menuBar + 20);
  const auto click = [&](int x) {
    xdo("mousemove --window " + id + " " + std::to_string(x) + " " + buttonRow + " click 1");
  };

  // Clicks on the start button once a game runs do nothing, so a first click lost while the
  // window settles costs nothing.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(milliseconds(500));
    click(313);
  }
  const auto deadline = Clock::now() + seconds(300);
  std::optional<Clock::time_point> closedAt;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      Stop(pid);
      return "the game did not end within 300 s";
    }
    if (!closedAt && xdo("search --onlyvisible --name '^RuvakiSendoru$'").empty())
      closedAt = Clock::now();
    if (closedAt && Clock::now() - *closedAt > seconds(15)) {
      Stop(pid);
      return "the process stayed 15 s after its window closed";
    }
    if (!closedAt) click(20);
    std::this_thread::sleep_for(milliseconds(500));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the program ended with status " + std::to_string(status);

  const std::optional<std::string> roster = FolderItem(config / "RuvakiSendoruの記録").ReadAll();
  if (!roster || roster->size() < 2) return "no roster file";
  const GamePlayerEntryFile file = GamePlayerEntryFile::Read(roster->substr(2));
  int games = 0;
  for (const auto& r : file.Records) games += r.Win0 + r.Win1 + r.Draw;
  if (games != 1) return "the roster holds " + std::to_string(games) + " games, not one";
  return {};
}

TEST(DamagedSoundTest, TheProgramPlaysAGameAndQuitsWithASoundCutShort) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
  const Cut cuts[] = {
      {"StartSnd", 44, "the headers only"},
      {"MoveSnd", 30, "inside the fmt chunk"},
      {"EndSnd", 4000, "a data chunk claiming more than the file holds"},
  };
  std::vector<std::future<std::string>> runs;
  for (const Cut& cut : cuts) runs.push_back(std::async(std::launch::async, PlayAndQuit, cut));
  for (std::size_t i = 0; i < runs.size(); ++i)
    EXPECT_EQ(runs[i].get(), "") << cuts[i].sound << " cut to " << cuts[i].length << " bytes, "
                                 << cuts[i].what;
}

}  // namespace
