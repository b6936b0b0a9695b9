#include "platform/TextWidth.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QImage>
#include <QPainter>
#include <cmath>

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

// Whether the leftmost glyph of shown, drawn as a paragraph of direction, is its "…": the left of
// the drawing is that of "…" drawn alone.
bool EllipsisAtLeft(const QString& shown, Qt::LayoutDirection direction) {
  const QFont font = QApplication::font();
  const QFontMetricsF metrics(font);
  const auto draw = [&](const QString& text) {
    QImage image(static_cast<int>(std::ceil(metrics.horizontalAdvance(shown))) + 2,
                 static_cast<int>(std::ceil(metrics.height())), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    const int paragraph =
        direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft;
    painter.drawText(QRectF(image.rect()), Qt::AlignLeft | Qt::AlignAbsolute | paragraph, text);
    return image;
  };
  const int width = static_cast<int>(metrics.horizontalAdvance(QStringLiteral("…"))) - 1;
  const QImage whole = draw(shown);
  return whole.copy(0, 0, width, whole.height()) ==
         draw(QStringLiteral("…")).copy(0, 0, width, whole.height());
}

// At every width a text is cut between graphemes only, never between the halves of a flag, inside
// an emoji sequence or keycap, between an emoji and its skin tone, inside a conjunct or between
// jamo: what shows is the text's start up to a boundary, then "…", no wider than the width. A
// right-to-left name is isolated with its direction, so that its "…" shows at its left (its end,
// for its reader) in a left-to-right menu or list as in a right-to-left label.
TEST(FitToWidth, CutsBetweenGraphemesOnlyAndEndsWhereTheTextReadsLast) {
  const QFontMetricsF metrics(QApplication::font());
  const QString rli(u'\u2067'), pdi(u'\u2069');
  const struct Case {
    const char* what;
    QString grapheme;
    bool rightToLeft;
  } cases[] = {
      {"flags", QStringLiteral("\U0001F1EF\U0001F1F5"), false},
      {"ZWJ family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
       false},
      {"skin tone", QStringLiteral("\U0001F44D\U0001F3FD"), false},
      {"keycap", QStringLiteral("1\uFE0F\u20E3"), false},
      {"Devanagari conjunct", QStringLiteral("\u0915\u094D\u0937"), false},
      {"Hangul jamo", QStringLiteral("\u1112\u1161\u11AB"), false},
      {"a letter with more marks than are measured at a time",
       "e" + Repeat(QStringLiteral("\u0301"), 100), false},
      {"Hebrew", QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = Repeat(c.grapheme, 60);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    QList<int> inside, wider, notAsFromUtf8;
    for (int width = 20; width <= 300; ++width) {
      const QString shown = FitToWidth(text, metrics, width);
      if (metrics.horizontalAdvance(shown) > width) wider << width;
      if (FitToWidth(text.toStdString(), metrics, width) != shown) notAsFromUtf8 << width;
      QString cut = shown;
      if (cut.startsWith(rli) && cut.endsWith(pdi)) cut = cut.sliced(1).chopped(1);
      ASSERT_TRUE(cut.endsWith(QStringLiteral("…"))) << width;
      cut.chop(1);
      ASSERT_EQ(shown.startsWith(rli), c.rightToLeft && !cut.isEmpty()) << width;
      ASSERT_TRUE(text.startsWith(cut)) << width;
      graphemes.setPosition(cut.size());
      if (!graphemes.isAtBoundary()) inside << width;
    }
    EXPECT_EQ(inside, QList<int>()) << "widths cut inside a grapheme";
    EXPECT_EQ(wider, QList<int>()) << "widths shown wider";
    EXPECT_EQ(notAsFromUtf8, QList<int>()) << "widths cut otherwise from UTF-8 bytes";
    const QString shown = FitToWidth(text, metrics, 150);
    EXPECT_EQ(EllipsisAtLeft(shown, Qt::LeftToRight), c.rightToLeft);
    if (c.rightToLeft) {
      EXPECT_TRUE(EllipsisAtLeft(shown, Qt::RightToLeft));
    }
  }
}

// Letters change their form and width with their neighbours: a cut is measured as it is drawn,
// shaped whole with its "…" (and the frame of a side's menu item), so what shows is never wider
// than the width, and holds as many graphemes as fit: the text whole wherever it fits, and else
// one grapheme more would not fit.
TEST(FitToWidth, ACutIsMeasuredShapedAsItIsDrawn) {
  const QFontMetricsF metrics(QApplication::font());
  const QString rli(u'\u2067'), pdi(u'\u2069');
  const struct Case {
    const char* what;
    QString name;
  } cases[] = {
      {"Devanagari with spaces",
       QStringLiteral("\u0926\u0947\u0935\u0928\u093E\u0917\u0930\u0940 \u0932\u093F\u092A\u093F "
                      "\u092E\u0947\u0902 \u0928\u093E\u092E \u0936\u094D\u0930\u0940 "
                      "\u0930\u093E\u092E")},
      {"Arabic with spaces",
       QStringLiteral("\u0645\u062D\u0645\u062F \u0639\u0628\u062F \u0627\u0644\u0644\u0647 "
                      "\u0627\u0644\u0623\u062D\u0645\u062F")},
  };
  const std::string before = "先手：Ruvaki（", after = "）";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, c.name);
    const qreal whole = metrics.horizontalAdvance(c.name);
    QList<int> wider, earlier, framedWider;
    for (int width = 20; width <= whole + 20; ++width) {
      const QString shown = FitToWidth(c.name, metrics, width);
      if (metrics.horizontalAdvance(shown) > width) wider << width;
      ASSERT_EQ(FitToWidth(c.name.toStdString(), metrics, width), shown) << width;
      const QString framed = FitToWidth(before, c.name.toStdString(), after, metrics, width + 100);
      if (metrics.horizontalAdvance(framed) > width + 100) framedWider << width + 100;
      if (whole <= width) {
        EXPECT_EQ(shown.toStdString(), c.name.toStdString()) << width;
        continue;
      }
      const bool isolated = shown.startsWith(rli);
      const QString cut = isolated ? shown.sliced(1).chopped(2) : shown.chopped(1);
      ASSERT_TRUE(c.name.startsWith(cut)) << width;
      graphemes.setPosition(cut.size());
      const qsizetype next = graphemes.toNextBoundary();
      if (next < 0 || next == c.name.size()) continue;
      const QString longer = c.name.first(next) + QStringLiteral("…");
      if (metrics.horizontalAdvance(isolated ? rli + longer + pdi : longer) <= width)
        earlier << width;
    }
    EXPECT_EQ(wider, QList<int>()) << "widths shown wider";
    EXPECT_EQ(framedWider, QList<int>()) << "widths shown wider in a frame";
    EXPECT_EQ(earlier, QList<int>()) << "widths cut a grapheme or more earlier than needed";
  }
}

}  // namespace
