#pragma once
#include <QString>
#include <string>

class QFontMetricsF;

// Text as it fits in width pixels of a font: whole when it fits, else cut at its end and ending in
// "…". It is cut between graphemes (what a reader sees as one character: a flag, an emoji with
// its skin tone, a conjunct), after as many as fit, each cut measured as the toolkit draws it, so
// that what shows is never wider than width; a text of any length costs only about what fits of
// it. A right-to-left text keeps its direction around the "…", which then shows at its left
// wherever it is shown.
QString FitToWidth(const QString& text, const QFontMetricsF& metrics, qreal width);
QString FitToWidth(const std::string& utf8, const QFontMetricsF& metrics, qreal width);
// The text between a frame that is never cut (a side's "先手：Ruvaki（" and "）"): only the text
// is, so that the whole fits.
QString FitToWidth(const std::string& before, const std::string& utf8, const std::string& after,
                   const QFontMetricsF& metrics, qreal width);
