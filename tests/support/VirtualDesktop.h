#pragma once
// A virtual X server (Xvfb) with a window manager on it, and what a player does there: windows
// found by their titles, read as UTF-8 whatever the locale; their places, stacking and state read
// from the server; keys and the mouse driven with xdotool. Each desktop has a display of its own,
// which the server picks itself, so desktops never collide.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Process.h"

class VirtualDesktop {
 public:
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;  // the window's content area on the screen
    bool viewable = false;
  };
  struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;  // of the window manager's frame
  };

  // Starts the server with a screen of this size and the manager (openbox, metacity, icewm, kwin
  // or fluxbox; none when empty), each with its settings, home and log in folder. Ready() tells
  // whether both came up and the manager frames windows.
  explicit VirtualDesktop(std::filesystem::path folder, std::string manager = "openbox",
                          std::string screen = "1024x768x24");
  ~VirtualDesktop();
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Display() const { return display_; }
  const std::string& Manager() const { return manager_; }
  // The server's and the manager's logs.
  std::string Logs() const;

  // Every helper on this display gets this environment: a search path, a UTF-8 locale, a home of
  // its own and the display.
  Env HelperEnv() const;
  // The output of an X utility on this display; none runs longer than 20 s.
  std::string Tool(const std::string& commandLine) const;

  // The window of process pid with this title (viewable, if asked), waited for; 0 when none comes.
  unsigned long WindowOf(pid_t pid, const std::string& title, bool viewable = true,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) const;
  // The top-level windows that the window manager lists with this title, of any process.
  std::vector<unsigned long> WindowsTitled(const std::string& title) const;
  // Its _NET_WM_NAME, or its WM_NAME where a program sets only that (an X toolkit's).
  std::string Title(unsigned long id) const;
  // A property of 8-bit units of any type (WM_CLASS, a UTF8_STRING), as bytes; "" when the window
  // has none.
  std::string TextProperty(unsigned long id, const char* name) const;
  Geometry GeometryOf(unsigned long id) const;
  bool Viewable(unsigned long id) const { return GeometryOf(id).viewable; }
  Extents FrameExtents(unsigned long id) const;
  // The managed windows from bottom to top.
  std::vector<unsigned long> Stacking() const;
  bool Above(unsigned long upper, unsigned long lower) const;
  unsigned long ActiveWindow() const;
  // Whether the pointer's left button is down now.
  bool LeftButtonDown() const;
  // The window that has the keyboard as the X server sees it (where xdotool's keys go).
  unsigned long InputFocus() const;
  // What the window asks of the window manager: {flags, functions, decorations}; empty if none.
  std::vector<unsigned> MotifHints(unsigned long id) const;
  // The sizes of the icons the window gives the window manager (_NET_WM_ICON), {width, height}
  // each, in its order.
  std::vector<std::pair<int, int>> IconSizes(unsigned long id) const;
  // Whether the window's state (_NET_WM_STATE) holds this one ("_NET_WM_STATE_MAXIMIZED_VERT").
  bool HasState(unsigned long id, const char* state) const;
  // The pop-up windows on screen (override-redirect and viewable): an open menu is one of them.
  std::set<unsigned long> PopUps() const;
  // The colour of one pixel of the screen, 0xRRGGBB.
  std::uint32_t Colour(int x, int y) const;
  // The colours of a rectangle of the screen, row by row; empty when it cannot be read.
  std::vector<std::uint32_t> Colours(int left, int top, int width, int height) const;

  // Activates the window and waits until it is the active one.
  bool Activate(unsigned long id) const;
  // The close request a window manager sends when the user closes a window (WM_DELETE_WINDOW).
  void RequestClose(unsigned long id) const;
  void Minimise(unsigned long id) const;
  // The request a pager or wmctrl sends to maximise a window (_NET_WM_STATE, both directions).
  void RequestMaximise(unsigned long id) const;
  void Move(unsigned long id, int x, int y) const;
  // Keys as xdotool names them, separated by spaces ("ctrl+q", "Tab Tab space").
  void Key(const std::string& keys) const;
  void Type(const std::string& text) const;
  void Click(int x, int y) const;
  // Presses the left button at (x, y), moves in ten equal steps to (x + dx, y + dy) and releases.
  void Drag(int x, int y, int dx, int dy) const;
  // Starts a quick drag and returns at once: the pointer to (x, y), and after wait the left button
  // pressed there, moved to (x + dx, y + dy) in five steps and released, 0.2 s from press to
  // release. The drag ends with the process returned.
  Process StartQuickDrag(int x, int y, int dx, int dy, std::chrono::milliseconds wait) const;
  // Clicks at (x, y) and returns the pop-up window that the click opened within 5 s; 0 when none.
  unsigned long ClickForPopUp(int x, int y) const;

 private:
  bool BringUp(const std::string& screen);
  bool Framing();
  void TearDown();
  xcb_atom_t Atom(const char* name) const;
  std::vector<std::uint32_t> Property(unsigned long id, const char* name, xcb_atom_t type,
                                      std::uint32_t longest = 4096) const;

  std::filesystem::path folder_;
  std::string manager_;
  std::string display_;
  Process xvfb_, wm_;
  xcb_connection_t* x_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_window_t probe_ = 0;
  std::chrono::steady_clock::time_point probeMapped_;
  bool ready_ = false;
};
