#pragma once
#include <string>

#include "platform/Color.h"
#include "platform/TextControl.h"

// A single line of static text, shown literally; a text wider than the label is shown cut, ending
// in "…" (Text() keeps it whole).
class Label : public TextControl {
 public:
  Label();

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  TextAlign Alignment() const { return align_; }
  void SetAlignment(TextAlign align);
  Color TextColor() const { return color_; }
  void SetTextColor(Color c);

 protected:
  void BoundsChanged() override { ShowText(); }
  void FontChanged() override { ShowText(); }

 private:
  void ShowText();
  std::string text_;
  TextAlign align_ = TextAlign::Default;
  Color color_{0, 0, 0};
};
