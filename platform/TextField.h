#pragma once
#include <functional>
#include <string>

#include "platform/TextControl.h"

// A single-line editable text field with no length limit. Tab moves the focus. A text the program
// sets shows from its start.
class TextField : public TextControl {
 public:
  TextField();

  std::string Text() const { return text_; }
  void SetText(const std::string& text);

  // Raised on every change of the text, by the user or the program.
  std::function<void()> TextChange;
  virtual void Event_TextChange() {
    if (TextChange) TextChange();
  }

 protected:
  QWidget* MakeWidget() override;
  void ApplyState() override;

 private:
  std::string text_;
};
