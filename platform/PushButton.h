#pragma once
#include <functional>
#include <string>

#include "platform/TextControl.h"

// A push button. It is never a default or cancel button: Return and Escape press nothing.
class PushButton : public TextControl {
 public:
  PushButton();

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // Raised when the user presses the button, never by a change the program makes.
  std::function<void()> Action;
  virtual void Event_Action() {
    if (Action) Action();
  }

 protected:
  QWidget* MakeWidget() override;
  void ApplyState() override;

 private:
  std::string caption_;
};
