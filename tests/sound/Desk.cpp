#include "tests/sound/Desk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/ProgramUnderTest.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

Desk::Desk(const fs::path& folder) : folder_(folder), config_(folder / "config") {
  fs::create_directories(config_);
  fs::create_directories(folder_ / "home");
  fs::create_directories(folder_ / "run");
  fs::permissions(folder_ / "run", fs::perms::owner_all, fs::perm_options::replace);
}

Desk::~Desk() {
  Kill(app_);
  Terminate(wm_);
  Terminate(xvfb_);
}

bool Desk::Up() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // Keys do not repeat: a busy machine can hold xdotool up between a key's press and release.
  xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-r"},
                BaseEnv(folder_ / "home"), folder_ / "xvfb.log", fds[1]);
  ::close(fds[1]);
  display_ = ReadDisplayName(fds[0]);
  if (display_.empty()) return false;
  Env env = BaseEnv(folder_ / "home");
  env["DISPLAY"] = display_;
  env["XDG_CONFIG_HOME"] = (folder_ / "home").string();
  env["XDG_CACHE_HOME"] = (folder_ / "home").string();
  wm_ = Spawn({"openbox"}, env, folder_ / "openbox.log");
  return WaitFor(
      [&] {
        return Run("xprop -root _NET_SUPPORTING_WM_CHECK", env).find("window id") !=
               std::string::npos;
      },
      seconds(30));
}

void Desk::WritePrefs(const std::string& name, const std::string& data) const {
  std::ofstream(config_ / name, std::ios::binary) << "00" << data;
}

std::string Desk::Xdo(const std::string& args) {
  Env env = BaseEnv(folder_ / "home");
  env["DISPLAY"] = display_;
  return Run("xdotool " + args, env);
}

bool Desk::StartProgram(const fs::path& program, const Env& extra) {
  Env env = BaseEnv(folder_ / "home");
  env["DISPLAY"] = display_;
  env["QT_QPA_PLATFORM"] = "xcb";
  env["XDG_CONFIG_HOME"] = config_.string();
  env["XDG_RUNTIME_DIR"] = (folder_ / "run").string();
  for (const auto& [k, v] : extra) env[k] = v;
  app_ = Spawn({program.string()}, env, folder_ / "program.log");
  if (app_ <= 0) return false;
  // The main window's title is plain ASCII, so xdotool's pattern finds it whatever the locale.
  const std::string search =
      "search --onlyvisible --pid " + std::to_string(app_) + " --name '^RuvakiSendoru$'";
  WaitFor(
      [&] {
        window_ = Xdo(search);
        window_ = window_.substr(0, window_.find('\n'));
        return !window_.empty() || !ProgramRunning();
      },
      seconds(60), milliseconds(200));
  if (window_.empty()) return false;
  // The 333-pixel square content sits under the menu bar.
  const std::string geometry = Xdo("getwindowgeometry --shell " + window_);
  const auto at = geometry.find("HEIGHT=");
  menuBar_ = at == std::string::npos ? 0 : std::stoi(geometry.substr(at + 7)) - 333;
  return true;
}

// Both buttons are 30 pixels square, 5 pixels from the top: quit at the left, start at the right.
void Desk::ClickButton(int x) {
  Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " +
      std::to_string(menuBar_ + 20) + " click 1");
}
void Desk::ClickStart() { ClickButton(313); }
void Desk::ClickQuit() { ClickButton(20); }

void Desk::Activate() { Xdo("windowactivate --sync " + window_); }
void Desk::Keys(const std::string& keys) { Xdo("key " + keys); }

int Desk::WaitForExit(milliseconds limit) {
  if (!WaitFor([&] { return !ProgramRunning(); }, limit, milliseconds(10))) return -1;
  return status_;
}

bool Desk::ProgramRunning() {
  if (app_ > 0 && Ended(app_, &status_)) app_ = -1;
  return app_ > 0;
}

std::string Desk::Logs() const {
  std::string all;
  for (const char* log : {"program.log", "openbox.log", "xvfb.log"})
    all += std::string(log) + ":\n" + ReadFile(folder_ / log) + "\n";
  return all;
}
