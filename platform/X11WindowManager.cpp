#include "platform/X11WindowManager.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "platform/MaximiseUndoGuard.h"

namespace {

// A keyboard grab, a window manager's while it moves a window or runs a menu of its own or the
// program's own pop-up's, is reported by X as focus leaving the focused window for the grabbing
// one and coming back at its release. Activation has not moved then, so neither the grab nor its
// release reaches the toolkit, on either window; focus changes made during a grab still pass. (Let
// through on the pop-up alone, its release left the program with no active window, and the window
// under the pop-up took that for a deactivation.)
class GrabFocusFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = ev->response_type & 0x7f;
    if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT) return false;
    // Focus-in and focus-out events share one layout.
    const uint8_t mode = reinterpret_cast<xcb_focus_in_event_t*>(ev)->mode;
    return mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB;
  }
};

xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return atom;
}

// Watches the state the manager gives each window (_NET_WM_STATE); a window the toolkit keeps at
// one size (its least and largest sizes alike) that has been maximised in either direction asks
// the manager to leave both, as a client message to the root window (EWMH), as often as the guard
// allows. With RS_WINDOW_MANAGER_LOG set, each request and each time the guard gives up is told on
// standard output, as nothing outside tells a maximise undone at once from none.
class FixedSizeFilter : public QAbstractNativeEventFilter {
 public:
  explicit FixedSizeFilter(xcb_connection_t* c)
      : c_(c),
        log_(std::getenv("RS_WINDOW_MANAGER_LOG") != nullptr),
        state_(Atom(c, "_NET_WM_STATE")),
        vertical_(Atom(c, "_NET_WM_STATE_MAXIMIZED_VERT")),
        horizontal_(Atom(c, "_NET_WM_STATE_MAXIMIZED_HORZ")) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* change = reinterpret_cast<xcb_property_notify_event_t*>(ev);
    if (change->atom != state_ || !FixedSize(change->window)) return false;
    if (change->state != XCB_PROPERTY_NEW_VALUE || !Maximised(change->window)) {
      guard_.NotMaximised(change->window);
    } else if (const bool givenUp = guard_.GivenUp(change->window);
               guard_.Maximised(change->window, Microseconds())) {
      LeaveMaximised(change->window);
      Log("asked to leave the maximised state");
    } else if (!givenUp) {
      Log("left maximised, as the manager maximises it again at once");
    }
    return false;
  }

 private:
  static bool FixedSize(xcb_window_t id) {
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->handle() && w->winId() == id) return w->minimumSize() == w->maximumSize();
    }
    return false;
  }

  bool Maximised(xcb_window_t id) const {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, id, state_, XCB_ATOM_ATOM, 0, 64), nullptr);
    bool maximised = false;
    if (r && r->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
        maximised = maximised || atoms[i] == vertical_ || atoms[i] == horizontal_;
    }
    free(r);
    return maximised;
  }

  void LeaveMaximised(xcb_window_t id) const {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = id;
    e.type = state_;
    e.data.data32[0] = 0;  // remove
    e.data.data32[1] = vertical_;
    e.data.data32[2] = horizontal_;
    e.data.data32[3] = 1;  // from the application itself
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_send_event(c_, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
  }

  void Log(const char* what) const {
    if (!log_) return;
    std::printf("window-manager: %s\n", what);
    std::fflush(stdout);
  }

  xcb_connection_t* c_;
  bool log_;
  xcb_atom_t state_, vertical_, horizontal_;
  MaximiseUndoGuard guard_;
};

class FrameExtentsWatch : public QAbstractNativeEventFilter {
 public:
  explicit FrameExtentsWatch(xcb_connection_t* c) : extents_(Atom(c, "_NET_FRAME_EXTENTS")) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || extents_ == XCB_ATOM_NONE) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* change = reinterpret_cast<xcb_property_notify_event_t*>(ev);
    if (change->atom != extents_) return false;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->handle() && w->winId() == change->window)
        QCoreApplication::postEvent(w, new QEvent(FrameExtentsChanged()));
    }
    return false;
  }

 private:
  xcb_atom_t extents_;
};

// Raw button presses of every pointer, selected on the root window; false where the server
// refuses them. Raw events come whatever grab the window manager holds for a drag.
bool SelectRawPresses(xcb_connection_t* c, xcb_window_t root) {
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &select.head));
  const bool selected = error == nullptr;
  free(error);
  return selected;
}

class PointerPressWatch : public QAbstractNativeEventFilter {
 public:
  PointerPressWatch(xcb_connection_t* c, uint8_t opcode, xcb_window_t root)
      : c_(c), opcode_(opcode), root_(root) {}

  // The watch, where the server tells raw presses; nullptr otherwise.
  static PointerPressWatch* Make(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present) return nullptr;
    // The server wants the version this client speaks told before its first event request.
    xcb_generic_error_t* error = nullptr;
    free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error));
    free(error);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (!SelectRawPresses(c, root)) return nullptr;
    return new PointerPressWatch(c, extension->major_opcode, root);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_ge_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_GE_GENERIC || ev->extension != opcode_ ||
        ev->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
      return false;
    const uint32_t button = static_cast<xcb_input_raw_button_press_event_t*>(message)->detail;
    // The wheel's buttons move nothing.
    if (button >= 1 && button <= 3) {
      if (QWindow* pressed = WindowUnderPointer()) {
        QEvent e(PointerPressed());
        QCoreApplication::sendEvent(pressed, &e);
      }
    }
    return true;  // selected here alone; the toolkit asked for none
  }

 private:
  QWindow* WindowUnderPointer() const {
    xcb_query_pointer_reply_t* p =
        xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
    const xcb_window_t under = p ? p->child : xcb_window_t{XCB_WINDOW_NONE};
    free(p);
    if (under == XCB_WINDOW_NONE) return nullptr;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
      if (w->handle() && w->isVisible() && FrameOf(static_cast<xcb_window_t>(w->winId())) == under)
        return w;
    }
    return nullptr;
  }

  // The child of the root window that holds this window: the manager's frame, or the window
  // itself where no manager framed it.
  xcb_window_t FrameOf(xcb_window_t w) const {
    for (int depth = 0; depth < 16; ++depth) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (!tree) return XCB_WINDOW_NONE;
      const xcb_window_t parent = tree->parent;
      free(tree);
      if (parent == root_ || parent == XCB_WINDOW_NONE) return w;
      w = parent;
    }
    return XCB_WINDOW_NONE;
  }

  xcb_connection_t* c_;
  uint8_t opcode_;
  xcb_window_t root_;
};

// Names each window's application as it is made, before it is shown, where the window manager
// reads it when it takes the window on.
class DesktopFileNameFilter : public QObject {
 public:
  explicit DesktopFileNameFilter(xcb_connection_t* c)
      : c_(c),
        utf8_(Atom(c, "UTF8_STRING")),
        kde_(Atom(c, "_KDE_NET_WM_DESKTOP_FILE")),
        gtk_(Atom(c, "_GTK_APPLICATION_ID")) {}

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::PlatformSurface || !object->isWindowType()) return false;
    if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() !=
        QPlatformSurfaceEvent::SurfaceCreated)
      return false;
    const QByteArray name = QGuiApplication::desktopFileName().toUtf8();
    if (name.isEmpty() || utf8_ == XCB_ATOM_NONE) return false;
    const auto id = static_cast<xcb_window_t>(static_cast<QWindow*>(object)->winId());
    for (const xcb_atom_t atom : {kde_, gtk_}) {
      if (atom == XCB_ATOM_NONE) continue;
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, atom, utf8_, 8,
                          static_cast<uint32_t>(name.size()), name.constData());
    }
    return false;
  }

 private:
  xcb_connection_t* c_;
  xcb_atom_t utf8_, kde_, gtk_;
};

}  // namespace

void EnsureDesktopFileNameHint() {
  static DesktopFileNameFilter* filter = nullptr;
  xcb_connection_t* c = X11Connection();
  if (filter || !QCoreApplication::instance() || !c) return;
  filter = new DesktopFileNameFilter(c);
  QCoreApplication::instance()->installEventFilter(filter);
}

QEvent::Type FrameExtentsChanged() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void EnsureFrameExtentsWatch() {
  static FrameExtentsWatch* watch = nullptr;
  xcb_connection_t* c = X11Connection();
  if (watch || !QCoreApplication::instance() || !c) return;
  watch = new FrameExtentsWatch(c);
  QCoreApplication::instance()->installNativeEventFilter(watch);
}

QEvent::Type PointerPressed() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void EnsurePointerPressWatch() {
  static bool tried = false;
  static PointerPressWatch* watch = nullptr;  // the program's whole life, as the other filters
  xcb_connection_t* c = X11Connection();
  if (tried || !QCoreApplication::instance() || !c) return;
  tried = true;
  watch = PointerPressWatch::Make(c);
  if (watch) QCoreApplication::instance()->installNativeEventFilter(watch);
}

void EnsureGrabFocusFilter() {
  static GrabFocusFilter* filter = nullptr;
  if (filter || !QCoreApplication::instance() || !X11Connection()) return;
  filter = new GrabFocusFilter;
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

void EnsureFixedSizeFilter() {
  static FixedSizeFilter* filter = nullptr;
  xcb_connection_t* c = X11Connection();
  if (filter || !QCoreApplication::instance() || !c) return;
  filter = new FixedSizeFilter(c);
  QCoreApplication::instance()->installNativeEventFilter(filter);
}

void SetMotifHints(QWidget* top, bool close, bool minimize, bool maximize, bool resizeable) {
  xcb_connection_t* c = X11Connection();
  if (!c || !top->windowHandle()) return;
  enum : uint32_t { kFunctions = 1, kDecorations = 2 };
  enum : uint32_t { kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
  enum : uint32_t { kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinBox = 32 };
  enum : uint32_t { kMaxBox = 64 };
  uint32_t functions = kMove, decorations = kBorder | kTitle;
  if (resizeable) functions |= kResize, decorations |= kResizeHandle;
  if (minimize) functions |= kMinimize, decorations |= kMinBox;
  if (maximize && resizeable) functions |= kMaximize, decorations |= kMaxBox;
  if (close) functions |= kClose, decorations |= kMenu;
  const uint32_t hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
  const xcb_atom_t atom = Atom(c, "_MOTIF_WM_HINTS");
  if (atom == XCB_ATOM_NONE) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->winId()), atom, atom,
                      32, 5, hints);
  xcb_flush(c);
}

void SetServerBackground(QWidget* top, bool on, int red, int green, int blue) {
  xcb_connection_t* c = X11Connection();
  if (!c || !top->windowHandle()) return;
  const auto id = static_cast<xcb_window_t>(top->winId());
  if (!on) {
    const uint32_t none = XCB_BACK_PIXMAP_NONE;  // as the toolkit makes its windows
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &none);
    xcb_flush(c);
    return;
  }
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  if (!attributes) return;
  // The pixel as the window's visual lays out its colours.
  const xcb_visualtype_t* visual = nullptr;
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem && !visual;
       xcb_screen_next(&screens)) {
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem && !visual;
         xcb_depth_next(&depths)) {
      for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == attributes->visual) visual = v.data;
      }
    }
  }
  free(attributes);
  if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return;
  const auto component = [](int value, uint32_t mask) -> uint32_t {
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    return (static_cast<uint32_t>(value) * (mask >> shift) / 255) << shift;
  };
  const uint32_t pixel = component(red, visual->red_mask) | component(green, visual->green_mask) |
                         component(blue, visual->blue_mask);
  xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &pixel);
  xcb_flush(c);
}
