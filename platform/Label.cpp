#include "platform/Label.h"

#include <QLabel>
#include <QPalette>

Label::Label() {
  auto* l = new QLabel;
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(false);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetWidget(l);
  ApplyFont();
  SetTextColor(color_);
}

void Label::SetText(const std::string& text) {
  text_ = text;
  if (auto* l = static_cast<QLabel*>(Widget())) l->setText(QString::fromStdString(text));
}

void Label::SetAlignment(TextAlign align) {
  align_ = align;
  auto* l = static_cast<QLabel*>(Widget());
  if (!l) return;
  Qt::Alignment h = Qt::AlignLeft;
  if (align == TextAlign::Center) h = Qt::AlignHCenter;
  if (align == TextAlign::Right) h = Qt::AlignRight;
  l->setAlignment(h | Qt::AlignTop);
}

void Label::SetTextColor(Color c) {
  color_ = c;
  auto* l = static_cast<QLabel*>(Widget());
  if (!l) return;
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(c.r, c.g, c.b));
  l->setPalette(p);
}
