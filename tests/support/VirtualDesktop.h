#pragma once
// The real program on a virtual X server (Xvfb) with a window manager (openbox), driven with
// xdotool as a player drives it. Each desktop has a display of its own, so tests may run in
// parallel.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramUnderTest.h"

// Output of a shell command (stderr dropped); none runs longer than 20 s. The X utilities print
// window titles in the locale's encoding; the tests compare them as UTF-8 whatever the machine's
// locale is.
inline std::string Sh(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(("LC_ALL=C.UTF-8 timeout 20 " + command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Polls until done() holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class VirtualDesktop {
 public:
  // Starts the server and the window manager; logs go to folder. Ready() tells whether both came.
  explicit VirtualDesktop(std::filesystem::path folder) : folder_(std::move(folder)) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // Xvfb picks a free display itself and writes its number. Keys do not repeat: xdotool held up
    // between a key's press and release must not press it twice.
    xvfb_ =
        Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-r"},
              {}, "xvfb.log", fds[1]);
    ::close(fds[1]);
    display_ = ReadDisplayName(fds[0]);
    if (display_.empty()) return;
    ::setenv("DISPLAY", display_.c_str(), 1);
    wm_ = Spawn({"openbox"}, {{"XDG_CONFIG_HOME", (folder_ / "wm").string()}}, "openbox.log");
    ready_ = WaitFor([] {
      return Sh("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    });
  }
  ~VirtualDesktop() {
    Stop(wm_);
    Stop(xvfb_);
  }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  bool Ready() const { return ready_; }

  // Starts the program with its preferences in configHome; its output goes to log. Its sounds
  // go nowhere: no audio server is looked for, started or given a folder in configHome.
  pid_t StartProgram(const std::filesystem::path& configHome, const std::string& log) {
    return Spawn({ProgramPath().string()},
                 {{"XDG_CONFIG_HOME", configHome.string()},
                  {"QT_QPA_PLATFORM", "xcb"},
                  {"SDL_AUDIODRIVER", "dummy"},
                  {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}},
                 log);
  }

  // Ends a process with SIGTERM, SIGKILL after 5 s.
  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; },
                 std::chrono::milliseconds(5000))) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    pid = 0;
  }

  // The exit status of pid once it has ended within limit; -1 while it still runs.
  static int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The top-level windows that the window manager lists with this title, of any process.
  static std::vector<unsigned long> WindowsTitled(const std::string& title) {
    std::vector<unsigned long> found;
    const std::string wanted = "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n";
    const std::string list = Sh("xprop -root -notype _NET_CLIENT_LIST");
    for (std::size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2)) {
      const unsigned long id = std::stoul(list.substr(at), nullptr, 16);
      if (Sh("xprop -id " + std::to_string(id) + " _NET_WM_NAME") == wanted) found.push_back(id);
    }
    return found;
  }

  // The window of pid with this title, waited for; 0 when none comes.
  static unsigned long WindowOf(pid_t pid, const std::string& title) {
    unsigned long id = 0;
    const std::string wanted = "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"\n";
    WaitFor([&] {
      std::istringstream ids(Sh("xdotool search --pid " + std::to_string(pid)));
      for (std::string line; std::getline(ids, line);) {
        if (Sh("xprop -id " + line + " _NET_WM_NAME") != wanted || !Viewable(std::stoul(line)))
          continue;
        id = std::stoul(line);
        return true;
      }
      return false;
    });
    return id;
  }

  // The pop-up windows on screen (override-redirect and viewable): an open menu is one of them.
  static std::vector<unsigned long> PopUps() {
    std::vector<unsigned long> ids;
    std::istringstream tree(Sh("xwininfo -root -children"));
    for (std::string line; std::getline(tree, line);) {
      const std::size_t at = line.find("0x");
      if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
      const std::string id = line.substr(at, line.find(' ', at) - at);
      const std::string info = Sh("xwininfo -id " + id);
      if (info.find("IsViewable") != std::string::npos &&
          info.find("Override Redirect State: yes") != std::string::npos)
        ids.push_back(std::stoul(id, nullptr, 16));
    }
    return ids;
  }

  static void Click(int x, int y) {
    Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
  }

  static bool Viewable(unsigned long id) {
    return Sh("xwininfo -id " + std::to_string(id)).find("IsViewable") != std::string::npos;
  }

  static unsigned long ActiveWindow() {
    const std::string out = Sh("xdotool getactivewindow");
    return out.empty() ? 0 : std::stoul(out);
  }

  static bool Activate(unsigned long id) {
    Sh("xdotool windowactivate --sync " + std::to_string(id));
    return WaitFor([&] { return ActiveWindow() == id; }, std::chrono::milliseconds(5000));
  }

  static void Key(const std::string& keys) { Sh("xdotool key --delay 60 " + keys); }

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The window's content area on the screen.
  static Geometry GeometryOf(unsigned long id) {
    std::istringstream in(Sh("xwininfo -id " + std::to_string(id)));
    Geometry g;
    for (std::string line; std::getline(in, line);) {
      auto value = [&](const std::string& key) {
        return std::stoi(line.substr(line.find(key) + key.size()));
      };
      if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value("X:");
      if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value("Y:");
      if (line.find("  Width:") != std::string::npos) g.width = value("Width:");
      if (line.find("  Height:") != std::string::npos) g.height = value("Height:");
    }
    return g;
  }

  // A checksum of the screen's pixels in a rectangle.
  std::uint64_t Pixels(int left, int top, int width, int height) const {
    std::uint64_t sum = 0;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display_.c_str(), &screen);
    if (!xcb_connection_has_error(c)) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      xcb_get_image_reply_t* r = xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(left),
                        static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                        static_cast<std::uint16_t>(height), ~0u),
          nullptr);
      if (r) {
        const std::uint8_t* d = xcb_get_image_data(r);
        for (int i = 0; i < xcb_get_image_data_length(r); ++i) sum = sum * 131 + d[i];
        std::free(r);
      }
    }
    xcb_disconnect(c);
    return sum;
  }

 private:
  pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& log, int fd3 = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const int out = ::open((folder_ / log).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      if (fd3 >= 0) ::dup2(fd3, 3);
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    return pid;
  }

  std::filesystem::path folder_;
  std::string display_;
  pid_t xvfb_ = 0, wm_ = 0;
  bool ready_ = false;
};
