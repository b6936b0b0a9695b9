#include "platform/TextWidth.h"

#include <QFontMetricsF>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {
const QString kEllipsis = QStringLiteral("…");

// Graphemes are looked for this many code units at a time (about what a name's width shows), and
// UTF-8 is decoded as many bytes at a time, so that a long text costs only what fits of it.
constexpr qsizetype kStretch = 64;

// One grapheme's width: a lone code unit by its glyph's advance, a cluster shaped whole (the
// halves of a flag or a conjunct are not as wide as the one glyph they make).
qreal Advance(const QFontMetricsF& metrics, const QString& text, qsizetype at, qsizetype end) {
  if (end - at == 1) return metrics.horizontalAdvance(text[at]);
  return metrics.horizontalAdvance(text.sliced(at, end - at));
}

// Walks the graphemes of text while they fit: the position where it is cut to end in "…", or -1
// when it fits whole. text may hold only the start of the text; more() adds what follows of it
// and answers false once there is no more.
template <class More>
qsizetype CutAt(QString& text, More more, const QFontMetricsF& metrics, qreal width) {
  const qreal room = width - metrics.horizontalAdvance(kEllipsis);
  qreal sum = 0;
  qsizetype cut = -1;
  qsizetype at = 0;  // the start of the graphemes not yet measured
  qsizetype stretch = kStretch;
  bool whole = false;
  for (;;) {
    while (!whole && text.size() - at < stretch) whole = !more();
    if (at == text.size()) return -1;
    const qsizetype from = at;
    const qsizetype length = std::min(stretch, text.size() - from);
    const bool toEnd = whole && from + length == text.size();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme,
                                  QStringView(text).sliced(from, length));
    // The stretch's end is no boundary unless the text ends there: the grapheme that crosses it
    // is measured with the next stretch.
    for (qsizetype end; (end = graphemes.toNextBoundary()) > 0 && (toEnd || end < length);) {
      const qreal advance = Advance(metrics, text, at, from + end);
      if (cut < 0 && sum + advance > room) cut = at;
      sum += advance;
      if (sum > width) return cut;
      at = from + end;
    }
    if (at == from) stretch *= 2;  // a grapheme longer than the stretch
  }
}

// A right-to-left text is isolated in its own direction, so that its "…" shows at its left (where
// its reader finds its end) in a left-to-right menu or list as in a label.
QString Cut(const QString& text, qsizetype at) {
  const QString shown = text.first(at) + kEllipsis;
  if (!shown.isRightToLeft()) return shown;
  return u'\u2067' + shown + u'\u2069';  // right-to-left isolate ... pop directional isolate
}
}  // namespace

QString FitToWidth(const QString& text, const QFontMetricsF& metrics, qreal width) {
  if (width <= 0) return {};
  QString measured = text;
  const auto nothingMore = [] { return false; };
  const qsizetype cut = CutAt(measured, nothingMore, metrics, width);
  return cut < 0 ? text : Cut(text, cut);
}

QString FitToWidth(const std::string& utf8, const QFontMetricsF& metrics, qreal width) {
  if (width <= 0) return {};
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString start;
  std::size_t decoded = 0;
  const auto more = [&] {
    if (decoded == utf8.size()) return false;
    const std::size_t bytes = std::min<std::size_t>(kStretch, utf8.size() - decoded);
    start += decoder(QByteArrayView(utf8.data() + decoded, static_cast<qsizetype>(bytes)));
    decoded += bytes;
    return true;
  };
  const qsizetype cut = CutAt(start, more, metrics, width);
  // Whole, it is decoded at once: a sequence left incomplete at the end is shown as U+FFFD.
  return cut < 0 ? QString::fromStdString(utf8) : Cut(start, cut);
}

QString FitToWidth(const std::string& before, const std::string& utf8, const std::string& after,
                   const QFontMetricsF& metrics, qreal width) {
  const QString start = QString::fromStdString(before);
  const QString end = QString::fromStdString(after);
  return start + FitToWidth(utf8, metrics, width - metrics.horizontalAdvance(start + end)) + end;
}
