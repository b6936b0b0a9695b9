#pragma once
#include <QEvent>

class QWidget;

// Platform-internal: what the program tells an X11 window manager itself, where the toolkit does
// not ask as the program wants. Each does nothing on another window system.

// Keeps the keyboard grabs of a window manager (moving a window, its own menus) from reaching the
// toolkit as focus changes. Installed once.
void EnsureGrabFocusFilter();

// Keeps a fixed-size window out of the maximised state, which some managers enter whatever size the
// window allows (fluxbox, by its window menu, Alt+F10 or a pager's request): the window asks at
// once to leave it, and the manager puts it back as it was. Installed once.
void EnsureFixedSizeFilter();

// Writes the application's desktop file name (QGuiApplication::desktopFileName) on every window
// the program makes, as _KDE_NET_WM_DESKTOP_FILE and _GTK_APPLICATION_ID, by which task bars match
// windows to their menu entry; the toolkit passes it on Wayland but not on X11. Installed once.
void EnsureDesktopFileNameHint();

// Tells a window when the window manager has framed it anew (_NET_FRAME_EXTENTS changed): the
// toolkit reads the frame again only at the window's next move or resize, and tells no one, so a
// frame put on after the window first showed went unseen until the player moved the window. The
// window's QWindow receives an event of FrameExtentsChanged's type, posted so that it comes once
// the toolkit has taken the change in. Installed once.
void EnsureFrameExtentsWatch();
QEvent::Type FrameExtentsChanged();

// Tells a window when the player presses a pointer button on it or on its frame, where a manager
// starts a move by the title bar; the places it reports then are the player's drag, however soon
// after the window showed. The X server's raw button presses come whatever grab a manager holds,
// and in order with the window's moves, so the press is known before the drag's first place; the
// window pressed is the one under the pointer. The window's QWindow receives an event of
// PointerPressed's type, sent at once. Installed once; nothing is told where the server has no
// input extension of version 2.
void EnsurePointerPressWatch();
QEvent::Type PointerPressed();

// Asks for exactly these boxes and functions of a window with a title bar (_MOTIF_WM_HINTS); the
// toolkit leaves every function on when no box is asked for.
void SetMotifHints(QWidget* top, bool close, bool minimize, bool maximize, bool resizeable);

// The colour the X server fills the window with where the toolkit has not drawn. A manager may give
// a fixed-size window more room without the toolkit knowing: kwin keeps a framed window at least
// as tall as its frame, and refuses the toolkit's later request for the window's own size without
// a word, so the toolkit draws only the size it asked for. Off: none, as the toolkit has it.
void SetServerBackground(QWidget* top, bool on, int red, int green, int blue);
