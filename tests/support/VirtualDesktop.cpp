#include "tests/support/VirtualDesktop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// Reads the display name that `Xvfb -displayfd N` writes to its end of a pipe; empty when the
// server says nothing within 20 s. Closes fd.
std::string ReadDisplayName(int fd) {
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    number += c;
  }
  ::close(fd);
  const std::size_t newline = number.find('\n');
  return newline == std::string::npos ? std::string() : ":" + number.substr(0, newline);
}

}  // namespace

VirtualDesktop::VirtualDesktop(fs::path folder, std::string manager, std::string screen)
    : folder_(std::move(folder)), manager_(std::move(manager)) {
  std::error_code ec;
  fs::create_directories(folder_ / "wm", ec);
  // A server that wrote its display number can still refuse its first clients: on a busy machine
  // another server going up or down at the same moment can take the socket's name from under it.
  // That is the test machine's trouble, not the program's, so the desktop is built again.
  for (int attempt = 1; attempt <= 3 && !ready_; ++attempt) {
    if (attempt > 1) {
      std::ofstream(folder_ / "xvfb.log", std::ios::app)
          << "(display " << display_ << " did not come up; starting another)\n";
      TearDown();
    }
    ready_ = BringUp(screen);
  }
}

bool VirtualDesktop::BringUp(const std::string& screen) {
  const fs::path home = folder_ / "wm";
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  {
    // Servers of one test process pick their displays one after another, not racing each other
    // for the same number.
    static std::mutex picking;
    std::lock_guard<std::mutex> one(picking);
    // Keys do not repeat: on a busy machine xdotool can be held up between a key's press and its
    // release for longer than the repeat delay, and the program would see the key pressed again.
    xvfb_ = Process(
        Launch{{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-r"},
               ::HelperEnv(home),
               folder_ / "xvfb.log",
               -1,
               fds[1]});
    ::close(fds[1]);
    display_ = ReadDisplayName(fds[0]);
  }
  if (display_.empty()) return false;
  x_ = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(x_)) return false;
  root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
  if (manager_.empty()) return true;

  // Each manager with its settings in the test's folder, none of the user's.
  Env env = HelperEnv();
  env["XDG_CONFIG_HOME"] = home.string();
  env["XDG_CACHE_HOME"] = home.string();
  env["XDG_DATA_HOME"] = home.string();
  std::vector<std::string> argv = {manager_};
  if (manager_ == "metacity") {
    env["GSETTINGS_BACKEND"] = "memory";  // no settings daemon on the test's display
    argv.push_back("--sm-disable");
  } else if (manager_ == "kwin") {
    // No compositing: windows drawn straight to the virtual screen, where the tests read their
    // pixels. No session bus either: kwin frames and places windows without one, only its global
    // shortcuts (Alt+F4, Alt+F3) go.
    argv = {"kwin_x11"};
    env["KWIN_COMPOSE"] = "N";
    env["QT_QPA_PLATFORM"] = "xcb";
  } else if (manager_ == "fluxbox") {
    // Its style would set a wallpaper by a helper that opens a window of its own when it fails.
    fs::create_directories(home / ".fluxbox");
    std::ofstream(home / ".fluxbox" / "overlay") << "background: none\n";
  }
  wm_ = Process(Launch{argv, env, folder_ / "wm.log"});
  bool framing = false;
  WaitFor([&] { return (framing = Framing()) || !wm_.Running(); }, milliseconds(30000));
  return framing && wm_.Running();
}

// A manager announces itself (_NET_SUPPORTING_WM_CHECK) some time before it frames the windows
// that appear: kwin loads its decorations in between. It is ready once it has framed a window of
// the desktop's own, which goes again at once. A window mapped while the manager starts may be
// passed over (openbox), so one that stays unframed for a second is made again.
bool VirtualDesktop::Framing() {
  if (Property(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (probe_ && now - probeMapped_ > std::chrono::seconds(1)) {
    xcb_destroy_window(x_, probe_);
    probe_ = 0;
  }
  if (!probe_) {
    probe_ = xcb_generate_id(x_);
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, probe_, root_, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(x_, probe_);
    xcb_flush(x_);
    probeMapped_ = now;
  }
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_, xcb_query_tree(x_, probe_), nullptr);
  const bool framed = tree && tree->parent != root_;
  std::free(tree);
  if (framed) {
    xcb_destroy_window(x_, probe_);
    xcb_flush(x_);
    probe_ = 0;
  }
  return framed;
}

void VirtualDesktop::TearDown() {
  wm_.Terminate();
  if (x_) xcb_disconnect(x_);
  x_ = nullptr;
  root_ = 0;
  probe_ = 0;
  xvfb_.Terminate();
}

VirtualDesktop::~VirtualDesktop() { TearDown(); }

std::string VirtualDesktop::Logs() const {
  std::string logs = "xvfb.log:\n" + ReadFile(folder_ / "xvfb.log") + "\n";
  if (!manager_.empty())
    logs += "wm.log (" + manager_ + "):\n" + ReadFile(folder_ / "wm.log") + "\n";
  return logs;
}

Env VirtualDesktop::HelperEnv() const {
  Env env = ::HelperEnv(folder_ / "wm");
  env["DISPLAY"] = display_;
  return env;
}

std::string VirtualDesktop::Tool(const std::string& commandLine) const {
  return Output(Words(commandLine), HelperEnv());
}

xcb_atom_t VirtualDesktop::Atom(const char* name) const {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      x_, xcb_intern_atom(x_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return atom;
}

std::vector<std::uint32_t> VirtualDesktop::Property(unsigned long id, const char* name,
                                                    xcb_atom_t type, std::uint32_t longest) const {
  std::vector<std::uint32_t> values;
  if (!x_) return values;
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      x_, xcb_get_property(x_, 0, static_cast<xcb_window_t>(id), Atom(name), type, 0, longest),
      nullptr);
  if (r && r->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    values.assign(data, data + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return values;
}

std::string VirtualDesktop::TextProperty(unsigned long id, const char* name) const {
  std::string text;
  if (!x_) return text;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(x_,
                             xcb_get_property(x_, 0, static_cast<xcb_window_t>(id), Atom(name),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                             nullptr);
  if (r && r->format == 8)
    text.assign(static_cast<const char*>(xcb_get_property_value(r)),
                static_cast<std::size_t>(xcb_get_property_value_length(r)));
  std::free(r);
  return text;
}

std::string VirtualDesktop::Title(unsigned long id) const {
  std::string title;
  if (!x_) return title;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(x_,
                             xcb_get_property(x_, 0, static_cast<xcb_window_t>(id),
                                              Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 256),
                             nullptr);
  if (r) {
    title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                 static_cast<std::size_t>(xcb_get_property_value_length(r)));
    std::free(r);
  }
  return title.empty() ? TextProperty(id, "WM_NAME") : title;
}

unsigned long VirtualDesktop::WindowOf(pid_t pid, const std::string& title, bool viewable,
                                       milliseconds limit) const {
  unsigned long found = 0;
  WaitFor(
      [&] {
        // Every window of the tree, as the manager may have put the program's inside its frames.
        std::deque<xcb_window_t> todo = {root_};
        while (!todo.empty()) {
          const xcb_window_t w = todo.front();
          todo.pop_front();
          const std::vector<std::uint32_t> owner = Property(w, "_NET_WM_PID", XCB_ATOM_CARDINAL);
          if (!owner.empty() && owner[0] == static_cast<std::uint32_t>(pid) && Title(w) == title &&
              (!viewable || Viewable(w))) {
            found = w;
            return true;
          }
          xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_, xcb_query_tree(x_, w), nullptr);
          if (!tree) continue;
          const xcb_window_t* children = xcb_query_tree_children(tree);
          todo.insert(todo.end(), children, children + xcb_query_tree_children_length(tree));
          std::free(tree);
        }
        return false;
      },
      limit);
  return found;
}

std::vector<unsigned long> VirtualDesktop::WindowsTitled(const std::string& title) const {
  std::vector<unsigned long> found;
  for (std::uint32_t id : Property(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
    if (Title(id) == title) found.push_back(id);
  return found;
}

VirtualDesktop::Geometry VirtualDesktop::GeometryOf(unsigned long id) const {
  Geometry g;
  if (!x_) return g;
  const auto w = static_cast<xcb_window_t>(id);
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, w), nullptr);
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, w, root_, 0, 0), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, w), nullptr);
  if (size && at && attributes) {
    g = {at->dst_x, at->dst_y, size->width, size->height,
         attributes->map_state == XCB_MAP_STATE_VIEWABLE};
  }
  std::free(size);
  std::free(at);
  std::free(attributes);
  return g;
}

VirtualDesktop::Extents VirtualDesktop::FrameExtents(unsigned long id) const {
  const std::vector<std::uint32_t> e = Property(id, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  if (e.size() != 4) return {};
  return {static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]),
          static_cast<int>(e[3])};
}

std::vector<unsigned long> VirtualDesktop::Stacking() const {
  const std::vector<std::uint32_t> ids =
      Property(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  return {ids.begin(), ids.end()};
}

bool VirtualDesktop::Above(unsigned long upper, unsigned long lower) const {
  const std::vector<unsigned long> s = Stacking();
  const auto u = std::find(s.begin(), s.end(), upper), l = std::find(s.begin(), s.end(), lower);
  return u != s.end() && l != s.end() && u > l;
}

unsigned long VirtualDesktop::ActiveWindow() const {
  const std::vector<std::uint32_t> id = Property(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
  return id.empty() ? 0 : id[0];
}

bool VirtualDesktop::LeftButtonDown() const {
  if (!x_) return false;
  xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(x_, xcb_query_pointer(x_, root_), nullptr);
  const bool down = r && (r->mask & XCB_BUTTON_MASK_1);
  std::free(r);
  return down;
}

unsigned long VirtualDesktop::InputFocus() const {
  if (!x_) return 0;
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr);
  const unsigned long focus = r ? r->focus : 0;
  std::free(r);
  return focus;
}

std::vector<unsigned> VirtualDesktop::MotifHints(unsigned long id) const {
  const std::vector<std::uint32_t> h = Property(id, "_MOTIF_WM_HINTS", XCB_GET_PROPERTY_TYPE_ANY);
  if (h.size() < 3) return {};
  return {h[0], h[1], h[2]};
}

std::vector<std::pair<int, int>> VirtualDesktop::IconSizes(unsigned long id) const {
  // Each icon is its width, its height and then its pixels; a 128-pixel one alone is 16 K values.
  const std::vector<std::uint32_t> icons =
      Property(id, "_NET_WM_ICON", XCB_ATOM_CARDINAL, 1U << 20);
  std::vector<std::pair<int, int>> sizes;
  for (std::size_t at = 0; at + 2 <= icons.size();) {
    const std::uint64_t w = icons[at], h = icons[at + 1];
    sizes.emplace_back(static_cast<int>(w), static_cast<int>(h));
    at += 2 + static_cast<std::size_t>(std::min<std::uint64_t>(w * h, icons.size()));
  }
  return sizes;
}

bool VirtualDesktop::HasState(unsigned long id, const char* state) const {
  const std::vector<std::uint32_t> states = Property(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
  return std::find(states.begin(), states.end(), Atom(state)) != states.end();
}

std::set<unsigned long> VirtualDesktop::PopUps() const {
  std::set<unsigned long> ids;
  if (!x_) return ids;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x_, xcb_query_tree(x_, root_), nullptr);
  if (!tree) return ids;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, children[i]), nullptr);
    if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
      ids.insert(children[i]);
    std::free(a);
  }
  std::free(tree);
  return ids;
}

std::uint32_t VirtualDesktop::Colour(int x, int y) const {
  const std::vector<std::uint32_t> one = Colours(x, y, 1, 1);
  return one.empty() ? 0 : one[0];
}

std::vector<std::uint32_t> VirtualDesktop::Colours(int left, int top, int width, int height) const {
  std::vector<std::uint32_t> colours;
  if (!x_ || width <= 0 || height <= 0) return colours;
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      x_,
      xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), ~0u),
      nullptr);
  // A pixel of the 24-bit screen is blue, green, red and a spare byte.
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (r && static_cast<std::size_t>(xcb_get_image_data_length(r)) >= count * 4) {
    const std::uint8_t* d = xcb_get_image_data(r);
    colours.reserve(count);
    for (std::size_t i = 0; i < count; ++i, d += 4)
      colours.push_back(std::uint32_t{d[2]} << 16 | std::uint32_t{d[1]} << 8 | d[0]);
  }
  std::free(r);
  return colours;
}

bool VirtualDesktop::Activate(unsigned long id) const {
  Tool("xdotool windowactivate --sync " + std::to_string(id));
  return WaitFor([&] { return ActiveWindow() == id; }, milliseconds(5000));
}

void VirtualDesktop::RequestClose(unsigned long id) const {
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

void VirtualDesktop::Minimise(unsigned long id) const {
  Tool("xdotool windowminimize --sync " + std::to_string(id));
}

void VirtualDesktop::RequestMaximise(unsigned long id) const {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = static_cast<xcb_window_t>(id);
  e.type = Atom("_NET_WM_STATE");
  e.data.data32[0] = 1;  // add
  e.data.data32[1] = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
  e.data.data32[2] = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  xcb_send_event(x_, 0, root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  xcb_flush(x_);
}

void VirtualDesktop::Move(unsigned long id, int x, int y) const {
  Tool("xdotool windowmove " + std::to_string(id) + " " + std::to_string(x) + " " +
       std::to_string(y));
}

void VirtualDesktop::Key(const std::string& keys) const { Tool("xdotool key --delay 60 " + keys); }

void VirtualDesktop::Type(const std::string& text) const {
  Output({"xdotool", "type", "--delay", "60", text}, HelperEnv());
}

void VirtualDesktop::Click(int x, int y) const {
  Tool("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
}

// (xdotool's --sync would wait for ever on a move to where the pointer already is.)
void VirtualDesktop::Drag(int x, int y, int dx, int dy) const {
  std::string cmd = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                    " sleep 0.2 mousedown 1 sleep 0.2";
  for (int i = 1; i <= 10; ++i) {
    cmd += " mousemove " + std::to_string(x + dx * i / 10) + " " + std::to_string(y + dy * i / 10) +
           " sleep 0.05";
  }
  Tool(cmd + " sleep 0.2 mouseup 1");
}

Process VirtualDesktop::StartQuickDrag(int x, int y, int dx, int dy, milliseconds wait) const {
  std::vector<std::string> argv = {
      "xdotool",         "mousemove", std::to_string(x),
      std::to_string(y), "sleep",     std::to_string(std::max<long long>(0, wait.count()) / 1000.0),
      "mousedown",       "1"};
  for (int i = 1; i <= 5; ++i) {
    for (const std::string& word :
         {std::string("sleep"), std::string("0.04"), std::string("mousemove"),
          std::to_string(x + dx * i / 5), std::to_string(y + dy * i / 5)})
      argv.push_back(word);
  }
  argv.push_back("mouseup");
  argv.push_back("1");
  return Process(Launch{argv, HelperEnv()});
}

unsigned long VirtualDesktop::ClickForPopUp(int x, int y) const {
  const std::set<unsigned long> before = PopUps();
  Click(x, y);
  unsigned long opened = 0;
  WaitFor(
      [&] {
        for (unsigned long id : PopUps())
          if (!before.count(id)) opened = id;
        return opened != 0;
      },
      milliseconds(5000));
  return opened;
}
