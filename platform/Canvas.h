#pragma once
#include <functional>
#include <memory>

#include "platform/Control.h"
#include "platform/Graphics.h"
#include "platform/MouseCursor.h"
#include "platform/Picture.h"

class QImage;

// A drawn control of fixed size with a persistent surface. Paint draws into the surface through
// Graphics(); the screen shows the surface. A mouse-down that returns true asks for the drag
// events and the mouse-up of that press; false declines them. Each Event_ operation raises the
// owner's event of the same name when it is set; a subclass that overrides one handles it itself.
class Canvas : public Control {
 public:
  Canvas();
  ~Canvas() override;

  // The control's own drawing context, onto its surface.
  ::Graphics& Graphics();

  // Drawn under Paint when the surface is erased; nil: none.
  const PicturePtr& Backdrop() const { return backdrop_; }
  void SetBackdrop(PicturePtr p);

  // Shown while the mouse is over the control; nil: the window's cursor.
  const MouseCursorPtr& CurrentMouseCursor() const { return cursor_; }
  void SetMouseCursor(MouseCursorPtr c);

  // Repaints now: erases to the backdrop when asked, runs Paint, then shows the surface.
  void Refresh(bool eraseBackground = true);

  std::function<void(::Graphics&)> Paint;
  std::function<bool(int, int)> MouseDown;
  std::function<void(int, int)> MouseDrag;
  std::function<void(int, int)> MouseUp;
  std::function<void(int, int)> MouseMove;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;

  virtual void Event_Paint(::Graphics& g) {
    if (Paint) Paint(g);
  }
  // A press that neither the owner nor a subclass takes goes on to the window.
  virtual bool Event_MouseDown(int x, int y) {
    if (MouseDown) return MouseDown(x, y);
    PassPressOn();
    return false;
  }
  virtual void Event_MouseDrag(int x, int y) {
    if (MouseDrag) MouseDrag(x, y);
  }
  virtual void Event_MouseUp(int x, int y) {
    if (MouseUp) MouseUp(x, y);
  }
  virtual void Event_MouseMove(int x, int y) {
    if (MouseMove) MouseMove(x, y);
  }
  virtual void Event_MouseEnter() {
    if (MouseEnter) MouseEnter();
  }
  virtual void Event_MouseExit() {
    if (MouseExit) MouseExit();
  }

  // The surface as shown; tests read pixels from it. A canvas that has not been painted yet is
  // painted first, as its first expose would.
  const QImage& Surface() const;
  Color SurfacePixel(int x, int y) const;

  // Delivers a press, the moves and the release as the toolkit would (tests and the widget use
  // it): drag, up, enter and exit follow the rules above. contextual marks a secondary click.
  void DeliverMouseDown(int x, int y, bool contextual = false);
  void DeliverMouseMove(int x, int y);  // drag while a press is tracked, move otherwise
  void DeliverMouseUp(int x, int y);
  void DeliverMouseEnter();
  void DeliverMouseExit();

 protected:
  void BoundsChanged() override;

 protected:
  void PassPressOn();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  PicturePtr backdrop_;
  MouseCursorPtr cursor_;
  friend class CanvasWidget;
};

// True while a press handler runs for a contextual click (secondary button or Control held).
bool IsContextualClick();
// The mouse button's state as the system reports it.
bool SystemMouseDown();
