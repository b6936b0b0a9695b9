/*
 * Keeps the caption and value in the control and mirrors them into a toolkit check box once its
 * widget exists, raising Action only on a real change.
 */
#include "platform/CheckBox.h"

#include <QCheckBox>

CheckBox::CheckBox() = default;

QWidget* CheckBox::MakeWidget() {
  auto* b = new QCheckBox;
  // A click by the user; a change by the program has set the value already.
  QObject::connect(b, &QCheckBox::toggled, Context(), [this](bool checked) {
    // SetValue stores the value before setChecked fires toggled, so Action is not raised twice.
    if (checked == value_) return;
    value_ = checked;
    Event_Action();
  });
  return b;
}

void CheckBox::ApplyState() {
  TextControl::ApplyState();
  auto* b = static_cast<QCheckBox*>(MadeWidget());
  b->setText(QString::fromStdString(Literal(caption_)));
  b->setChecked(value_);
}

void CheckBox::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (auto* b = static_cast<QCheckBox*>(MadeWidget()))
    b->setText(QString::fromStdString(Literal(caption)));
}

void CheckBox::SetValue(bool value) {
  if (value == value_) return;
  value_ = value;
  if (auto* b = static_cast<QCheckBox*>(MadeWidget())) b->setChecked(value);
  Event_Action();
}
