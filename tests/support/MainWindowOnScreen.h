#pragma once
// The program's main window as a player sees it on a virtual desktop: its 333-pixel square content
// below the menu bar, the quit button in its top-left corner and the start button in its top-right
// one, each 30 pixels square and 5 pixels from the edges.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "tests/support/VirtualDesktop.h"

inline constexpr int kMainContent = 333;

// The top-left corner of the content on the screen.
inline std::pair<int, int> MainContentOrigin(const VirtualDesktop& desktop, unsigned long main) {
  const VirtualDesktop::Geometry g = desktop.GeometryOf(main);
  return {g.x, g.y + g.height - kMainContent};
}

inline void ClickQuitButton(const VirtualDesktop& desktop, unsigned long main) {
  const auto [x, y] = MainContentOrigin(desktop, main);
  desktop.Click(x + 20, y + 20);
}

inline void ClickStartButton(const VirtualDesktop& desktop, unsigned long main) {
  const auto [x, y] = MainContentOrigin(desktop, main);
  desktop.Click(x + 313, y + 20);
}

// Clicks the menu bar's first title and waits for its menu to open, clicking again should the
// click have opened none: keys sent before it has would go to the window instead.
inline bool OpenFirstMenu(const VirtualDesktop& desktop, unsigned long main) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    desktop.Activate(main);
    const VirtualDesktop::Geometry g = desktop.GeometryOf(main);
    if (desktop.ClickForPopUp(g.x + 15, g.y + 8) != 0) return true;
  }
  return false;
}

// Opens the levels of "効果音", the last item of the "ゲーム" menu, by keyboard and moves to level
// (0 loudest, 9 "消音") from current, the one in use, which is disabled and passed over; Return
// then chooses it. The first title opens "ファイル", two steps right reach "ゲーム", a step up
// wraps to its last item.
inline bool OpenSoundLevel(const VirtualDesktop& desktop, unsigned long main, int level,
                           int current) {
  if (!OpenFirstMenu(desktop, main)) return false;
  std::string keys = "Right Right Up Right";
  for (int i = level > current ? 1 : 0; i < level; ++i) keys += " Down";
  desktop.Key(keys);
  return true;
}

// Whether the start button shows its green arrow, as between games; while a game runs the arrow is
// grey. Told by the picture itself, not by a change from what the screen showed before: a window
// that has just gone leaves its pixels there until the program has drawn again, which a loaded
// machine may put off for seconds.
inline bool StartButtonShowsItsArrow(const VirtualDesktop& desktop, unsigned long main) {
  const auto [x, y] = MainContentOrigin(desktop, main);
  int green = 0;
  for (const std::uint32_t c : desktop.Colours(x + 298 + 5, y + 5 + 5, 20, 20)) {
    const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
    if (g - std::max(r, b) > 60) ++green;
  }
  return green >= 20;
}

// Starts a game with Ctrl+T and waits until it is over and the start button is back as it was.
inline bool PlayGame(const VirtualDesktop& desktop, unsigned long main) {
  using std::chrono::milliseconds;
  if (!desktop.Activate(main)) return false;
  if (!WaitFor([&] { return StartButtonShowsItsArrow(desktop, main); }, milliseconds(30000)))
    return false;
  desktop.Key("ctrl+t");
  if (!WaitFor([&] { return !StartButtonShowsItsArrow(desktop, main); }, milliseconds(30000)))
    return false;
  return WaitFor([&] { return StartButtonShowsItsArrow(desktop, main); }, milliseconds(240000));
}
