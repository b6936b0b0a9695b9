#include "platform/CheckBox.h"

#include <QCheckBox>

CheckBox::CheckBox() {
  auto* b = new QCheckBox;
  QObject::connect(b, &QCheckBox::toggled, Context(), [this] { Event_Action(); });
  SetWidget(b);
  ApplyFont();
}

void CheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (auto* b = static_cast<QCheckBox*>(Widget()))
    b->setText(QString::fromStdString(Literal(caption)));
}

bool CheckBox::Value() const {
  auto* b = static_cast<QCheckBox*>(Widget());
  return b && b->isChecked();
}

void CheckBox::SetValue(bool value) {
  if (auto* b = static_cast<QCheckBox*>(Widget())) b->setChecked(value);
}
