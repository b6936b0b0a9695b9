#include "platform/PushButton.h"

#include <QPushButton>

PushButton::PushButton() {
  auto* b = new QPushButton;
  b->setAutoDefault(false);
  b->setDefault(false);
  QObject::connect(b, &QPushButton::clicked, Context(), [this] { Event_Action(); });
  SetWidget(b);
  ApplyFont();
}

void PushButton::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (auto* b = static_cast<QPushButton*>(Widget()))
    b->setText(QString::fromStdString(Literal(caption)));
}
