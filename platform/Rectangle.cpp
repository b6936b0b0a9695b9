/*
 * Draws the Rectangle control as a plain widget: the fill over the whole area, then the border as
 * four strips painted over its edges. Each setter stores the value first and asks the widget to
 * repaint only once it has been made.
 */
#include "platform/Rectangle.h"

#include <QPainter>
#include <QWidget>

class RectangleWidget : public QWidget {
 public:
  explicit RectangleWidget(Rectangle* owner) : owner_(owner) {}
  Rectangle* owner_;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const Color f = owner_->fill_;
    const Color b = owner_->border_;
    p.fillRect(rect(), QColor(f.r, f.g, f.b));
    int bw = owner_->borderWidth_;
    if (bw <= 0) return;
    QColor bc(b.r, b.g, b.b);
    // The strips overlap at the corners, and a width above half the size covers the fill entirely.
    p.fillRect(0, 0, width(), bw, bc);
    p.fillRect(0, height() - bw, width(), bw, bc);
    p.fillRect(0, 0, bw, height(), bc);
    p.fillRect(width() - bw, 0, bw, height(), bc);
  }
};

Rectangle::Rectangle() = default;

QWidget* Rectangle::MakeWidget() { return new RectangleWidget(this); }

void Rectangle::SetFillColor(Color c) {
  fill_ = c;
  if (QWidget* w = MadeWidget()) w->update();
}

void Rectangle::SetBorderColor(Color c) {
  border_ = c;
  if (QWidget* w = MadeWidget()) w->update();
}

void Rectangle::SetBorderWidth(int pixels) {
  borderWidth_ = pixels < 0 ? 0 : pixels;
  if (QWidget* w = MadeWidget()) w->update();
}
