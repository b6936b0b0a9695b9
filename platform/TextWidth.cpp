#include "platform/TextWidth.h"

#include <QFontMetricsF>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <functional>
#include <vector>

namespace {
const QString kEllipsis = QStringLiteral("…");

// Graphemes are looked for this many code units at a time (about what a name's width shows), and
// UTF-8 is decoded as many bytes at a time, so that a long text costs only what fits of it.
constexpr qsizetype kStretch = 64;

// The graphemes of a text, found only as far as they are asked for. text holds the start of the
// text; more() adds what follows of it and answers false once there is no more.
class Graphemes {
 public:
  Graphemes(QString& text, std::function<bool()> more) : text_(text), more_(std::move(more)) {}

  // Where the first n graphemes end; -1 when the text has fewer.
  qsizetype End(std::size_t n) {
    while (ends_.size() < n && Find()) {
    }
    if (n == 0) return 0;
    return ends_.size() < n ? -1 : ends_[n - 1];
  }

  // How many there are, once End has answered -1.
  std::size_t Count() const { return ends_.size(); }

 private:
  // Finds the graphemes of the next stretch of the text; false when it has no more.
  bool Find() {
    const qsizetype from = ends_.empty() ? 0 : ends_.back();
    while (!whole_ && text_.size() - from < stretch_) whole_ = !more_();
    if (from == text_.size()) return false;
    const qsizetype length = std::min(stretch_, text_.size() - from);
    const bool toEnd = whole_ && from + length == text_.size();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme,
                                  QStringView(text_).sliced(from, length));
    const std::size_t found = ends_.size();
    // The stretch's end is no boundary unless the text ends there: the grapheme that crosses it
    // is found with the next stretch.
    for (qsizetype end; (end = graphemes.toNextBoundary()) > 0 && (toEnd || end < length);)
      ends_.push_back(from + end);
    if (ends_.size() == found) stretch_ *= 2;  // a grapheme longer than the stretch
    return true;
  }

  QString& text_;
  std::function<bool()> more_;
  bool whole_ = false;
  qsizetype stretch_ = kStretch;
  std::vector<qsizetype> ends_;
};

// A right-to-left text is isolated in its own direction, so that its "…" shows at its left (where
// its reader finds its end) in a left-to-right menu or list as in a label.
QString Cut(const QString& text, qsizetype at) {
  const QString shown = text.first(at) + kEllipsis;
  if (!shown.isRightToLeft()) return shown;
  return u'\u2067' + shown + u'\u2069';  // right-to-left isolate ... pop directional isolate
}

// One grapheme's width alone: a lone code unit by its glyph's advance, a cluster shaped whole (the
// halves of a flag or a conjunct are not as wide as the one glyph they make).
qreal Advance(const QFontMetricsF& metrics, const QString& text, qsizetype at, qsizetype end) {
  if (end - at == 1) return metrics.horizontalAdvance(text[at]);
  return metrics.horizontalAdvance(text.sliced(at, end - at));
}

// The text between before and after as it fits in width: whole, or cut after the most graphemes
// that fit with its "…". A cut is measured as it is drawn, shaped whole with its frame and "…",
// since letters change their form and width with their neighbours. The graphemes' widths alone,
// added up from the start, tell where to look first, so that a text of any length costs only
// about what fits of it; from there the cut is sought a step, then twice the steps, at a time, and
// then by halves.
QString Fit(QString& text, std::function<bool()> more, const QString& before, const QString& after,
            const QFontMetricsF& metrics, qreal width) {
  Graphemes graphemes(text, std::move(more));
  const auto fits = [&](const QString& shown) {
    return metrics.horizontalAdvance(before + shown + after) <= width;
  };
  const auto cutFits = [&](std::size_t n) { return fits(Cut(text, graphemes.End(n))); };
  // Whether n graphemes are the text whole, or more than it has.
  const auto whole = [&](std::size_t n) {
    const qsizetype end = graphemes.End(n);
    return end < 0 || end == text.size();
  };

  const qreal frame = metrics.horizontalAdvance(before + after);
  const qreal room = width - frame - metrics.horizontalAdvance(kEllipsis);
  std::size_t estimate = 0;  // graphemes that fit with "…", by their widths alone
  std::size_t n = 0;         // graphemes measured
  for (qreal sum = 0; sum <= width - frame; ++n) {
    const qsizetype end = graphemes.End(n + 1);
    if (end < 0) break;
    sum += Advance(metrics, text, graphemes.End(n), end);
    if (sum <= room) estimate = n + 1;
  }
  // Every grapheme measured: whether the text fits whole is told as it is drawn.
  const bool wholeMeasured = graphemes.End(n + 1) < 0;
  if (wholeMeasured) {
    if (n == 0 || fits(text)) return before + text + after;
    estimate = std::min(estimate, n - 1);
  }

  std::size_t fit = 0, over = 0;  // graphemes that show with "…", and too many to
  if (estimate == 0 || cutFits(estimate)) {
    fit = estimate;
    for (std::size_t step = 1;; step *= 2) {
      const std::size_t next = fit + step;
      if (whole(next)) {
        if (!wholeMeasured && fits(text)) return before + text + after;
        over = graphemes.Count();
        break;
      }
      if (!cutFits(next)) {
        over = next;
        break;
      }
      fit = next;
    }
  } else {
    over = estimate;
    for (std::size_t step = 1; over > step; step *= 2) {
      if (cutFits(over - step)) {
        fit = over - step;
        break;
      }
      over -= step;
    }
  }
  while (over - fit > 1) {
    const std::size_t mid = fit + (over - fit) / 2;
    (cutFits(mid) ? fit : over) = mid;
  }
  return before + Cut(text, graphemes.End(fit)) + after;
}

// UTF-8 decoded as far as it is asked for into text.
std::function<bool()> Decoding(const std::string& utf8, QString& text) {
  return [&utf8, &text, decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8),
          decoded = std::size_t{0}]() mutable {
    if (decoded == utf8.size()) return false;
    const std::size_t bytes = std::min<std::size_t>(kStretch, utf8.size() - decoded);
    text += (*decoder)(QByteArrayView(utf8.data() + decoded, static_cast<qsizetype>(bytes)));
    decoded += bytes;
    // Whole, it reads as it does decoded at once: a sequence left incomplete at the end is U+FFFD.
    if (decoded == utf8.size()) text = QString::fromStdString(utf8);
    return true;
  };
}
}  // namespace

QString FitToWidth(const QString& text, const QFontMetricsF& metrics, qreal width) {
  if (width <= 0) return {};
  QString whole = text;
  return Fit(
      whole, [] { return false; }, {}, {}, metrics, width);
}

QString FitToWidth(const std::string& utf8, const QFontMetricsF& metrics, qreal width) {
  if (width <= 0) return {};
  QString start;
  return Fit(start, Decoding(utf8, start), {}, {}, metrics, width);
}

QString FitToWidth(const std::string& before, const std::string& utf8, const std::string& after,
                   const QFontMetricsF& metrics, qreal width) {
  const QString start = QString::fromStdString(before);
  const QString end = QString::fromStdString(after);
  if (width - metrics.horizontalAdvance(start + end) <= 0) return start + end;
  QString text;
  return Fit(text, Decoding(utf8, text), start, end, metrics, width);
}
