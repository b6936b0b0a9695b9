#include "platform/TextField.h"

#include <QLineEdit>
#include <climits>

TextField::TextField() {
  auto* e = new QLineEdit;
  e->setMaxLength(INT_MAX);
  QObject::connect(e, &QLineEdit::textChanged, Context(), [this] { Event_TextChange(); });
  SetWidget(e);
  ApplyFont();
}

std::string TextField::Text() const {
  auto* e = static_cast<QLineEdit*>(Widget());
  return e ? e->text().toStdString() : std::string();
}

void TextField::SetText(const std::string& text) {
  if (auto* e = static_cast<QLineEdit*>(Widget())) e->setText(QString::fromStdString(text));
}
