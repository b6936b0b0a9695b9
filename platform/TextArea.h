#pragma once
#include <string>

#include "platform/TextControl.h"

// Multi-line text, read-only unless told otherwise, wrapped to the width, scrolled vertically.
// CR, LF and CR LF all break lines.
class TextArea : public TextControl {
 public:
  TextArea();

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);  // shows the start of the text
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);

 private:
  std::string text_;
  bool readOnly_ = true;
};
