#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Control.h"
#include "platform/MenuHandlerTable.h"
#include "platform/Picture.h"

class MenuBar;
class QWidget;
class WindowTop;

// A window with its content area and controls. Windows are shared: create them with
// std::make_shared, then call Construct. While it is open, the application's list of windows keeps
// the window alive; after Close the list lets go of it once the current event has been handled.
//
// Construction runs in two phases: the constructor does nothing overridable; Construct runs Layout,
// CreateControls and AddMenuHandlers, then each control's Event_Open in the order the controls were
// added, then the window's Event_Open, and finally shows the window unless Layout asked for it to
// be built hidden or it was closed meanwhile.
//
// A window built hidden keeps its state (title, size, place, frame, boxes, backdrop, menu bar) in
// itself and makes its widgets only when it is first shown or something needs them: Widget(),
// ContentWidget(), a control's widget, or a place the window system has to tell. The widgets of the
// controls that make theirs on demand wait for the first Show too (see Control). Whether the
// widgets exist changes nothing the window answers or raises.
//
// Width, Height, Left and Top are those of the content area (Left and Top in screen pixels).
class Window : public std::enable_shared_from_this<Window> {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void Construct();  // runs once
  virtual void Layout() {}
  virtual void CreateControls() {}
  virtual void AddMenuHandlers() {}

  // Frame codes. A floating window stays in front of its owner and never takes activation from
  // it; a modal dialog is a plain box without a title bar. Both modal frames are application-modal
  // whenever they are shown. The window manager is asked for exactly the boxes set below; should
  // it close a window that has no close box anyway, the window only hides (a modal one closes).
  static constexpr int DocumentFrame = 0;
  static constexpr int MovableModalFrame = 1;
  static constexpr int ModalDialogFrame = 2;
  static constexpr int FloatingFrame = 3;
  static constexpr int PlainBoxFrame = 4;
  int Frame() const { return frame_; }
  void SetFrame(int frame);
  void SetCloseButton(bool on);
  void SetMinimizeButton(bool on);
  void SetMaximizeButton(bool on);
  void SetResizeable(bool on);  // off: fixed at the current size
  bool CloseButton() const { return closeButton_; }
  // The window a floating window stays in front of; unset, the front window when it is shown.
  void SetOwner(const std::shared_ptr<Window>& owner) { owner_ = owner; }
  // Placement on the first Show when the program has set no position: 0 the system's choice,
  // 1 centred on the front window, 2 centred on the main screen.
  void SetPlacement(int placement) { placement_ = placement; }
  void SetVisibleWhenBuilt(bool visible) { visibleWhenBuilt_ = visible; }

  std::string Title() const;
  void SetTitle(const std::string& title);
  int Width() const;
  int Height() const;
  int MenuBarHeight() const;  // of the bar the window shows above its content area, 0 for none
  void SetSize(int width, int height);
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);
  bool HasBackColor() const { return hasBackColor_; }
  void SetHasBackColor(bool on);
  const PicturePtr& Backdrop() const { return backdrop_; }
  void SetBackdrop(PicturePtr p);

  // The window's own menu bar; nullptr: the application's. Document windows show it.
  std::shared_ptr<::MenuBar> MenuBar() const { return menuBar_; }
  void SetMenuBar(std::shared_ptr<::MenuBar> bar);

  void Show();  // shows the window (restored when minimised) and brings it to the front
  // Shows the window and returns once it has closed; a window not yet on screen becomes
  // application-modal (a modal frame is modal from its first show anyway).
  void ShowModal();
  void Hide();
  // Asks Event_CancelClose(false); unless it vetoes, raises the Close event, hides the window and
  // lets it go (its widgets are deleted later, never inside a handler). Quitting the application
  // closes windows the same way with appQuitting true.
  void Close();
  bool IsClosed() const { return closed_; }
  bool Visible() const;
  int Left() const;
  int Top() const;
  void SetLeft(int left);
  void SetTop(int top);

  // The frame the window manager puts around the content area (a title bar and a menu bar are in
  // top), as it last framed the window while it was on screen; all 0 before it has been framed.
  // Managers differ in it, and may frame a window only after its first show.
  struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
  };
  Margins FrameMargins() const;
  // Tests: the frame the window system is taken to have put around the window.
  void SetFrameMarginsForTesting(Margins margins);

  // Controls, by name (and index within a control array). The window keeps them alive.
  void AddControl(std::shared_ptr<Control> control, const std::string& name, int index = -1);
  std::shared_ptr<Control> FindControl(const std::string& name, int index = -1) const;
  template <class T>
  std::shared_ptr<T> FindControlAs(const std::string& name, int index = -1) const {
    return std::dynamic_pointer_cast<T>(FindControl(name, index));
  }
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  Control* ControlAt(int i) const;

  // Binds a menu item name to a handler of this window (see MenuItem for the order of dispatch).
  void AddMenuHandler(const std::string& name, std::function<bool()> handler);
  void AddMenuHandler(const std::string& name, std::function<bool(int)> handler);
  virtual bool MenuHandler(const std::string& name, int index);

  // Events: each Event_ operation raises the member of the same name when it is set.
  std::function<void()> Open;
  std::function<void()> CloseEvent;  // the Close event (Close is the operation)
  std::function<bool(bool)> CancelClose;
  std::function<void()> Activate;
  std::function<void()> Deactivate;
  // A move the user made while the window was visible. The window manager's own places are not:
  // those it reports within kPlacingUs of the program's showing the window, asking for a place or
  // the window's being framed anew raise Placed instead, unless the player has pressed a pointer
  // button on the window since (the manager then moves it for the player, as by its title bar).
  std::function<void()> Moved;
  std::function<void()> Placed;
  std::function<void()> Framed;  // FrameMargins changed: framed for the first time or anew
  static constexpr double kPlacingUs = 500'000;
  std::function<void()> EnableMenuItems;
  std::function<bool(const std::string&)> KeyDown;  // a key no control took; true: handled
  std::function<bool(int, int)> MouseDown;          // a press on the content area
  virtual void Event_Open() {
    if (Open) Open();
  }
  virtual void Event_Close() {
    if (CloseEvent) CloseEvent();
  }
  virtual bool Event_CancelClose(bool appQuitting) {
    return CancelClose ? CancelClose(appQuitting) : false;
  }
  virtual void Event_Activate() {
    if (Activate) Activate();
  }
  virtual void Event_Deactivate() {
    if (Deactivate) Deactivate();
  }
  virtual void Event_Moved() {
    if (Moved) Moved();
  }
  virtual void Event_Placed() {
    if (Placed) Placed();
  }
  virtual void Event_Framed() {
    if (Framed) Framed();
  }
  virtual void Event_EnableMenuItems() {
    if (EnableMenuItems) EnableMenuItems();
  }
  virtual bool Event_KeyDown(const std::string& key) { return KeyDown ? KeyDown(key) : false; }
  virtual bool Event_MouseDown(int x, int y) { return MouseDown ? MouseDown(x, y) : false; }

  // Platform-internal (and tests): the top-level widget and the content area, made now if they
  // have not been; nullptr once the window has closed.
  QWidget* Widget() const;
  QWidget* ContentWidget() const;
  // Platform-internal (and tests): the top-level widget if it has been made, nullptr otherwise.
  QWidget* MadeWidget() const;

  // Platform-internal: makes the widgets of the controls that make them on demand (Show does it
  // first); from then on controls added later get theirs at once.
  void MakeControlWidgets();
  void MakeControlCursors();

  // Platform-internal: closes with appQuitting as given; false when CancelClose vetoed.
  bool CloseWindow(bool appQuitting);

 private:
  struct Impl;
  friend struct WindowAccess;
  WindowTop* EnsureTop() const;
  void MakeTop();
  void ApplyFlags();
  void ApplyWindowManagerHints();
  void ApplyServerBackground();
  void ApplyTabOrder();
  void AttachMenuBar();
  void PlaceForFirstShow();
  void SendPlaceAgain();
  void RaiseInList();
  std::unique_ptr<Impl> impl_;
  std::vector<std::shared_ptr<Control>> controls_;
  MenuHandlerTable menuHandlers_;
  std::shared_ptr<::MenuBar> menuBar_;
  std::shared_ptr<Window> keepAlive_;  // the list's hold while open
  std::weak_ptr<Window> owner_;
  PicturePtr backdrop_;
  Color backColor_{255, 255, 255};
  bool hasBackColor_ = false;
  int frame_ = DocumentFrame;
  int placement_ = 0;
  bool closeButton_ = true;
  bool minimizeButton_ = true;
  bool maximizeButton_ = true;
  bool resizeable_ = true;
  bool visibleWhenBuilt_ = true;
  bool constructed_ = false;
  bool closing_ = false;
  bool closed_ = false;
  bool positioned_ = false;
  bool placedForFirstShow_ = false;
  bool shownOnce_ = false;
  bool cursorsMade_ = false;
  bool showPending_ = false;  // a floating window waiting for its owner to be shown
  bool controlWidgetsWanted_ = false;
};

// The open windows, hidden ones too, front-most first (Application::WindowCount and Window give
// the same list).
int WindowCount();
Window* WindowAt(int i);
// The front-most visible window that is neither floating nor minimised: the one whose menu handlers
// and EnableMenuItems event the menus use; nullptr when there is none.
Window* FrontWindow();
// Whether the window system tells where windows are. A Wayland compositor places windows itself and
// tells no one: there a window raises no Moved event, and Left and Top are only what the program
// asked for. The override (-1 none, 0 unknown, 1 known) is for tests.
bool WindowPositionsKnown();
void SetWindowPositionsKnownForTesting(int known);
// Platform-internal: the open window whose top-level widget this is, nullptr for none.
Window* WindowOfTopWidget(const QWidget* top);

// The open window of class W (the implicit instance of W), nullptr when there is none.
template <class W>
std::shared_ptr<W> FindOpenWindow() {
  for (int i = 0; i < WindowCount(); ++i) {
    if (auto* w = dynamic_cast<W*>(WindowAt(i))) {
      if (auto p = w->weak_from_this().lock()) return std::static_pointer_cast<W>(p);
    }
  }
  return nullptr;
}
