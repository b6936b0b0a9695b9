#include "platform/TextField.h"

#include <QLineEdit>
#include <climits>

TextField::TextField() = default;

QWidget* TextField::MakeWidget() {
  auto* e = new QLineEdit;
  e->setMaxLength(INT_MAX);
  // Typing by the user; a change by the program has set the text already.
  QObject::connect(e, &QLineEdit::textChanged, Context(), [this](const QString& now) {
    std::string text = now.toStdString();
    if (text == text_) return;
    text_ = std::move(text);
    Event_TextChange();
  });
  return e;
}

namespace {
// A text the program sets shows from its start, as it reads: the field would show a long one's
// tail, with the cursor at its end.
void ShowFromStart(QLineEdit& e, const std::string& text) {
  e.setText(QString::fromStdString(text));
  e.setCursorPosition(0);
}
}  // namespace

void TextField::ApplyState() {
  TextControl::ApplyState();
  ShowFromStart(*static_cast<QLineEdit*>(MadeWidget()), text_);
}

void TextField::SetText(const std::string& text) {
  std::string shown = Shown(text);
  if (shown == text_) return;
  text_ = std::move(shown);
  if (auto* e = static_cast<QLineEdit*>(MadeWidget())) ShowFromStart(*e, text_);
  Event_TextChange();
}
