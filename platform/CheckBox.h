#pragma once
#include <functional>
#include <string>

#include "platform/TextControl.h"

// A check box. Action runs on every change of Value, by the user or the program, before the
// assignment returns; assigning the value it has changes nothing and raises nothing.
class CheckBox : public TextControl {
 public:
  CheckBox();

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool Value() const { return value_; }
  void SetValue(bool value);

  std::function<void()> Action;
  virtual void Event_Action() {
    if (Action) Action();
  }

 protected:
  QWidget* MakeWidget() override;
  void ApplyState() override;

 private:
  std::string caption_;
  bool value_ = false;
};
