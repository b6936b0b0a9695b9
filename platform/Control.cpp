#include "platform/Control.h"

#include <algorithm>

#include <QCursor>
#include <QPoint>
#include <QWidget>

#include "platform/Window.h"

Control::Control() = default;

Control::~Control() {
  // The window's widget tree may already have deleted the widget (the destroyed connection then
  // cleared widget_); otherwise it goes with its control.
  QWidget* w = widget_;
  widget_ = nullptr;
  delete w;
}

void Control::SetWidget(QWidget* w) {
  if (widget_ == w) return;
  QWidget* old = widget_;
  widget_ = nullptr;
  delete old;
  widget_ = w;
  if (!widget_) return;
  QObject::connect(widget_, &QObject::destroyed, [this] { widget_ = nullptr; });
  naturalFocus_ = widget_->focusPolicy();
  ApplyToWidget();
}

QWidget* Control::Widget() const {
  if (!widget_ && !madeOnce_) {
    if (window_) window_->MakeControlWidgets();
    const_cast<Control*>(this)->MakeWidgetNow();
  }
  return widget_;
}

bool Control::MakeWidgetNow() {
  if (widget_ || madeOnce_) return false;
  // A closed window has no content area left; its controls keep their state without widgets.
  if (window_ && !window_->ContentWidget()) return false;
  QWidget* w = MakeWidget();
  if (!w) return false;
  madeOnce_ = true;
  SetWidget(w);
  PlaceInWindow();
  ApplyState();
  return true;
}

QWidget* Control::TakeWidget() {
  QWidget* w = widget_;
  widget_ = nullptr;
  // The control may be gone when the widget is deleted.
  if (w) QObject::disconnect(w, &QObject::destroyed, nullptr, nullptr);
  return w;
}

void Control::ApplyToWidget() {
  if (!widget_) return;
  widget_->setGeometry(left_, top_, width_, height_);
  widget_->setEnabled(enabled_);
  ApplyFocus();
  // A widget without a parent would become a window of its own; it shows once a window adopts it.
  if (widget_->parentWidget()) widget_->setVisible(visible_);
}

int Control::Left() const { return left_; }
int Control::Top() const { return top_; }
int Control::Width() const { return width_; }
int Control::Height() const { return height_; }

void Control::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (widget_) widget_->setGeometry(left_, top_, width_, height_);
  if (resized) BoundsChanged();
}

bool Control::Visible() const { return visible_; }

void Control::SetVisible(bool visible) {
  visible_ = visible;
  if (widget_ && widget_->parentWidget()) widget_->setVisible(visible_);
}

void Control::SetTabStop(bool on) {
  tabStop_ = on;
  ApplyFocus();
}

void Control::ApplyFocus() {
  if (!widget_) return;
  int focus = tabStop_ ? naturalFocus_ : naturalFocus_ & ~Qt::TabFocus;
  widget_->setFocusPolicy(static_cast<Qt::FocusPolicy>(focus));
}

bool Control::Enabled() const { return enabled_; }

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled_);
}

static QPoint MouseInControlSpace(const Control& c) {
  QWidget* ref = c.OwnerWindow() ? c.OwnerWindow()->ContentWidget() : nullptr;
  if (!ref) ref = c.Widget();
  if (!ref) return QPoint(0, 0);
  return ref->mapFromGlobal(QCursor::pos());
}

int Control::MouseX() const { return MouseInControlSpace(*this).x(); }
int Control::MouseY() const { return MouseInControlSpace(*this).y(); }

void Control::SetOwnerWindow(Window* w) {
  window_ = w;
  PlaceInWindow();
}

void Control::PlaceInWindow() {
  if (!widget_) return;
  QWidget* content = window_ ? window_->ContentWidget() : nullptr;
  if (content) {
    widget_->setParent(content);
  } else if (widget_->parentWidget()) {
    widget_->setParent(nullptr);
  }
  ApplyToWidget();
}
