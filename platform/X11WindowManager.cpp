#include "platform/X11WindowManager.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>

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

}  // namespace

void EnsureGrabFocusFilter() {
  static GrabFocusFilter* filter = nullptr;
  if (filter || !QCoreApplication::instance() || !X11Connection()) return;
  filter = new GrabFocusFilter;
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
  static const char name[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
  if (!atom) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->winId()), atom->atom,
                      atom->atom, 32, 5, hints);
  free(atom);
  xcb_flush(c);
}
