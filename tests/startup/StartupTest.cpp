// The real program started as a player starts it, on a virtual X server of its own: installed into
// a prefix, or with pictures that it cannot use. What the program shows is read back from the
// server, what it plays from an audio server of the test's own.
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QSize>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/AudioServer.h"
#include "tests/sound/Desk.h"
#include "tests/support/BlackPng.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDesktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const int kContentSize = 333;  // the main window's content, below its menu bar

// The program's first top-level window on a display of its own without a window manager, as the
// display shows it.
class ProgramOnDisplay {
 public:
  ProgramOnDisplay(const fs::path& program, const TempDir& dir)
      : desktop_(dir / "desktop", "", "800x600x24") {
    if (!desktop_.Ready()) return;
    ProgramStart start(dir / "config", dir.Path());
    start.display = desktop_.Display();
    start.program = program;
    program_ = StartProgram(start);
    connection_ = xcb_connect(desktop_.Display().c_str(), nullptr);
  }
  ~ProgramOnDisplay() {
    if (connection_) xcb_disconnect(connection_);
  }
  ProgramOnDisplay(const ProgramOnDisplay&) = delete;
  ProgramOnDisplay& operator=(const ProgramOnDisplay&) = delete;

  long PeakMemoryKb() const { return ::PeakMemoryKb(program_.Pid()); }

  // What a task bar matches a window to its menu entry by: the class of its WM_CLASS and the
  // desktop file name the window carries.
  struct Names {
    xcb_window_t window;
    bool mapped;
    std::string wmClass, kdeDesktopFile, gtkApplicationId;
  };
  // Those of every top-level window that has a WM_CLASS.
  std::vector<Names> TopLevelNames() {
    std::vector<Names> found;
    xcb_connection_t* c = connection_;
    if (!c || xcb_connection_has_error(c)) return found;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      const std::string wmClass = desktop_.TextProperty(children[i], "WM_CLASS");
      // "instance\0class\0"
      const std::size_t end = wmClass.find('\0');
      if (end == std::string::npos) continue;
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      found.push_back({children[i], mapped,
                       wmClass.substr(end + 1, wmClass.find('\0', end + 1) - end - 1),
                       desktop_.TextProperty(children[i], "_KDE_NET_WM_DESKTOP_FILE"),
                       desktop_.TextProperty(children[i], "_GTK_APPLICATION_ID")});
    }
    free(tree);
    return found;
  }

  // The window once it is shown and `done` holds for its picture; null when that does not happen
  // within the time given.
  QImage WaitForWindow(Clock::duration limit, const std::function<bool(const QImage&)>& done) {
    if (!connection_ || xcb_connection_has_error(connection_)) return QImage();
    const auto end = Clock::now() + limit;
    for (;;) {
      QImage shown = Grab();
      if (!shown.isNull() && done(shown)) return shown;
      if (Clock::now() > end) return QImage();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  // The first mapped top-level window large enough for the main window's content; there is no
  // window manager to frame it.
  QImage Grab() {
    xcb_connection_t* c = connection_;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return QImage();
    QImage found;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found.isNull(); ++i) {
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
      const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attributes);
      xcb_get_geometry_reply_t* g =
          viewable ? xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr) : nullptr;
      if (g && g->width >= kContentSize && g->height >= kContentSize) {
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, children[i], 0, 0,
                                              g->width, g->height, ~0u),
                                nullptr);
        // At depth 24 each pixel is 32 bits, blue first: the toolkit's RGB32.
        if (image && xcb_get_image_data_length(image) == g->width * g->height * 4) {
          found = QImage(xcb_get_image_data(image), g->width, g->height, g->width * 4,
                         QImage::Format_RGB32)
                      .copy();
        }
        free(image);
      }
      free(g);
    }
    free(tree);
    return found;
  }

  VirtualDesktop desktop_;
  Process program_;
  xcb_connection_t* connection_ = nullptr;
};

QImage ShippedPicture(const std::string& name) {
  return QImage(QString::fromStdString(std::string(RS_RESOURCES_SOURCE) + "/" + name))
      .convertToFormat(QImage::Format_RGB32);
}

// The share of the backdrop's pixels that the window shows at its place, below the menu bar; the
// controls cover the rest.
double BackdropShown(const QImage& window) {
  const QImage backdrop = ShippedPicture("BackPict.png");
  const int top = window.height() - kContentSize;
  int same = 0;
  for (int y = 0; y < kContentSize; ++y)
    for (int x = 0; x < kContentSize; ++x) same += window.pixel(x, top + y) == backdrop.pixel(x, y);
  return double(same) / (kContentSize * kContentSize);
}

std::string Field(const fs::path& desktopEntry, const std::string& key) {
  std::ifstream in(desktopEntry);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

const char kAppId[] = "io.github.ruvakisendoru.RuvakiSendoru";

// Installs a build tree into prefix, as a desktop or a package installs it; "" when it went well,
// else what the installation said.
std::string Install(const std::string& buildDir, const fs::path& prefix, const TempDir& dir) {
  const std::string install = std::string("'") + RS_CMAKE_COMMAND + "' --install '" + buildDir +
                              "' --prefix '" + prefix.string() + "' > '" +
                              (dir / "install.log").string() + "' 2>&1";
  if (std::system(install.c_str()) == 0) return "";
  return "installation failed:\n" + ReadFile(dir / "install.log");
}

// The build installed into a fresh prefix.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Install(RS_BUILD_DIR, prefix_, dir_), ""); }

  fs::path Share(const std::string& path) const { return prefix_ / "share" / path; }
  fs::path Entry() const { return Share("applications/" + std::string(kAppId) + ".desktop"); }
  fs::path Program() const { return prefix_ / "bin" / Field(Entry(), "Exec"); }

  // A validator's exit code, with its output kept for the failure message.
  int Validate(const std::string& commandLine) {
    const std::string line = commandLine + " > '" + (dir_ / "validate.log").string() + "' 2>&1";
    const int status = std::system(line.c_str());
    log_ = ReadFile(dir_ / "validate.log");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir dir_;
  fs::path prefix_ = dir_ / "prefix";
  std::string log_;
};

// Installed, the program finds its pictures in the installation's data folder, and its desktop
// entry names the installed program and its icon, by the application's id, at every size desktops
// ask for.
TEST_F(Installed, TheProgramShowsItsPicturesAndItsMenuEntryLeadsToIt) {
  ASSERT_TRUE(fs::is_regular_file(Entry()));
  EXPECT_TRUE(fs::is_regular_file(Program())) << Program();
  EXPECT_EQ(Field(Entry(), "Icon"), kAppId);
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon =
        Share("icons/hicolor/" + folder + "/apps/" + Field(Entry(), "Icon") + ".png");
    const QImage image(QString::fromStdString(icon.string()));
    EXPECT_EQ(image.size(), QSize(size, size)) << icon;
    EXPECT_TRUE(image.hasAlphaChannel()) << icon;
  }

  ProgramOnDisplay shown(Program(), dir_);
  const QImage window = shown.WaitForWindow(std::chrono::seconds(60),
                                            [](const QImage& w) { return BackdropShown(w) > 0.2; });
  EXPECT_FALSE(window.isNull()) << "the installed program showed no window with its backdrop";
}

// A task bar matches the program's windows to its menu entry: every window's class is the entry's
// StartupWMClass, and the windows on screen carry the entry's name as their desktop file name.
TEST_F(Installed, TheWindowsCarryTheNamesOfTheirMenuEntry) {
  const std::string wmClass = Field(Entry(), "StartupWMClass");
  ASSERT_NE(wmClass, "");
  ProgramOnDisplay shown(Program(), dir_);
  ASSERT_FALSE(shown
                   .WaitForWindow(std::chrono::seconds(60),
                                  [](const QImage& w) { return BackdropShown(w) > 0.2; })
                   .isNull())
      << "the program showed no window";
  const auto names = shown.TopLevelNames();
  ASSERT_TRUE(std::any_of(names.begin(), names.end(), [](const auto& n) { return n.mapped; }));
  for (const auto& window : names) {
    SCOPED_TRACE("window " + std::to_string(window.window));
    EXPECT_EQ(window.wmClass, wmClass);
    if (!window.mapped) continue;
    EXPECT_EQ(window.kdeDesktopFile, kAppId);
    EXPECT_EQ(window.gtkApplicationId, kAppId);
  }
}

// What software centres and menus read: the listing, the menu entry and the icon it names agree,
// as their own validators judge them offline.
TEST_F(Installed, TheListingAndTheMenuEntryPassTheirValidators) {
  const fs::path listing = Share("metainfo/" + std::string(kAppId) + ".metainfo.xml");
  ASSERT_TRUE(fs::is_regular_file(listing));
  EXPECT_EQ(Validate("appstreamcli validate --no-net --pedantic '" + listing.string() + "'"), 0)
      << log_;
  EXPECT_EQ(Validate("appstreamcli validate-tree --no-net '" + prefix_.string() + "'"), 0) << log_;
  EXPECT_EQ(Validate("desktop-file-validate '" + Entry().string() + "'"), 0) << log_;
  EXPECT_EQ(log_, "") << "desktop-file-validate's hints";
}

// The commands' folder holds the program alone; the sound module it loads from its library
// folder is heard when a game starts.
TEST_F(Installed, TheProgramIsHeardThroughItsInstalledSoundModule) {
  std::vector<std::string> commands;
  for (const auto& file : fs::directory_iterator(prefix_ / "bin"))
    commands.push_back(file.path().filename());
  EXPECT_EQ(commands, std::vector<std::string>{"RuvakiSendoru"});

  AudioServer server(dir_ / "audio");
  ASSERT_TRUE(server.Start()) << server.Log();
  Desk desk(dir_ / "desk");
  ASSERT_TRUE(desk.Up()) << desk.Logs();
  // Two computers, so that a click on the start button sets sounds going.
  ASSERT_TRUE(desk.WritePrefs(kSettingsFileName, "03231050305030"));
  ASSERT_TRUE(desk.StartProgram(Program(), server.Address(), {})) << desk.Logs();

  float loudest = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        Recorder recorder(server, dir_ / "heard.raw");
        if (!recorder.Started()) return false;
        desk.ClickStart();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (const float sample : recorder.Stop()) loudest = std::max(loudest, std::abs(sample));
        return loudest > 0.05f;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(0)))
      << "the loudest sample heard was " << loudest << "\n"
      << desk.Logs();
}

// Installed with its commands two folders below the prefix, and the whole installation moved
// elsewhere afterwards, the program finds its pictures by the paths between its install folders.
TEST(Relocated, AProgramInADeeperBinFolderOfAMovedPrefixShowsItsPictures) {
  TempDir dir;
  ASSERT_EQ(Install(RS_DEEP_BIN_BUILD_DIR, dir / "prefix", dir), "");
  fs::rename(dir / "prefix", dir / "moved");
  const fs::path program = dir / "moved" / "games" / "bin" / "RuvakiSendoru";
  ASSERT_TRUE(fs::is_regular_file(program));

  ProgramOnDisplay shown(program, dir);
  const QImage window = shown.WaitForWindow(std::chrono::seconds(60),
                                            [](const QImage& w) { return BackdropShown(w) > 0.2; });
  EXPECT_FALSE(window.isNull()) << "the moved program showed no window with its backdrop";
}

// Pictures in place of the program's own that it cannot use, each a small file: the pictures are
// nil as when their files are missing, and the window shows at once without them. A quit asked for
// by a signal while they load is obeyed at once, cleanly.
TEST(Startup, PicturesThatCannotBeUsedHoldUpNeitherTheWindowNorAQuit) {
  // Puts made(path) in place of every picture; false when one cannot be made.
  const auto everyPicture = [](const fs::path& resources,
                               const std::function<bool(const fs::path&)>& made) {
    for (const auto& file : fs::directory_iterator(resources))
      if (file.path().extension() == ".png" && !(fs::remove(file.path()) && made(file.path())))
        return false;
    return true;
  };
  const auto written = [](std::string png) {
    return [png = std::move(png)](const fs::path& path) {
      return bool(std::ofstream(path, std::ios::binary) << png);
    };
  };
  // The largest picture file the program reads, its data inflating to some 8 GB.
  const std::size_t kLargestFile = std::size_t{8} << 20;
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> made;
  } attacks[] = {
      {"5792 x 5792, within the toolkit's own limit", written(BlackPng(5792, 5792))},
      {"8192 x 8192, beyond it", written(BlackPng(8192, 8192))},
      {"1 x 1 by its header, its data inflating to gigabytes",
       written(InflatingPng(1, 1, kLargestFile))},
      {"1024 x 1024 by its header, its data inflating to gigabytes",
       written(InflatingPng(1024, 1024, kLargestFile))},
      {"a FIFO", [](const fs::path& path) { return MakeSpecialFile(path, SpecialFile::Fifo); }},
  };
  for (const auto& attack : attacks) {
    SCOPED_TRACE(std::string("every picture ") + attack.what);
    TempDir dir;
    const fs::path bundle = dir / "bundle";
    ASSERT_EQ(MakeBundle(bundle), "");
    ASSERT_TRUE(everyPicture(bundle / "Resources", attack.made));

    {
      // Offscreen, told to quit as soon as it can quit on the signal: just before it loads its
      // pictures.
      ProgramStart start(dir / "config-quit", dir.Path());
      start.program = bundle / "bin" / "RuvakiSendoru";
      start.log = "quit.log";
      start.checkLeaks = true;
      Process program = StartProgram(start);
      ASSERT_TRUE(WaitFor([&] { return !program.Running() || Catches(program.Pid(), SIGTERM); },
                          std::chrono::seconds(30), std::chrono::milliseconds(10)));
      const auto asked = Clock::now();
      program.Signal(SIGTERM);
      // Far above a loaded machine's start-up, far below the minutes the pictures took to load.
      EXPECT_EQ(program.WaitExit(std::chrono::seconds(10)), 0)
          << "the program did not quit cleanly within 10 s of SIGTERM:\n"
          << ReadFile(dir / "quit.log");
      ::testing::Test::RecordProperty(
          std::string("quit_ms ") + attack.what,
          std::to_string(
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()));
    }

    ProgramOnDisplay shown(bundle / "bin" / "RuvakiSendoru", dir);
    const QImage window =
        shown.WaitForWindow(std::chrono::seconds(20), [](const QImage&) { return true; });
    EXPECT_FALSE(window.isNull()) << "no window within 20 s";
    EXPECT_LT(BackdropShown(window), 0.01);
    EXPECT_LT(shown.PeakMemoryKb(), 512 * 1024) << "kB at the peak";
  }
}

}  // namespace
