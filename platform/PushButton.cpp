/*
 * Makes the Qt button behind PushButton, forwards its clicks to Event_Action and shows the stored
 * caption through Literal.
 */
#include "platform/PushButton.h"

#include <QPushButton>

PushButton::PushButton() = default;

QWidget* PushButton::MakeWidget() {
  auto* b = new QPushButton;
  // Neither flag is set, so the Return key in a dialog presses no button.
  b->setAutoDefault(false);
  b->setDefault(false);
  QObject::connect(b, &QPushButton::clicked, Context(), [this] { Event_Action(); });
  return b;
}

void PushButton::ApplyState() {
  TextControl::ApplyState();
  static_cast<QPushButton*>(MadeWidget())->setText(QString::fromStdString(Literal(caption_)));
}

void PushButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (auto* b = static_cast<QPushButton*>(MadeWidget()))
    b->setText(QString::fromStdString(Literal(caption)));
}
