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

void TextField::ApplyState() {
  TextControl::ApplyState();
  static_cast<QLineEdit*>(MadeWidget())->setText(QString::fromStdString(text_));
}

void TextField::SetText(const std::string& text) {
  std::string shown = Shown(text);
  if (shown == text_) return;
  text_ = std::move(shown);
  if (auto* e = static_cast<QLineEdit*>(MadeWidget())) e->setText(QString::fromStdString(text_));
  Event_TextChange();
}
