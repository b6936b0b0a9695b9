// The real program on an X server with a window manager (Xvfb with openbox, metacity or icewm),
// driven by xdotool as a player drives it. Stacking, activation, moves by the title bar and the
// manager's close and minimise requests exist only there, so none of this can be checked
// offscreen; and the managers differ in where they put a window that is hidden and shown again
// and in how they treat a window shown twice, so every case runs under each of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramUnderTest.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char kSettingsFile[] = "RuvakiSendoruの設定";
const char kRosterFile[] = "RuvakiSendoruの記録";
const char kMainTitle[] = "RuvakiSendoru";
const char kRecordTitle[] = "対戦成績";
const char kRosterTitle[] = "対戦設定";
const char kHelpTitle[] = "RuvakiSendoruの説明";
const char kAboutTitle[] = "RuvakiSendoruについて";
const int kMainContent = 333;  // the main window's content area is square

// Polls until done() holds or the time is up; a short pause between tries.
bool WaitFor(const std::function<bool()>& done, milliseconds limit = milliseconds(15000)) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return done();
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A preference file as the program keeps it: "00", then the data, with the type and creator codes
// where the file system keeps them.
void WritePrefs(const fs::path& p, const std::string& data) {
  std::ofstream(p, std::ios::binary) << "00" << data;
  ::setxattr(p.c_str(), "user.rs.type", "PREF", 4, 0);
  ::setxattr(p.c_str(), "user.rs.creator", "RvSd", 4, 0);
}

class Desktop : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string dir = (fs::temp_directory_path() / "rs-desktop-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    tmp_ = dir;
    config_ = tmp_ / "config";
    fs::create_directories(config_);
  }

  // The display and the window manager; a case that needs another screen calls it first itself.
  void StartDesktop(const std::string& screen = "1024x768x24") {
    StartServer(screen);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    x_ = xcb_connect(display_.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(x_)) << "cannot connect to " << display_;
    StartWindowManager();
    ASSERT_TRUE(WaitFor([&] {
      return Sh("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    })) << GetParam()
        << " did not start";
  }

  void TearDown() override {
    Stop(app_);
    Stop(wm_);
    if (x_) xcb_disconnect(x_);
    Stop(xvfb_);
    if (HasFailure()) {
      for (const char* log : {"program.log", "wm.log", "xvfb.log"})
        std::fprintf(stderr, "%s:\n%s\n", log, ReadFile(tmp_ / log).c_str());
    }
    std::error_code ec;
    fs::remove_all(tmp_, ec);
  }

  // Every helper gets the display and a UTF-8 locale from here, whatever the machine has set.
  std::map<std::string, std::string> HelperEnvironment() const {
    return {{"DISPLAY", display_}, {"LC_ALL", "C.UTF-8"}, {"HOME", (tmp_ / "wm").string()}};
  }

  // Output of an X utility (stderr dropped); none ever runs longer than 20 s.
  std::string Sh(const std::string& command) const {
    std::string line = "env";
    for (const auto& [k, v] : HelperEnvironment()) line += " " + k + "='" + v + "'";
    std::string out;
    if (FILE* p = ::popen((line + " timeout 20 " + command + " 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      ::pclose(p);
    }
    return out;
  }

  pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& log, int fd3 = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const int out = ::open((tmp_ / log).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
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

  // Xvfb picks a free display itself and writes its number, so parallel runs never collide. Keys
  // do not repeat: on a busy machine xdotool can be held up between a key's press and its release
  // for longer than the repeat delay, and the program would see the key pressed again.
  void StartServer(const std::string& screen) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-r"}, {},
                  "xvfb.log", fds[1]);
    ::close(fds[1]);
    display_ = ReadDisplayName(fds[0]);
  }

  // Each manager with its settings in the test's folder, none of the user's.
  void StartWindowManager() {
    const std::string home = (tmp_ / "wm").string();
    fs::create_directories(home);
    std::map<std::string, std::string> env = HelperEnvironment();
    env["XDG_CONFIG_HOME"] = home;
    env["XDG_CACHE_HOME"] = home;
    env["XDG_DATA_HOME"] = home;
    std::vector<std::string> argv = {GetParam()};
    if (GetParam() == "metacity") {
      env["GSETTINGS_BACKEND"] = "memory";  // no settings daemon on the test's display
      argv.push_back("--sm-disable");
    }
    wm_ = Spawn(argv, env, "wm.log");
  }

  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, milliseconds(5000))) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    pid = 0;
  }

  // The program runs in the locale the machine has (none, perhaps): only its display, its
  // settings folder and the sanitizers' options are ours.
  void StartProgram(const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = {{"DISPLAY", display_},
                                              {"XDG_CONFIG_HOME", config_.string()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}};
    for (const auto& [k, v] : extra) env[k] = v;
    app_ = Spawn({ProgramPath().string()}, env, "program.log");
    main_ = FindWindow(kMainTitle, true);
    ASSERT_NE(main_, 0UL) << "the main window never appeared";
    ASSERT_TRUE(WaitFor([&] { return Geom(main_).viewable; })) << "the main window is not shown";
    ASSERT_TRUE(Activate(main_)) << "the main window cannot be activated";
  }

  // Quits with Ctrl+Q in the main window; true when the program ended by itself with status 0.
  bool QuitProgram() {
    Activate(main_);
    Key("ctrl+q");
    int status = -1;
    const bool ended = WaitFor([&] { return ::waitpid(app_, &status, WNOHANG) == app_; });
    if (!ended) return false;
    app_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  xcb_atom_t Atom(const char* name) const {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
  }

  // The close request a window manager sends when the user closes a window (WM_DELETE_WINDOW).
  void RequestClose(unsigned long id) const {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = static_cast<xcb_window_t>(id);
    e.type = Atom("WM_PROTOCOLS");
    e.data.data32[0] = Atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x_, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(x_);
  }

  // The window's title as the bytes it set, UTF-8, whatever the locale.
  std::string Title(unsigned long id) const {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(x_,
                               xcb_get_property(x_, 0, static_cast<xcb_window_t>(id),
                                                Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 256),
                               nullptr);
    std::string title;
    if (r) {
      title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   static_cast<size_t>(xcb_get_property_value_length(r)));
      std::free(r);
    }
    return title;
  }

  // The window of the program with this title (the visible one if asked), 0 when none appears in
  // time. Titles are compared here: xdotool's pattern matching does not know UTF-8.
  unsigned long FindWindow(const std::string& title, bool visible = false) {
    unsigned long id = 0;
    WaitFor([&] {
      std::istringstream ids(Sh("xdotool search --pid " + std::to_string(app_)));
      for (std::string line; std::getline(ids, line);) {
        const unsigned long candidate = std::stoul(line);
        if (Title(candidate) != title) continue;
        if (visible && !Geom(candidate).viewable) continue;
        id = candidate;
        return true;
      }
      return false;
    });
    return id;
  }

  Geometry Geom(unsigned long id) const {
    std::istringstream in(Sh("xwininfo -id " + std::to_string(id)));
    Geometry g;
    std::string line;
    auto value = [&](const std::string& key) {
      return std::stoi(line.substr(line.find(key) + key.size()));
    };
    while (std::getline(in, line)) {
      if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value("X:");
      if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value("Y:");
      if (line.find("  Width:") != std::string::npos) g.width = value("Width:");
      if (line.find("  Height:") != std::string::npos) g.height = value("Height:");
      if (line.find("Map State: IsViewable") != std::string::npos) g.viewable = true;
    }
    return g;
  }

  Extents FrameExtents(unsigned long id) const {
    Extents e;
    std::string out = Sh("xprop -id " + std::to_string(id) + " -notype _NET_FRAME_EXTENTS");
    if (std::sscanf(out.c_str(), "_NET_FRAME_EXTENTS = %d, %d, %d, %d", &e.left, &e.right, &e.top,
                    &e.bottom) != 4) {
      e = {};
    }
    return e;
  }

  // The record window's content relative to the main window's (below its menu bar), at 1x.
  std::pair<int, int> RecordOffset(unsigned long record) const {
    const Geometry m = Geom(main_), r = Geom(record);
    return {r.x - m.x, r.y - (m.y + m.height - kMainContent)};
  }

  // The program's windows from bottom to top as the window manager stacks them.
  std::vector<unsigned long> Stacking() const {
    std::string out = Sh("xprop -root -notype _NET_CLIENT_LIST_STACKING");
    std::vector<unsigned long> ids;
    for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2)) {
      ids.push_back(std::stoul(out.substr(at), nullptr, 16));
    }
    return ids;
  }

  bool Above(unsigned long upper, unsigned long lower) const {
    std::vector<unsigned long> s = Stacking();
    int u = -1, l = -1;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
      if (s[i] == upper) u = i;
      if (s[i] == lower) l = i;
    }
    return u >= 0 && l >= 0 && u > l;
  }

  bool Activate(unsigned long id) const {
    Sh("xdotool windowactivate --sync " + std::to_string(id));
    return WaitFor([&] { return Sh("xdotool getactivewindow") == std::to_string(id) + "\n"; },
                   milliseconds(5000));
  }

  void Key(const std::string& keys) const { Sh("xdotool key --delay 60 " + keys); }

  // Presses the left button at (x, y), moves in small steps to (x + dx, y + dy) and releases.
  // (xdotool's --sync would wait for ever on a move to where the pointer already is.)
  void Drag(int x, int y, int dx, int dy) const {
    std::string cmd = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                      " sleep 0.2 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 10; ++i) {
      cmd += " mousemove " + std::to_string(x + dx * i / 10) + " " +
             std::to_string(y + dy * i / 10) + " sleep 0.05";
    }
    Sh(cmd + " sleep 0.2 mouseup 1");
  }

  void Click(int x, int y) const {
    Sh("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
  }

  // A point on the title bar, clear of its boxes.
  std::pair<int, int> TitleBar(unsigned long id) const {
    Geometry g = Geom(id);
    Extents e = FrameExtents(id);
    return {g.x + 40, g.y - std::max(4, e.top / 2)};
  }

  // The pop-up windows on screen (override-redirect and viewable): an open menu is one of them.
  std::set<std::string> Popups() const {
    std::set<std::string> ids;
    std::istringstream tree(Sh("xwininfo -root -children"));
    for (std::string line; std::getline(tree, line);) {
      const size_t at = line.find("0x");
      if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
      const std::string id = line.substr(at, line.find(' ', at) - at);
      const std::string info = Sh("xwininfo -id " + id);
      if (info.find("IsViewable") != std::string::npos &&
          info.find("Override Redirect State: yes") != std::string::npos) {
        ids.insert(id);
      }
    }
    return ids;
  }

  // Clicks the menu bar's first title and waits for its menu to open, clicking again should the
  // click have opened none: keys sent before it has would go to the window instead.
  bool OpenFirstMenu() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Activate(main_);
      const std::set<std::string> before = Popups();
      Geometry g = Geom(main_);
      Click(g.x + 15, g.y + 8);
      if (WaitFor(
              [&] {
                for (const std::string& id : Popups())
                  if (!before.count(id)) return true;
                return false;
              },
              milliseconds(4000)))
        return true;
    }
    return false;
  }

  // Chooses an item of the "ゲーム" menu by keyboard: the menu bar's first title opens "ファイル",
  // two steps right reach "ゲーム", and steps up from its first item wrap to its last ones.
  void GameMenu(int upSteps) {
    OpenFirstMenu();
    std::string keys = "Right Right";
    for (int i = 0; i < upSteps; ++i) keys += " Up";
    Key(keys + " Return");
  }
  void ShowRoster() { GameMenu(3); }

  // Chooses an item of the "help" menu, which the first title reaches by wrapping to the left.
  void HelpMenu(int downSteps) {
    OpenFirstMenu();
    std::string keys = "Left";
    for (int i = 0; i < downSteps; ++i) keys += " Down";
    Key(keys + " Return");
  }

  // What the window asks of the window manager: {flags, functions, decorations}.
  std::vector<unsigned> MotifHints(unsigned long id) const {
    std::string out = Sh("xprop -id " + std::to_string(id) + " -notype _MOTIF_WM_HINTS");
    unsigned h[3] = {0, 0, 0};
    if (std::sscanf(out.c_str(), "_MOTIF_WM_HINTS = %x, %x, %x", &h[0], &h[1], &h[2]) != 3)
      return {};
    return {h[0], h[1], h[2]};
  }

  // A checksum of the start button's pixels, which change while a game runs.
  uint64_t StartButtonPixels() {
    Geometry g = Geom(main_);
    const int left = g.x + 298 + 5, top = g.y + g.height - kMainContent + 5 + 5;
    uint64_t sum = 0;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        x_, xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root, left, top, 20, 20, ~0u), nullptr);
    if (r) {
      const uint8_t* d = xcb_get_image_data(r);
      for (int i = 0; i < xcb_get_image_data_length(r); ++i) sum = sum * 131 + d[i];
      std::free(r);
    }
    return sum;
  }

  // Starts a game with Ctrl+T and waits for it to be over (the start button back as it was).
  bool PlayGame() {
    const uint64_t idle = StartButtonPixels();
    Activate(main_);
    Key("ctrl+t");
    if (!WaitFor([&] { return StartButtonPixels() != idle; }, milliseconds(5000))) return false;
    return WaitFor([&] { return StartButtonPixels() == idle; }, milliseconds(240000));
  }

  std::string Settings() { return ReadFile(config_ / kSettingsFile); }

  // The offsets of the record window from the main window as the settings file keeps them.
  std::pair<int, int> StoredOffsets() {
    std::string s = Settings();
    if (s.size() < 2 + 14) return {-99999, -99999};
    return {std::stoi(s.substr(2 + 6, 4)) - 5000, std::stoi(s.substr(2 + 10, 4)) - 5000};
  }

  // Games recorded in the roster file: the wins and draws of every record line.
  int RecordedGames() {
    std::istringstream in(ReadFile(config_ / kRosterFile));
    std::string line;
    int games = 0;
    while (std::getline(in, line, '\r')) {
      if (!line.empty() && line[0] == '\n') line.erase(0, 1);
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
      if (f.size() == 7 && f[0] == "2")
        games += std::stoi(f[4]) + std::stoi(f[5]) + std::stoi(f[6]);
    }
    return games;
  }

  fs::path tmp_, config_;
  std::string display_;
  xcb_connection_t* x_ = nullptr;
  pid_t xvfb_ = 0, wm_ = 0, app_ = 0;
  unsigned long main_ = 0;
};

TEST_P(Desktop, RecordWindowReopenedAtStartFloatsAboveTheMainWindowAndClosesByItsBox) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  WritePrefs(config_ / kSettingsFile, "03031150305030");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const unsigned long record = FindWindow(kRecordTitle, true);
  ASSERT_NE(record, 0UL) << "the record window was not reopened at start-up";
  EXPECT_TRUE(WaitFor([&] { return Above(record, main_); }))
      << "the record window is not stacked above the main window after start-up";

  Geometry m = Geom(main_);
  Click(m.x + m.width / 2, m.y + m.height - 20);
  EXPECT_TRUE(WaitFor([&] { return Geom(record).viewable && Above(record, main_); }))
      << "a click on the main window hid the record window or put it below";

  // Another window of the program in front hides it; the main window back in front shows it.
  HelpMenu(1);
  const unsigned long help = FindWindow(kHelpTitle, true);
  ASSERT_NE(help, 0UL) << "the help window did not open";
  EXPECT_TRUE(WaitFor([&] { return !Geom(record).viewable; }))
      << "the record window stayed on screen behind the help window";
  ASSERT_TRUE(Activate(main_));
  EXPECT_TRUE(WaitFor([&] { return Geom(record).viewable && Above(record, main_); }))
      << "the record window did not come back with the main window";

  Geometry r = Geom(record);
  Extents e = FrameExtents(record);
  Click(r.x + r.width + e.right - 12, r.y - e.top / 2);
  EXPECT_TRUE(WaitFor([&] { return !Geom(record).viewable; }))
      << "a click on the record window's close box did not close it";
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(Settings().substr(2 + 5, 1), "0") << "closing the record window was not recorded";
}

// Some managers put a window hidden and shown again where its frame was, a title bar higher.
TEST_P(Desktop, RecordWindowComesBackAtItsOffsetEachTimeItIsShownAgain) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  WritePrefs(config_ / kSettingsFile, "03031150305055");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const unsigned long record = FindWindow(kRecordTitle, true);
  ASSERT_NE(record, 0UL) << "the record window was not reopened at start-up";
  const std::pair<int, int> offset{30, 55};
  ASSERT_TRUE(WaitFor([&] { return RecordOffset(record) == offset; }))
      << "opened at " << RecordOffset(record).first << ", " << RecordOffset(record).second;

  for (int cycle = 1; cycle <= 3; ++cycle) {
    Sh("xdotool windowminimize --sync " + std::to_string(main_));
    ASSERT_TRUE(WaitFor([&] { return !Geom(record).viewable; }))
        << "cycle " << cycle << ": the record window stayed while the main window was minimised";
    ASSERT_TRUE(Activate(main_)) << "cycle " << cycle << ": the main window was not restored";
    EXPECT_TRUE(WaitFor([&] { return Geom(record).viewable && RecordOffset(record) == offset; }))
        << "cycle " << cycle << ": after a restore it came back at " << RecordOffset(record).first
        << ", " << RecordOffset(record).second;
  }
  HelpMenu(1);
  const unsigned long help = FindWindow(kHelpTitle, true);
  ASSERT_NE(help, 0UL) << "the help window did not open";
  for (int cycle = 1; cycle <= 3; ++cycle) {
    ASSERT_TRUE(Activate(help));
    ASSERT_TRUE(WaitFor([&] { return !Geom(record).viewable; }))
        << "cycle " << cycle << ": the record window stayed behind the help window";
    ASSERT_TRUE(Activate(main_));
    EXPECT_TRUE(WaitFor([&] { return Geom(record).viewable && RecordOffset(record) == offset; }))
        << "cycle " << cycle << ": with the main window in front again it came back at "
        << RecordOffset(record).first << ", " << RecordOffset(record).second;
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), offset) << "the stored offset crept";
}

TEST_P(Desktop, RecordWindowMovesByItsTitleBarAndKeepsItsOffsetWhenTheMainWindowMoves) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  WritePrefs(config_ / kSettingsFile, "03031150305400");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const unsigned long record = FindWindow(kRecordTitle, true);
  ASSERT_NE(record, 0UL) << "the record window was not reopened at start-up";
  ASSERT_TRUE(WaitFor([&] { return Geom(record).viewable; }));
  const Geometry before = Geom(record);

  auto [tx, ty] = TitleBar(record);
  Drag(tx, ty, 60, 25);
  ASSERT_TRUE(WaitFor([&] {
    Geometry g = Geom(record);
    return g.viewable && g.x == before.x + 60 && g.y == before.y + 25;
  })) << "dragging the record window's title bar did not move it by the mouse's way";
  const std::pair<int, int> offset{30 + 60, 400 + 25};
  ASSERT_TRUE(WaitFor([&] { return RecordOffset(record) == offset; }));

  // Dragged by its title bar, then moved by another program, the main window takes the record
  // window along each time.
  auto [mx, my] = TitleBar(main_);
  Drag(mx, my, 70, 40);
  EXPECT_TRUE(WaitFor([&] { return Geom(record).viewable && RecordOffset(record) == offset; }))
      << "the record window did not keep its offset when the main window was dragged: "
      << RecordOffset(record).first << ", " << RecordOffset(record).second;
  const int places[][2] = {{200, 100}, {120, 60}, {260, 70}, {180, 90}};
  for (const auto& p : places) {
    Sh("xdotool windowmove " + std::to_string(main_) + " " + std::to_string(p[0]) + " " +
       std::to_string(p[1]));
    EXPECT_TRUE(WaitFor([&] {
      const Geometry m = Geom(main_);
      return m.x == p[0] && m.y == p[1] && Geom(record).viewable && RecordOffset(record) == offset;
    })) << "the record window did not follow the main window to "
        << p[0] << ", " << p[1] << ": " << RecordOffset(record).first << ", "
        << RecordOffset(record).second;
  }

  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), offset)
      << "the settings file does not hold the offset the record window was dropped at";
}

// An offset stored where the window system told no positions lay over the menu bar.
TEST_P(Desktop, AStoredOffsetOverTheMenuBarLeavesTheMenusToThePlayer) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  WritePrefs(config_ / kSettingsFile, "03031150004982");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const unsigned long record = FindWindow(kRecordTitle, true);
  ASSERT_NE(record, 0UL) << "the record window was not reopened at start-up";
  const std::pair<int, int> reset{30, 30};
  EXPECT_TRUE(WaitFor([&] { return RecordOffset(record) == reset; }))
      << "placed at " << RecordOffset(record).first << ", " << RecordOffset(record).second;
  EXPECT_TRUE(OpenFirstMenu()) << "a click on the menu bar opened no menu";
  Key("Escape");
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), reset);
}

// The About box is modal from its first show; shown twice to become modal, it stayed away under
// some managers while the program sat in its modal loop.
TEST_P(Desktop, TheAboutBoxAppearsEveryTimeAndAnyKeyClosesIt) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  for (int time = 1; time <= 5; ++time) {
    HelpMenu(0);
    const unsigned long about = FindWindow(kAboutTitle, true);
    ASSERT_NE(about, 0UL) << "the About box did not appear the " << time << ". time";
    Key("a");
    ASSERT_TRUE(WaitFor([&] { return !Geom(about).viewable; }))
        << "the About box stayed open the " << time << ". time";
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

// At twice the scale on a small screen the window does not fit; its title and menu bars do.
TEST_P(Desktop, OnASmallScreenAtTwiceTheScaleTheMenuBarAndTitleBarStayOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop("800x600x24"));
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"QT_SCALE_FACTOR", "2"}}));
  ASSERT_TRUE(WaitFor([&] { return Geom(main_).height > 2 * kMainContent; }));
  const Geometry m = Geom(main_);
  EXPECT_GE(m.y, 0) << "the menu bar is above the screen";
  EXPECT_GE(m.x, 0);
  // icewm keeps a window taller than its work area with the client's top at the screen's top,
  // wherever it is asked to go: there the title bar stays above.
  if (GetParam() != "icewm") {
    EXPECT_TRUE(WaitFor([&] { return Geom(main_).y - FrameExtents(main_).top >= 0; }))
        << "the title bar is above the screen: " << Geom(main_).y - FrameExtents(main_).top;
  }
  EXPECT_TRUE(OpenFirstMenu()) << "a click on the menu bar opened no menu";
  Key("Escape");
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

TEST_P(Desktop, RosterWindowSurvivesCloseAndMinimiseRequestsAndKeepsEveryGame) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  // The strong computer level against the weak one, whose games end soonest; the roster records.
  WritePrefs(config_ / kSettingsFile, "03131050305030");
  WritePrefs(config_ / kRosterFile, "0\t1\t0\r");
  ASSERT_NO_FATAL_FAILURE(StartProgram());

  ShowRoster();
  const unsigned long roster = FindWindow(kRosterTitle, true);
  ASSERT_NE(roster, 0UL) << "\"対戦設定...\" did not show the roster window";
  ASSERT_TRUE(Activate(roster));
  // openbox closes on Alt+F4 whatever a window asks for; metacity and icewm offer no close for a
  // window without a close box, so the request goes as they would send it.
  if (GetParam() == "openbox") {
    Key("alt+F4");
  } else {
    RequestClose(roster);
  }
  ASSERT_TRUE(WaitFor([&] { return !Geom(roster).viewable; }))
      << "the window manager's close request left the roster window on screen";
  ASSERT_EQ(::waitpid(app_, nullptr, WNOHANG), 0) << "the program ended on the close request";

  ShowRoster();
  ASSERT_TRUE(WaitFor([&] { return Geom(roster).viewable; }))
      << "\"対戦設定...\" did not bring the roster window back after a close request";
  // icewm keeps to the window's wish for no minimise box and does not minimise it at all; there it
  // goes away by a close request again, as it would cover the main window's buttons.
  if (GetParam() == "icewm") {
    RequestClose(roster);
    ASSERT_TRUE(WaitFor([&] { return !Geom(roster).viewable; }));
  } else {
    Sh("xdotool windowminimize --sync " + std::to_string(roster));
    ASSERT_TRUE(WaitFor([&] { return !Geom(roster).viewable; }))
        << "the roster window was not minimised";
    ShowRoster();
    ASSERT_TRUE(WaitFor([&] { return Geom(roster).viewable; }))
        << "\"対戦設定...\" did not bring the minimised roster window back";
    Sh("xdotool windowminimize --sync " + std::to_string(roster));
  }

  for (int game = 1; game <= 2; ++game) {
    ASSERT_TRUE(PlayGame()) << "game " << game << " did not start or end (menus greyed?)";
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(RecordedGames(), 2) << "not every game is in the roster file:\n"
                                << ReadFile(config_ / kRosterFile);
}

TEST_P(Desktop, EveryWindowAsksTheWindowManagerForItsOwnBoxes) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ShowRoster();
  const unsigned long roster = FindWindow(kRosterTitle, true);
  GameMenu(2);  // "対戦成績..."
  const unsigned long record = FindWindow(kRecordTitle, true);
  HelpMenu(1);
  const unsigned long help = FindWindow(kHelpTitle, true);
  HelpMenu(0);
  const unsigned long about = FindWindow(kAboutTitle, true);
  ASSERT_NE(record, 0UL) << "the record window did not open";
  ASSERT_NE(roster, 0UL) << "the roster window did not open";
  ASSERT_NE(help, 0UL) << "the help window did not open";
  ASSERT_NE(about, 0UL) << "the About box did not open";

  // Functions asked for: move 0x4, minimise 0x8, close 0x20; none of them resizes or maximises.
  enum : unsigned { kFunctions = 1, kDecorations = 2, kMove = 0x4, kMinimize = 0x8, kClose = 0x20 };
  struct Case {
    const char* window;
    unsigned long id;
    unsigned functions;
  };
  const Case cases[] = {
      {"main", main_, kMove | kMinimize | kClose},
      {"record", record, kMove | kClose},
      {"roster", roster, kMove},
      {"help", help, kMove | kMinimize | kClose},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> h = MotifHints(c.id);
    ASSERT_EQ(h.size(), 3U) << c.window << " window sets no hints";
    EXPECT_TRUE(h[0] & kFunctions) << c.window;
    EXPECT_EQ(h[1], c.functions) << c.window << " window asks for other boxes";
  }
  std::vector<unsigned> h = MotifHints(about);
  ASSERT_EQ(h.size(), 3U) << "the About box sets no hints";
  EXPECT_TRUE((h[0] & kDecorations) && h[2] == 0) << "the About box asks for a frame";
  Key("a");  // any key closes the About box
  EXPECT_TRUE(WaitFor([&] { return !Geom(about).viewable; })) << "the About box stayed open";
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

TEST_P(Desktop, TabMovesThroughTheRosterWindowInItsOrder) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ShowRoster();
  const unsigned long roster = FindWindow(kRosterTitle, true);
  ASSERT_NE(roster, 0UL) << "\"対戦設定...\" did not show the roster window";
  ASSERT_TRUE(Activate(roster));
  // From the name field: "閉じる", "有効", "削除可" and back; the buttons, the popup and the
  // lists are no tab stops. Space on "閉じる" hides the window.
  Key("Tab Tab Tab Tab Tab space");
  EXPECT_TRUE(WaitFor([&] { return !Geom(roster).viewable; }, milliseconds(3000)))
      << "five Tabs from the name field did not reach \"閉じる\"";

  ShowRoster();
  ASSERT_TRUE(WaitFor([&] { return Geom(roster).viewable; }));
  ASSERT_TRUE(Activate(roster));
  // The window comes back with the focus where it left it, on "閉じる".
  Key("shift+Tab shift+Tab shift+Tab shift+Tab space");
  EXPECT_TRUE(WaitFor([&] { return !Geom(roster).viewable; }, milliseconds(3000)))
      << "four Shift+Tabs from \"閉じる\" did not come back to it";
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop, ::testing::Values("openbox", "metacity", "icewm"),
                         [](const ::testing::TestParamInfo<std::string>& manager) {
                           return manager.param;
                         });

}  // namespace
