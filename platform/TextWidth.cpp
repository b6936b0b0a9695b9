#include "platform/TextWidth.h"

#include <QFontMetricsF>

namespace {
const QString kEllipsis = QStringLiteral("…");

qreal Advance(const QFontMetricsF& metrics, char32_t c) {
  if (c < 0x10000) return metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
  return metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
}

// The character at i, i moved past it; a byte that starts no character is one of U+FFFD.
char32_t NextCharacter(const std::string& s, std::size_t& i) {
  const unsigned char first = static_cast<unsigned char>(s[i]);
  const std::size_t length = first < 0x80             ? 1
                             : (first & 0xE0) == 0xC0 ? 2
                             : (first & 0xF0) == 0xE0 ? 3
                             : (first & 0xF8) == 0xF0 ? 4
                                                      : 0;
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += length;
  return c;
}

// Walks the characters of a text (next moves a position past one and answers it) while they fit:
// the position where the text is cut to end in "…", or -1 when it fits whole.
template <class Next>
qsizetype CutAt(qsizetype size, Next next, const QFontMetricsF& metrics, qreal width) {
  const qreal room = width - metrics.horizontalAdvance(kEllipsis);
  qreal sum = 0;
  qsizetype cut = -1;
  for (qsizetype i = 0; i < size;) {
    const qsizetype at = i;
    const qreal advance = Advance(metrics, next(i));
    if (cut < 0 && sum + advance > room) cut = at;
    sum += advance;
    if (sum > width) return cut;
  }
  return -1;
}
}  // namespace

QString FitToWidth(const QString& text, const QFontMetricsF& metrics, qreal width) {
  if (width <= 0) return {};
  const auto next = [&text](qsizetype& i) -> char32_t {
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
      return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
  };
  const qsizetype cut = CutAt(text.size(), next, metrics, width);
  return cut < 0 ? text : text.first(cut) + kEllipsis;
}

QString FitToWidth(const std::string& utf8, const QFontMetricsF& metrics, qreal width) {
  if (width <= 0) return {};
  const auto next = [&utf8](qsizetype& i) {
    std::size_t at = static_cast<std::size_t>(i);
    const char32_t c = NextCharacter(utf8, at);
    i = static_cast<qsizetype>(at);
    return c;
  };
  const qsizetype cut = CutAt(static_cast<qsizetype>(utf8.size()), next, metrics, width);
  return cut < 0 ? QString::fromStdString(utf8) : QString::fromUtf8(utf8.data(), cut) + kEllipsis;
}
