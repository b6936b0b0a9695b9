/*
 * Keeps a control's pixel size and boldness and applies both as one font on its widget whenever
 * either changes, once the widget exists. It also supplies a lazily made signal receiver and
 * caption helpers.
 */
#include "platform/TextControl.h"

#include <QApplication>
#include <QFont>
#include <QObject>
#include <QString>
#include <QWidget>

TextControl::TextControl() = default;
TextControl::~TextControl() = default;

void TextControl::SetTextSize(int pixels) {
  textSize_ = pixels < 0 ? 0 : pixels;
  ApplyFont();
}

void TextControl::SetBold(bool bold) {
  bold_ = bold;
  ApplyFont();
}

std::string TextControl::Shown(const std::string& text) {
  return QString::fromStdString(text).toStdString();
}

void TextControl::ApplyFont() {
  QWidget* w = MadeWidget();
  if (!w) return;
  QFont f = QApplication::font(w);
  // A size of 0 leaves the application's font size for this widget as it is.
  if (textSize_ > 0) f.setPixelSize(textSize_);
  f.setBold(bold_);
  w->setFont(f);
  FontChanged();
}

QObject* TextControl::Context() {
  if (!context_) context_ = std::make_unique<QObject>();
  return context_.get();
}

std::string TextControl::Literal(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}
