#pragma once
#include <memory>
#include <string>

#include "platform/Control.h"

class QObject;

// Horizontal placement of text in a label or a list column.
enum class TextAlign { Default, Left, Center, Right };

// A control that shows text: its text size (pixels; 0 the platform's default) and boldness.
class TextControl : public Control {
 public:
  TextControl();
  ~TextControl() override;

  int TextSize() const { return textSize_; }
  void SetTextSize(int pixels);
  bool Bold() const { return bold_; }
  void SetBold(bool bold);

 protected:
  // Applies the text settings to the widget; subclasses call it after SetWidget.
  void ApplyFont();
  // Runs after ApplyFont gave the widget its font.
  virtual void FontChanged() {}
  void ApplyState() override { ApplyFont(); }
  // The receiver of the widget's signals: it goes before the widget does, so no signal reaches a
  // control that is being destroyed.
  QObject* Context();
  // A caption shown literally by widgets that read "&" as a mnemonic.
  static std::string Literal(const std::string& text);
  // Text as a widget gives it back: bytes that are not UTF-8 become replacement characters. A
  // control that keeps its own text stores it so, whether it has a widget or not.
  static std::string Shown(const std::string& text);

 private:
  int textSize_ = 0;
  bool bold_ = false;
  std::unique_ptr<QObject> context_;
};
