// The real program on an X server with a window manager (Xvfb with openbox, metacity, icewm, kwin
// or fluxbox), driven by xdotool as a player drives it. Stacking, activation, moves by the title
// bar and the manager's close and minimise requests exist only there, so none of this can be
// checked offscreen; and the managers differ in where they put a window that is hidden and shown
// again, in how they treat a window shown twice and in what they make of a window's size, so
// every case runs under each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/KeyQuit.h"
#include "tests/support/MainWindowOnScreen.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"
#include "tests/support/RecordedGames.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDesktop.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Geometry = VirtualDesktop::Geometry;
using Extents = VirtualDesktop::Extents;

const char kMainTitle[] = "RuvakiSendoru";
const char kRecordTitle[] = "対戦成績";
const char kRosterTitle[] = "対戦設定";
const char kHelpTitle[] = "RuvakiSendoruの説明";
const char kAboutTitle[] = "RuvakiSendoruについて";
constexpr int kRecordWidth = 273, kRecordHeight = 35;
constexpr std::uint32_t kRecordColour = 0xFFCC66;

// The middles of the menu bar's count titles on the screen, from the left: runs of columns with
// ink (darker by far than the most common colour of its row, as the style may shade the bar)
// parted by the count - 1 widest gaps, as the bar leaves more room between titles than the font
// between letters; empty while the bar shows fewer runs. The bar's edge rows and its few last
// columns at either end are left out, as a style or a manager may draw a line there.
std::vector<int> MenuTitleMiddles(const VirtualDesktop& d, const Geometry& main, int bar,
                                  std::size_t count) {
  const int rows = bar - 4;
  constexpr int kEnd = 4;
  const std::vector<std::uint32_t> c = d.Colours(main.x, main.y + 2, main.width, rows);
  if (c.empty() || count == 0) return {};
  const auto grey = [](std::uint32_t colour) {
    return static_cast<int>((colour >> 16 & 0xff) + (colour >> 8 & 0xff) + (colour & 0xff));
  };
  std::vector<bool> ink(static_cast<std::size_t>(main.width), false);
  for (int y = 0; y < rows; ++y) {
    const auto row = c.begin() + static_cast<std::ptrdiff_t>(y) * main.width;
    std::map<std::uint32_t, int> seen;
    for (auto p = row; p != row + main.width; ++p) ++seen[*p];
    const auto most = std::max_element(seen.begin(), seen.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    const int ground = grey(most->first);
    for (int x = 0; x < main.width; ++x) ink[x] = ink[x] || ground - grey(row[x]) > 3 * 64;
  }
  std::vector<std::pair<int, int>> runs;  // first and last column
  for (int x = kEnd; x < main.width - kEnd; ++x) {
    if (!ink[x]) continue;
    if (runs.empty() || x > runs.back().second + 1) runs.push_back({x, x});
    runs.back().second = x;
  }
  if (runs.size() < count) return {};
  std::vector<std::size_t> parts(runs.size() - 1);  // the gap after run i
  for (std::size_t i = 0; i < parts.size(); ++i) parts[i] = i;
  std::sort(parts.begin(), parts.end(), [&](std::size_t a, std::size_t b) {
    return runs[a + 1].first - runs[a].second > runs[b + 1].first - runs[b].second;
  });
  parts.resize(count - 1);
  std::sort(parts.begin(), parts.end());
  std::vector<int> middles;
  std::size_t first = 0;
  for (std::size_t i = 0; i <= parts.size(); ++i) {
    const std::size_t last = i < parts.size() ? parts[i] : runs.size() - 1;
    middles.push_back(main.x + (runs[first].first + runs[last].second) / 2);
    first = last + 1;
  }
  return middles;
}

class Desktop : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { fs::create_directories(config_); }

  // The display and the window manager; a case that needs another screen calls it first itself.
  void StartDesktop(const std::string& screen = "1024x768x24") {
    desktop_ = std::make_unique<VirtualDesktop>(tmp_.Path(), GetParam(), screen);
    ASSERT_TRUE(desktop_->Ready()) << GetParam() << " did not start:\n" << desktop_->Logs();
  }

  void TearDown() override {
    program_.Terminate();
    if (HasFailure()) {
      std::fprintf(stderr, "program.log:\n%s\n", ReadFile(tmp_ / "program.log").c_str());
      if (desktop_) std::fprintf(stderr, "%s", desktop_->Logs().c_str());
    }
    desktop_.reset();
  }

  VirtualDesktop& D() const { return *desktop_; }

  void WritePrefs(const std::string& name, const std::string& data) {
    ASSERT_TRUE(WritePreferencesFile(config_ / name, data));
  }

  // The program with its preferences in the test's folder, in the locale the machine has (none,
  // perhaps), as a player's session would start it.
  void StartProgram(const Env& extra = {}) {
    LaunchProgram(extra);
    main_ = FindWindow(kMainTitle);
    ASSERT_NE(main_, 0UL) << "the main window never appeared";
    ASSERT_TRUE(D().Activate(main_)) << "the main window cannot be activated";
  }

  void LaunchProgram(const Env& extra = {}) {
    ProgramStart start(config_, tmp_.Path());
    start.display = D().Display();
    start.extra = extra;
    program_ = ::StartProgram(start);
  }

  // The desktop, then the program with these settings, which reopen the record window at start;
  // record is that window.
  void StartWithRecordWindow(const std::string& settings, unsigned long& record,
                             const Env& extra = {}) {
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    WritePrefs(kSettingsFileName, settings);
    ASSERT_NO_FATAL_FAILURE(StartProgram(extra));
    record = FindWindow(kRecordTitle);
    ASSERT_NE(record, 0UL) << "the record window was not reopened at start-up";
  }

  // Quits with Ctrl+Q in the main window; true when the program ended by itself with status 0.
  bool QuitProgram() {
    const KeyQuit quit = QuitByCtrlQ(D(), main_, program_);
    if (quit.status != 0) std::fprintf(stderr, "%s\n", quit.failure.c_str());
    return quit.status == 0;
  }

  // The program's window with this title once it is on screen, 0 when none appears in time.
  unsigned long FindWindow(const std::string& title) const {
    return D().WindowOf(program_.Pid(), title);
  }

  // The record window's content relative to the main window's (below its menu bar), at 1x.
  std::pair<int, int> RecordOffset(unsigned long record) const {
    const auto [x, y] = MainContentOrigin(D(), main_);
    const Geometry r = D().GeometryOf(record);
    return {r.x - x, r.y - y};
  }

  // A point on the title bar, clear of its boxes.
  std::pair<int, int> TitleBar(unsigned long id) const {
    const Geometry g = D().GeometryOf(id);
    const Extents e = D().FrameExtents(id);
    return {g.x + 40, g.y - std::max(4, e.top / 2)};
  }

  // The rows of the main window's title and menu bars that the record window's frame lies over;
  // none (0 or less) when its frame's top is no higher than the main window's content.
  int RecordOverBars(unsigned long record) const {
    const Geometry r = D().GeometryOf(record);
    return MainContentOrigin(D(), main_).second - (r.y - D().FrameExtents(record).top);
  }

  // The record window clear of the main window's bars, where a manager that frames it only once it
  // is on screen lets it come to rest, and a click in the middle of each menu title opens its menu.
  void ExpectTheMenusLeftToThePlayer(unsigned long record) {
    EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && RecordOverBars(record) <= 0; }))
        << "the record window's frame lies over " << RecordOverBars(record)
        << " rows of the main window's bars";
    EXPECT_EQ(RecordOffset(record).first, 30);

    const char* const titles[] = {"ファイル", "編集", "ゲーム", "help"};
    Geometry m;
    int bar = 0;
    std::vector<int> middles;
    // Once the bar has been drawn where the window has come to rest: the same twice in a row.
    ASSERT_TRUE(WaitFor(
        [&] {
          m = D().GeometryOf(main_);
          bar = m.height - kMainContent;
          const std::vector<int> before = std::exchange(middles, {});
          middles = MenuTitleMiddles(D(), m, bar, std::size(titles));
          return !middles.empty() && middles == before;
        },
        milliseconds(15000), milliseconds(300)))
        << "the menu bar shows fewer than " << std::size(titles) << " titles";
    for (std::size_t i = 0; i < middles.size(); ++i) {
      ASSERT_TRUE(D().Activate(main_));
      const unsigned long menu = D().ClickForPopUp(middles[i], m.y + bar / 2);
      EXPECT_NE(menu, 0UL) << "a click in the middle of \"" << titles[i] << "\" opened no menu (at "
                           << middles[i] - m.x << " of " << m.width << ")";
      if (menu == 0) continue;
      D().Key("Escape");
      EXPECT_TRUE(WaitFor([&] { return !D().Viewable(menu); })) << titles[i] << " stayed open";
    }
    EXPECT_TRUE(D().Viewable(record) && D().Above(record, main_))
        << "the record window went away or below the main window";
  }

  bool OpenFirstMenu() { return ::OpenFirstMenu(D(), main_); }

  // Chooses an item of the "ゲーム" menu by keyboard: the menu bar's first title opens "ファイル",
  // two steps right reach "ゲーム", and steps up from its first item wrap to its last ones.
  void GameMenu(int upSteps) {
    OpenFirstMenu();
    std::string keys = "Right Right";
    for (int i = 0; i < upSteps; ++i) keys += " Up";
    D().Key(keys + " Return");
  }
  void ShowRoster() { GameMenu(3); }

  // Chooses an item of the "help" menu, which the first title reaches by wrapping to the left.
  void HelpMenu(int downSteps) {
    OpenFirstMenu();
    std::string keys = "Left";
    for (int i = 0; i < downSteps; ++i) keys += " Down";
    D().Key(keys + " Return");
  }

  std::string Settings() const { return ReadFile(config_ / kSettingsFileName); }

  // The offsets of the record window from the main window as the settings file keeps them.
  std::pair<int, int> StoredOffsets() const {
    const std::string s = Settings();
    if (s.size() < 2 + 14) return {-99999, -99999};
    return {std::stoi(s.substr(2 + 6, 4)) - 5000, std::stoi(s.substr(2 + 10, 4)) - 5000};
  }

  TempDir tmp_;
  fs::path config_ = tmp_ / "config";
  std::unique_ptr<VirtualDesktop> desktop_;
  Process program_;
  unsigned long main_ = 0;
};

TEST_P(Desktop, RecordWindowReopenedAtStartFloatsAboveTheMainWindowAndClosesByItsBox) {
  unsigned long record = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithRecordWindow("03031150305030", record));
  EXPECT_TRUE(WaitFor([&] { return D().Above(record, main_); }))
      << "the record window is not stacked above the main window after start-up";
  // Shown beside the main window, not on a request of its own: nothing to call the player for.
  EXPECT_FALSE(D().HasState(record, "_NET_WM_STATE_DEMANDS_ATTENTION"))
      << "the record window asks for the player's attention from its first show";

  // Its fixed size; kwin keeps a framed window at least as tall as its frame, and there the rest
  // below the content shows the content's colour, not another.
  const Extents frame = D().FrameExtents(record);
  const int height = std::max(kRecordHeight, frame.top + frame.bottom);
  EXPECT_TRUE(WaitFor([&] {
    const Geometry g = D().GeometryOf(record);
    return g.width == kRecordWidth && g.height == height;
  })) << "the record window is "
      << D().GeometryOf(record).width << "x" << D().GeometryOf(record).height
      << ", under a frame of " << frame.top << "+" << frame.bottom;
  const Geometry g = D().GeometryOf(record);
  for (const int y : {g.y, g.y + kRecordHeight - 1, g.y + g.height - 1}) {
    EXPECT_TRUE(WaitFor([&] { return D().Colour(g.x + 2, y) == kRecordColour; }))
        << "at " << y - g.y << " from its top the record window shows " << std::hex
        << D().Colour(g.x + 2, y);
  }

  Geometry m = D().GeometryOf(main_);
  D().Click(m.x + m.width / 2, m.y + m.height - 20);
  EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && D().Above(record, main_); }))
      << "a click on the main window hid the record window or put it below";

  // Another window of the program in front hides it; the main window back in front shows it.
  HelpMenu(1);
  const unsigned long help = FindWindow(kHelpTitle);
  ASSERT_NE(help, 0UL) << "the help window did not open";
  EXPECT_TRUE(WaitFor([&] { return !D().Viewable(record); }))
      << "the record window stayed on screen behind the help window";
  ASSERT_TRUE(D().Activate(main_));
  EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && D().Above(record, main_); }))
      << "the record window did not come back with the main window";
  EXPECT_FALSE(WaitFor([&] { return D().ActiveWindow() != main_; }, milliseconds(1000)))
      << "the record window coming back took the activation from the main window";

  Geometry r = D().GeometryOf(record);
  Extents e = D().FrameExtents(record);
  D().Click(r.x + r.width + e.right - 12, r.y - e.top / 2);
  EXPECT_TRUE(WaitFor([&] { return !D().Viewable(record); }))
      << "a click on the record window's close box did not close it";
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(Settings().substr(2 + 5, 1), "0") << "closing the record window was not recorded";
}

// Some managers put a window hidden and shown again where its frame was, a title bar higher.
TEST_P(Desktop, RecordWindowComesBackAtItsOffsetEachTimeItIsShownAgain) {
  unsigned long record = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithRecordWindow("03031150305055", record));
  const std::pair<int, int> offset{30, 55};
  ASSERT_TRUE(WaitFor([&] { return RecordOffset(record) == offset; }))
      << "opened at " << RecordOffset(record).first << ", " << RecordOffset(record).second;

  for (int cycle = 1; cycle <= 3; ++cycle) {
    D().Minimise(main_);
    ASSERT_TRUE(WaitFor([&] { return !D().Viewable(record); }))
        << "cycle " << cycle << ": the record window stayed while the main window was minimised";
    ASSERT_TRUE(D().Activate(main_)) << "cycle " << cycle << ": the main window was not restored";
    EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && RecordOffset(record) == offset; }))
        << "cycle " << cycle << ": after a restore it came back at " << RecordOffset(record).first
        << ", " << RecordOffset(record).second;
  }
  HelpMenu(1);
  const unsigned long help = FindWindow(kHelpTitle);
  ASSERT_NE(help, 0UL) << "the help window did not open";
  for (int cycle = 1; cycle <= 3; ++cycle) {
    ASSERT_TRUE(D().Activate(help));
    ASSERT_TRUE(WaitFor([&] { return !D().Viewable(record); }))
        << "cycle " << cycle << ": the record window stayed behind the help window";
    ASSERT_TRUE(D().Activate(main_));
    EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && RecordOffset(record) == offset; }))
        << "cycle " << cycle << ": with the main window in front again it came back at "
        << RecordOffset(record).first << ", " << RecordOffset(record).second;
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), offset) << "the stored offset crept";
}

TEST_P(Desktop, RecordWindowMovesByItsTitleBarAndKeepsItsOffsetWhenTheMainWindowMoves) {
  unsigned long record = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithRecordWindow("03031150305400", record));
  ASSERT_TRUE(WaitFor([&] { return D().Viewable(record); }));
  const Geometry before = D().GeometryOf(record);

  auto [tx, ty] = TitleBar(record);
  D().Drag(tx, ty, 60, 25);
  // fluxbox starts a move at the pointer's first step with the button held, not at the press.
  const bool fromFirstStep = GetParam() == "fluxbox";
  const int dx = fromFirstStep ? 60 - 60 / 10 : 60, dy = fromFirstStep ? 25 - 25 / 10 : 25;
  ASSERT_TRUE(WaitFor([&] {
    Geometry g = D().GeometryOf(record);
    return g.viewable && g.x == before.x + dx && g.y == before.y + dy;
  })) << "dragging the record window's title bar did not move it by the mouse's way";
  const std::pair<int, int> offset{30 + dx, 400 + dy};
  ASSERT_TRUE(WaitFor([&] { return RecordOffset(record) == offset; }));

  // Dragged by its title bar, then moved by another program, the main window takes the record
  // window along each time.
  auto [mx, my] = TitleBar(main_);
  D().Drag(mx, my, 70, 40);
  EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && RecordOffset(record) == offset; }))
      << "the record window did not keep its offset when the main window was dragged: "
      << RecordOffset(record).first << ", " << RecordOffset(record).second;
  const int places[][2] = {{200, 100}, {120, 60}, {260, 70}, {180, 90}};
  for (const auto& p : places) {
    D().Move(main_, p[0], p[1]);
    EXPECT_TRUE(WaitFor([&] {
      const Geometry m = D().GeometryOf(main_);
      return m.x == p[0] && m.y == p[1] && D().Viewable(record) && RecordOffset(record) == offset;
    })) << "the record window did not follow the main window to "
        << p[0] << ", " << p[1] << ": " << RecordOffset(record).first << ", "
        << RecordOffset(record).second;
  }

  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), offset)
      << "the settings file does not hold the offset the record window was dropped at";
}

// A quick drag of the record window soon after the program has shown or placed it is the player's
// move all the same: a drop within half a second of the show was taken for the manager's place
// and not stored, so the window jumped back at the next switch, reopen or start. Drags of 0.2 s
// begun 100, 200 and 300 ms after the window appears, in each way it appears; each case finds it
// where the case before dropped it.
TEST_P(Desktop, AQuickDragSoonAfterTheRecordWindowAppearsIsKept) {
  using Clock = std::chrono::steady_clock;
  enum class Way { Start, SwitchBack, Reopen, MainDragged };
  struct Case {
    Way way;
    int delay;  // ms from the window's appearing to the press
  };
  const Case cases[] = {
      {Way::Start, 100}, {Way::SwitchBack, 100}, {Way::Reopen, 100}, {Way::MainDragged, 100},
      {Way::Start, 200}, {Way::SwitchBack, 200}, {Way::Reopen, 200}, {Way::MainDragged, 200},
      {Way::Start, 300}, {Way::SwitchBack, 300}, {Way::Reopen, 300}, {Way::MainDragged, 300},
  };
  const char* const names[] = {"at start", "after a switch back", "reopened from the Game menu",
                               "after the main window was dragged"};
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  WritePrefs(kSettingsFileName, "03031150305080");
  const char kOtherTitle[] = "another application";
  Process other(Launch{{"xmessage", "-title", kOtherTitle, kOtherTitle}, D().HelperEnv()});
  unsigned long otherWindow = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<unsigned long> found = D().WindowsTitled(kOtherTitle);
    otherWindow = found.empty() ? 0 : found[0];
    return otherWindow != 0 && D().Viewable(otherWindow);
  })) << "the other application's window did not appear";

  // The record window on screen in its frame, looked for every few milliseconds: when it appears.
  unsigned long record = 0;
  const auto appears = [&](const std::function<bool()>& placed) {
    WaitFor(
        [&] {
          for (unsigned long id : D().WindowsTitled(kRecordTitle)) {
            if (D().Viewable(id) && D().FrameExtents(id).top > 0) record = id;
          }
          return record != 0 && D().Viewable(record) && placed();
        },
        milliseconds(15000), milliseconds(5));
    return Clock::now();
  };
  std::pair<int, int> dropped{30, 80};
  std::string droppedBy = "the settings";
  Clock::duration startup = milliseconds(30);  // xdotool's, from its launch to its first step
  for (const Case& c : cases) {
    const std::string what =
        std::string(names[static_cast<int>(c.way)]) + " at " + std::to_string(c.delay) + " ms";
    SCOPED_TRACE(what);
    const auto always = [] { return true; };
    Clock::time_point appeared;
    switch (c.way) {
      case Way::Start:
        if (program_.Started()) {
          ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
          EXPECT_EQ(StoredOffsets(), dropped) << "the drop " << droppedBy << " was not stored";
        }
        record = 0;
        LaunchProgram();
        appeared = appears(always);
        break;
      case Way::SwitchBack:
        ASSERT_TRUE(D().Activate(otherWindow));
        ASSERT_TRUE(WaitFor([&] { return !D().Viewable(record); }));
        D().Tool("xdotool windowactivate " + std::to_string(main_));
        appeared = appears(always);
        break;
      case Way::Reopen: {
        D().RequestClose(record);
        ASSERT_TRUE(WaitFor([&] { return !D().Viewable(record); }));
        record = 0;
        // "対戦成績...", chosen by a key of its own, after which the window is looked for at once.
        ASSERT_TRUE(OpenFirstMenu());
        D().Key("Right Right Up Up");
        D().Tool("xdotool key Return");
        appeared = appears(always);
        break;
      }
      case Way::MainDragged: {
        // Quick too, so that the record window follows it to its last place as the button goes
        // up: that is when it appears there.
        const Geometry m = D().GeometryOf(main_);
        const auto [mx, my] = TitleBar(main_);
        Process drag =
            D().StartQuickDrag(mx, my, m.x > 200 ? -40 : 40, m.y > 150 ? -30 : 30, milliseconds(0));
        appeared = appears([&] {
          const Geometry now = D().GeometryOf(main_);
          return !drag.Running() && (now.x != m.x || now.y != m.y) &&
                 RecordOffset(record) == dropped;
        });
        break;
      }
    }
    ASSERT_NE(record, 0UL) << "the record window did not appear";
    if (c.way == Way::Start) {
      main_ = FindWindow(kMainTitle);
      ASSERT_NE(main_, 0UL) << "the main window never appeared";
    }

    // Dragged by its title bar towards the middle of the main window, pressed at the delay as
    // near as xdotool's start, timed at the case before, allows; the press is seen on the server.
    const auto [tx, ty] = TitleBar(record);
    const std::pair<int, int> from = RecordOffset(record);
    const auto launched = Clock::now();
    const auto wait = std::chrono::duration_cast<milliseconds>(milliseconds(c.delay) -
                                                               (launched - appeared) - startup);
    const int dx = from.first > 50 ? -40 : 40, dy = from.second > 95 ? -30 : 30;
    Process drag = D().StartQuickDrag(tx, ty, dx, dy, wait);
    WaitFor([&] { return D().LeftButtonDown() || !drag.Running(); }, milliseconds(5000),
            milliseconds(1));
    const auto pressed = Clock::now();
    startup = pressed - launched - std::max(wait, milliseconds(0));
    std::printf("%s: pressed %lld ms after it appeared\n", what.c_str(),
                static_cast<long long>(
                    std::chrono::duration_cast<milliseconds>(pressed - appeared).count()));
    EXPECT_EQ(from, dropped) << "it appeared at " << from.first << ", " << from.second
                             << ", not where it was dropped " << droppedBy << ": " << dropped.first
                             << ", " << dropped.second;
    ASSERT_EQ(drag.WaitExit(milliseconds(20000)), 0) << "xdotool did not drag";
    // Where it comes to rest: a loaded manager may take a while to catch up with the pointer. A
    // drag the manager did not take (one that moved nothing) tells nothing of the program.
    std::pair<int, int> now = RecordOffset(record);
    int same = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          same = std::exchange(now, RecordOffset(record)) == now ? same + 1 : 0;
          return same >= 4;
        },
        milliseconds(15000), milliseconds(250)))
        << "the record window did not come to rest";
    if (now == from) {
      std::printf("%s: %s did not move it\n", what.c_str(), GetParam().c_str());
      continue;
    }
    dropped = now;
    droppedBy = what;
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), dropped) << "the drop " << droppedBy << " was not stored";
}

// An offset stored where the window system told no positions lay over the menu bar.
TEST_P(Desktop, AStoredOffsetOverTheMenuBarLeavesTheMenusToThePlayer) {
  unsigned long record = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithRecordWindow("03031150004982", record));
  // The first opening's place: lower where a title bar is taller than 30, by the record window's
  // own or, until the manager has framed it, the main window's.
  const auto atFirstPlace = [&] {
    const auto [dx, dy] = RecordOffset(record);
    const int tallest = std::max(D().FrameExtents(record).top, D().FrameExtents(main_).top);
    return dx == 30 && dy >= std::max(30, D().FrameExtents(record).top) &&
           dy <= std::max(30, tallest);
  };
  EXPECT_TRUE(WaitFor(atFirstPlace))
      << "placed at " << RecordOffset(record).first << ", " << RecordOffset(record).second;
  EXPECT_TRUE(OpenFirstMenu()) << "a click on the menu bar opened no menu";
  D().Key("Escape");
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), std::pair(30, 30));
}

// The record window opens 30 pixels below the main window's content corner, where a tall title
// bar (kwin's) reached up over the menu bar: there a click on a menu title opened nothing.
TEST_P(Desktop, WithTheRecordWindowAtItsFirstPlaceEveryMenuTitleOpensByAClickInItsMiddle) {
  unsigned long record = 0;
  ASSERT_NO_FATAL_FAILURE(StartWithRecordWindow("03031150305030", record));
  ASSERT_NO_FATAL_FAILURE(ExpectTheMenusLeftToThePlayer(record));
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

// Opened from the menu after a fresh start, before the main window had moved, the record window
// went where an unframed main window would have had it: the manager framed the main window after
// it first showed it, and the program learnt of the frame only at a move.
TEST_P(Desktop, OpenedFromTheGameMenuAfterAFreshStartTheRecordWindowLeavesTheMenusToThePlayer) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GameMenu(2);  // "対戦成績..."
  const unsigned long record = FindWindow(kRecordTitle);
  ASSERT_NE(record, 0UL) << "\"対戦成績...\" did not open the record window";
  ASSERT_NO_FATAL_FAILURE(ExpectTheMenusLeftToThePlayer(record));
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), std::pair(30, 30)) << "the first place was stored as the player's";
}

// Another application in front hides the record window, the main window back in front shows it
// again. kwin put it in the screen's corner now and then as it showed it, and the program stored
// that corner as the player's offset.
TEST_P(Desktop, SwitchingToAnotherApplicationAndBackNeitherMovesTheRecordWindowNorItsOffset) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  GameMenu(2);  // "対戦成績..."
  const unsigned long record = FindWindow(kRecordTitle);
  ASSERT_NE(record, 0UL) << "\"対戦成績...\" did not open the record window";
  std::pair<int, int> offset;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::pair<int, int> before = std::exchange(offset, RecordOffset(record));
        return RecordOverBars(record) <= 0 && offset == before;
      },
      milliseconds(15000), milliseconds(300)))
      << "the record window's frame lies over " << RecordOverBars(record)
      << " rows of the main window's bars";

  const char kOtherTitle[] = "another application";
  Process other(Launch{{"xmessage", "-title", kOtherTitle, kOtherTitle}, D().HelperEnv()});
  unsigned long otherWindow = 0;
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<unsigned long> found = D().WindowsTitled(kOtherTitle);
    otherWindow = found.empty() ? 0 : found[0];
    return otherWindow != 0 && D().Viewable(otherWindow);
  })) << "the other application's window did not appear";
  for (int time = 1; time <= 10; ++time) {
    ASSERT_TRUE(D().Activate(otherWindow)) << "switch " << time;
    ASSERT_TRUE(WaitFor([&] { return !D().Viewable(record); }))
        << "switch " << time << ": the record window stayed on screen behind another application";
    ASSERT_TRUE(D().Activate(main_)) << "switch " << time;
    EXPECT_TRUE(WaitFor([&] { return D().Viewable(record) && RecordOffset(record) == offset; }))
        << "switch " << time << ": the record window came back at " << RecordOffset(record).first
        << ", " << RecordOffset(record).second << ", not at " << offset.first << ", "
        << offset.second;
    EXPECT_FALSE(WaitFor([&] { return RecordOffset(record) != offset; }, milliseconds(1000)))
        << "switch " << time << ": the record window moved on to " << RecordOffset(record).first
        << ", " << RecordOffset(record).second;
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), std::pair(30, 30)) << "a switch was stored as the player's move";
}

// kwin brings a window asked for off the screen back onto it, over the board. The player did not
// put it there, so the stored offset stays as it was.
TEST_P(Desktop, AStoredOffsetOffTheScreenIsKeptWhereverTheManagerPutsTheWindow) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop("800x600x24"));
  WritePrefs(kSettingsFileName, "03031157005030");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const unsigned long record = FindWindow(kRecordTitle);
  ASSERT_NE(record, 0UL) << "the record window was not reopened at start-up";
  // Framed, so placed: a manager places a window before it frames it on screen.
  ASSERT_TRUE(WaitFor([&] { return D().FrameExtents(record).top > 0; }))
      << "the record window was never framed";
  const std::pair<int, int> shown = RecordOffset(record);
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), std::pair(700, 30))
      << "the manager's place for it was stored, at " << shown.first << ", " << shown.second;
}

// The About box is modal from its first show; shown twice to become modal, it stayed away under
// some managers while the program sat in its modal loop.
TEST_P(Desktop, TheAboutBoxAppearsEveryTimeAndAnyKeyClosesIt) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  for (int time = 1; time <= 5; ++time) {
    HelpMenu(0);
    const unsigned long about = FindWindow(kAboutTitle);
    ASSERT_NE(about, 0UL) << "the About box did not appear the " << time << ". time";
    D().Key("a");
    ASSERT_TRUE(WaitFor([&] { return !D().Viewable(about); }))
        << "the About box stayed open the " << time << ". time";
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

// At twice the scale on a small screen the window does not fit; its title and menu bars do.
TEST_P(Desktop, OnASmallScreenAtTwiceTheScaleTheMenuBarAndTitleBarStayOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop("800x600x24"));
  ASSERT_NO_FATAL_FAILURE(StartProgram({{"QT_SCALE_FACTOR", "2"}}));
  ASSERT_TRUE(WaitFor([&] { return D().GeometryOf(main_).height > 2 * kMainContent; }));
  const Geometry m = D().GeometryOf(main_);
  EXPECT_GE(m.y, 0) << "the menu bar is above the screen";
  EXPECT_GE(m.x, 0);
  // icewm keeps a window taller than its work area with the client's top at the screen's top,
  // wherever it is asked to go: there the title bar stays above.
  if (GetParam() != "icewm") {
    EXPECT_TRUE(WaitFor([&] { return D().GeometryOf(main_).y - D().FrameExtents(main_).top >= 0; }))
        << "the title bar is above the screen: "
        << D().GeometryOf(main_).y - D().FrameExtents(main_).top;
  }
  EXPECT_TRUE(OpenFirstMenu()) << "a click on the menu bar opened no menu";
  D().Key("Escape");
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

TEST_P(Desktop, RosterWindowSurvivesCloseAndMinimiseRequestsAndKeepsEveryGame) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  // The strong computer level against the weak one, whose games end soonest; the roster records.
  WritePrefs(kSettingsFileName, "03131050305030");
  WritePrefs(kRosterFileName, "0\t1\t0\r");
  ASSERT_NO_FATAL_FAILURE(StartProgram());

  ShowRoster();
  const unsigned long roster = FindWindow(kRosterTitle);
  ASSERT_NE(roster, 0UL) << "\"対戦設定...\" did not show the roster window";
  ASSERT_TRUE(D().Activate(roster));
  // openbox closes on Alt+F4 whatever a window asks for; metacity and icewm offer no close for a
  // window without a close box, so the request goes as they would send it.
  if (GetParam() == "openbox") {
    D().Key("alt+F4");
  } else {
    D().RequestClose(roster);
  }
  ASSERT_TRUE(WaitFor([&] { return !D().Viewable(roster); }))
      << "the window manager's close request left the roster window on screen";
  ASSERT_TRUE(program_.Running()) << "the program ended on the close request";

  ShowRoster();
  ASSERT_TRUE(WaitFor([&] { return D().Viewable(roster); }))
      << "\"対戦設定...\" did not bring the roster window back after a close request";
  // icewm keeps to the window's wish for no minimise box and does not minimise it at all; there it
  // goes away by a close request again, as it would cover the main window's buttons.
  if (GetParam() == "icewm") {
    D().RequestClose(roster);
    ASSERT_TRUE(WaitFor([&] { return !D().Viewable(roster); }));
  } else {
    D().Minimise(roster);
    ASSERT_TRUE(WaitFor([&] { return !D().Viewable(roster); }))
        << "the roster window was not minimised";
    ShowRoster();
    ASSERT_TRUE(WaitFor([&] { return D().Viewable(roster); }))
        << "\"対戦設定...\" did not bring the minimised roster window back";
    D().Minimise(roster);
  }

  for (int game = 1; game <= 2; ++game) {
    ASSERT_TRUE(PlayGame(D(), main_)) << "game " << game << " did not start or end (menus greyed?)";
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(RecordedGamesIn(config_ / kRosterFileName), 2)
      << "not every game is in the roster file:\n"
      << ReadFile(config_ / kRosterFileName);
}

// A manager may maximise a window whatever it asks for (fluxbox does, by its window menu, its
// Alt+F10 or a pager's request); the fixed-size main window goes back to its size, and the record
// window, moved along, keeps its offset: fluxbox reports some of its places again late. The others
// keep to the window's wish for no maximise and leave it as it is; that they do is checked too, so
// that the case never passes on a maximise that did not happen. The main window's place is not
// checked: now and then fluxbox leaves it where it maximised it.
TEST_P(Desktop, TheMainWindowKeepsItsSizeAndTheRecordWindowItsOffsetWhenAskedToMaximise) {
  const bool maximises = GetParam() == "fluxbox";
  unsigned long record = 0;
  // The program then tells each time it asks the manager to leave the maximised state: a
  // maximise undone at once shows nowhere else.
  ASSERT_NO_FATAL_FAILURE(
      StartWithRecordWindow("03031150305400", record, {{"RS_WINDOW_MANAGER_LOG", "1"}}));
  ASSERT_TRUE(WaitFor([&] { return D().Viewable(main_) && D().Viewable(record); }));
  const std::pair<int, int> offset{30, 400};
  ASSERT_TRUE(WaitFor([&] { return RecordOffset(record) == offset; }));
  const Geometry before = D().GeometryOf(main_);
  const auto unchanged = [&] {
    const Geometry g = D().GeometryOf(main_);
    return g.width == before.width && g.height == before.height &&
           !D().HasState(main_, "_NET_WM_STATE_MAXIMIZED_VERT") &&
           !D().HasState(main_, "_NET_WM_STATE_MAXIMIZED_HORZ") && RecordOffset(record) == offset;
  };
  const auto report = [&] {
    const Geometry g = D().GeometryOf(main_);
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) +
           ", " + std::to_string(g.y) + ", the record window at " +
           std::to_string(RecordOffset(record).first) + ", " +
           std::to_string(RecordOffset(record).second);
  };
  const auto undone = [&] {
    const std::string log = ReadFile(tmp_ / "program.log");
    int times = 0;
    for (std::size_t at = 0; (at = log.find("window-manager: asked to leave the maximised state",
                                            at)) != std::string::npos;
         ++at)
      ++times;
    return times;
  };
  // The manager may take a moment to maximise it, and the program a moment more to go back.
  const auto check = [&](const std::function<void()>& ask, const char* how) {
    const int asked = undone();
    ask();
    if (maximises) {
      EXPECT_TRUE(WaitFor([&] { return undone() > asked; }))
          << GetParam() << " did not maximise the main window " << how;
    } else {
      EXPECT_FALSE(WaitFor([&] { return undone() > asked || !unchanged(); }, milliseconds(1500)))
          << GetParam() << " maximised the main window " << how;
    }
    EXPECT_TRUE(WaitFor(unchanged)) << how << " the main window is " << report();
  };
  // fluxbox's late reports come in some rounds only.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    check([&] { D().RequestMaximise(main_); }, "on a request");
    ASSERT_TRUE(D().Activate(main_));
    check([&] { D().Key("alt+F10"); }, "on Alt+F10");
  }
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
  EXPECT_EQ(StoredOffsets(), offset) << "the stored offset moved";
}

TEST_P(Desktop, EveryWindowAsksTheWindowManagerForItsOwnBoxesAndShowsTheProgramsIcon) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ShowRoster();
  const unsigned long roster = FindWindow(kRosterTitle);
  GameMenu(2);  // "対戦成績..."
  const unsigned long record = FindWindow(kRecordTitle);
  HelpMenu(1);
  const unsigned long help = FindWindow(kHelpTitle);
  HelpMenu(0);
  const unsigned long about = FindWindow(kAboutTitle);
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
    std::vector<unsigned> h = D().MotifHints(c.id);
    ASSERT_EQ(h.size(), 3U) << c.window << " window sets no hints";
    EXPECT_TRUE(h[0] & kFunctions) << c.window;
    EXPECT_EQ(h[1], c.functions) << c.window << " window asks for other boxes";
  }
  // The program's icon on each, in the sizes built into the program, and the names a task bar
  // matches it to the menu entry by: its class and its desktop file name.
  const std::vector<std::pair<int, int>> icon = {{16, 16}, {32, 32}, {48, 48}, {128, 128}};
  std::vector<Case> every(std::begin(cases), std::end(cases));
  every.push_back({"About", about, 0});
  for (const Case& c : every) {
    std::vector<std::pair<int, int>> sizes = D().IconSizes(c.id);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, icon) << c.window << " window shows no icon of the program's";
    const std::string wmClass = D().TextProperty(c.id, "WM_CLASS");  // instance\0class\0
    EXPECT_EQ(wmClass.substr(wmClass.find('\0') + 1), std::string("RuvakiSendoru\0", 14))
        << c.window;
    EXPECT_EQ(D().TextProperty(c.id, "_KDE_NET_WM_DESKTOP_FILE"),
              "io.github.ruvakisendoru.RuvakiSendoru")
        << c.window;
  }

  std::vector<unsigned> h = D().MotifHints(about);
  ASSERT_EQ(h.size(), 3U) << "the About box sets no hints";
  EXPECT_TRUE((h[0] & kDecorations) && h[2] == 0) << "the About box asks for a frame";
  D().Key("a");  // any key closes the About box
  EXPECT_TRUE(WaitFor([&] { return !D().Viewable(about); })) << "the About box stayed open";
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

TEST_P(Desktop, TabMovesThroughTheRosterWindowInItsOrder) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop());
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ShowRoster();
  const unsigned long roster = FindWindow(kRosterTitle);
  ASSERT_NE(roster, 0UL) << "\"対戦設定...\" did not show the roster window";
  ASSERT_TRUE(D().Activate(roster));
  // From the name field: "閉じる", "有効", "削除可" and back; the buttons, the popup and the
  // lists are no tab stops. Space on "閉じる" hides the window.
  D().Key("Tab Tab Tab Tab Tab space");
  EXPECT_TRUE(WaitFor([&] { return !D().Viewable(roster); }, milliseconds(3000)))
      << "five Tabs from the name field did not reach \"閉じる\"";

  ShowRoster();
  ASSERT_TRUE(WaitFor([&] { return D().Viewable(roster); }));
  ASSERT_TRUE(D().Activate(roster));
  // The window comes back with the focus where it left it, on "閉じる".
  D().Key("shift+Tab shift+Tab shift+Tab shift+Tab space");
  EXPECT_TRUE(WaitFor([&] { return !D().Viewable(roster); }, milliseconds(3000)))
      << "four Shift+Tabs from \"閉じる\" did not come back to it";
  ASSERT_TRUE(QuitProgram()) << "the program did not quit cleanly";
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, Desktop,
                         ::testing::Values("openbox", "metacity", "icewm", "kwin", "fluxbox"),
                         [](const ::testing::TestParamInfo<std::string>& manager) {
                           return manager.param;
                         });

}  // namespace
