#pragma once
#include "platform/Color.h"
#include "platform/Control.h"

// A filled rectangle with a border; drawn beneath the controls added after it.
class Rectangle : public Control {
 public:
  Rectangle();

  Color FillColor() const { return fill_; }
  void SetFillColor(Color c);
  Color BorderColor() const { return border_; }
  void SetBorderColor(Color c);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int pixels);

 protected:
  QWidget* MakeWidget() override;

 private:
  Color fill_{255, 255, 255};
  Color border_{0, 0, 0};
  int borderWidth_ = 1;
  friend class RectangleWidget;
};
