#pragma once
#include <QString>
#include <string>

class QFontMetricsF;

// Text as it fits in width pixels of a font: whole when it fits, else cut at the right and ending
// in "…". The font's own advance of each character decides, added up from the start, so a text of
// any length costs only what fits of it; a character of no width (a combining mark) stays with
// the one before it.
QString FitToWidth(const QString& text, const QFontMetricsF& metrics, qreal width);
QString FitToWidth(const std::string& utf8, const QFontMetricsF& metrics, qreal width);
