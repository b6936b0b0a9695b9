/*
 * Wraps a read-only, width-wrapped QPlainTextEdit; Text returns the string as given, while the
 * widget shows it with every CR, LF or CR LF as one newline.
 */
#include "platform/TextArea.h"

#include <QPlainTextEdit>

TextArea::TextArea() {
  auto* e = new QPlainTextEdit;
  e->setReadOnly(true);
  e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  e->setTabChangesFocus(true);
  SetWidget(e);
  ApplyFont();
}

void TextArea::SetText(const std::string& text) {
  text_ = text;
  auto* e = static_cast<QPlainTextEdit*>(Widget());
  if (!e) return;
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF counts as one break: skipping its LF keeps "a\r\nb" at two lines, not three.
    if (text[i] == '\r') {
      shown += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      shown += text[i];
    }
  }
  e->setPlainText(QString::fromStdString(shown));
}

void TextArea::SetReadOnly(bool on) {
  readOnly_ = on;
  if (auto* e = static_cast<QPlainTextEdit*>(Widget())) e->setReadOnly(on);
}
