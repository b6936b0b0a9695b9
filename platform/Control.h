#pragma once
#include <functional>
#include <string>

class QWidget;
class Window;

// A control of a window: a widget with a name, an index within its control array, bounds in its
// window's content area, and the Open event that runs once the window has built all its controls.
//
// A control either makes its widget at once (SetWidget in its constructor) or on demand: then it
// keeps its whole state itself and MakeWidget and ApplyState build the widget from that state when
// its window is first shown or someone first asks for Widget(), so a window built hidden costs no
// widgets until it is shown. From then on the widget is a view of the state, kept in step both
// ways, and every event is raised as it would be without it.
class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  std::string Name;
  int Index = -1;  // -1: not in a control array

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);

  // The mouse position in the window's content coordinates (the control's own when it has no
  // window).
  int MouseX() const;
  int MouseY() const;

  // Keyboard order: Tab visits the controls whose tab stop is on, by tab index within their
  // container (the window, or a control that holds them), containers by their own tab index. A
  // control off the tab stops still takes the focus when clicked.
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool on);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index) { tabIndex_ = index; }
  Control* Container() const { return container_; }
  void SetContainer(Control* container) { container_ = container; }

  Window* OwnerWindow() const { return window_; }
  void SetOwnerWindow(Window* w);  // places the widget in the window's content area

  // Raised by Event_Open unless a subclass handles Open itself.
  std::function<void()> Open;
  virtual void Event_Open() {
    if (Open) Open();
  }

  // The widget, made now if the control makes it on demand (with those of the rest of its window,
  // so that the tab order holds); nullptr once its window has closed.
  QWidget* Widget() const;
  // Platform-internal: the widget if it has been made, nullptr otherwise.
  QWidget* MadeWidget() const { return widget_; }
  // Platform-internal: makes the widget of a control that makes it on demand, once, and places it
  // in its window; true when it made one now.
  bool MakeWidgetNow();

 protected:
  // For a control that makes its widget on demand: a new widget with its signals connected, and the
  // control's state shown in it. Both run once; the control's bounds, visibility, enabled state and
  // tab stop are applied in between.
  virtual QWidget* MakeWidget() { return nullptr; }
  virtual void ApplyState() {}
  // A control that makes its widget at once creates it in its constructor and hands it over (owned
  // by the control until a window adopts it; then by the window's widget tree).
  void SetWidget(QWidget* w);
  // Lets go of the widget without deleting it (for a widget that must outlive its control, e.g.
  // one that is still inside its own event handler); the caller owns it then.
  QWidget* TakeWidget();
  // Runs after SetBounds changed the size (a canvas resizes its surface here).
  virtual void BoundsChanged() {}

 private:
  void ApplyToWidget();
  void ApplyFocus();
  void PlaceInWindow();
  QWidget* widget_ = nullptr;
  bool madeOnce_ = false;
  Window* window_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  Control* container_ = nullptr;
  int tabIndex_ = 0;
  int naturalFocus_ = 0;  // the widget's own focus policy, before the tab stop is applied
  bool visible_ = true;
  bool enabled_ = true;
  bool tabStop_ = true;
};
