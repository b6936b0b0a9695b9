/*
 * Draws pictures, filled and outlined rectangles, cleared areas and text into a QImage target, and
 * measures text in the font chosen by TextFont, TextSize and Bold. Each drawing call returns at
 * once on a missing or null target or an empty size. Otherwise it runs the prepare callback,
 * paints with a QPainter closed at the end of its own block, and only then runs the changed
 * callback. UseOldRenderer turns antialiasing and smoothing off. Measurements use the target as
 * paint device when there is one, else the default device.
 */
#include "platform/Graphics.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {
// Chosen once per process and cached: IPAGothic when the font database lists it, else the
// application font's family.
const QString& DefaultFamily() {
  static const QString family = [] {
    const QString wanted = QStringLiteral("IPAGothic");
    if (QFontDatabase::families().contains(wanted)) return wanted;
    return QApplication::font().family();
  }();
  return family;
}

QFont FontFor(const Graphics& g) {
  QFont f(g.TextFont.empty() ? DefaultFamily() : QString::fromStdString(g.TextFont));
  // Pixel size, so text size follows target pixels; a TextSize of 0 or below becomes 1.
  f.setPixelSize(std::max(1, g.TextSize));
  f.setBold(g.Bold);
  if (g.UseOldRenderer) f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Alpha is left at its default, so every colour is opaque.
QColor ToQColor(Color c) { return QColor(c.r, c.g, c.b); }

void Prepare(QPainter& p, const Graphics& g) {
  p.setRenderHint(QPainter::Antialiasing, !g.UseOldRenderer);
  p.setRenderHint(QPainter::TextAntialiasing, !g.UseOldRenderer);
  p.setRenderHint(QPainter::SmoothPixmapTransform, !g.UseOldRenderer);
}
}  // namespace

Graphics::Graphics(QImage* target, std::function<void()> changed, std::function<void()> prepare)
    : target_(target), changed_(std::move(changed)), prepare_(std::move(prepare)) {}

int Graphics::Width() const { return target_ ? target_->width() : 0; }
int Graphics::Height() const { return target_ ? target_->height() : 0; }

void Graphics::DrawPicture(const PicturePtr& p, int x, int y) {
  if (!p) return;
  // Source and destination are both the picture's full bounds, so the copy is unscaled.
  DrawPicture(p, x, y, p->Width(), p->Height(), 0, 0, p->Width(), p->Height());
}

void Graphics::DrawPicture(const PicturePtr& p, int x, int y, int w, int h, int sx, int sy, int sw,
                           int sh) {
  if (!p || !target_ || target_->isNull() || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Drawing a picture into itself must read the pixels as they were before the call.
  QImage source = p->DrawableImage();
  if (source.isNull()) return;
  // A 400x300 picture drawn at (0,0) with source 0,0,400,300 into a 400x300 target qualifies; any
  // offset, crop or scale does not.
  const bool wholeTarget = x == 0 && y == 0 && sx == 0 && sy == 0 && w == sw && h == sh &&
                           w == target_->width() && h == target_->height() &&
                           source.size() == target_->size();
  // Only with both in RGB32 does replacing equal drawing: an alpha channel would blend with the
  // old pixels, and another format would change the target's.
  if (wholeTarget && source.format() == QImage::Format_RGB32 &&
      target_->format() == QImage::Format_RGB32) {
    // Every pixel of the target becomes the picture's: no copy, and no memory of its own until
    // one of the two is drawn on.
    *target_ = source;
    if (changed_) changed_();
    return;
  }
  // The shortcut above skips prepare_; only this painting path runs it.
  if (prepare_) prepare_();
  {
    QPainter painter(target_);
    Prepare(painter, *this);
    // Smoothing only matters when scaling; unscaled it sends Qt down a filtered path many times
    // slower, and every board repaint is such a copy.
    if (w == sw && h == sh) painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The source rectangle is stretched to the destination one when their sizes differ.
    painter.drawImage(QRect(x, y, w, h), source, QRect(sx, sy, sw, sh));
  }
  if (changed_) changed_();
}

void Graphics::FillRect(int x, int y, int w, int h) {
  if (!target_ || target_->isNull() || w <= 0 || h <= 0) return;
  if (prepare_) prepare_();
  {
    QPainter painter(target_);
    painter.fillRect(QRect(x, y, w, h), ToQColor(ForeColor));
  }
  if (changed_) changed_();
}

void Graphics::DrawRect(int x, int y, int w, int h) {
  if (!target_ || target_->isNull() || w <= 0 || h <= 0) return;
  if (prepare_) prepare_();
  {
    // The outline covers exactly the w x h pixels from (x, y), as FillRect does.
    QPainter painter(target_);
    QColor c = ToQColor(ForeColor);
    // Four one-pixel strips: for 10x5 at (2,3), rows 3 and 7 and columns 2 and 11; with w or h of
    // 1 they coincide.
    painter.fillRect(QRect(x, y, w, 1), c);
    painter.fillRect(QRect(x, y + h - 1, w, 1), c);
    painter.fillRect(QRect(x, y, 1, h), c);
    painter.fillRect(QRect(x + w - 1, y, 1, h), c);
  }
  if (changed_) changed_();
}

void Graphics::ClearRect(int x, int y, int w, int h) {
  if (!target_ || target_->isNull() || w <= 0 || h <= 0) return;
  if (prepare_) prepare_();
  {
    QPainter painter(target_);
    // Source mode writes white outright, replacing alpha as well instead of blending over it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(x, y, w, h), Qt::white);
  }
  if (changed_) changed_();
}

void Graphics::DrawString(const std::string& text, int x, int y) {
  if (!target_ || target_->isNull() || text.empty()) return;
  if (prepare_) prepare_();
  {
    QPainter painter(target_);
    Prepare(painter, *this);
    painter.setFont(FontFor(*this));
    painter.setPen(ToQColor(ForeColor));
    // y is the text's baseline, not its top.
    painter.drawText(QPointF(x, y), QString::fromStdString(text));
  }
  if (changed_) changed_();
}

double Graphics::StringWidth(const std::string& text) {
  if (text.empty()) return 0;
  QString s = QString::fromStdString(text);
  // The target as paint device makes the width follow its resolution.
  if (target_ && !target_->isNull())
    return QFontMetricsF(FontFor(*this), target_).horizontalAdvance(s);
  return QFontMetricsF(FontFor(*this)).horizontalAdvance(s);
}

int Graphics::TextHeight() {
  // Same font and device as StringWidth, so height and width of one text agree.
  if (target_ && !target_->isNull()) return QFontMetrics(FontFor(*this), target_).height();
  return QFontMetrics(FontFor(*this)).height();
}

int Graphics::TextAscent() {
  if (target_ && !target_->isNull()) return QFontMetrics(FontFor(*this), target_).ascent();
  return QFontMetrics(FontFor(*this)).ascent();
}
