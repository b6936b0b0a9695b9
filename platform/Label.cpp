/*
 * Wraps a plain-text, non-wrapping label widget whose shown text is the stored text cut to the
 * label's current width. Text, bounds and font changes all re-run that fit, so the cut stays
 * current while Text() keeps the whole string.
 */
#include "platform/Label.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPalette>

#include "platform/TextWidth.h"

Label::Label() {
  auto* l = new QLabel;
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(false);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetWidget(l);
  ApplyFont();
  // Pushes the default black into the widget's palette so that the widget matches color_ from the
  // start.
  SetTextColor(color_);
}

void Label::SetText(const std::string& text) {
  text_ = text;
  ShowText();
}

void Label::ShowText() {
  auto* l = static_cast<QLabel*>(Widget());
  if (!l) return;
  // Before the label has a size there is nothing to fit; a text of several lines is left whole.
  if (Width() <= 0 || text_.find('\n') != std::string::npos) {
    l->setText(QString::fromStdString(text_));
    return;
  }
  // Both of the widget's margins come out of the width the text is fitted to.
  l->setText(FitToWidth(text_, QFontMetricsF(l->font()), Width() - 2 * l->margin()));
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
