#include "platform/TextWidth.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

namespace {

QString Repeat(const QString& s, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool HasLoneSurrogate(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i].isHighSurrogate()) {
      if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate()) return true;
      ++i;
    } else if (s[i].isLowSurrogate()) {
      return true;
    }
  }
  return false;
}

// A text that fits is shown whole; a wider one is cut at the right, ends in "…" and fits, whatever
// its script: the font's own measure decides, not a count of characters or bytes. UTF-8 bytes
// are shown as their text would be.
TEST(FitToWidth, WholeWhenItFitsElseCutToTheWidthEndingInAnEllipsis) {
  const QFontMetricsF metrics(QApplication::font());
  const qreal width = 200;
  const struct Case {
    const char* what;
    QString text;
  } cases[] = {
      {"Latin", Repeat("n", 2000)},
      {"Japanese", Repeat(QStringLiteral("鬼ごっこ"), 500)},
      {"wide and narrow mixed", Repeat(QStringLiteral("Wi鬼l"), 400)},
      {"characters outside the basic plane", Repeat(QStringLiteral("\U0001F479a"), 400)},
      {"combining marks", Repeat(QStringLiteral("e\u0301"), 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString shown = FitToWidth(c.text, metrics, width);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), width);
    EXPECT_GT(metrics.horizontalAdvance(shown), width / 2) << "cut far shorter than the width";
    EXPECT_TRUE(c.text.startsWith(shown.chopped(1)));
    EXPECT_FALSE(HasLoneSurrogate(shown));
    // Only what could show is measured: the rest of a longer text changes nothing.
    EXPECT_EQ(FitToWidth(Repeat(c.text, 50), metrics, width), shown);
    EXPECT_EQ(FitToWidth(c.text.toStdString(), metrics, width), shown) << "from UTF-8 bytes";
  }
  // Bytes that are no UTF-8 are measured as the replacement character they are shown as.
  const std::string bytes = "\xff\xfe" + std::string(2000, 'n') + "\xe9";
  EXPECT_EQ(FitToWidth(bytes, metrics, width),
            FitToWidth(QString::fromStdString(bytes), metrics, width));
  for (const QString& fits : {QString(), QStringLiteral("権兵衛"), QStringLiteral("R&D 1")}) {
    EXPECT_EQ(FitToWidth(fits, metrics, width), fits);
    EXPECT_EQ(FitToWidth(fits.toStdString(), metrics, width), fits);
  }
  EXPECT_EQ(FitToWidth(QStringLiteral("権兵衛"), metrics, 0), QString());
}

}  // namespace
