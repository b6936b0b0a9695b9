/*
 * String helpers with 1-based positions: the functions ending in B count bytes, the others count
 * UTF-8 characters by skipping continuation bytes, and none of them fails on positions or lengths
 * out of range. Val and Str convert numbers to and from text, and Format and Hex write whole
 * numbers. StrComp and EqualsIgnoreCase compare, folding ASCII letters only, and the last group
 * splits fields and replaces text.
 */
#include "platform/Text.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
// A continuation byte has the form 10xxxxxx; every other byte starts a character, which is how Len
// and CharOffset count characters.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset where character n (0-based) starts; s.size() when there are fewer characters.
std::size_t CharOffset(const std::string& s, int n) {
  std::size_t i = 0;
  int seen = 0;
  while (i < s.size()) {
    if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
      // n is checked before counting, so n = 0 gives 0; for "aé" (bytes 61 C3 A9), n = 2 runs off
      // the end and gives 3.
      if (seen == n) return i;
      ++seen;
    }
    ++i;
  }
  return s.size();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string MidB(const std::string& s, int pos, int len) {
  if (len <= 0) return {};
  if (pos < 1) pos = 1;
  // substr clips len to what is left, so MidB("abc", 2, 10) gives "bc".
  std::size_t start = static_cast<std::size_t>(pos - 1);
  if (start >= s.size()) return {};
  return s.substr(start, static_cast<std::size_t>(len));
}

std::string MidB(const std::string& s, int pos) {
  if (pos < 1) pos = 1;
  std::size_t start = static_cast<std::size_t>(pos - 1);
  if (start >= s.size()) return {};
  return s.substr(start);
}

std::string LeftB(const std::string& s, int len) {
  if (len <= 0) return {};
  return s.substr(0, static_cast<std::size_t>(len));
}

std::string LeftWholeB(const std::string& s, int len) {
  if (len <= 0) return {};
  const std::size_t limit = std::min(s.size(), static_cast<std::size_t>(len));
  std::size_t start = limit;
  // Steps back from limit over at most three continuation bytes to the first byte of the character
  // the limit falls in; at the string's end there is nothing to cut.
  while (start > 0 && limit - start < 3 && start < s.size() &&
         IsContinuation(static_cast<unsigned char>(s[start])))
    --start;
  // Cut before the character only when its first byte says it reaches past the limit; stray
  // continuation bytes are no character and are cut where the limit falls.
  if (start < limit) {
    const unsigned char first = static_cast<unsigned char>(s[start]);
    // For "aé" with len 2, limit 2 lands on A9, start steps back to 1 (C3), its length is 2, and
    // since 1 + 2 > 2 the result is "a".
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (start + length > limit) return s.substr(0, start);
  }
  return s.substr(0, limit);
}

std::string LeftWholeGraphemesB(const std::string& s, int len) {
  const std::string whole = LeftWholeB(s, len);
  if (whole.size() == s.size()) return whole;
  // What follows the cut decides whether it falls inside a grapheme: a few characters of it are
  // looked at, never the whole of a long text.
  constexpr int kLookAhead = 64;
  const QString text = QString::fromStdString(LeftWholeB(s, len + kLookAhead));
  const QString before = QString::fromStdString(whole);
  // If the text does not survive the conversion to QString unchanged, the positions of the two
  // forms cannot be compared, and the byte-level cut stands.
  if (!text.startsWith(before) || before.toStdString() != whole) return whole;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  // The position is in QString units; when it falls inside a grapheme, the cut moves back to the
  // previous boundary, and a cut at or before 0 gives an empty string.
  graphemes.setPosition(static_cast<int>(before.size()));
  if (graphemes.isAtBoundary()) return whole;
  const qsizetype cut = graphemes.toPreviousBoundary();
  return cut <= 0 ? std::string() : text.left(cut).toStdString();
}

std::string RightB(const std::string& s, int len) {
  if (len <= 0) return {};
  std::size_t n = std::min(s.size(), static_cast<std::size_t>(len));
  return s.substr(s.size() - n);
}

int LenB(const std::string& s) { return static_cast<int>(s.size()); }

int Len(const std::string& s) {
  int n = 0;
  for (char c : s)
    if (!IsContinuation(static_cast<unsigned char>(c))) ++n;
  return n;
}

std::string Left(const std::string& s, int n) {
  if (n <= 0) return {};
  return s.substr(0, CharOffset(s, n));
}

std::string Mid(const std::string& s, int pos, int len) {
  if (len <= 0) return {};
  if (pos < 1) pos = 1;
  std::size_t start = CharOffset(s, pos - 1);
  // pos - 1 + len may overflow for huge lengths; cap it to the number of characters.
  long long endChar = static_cast<long long>(pos - 1) + len;
  // end is never before start, since CharOffset does not decrease as n grows.
  std::size_t end = CharOffset(
      s, static_cast<int>(std::min<long long>(endChar, std::numeric_limits<int>::max())));
  return s.substr(start, end - start);
}

std::string Mid(const std::string& s, int pos) {
  if (pos < 1) pos = 1;
  return s.substr(CharOffset(s, pos - 1));
}

std::string Right(const std::string& s, int n) {
  if (n <= 0) return {};
  int total = Len(s);
  // Otherwise the result starts at character total - n: Right("héllo", 2) starts at character 3
  // and gives "lo".
  if (n >= total) return s;
  return s.substr(CharOffset(s, total - n));
}

double Val(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;

  // Reads hex digits up to the first other character; "&H" with no digits gives 0, and past 16
  // digits the highest ones are shifted out of the 64-bit value.
  if (i + 1 < s.size() && s[i] == '&' && (s[i + 1] == 'H' || s[i + 1] == 'h')) {
    std::uint64_t v = 0;
    bool any = false;
    for (i += 2; i < s.size(); ++i) {
      char c = s[i];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        break;
      v = (v << 4) | static_cast<std::uint64_t>(d);
      any = true;
    }
    return any ? static_cast<double>(v) : 0.0;
  }

  // Take the longest prefix shaped like [sign] digits [. digits] [e [sign] digits] and let the
  // library convert exactly that, so "1e" or "3." read as 1 and 3.
  std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  bool digits = i > intStart;
  std::size_t end = i;
  if (i < s.size() && s[i] == '.') {
    std::size_t f = i + 1;
    while (f < s.size() && IsDigit(s[f])) ++f;
    if (f > i + 1) digits = true;
    // A point is taken into end only when there are digits, so "3." hands "3." on, and from_chars
    // reads 3 and stops at the point.
    if (digits) end = f;
    i = f;
  }
  if (!digits) return 0.0;
  if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
    std::size_t e = end + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    std::size_t expDigits = e;
    while (e < s.size() && IsDigit(s[e])) ++e;
    if (e > expDigits) end = e;
  }
  std::string number = s.substr(start, end - start);
  // from_chars does not accept a leading plus sign, so it is removed; a minus is kept.
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // Beyond double's range: the sign decides, as strtod would.
    return std::strtod(number.c_str(), nullptr);
  }
  (void)ptr;
  return ec == std::errc() ? v : 0.0;
}

std::string Str(double v) {
  if (v == 0) return "0";  // also -0
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  // With no format given, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 gives "0.1".
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "0";
  return std::string(buf, ptr);
}

std::string Format(double v, const std::string& pattern) {
  // Each '0' of the pattern is a digit place that is filled with a zero when the number is shorter.
  std::size_t places = static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '0'));
  if (std::isnan(v)) v = 0;
  double r = std::round(v);
  // Kept below 2^63 (about 9.22e18) so the cast to long long stays in range.
  constexpr double kLimit = 9.2e18;
  r = std::clamp(r, -kLimit, kLimit);
  long long n = static_cast<long long>(r);
  bool negative = n < 0;
  unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < places) digits.insert(0, places - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string Hex(std::int64_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Negative values are shown as their 64-bit two's complement, so Hex(-1) gives sixteen F digits.
  std::uint64_t u = static_cast<std::uint64_t>(v);
  if (u == 0) return "0";
  std::string out;
  while (u) {
    out.insert(out.begin(), kDigits[u & 0xF]);
    u >>= 4;
  }
  return out;
}

int StrComp(const std::string& a, const std::string& b, int mode) {
  if (mode == 0) {
    int c = a.compare(b);  // char_traits<char>::compare orders bytes as unsigned
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Any mode other than 0 folds ASCII letters only; bytes from 0x80 up compare unchanged, and a
  // string that is a prefix of the other sorts first.
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
    unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::vector<std::string> SplitFields(const std::string& s, char sep) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    // Every separator ends a field, so "a,,b" gives three fields and an empty string gives one
    // empty field; the loop only leaves through the npos branch.
    std::size_t at = s.find(sep, start);
    if (at == std::string::npos) {
      fields.push_back(s.substr(start));
      return fields;
    }
    fields.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

int CountFields(const std::string& s, const std::string& sep) {
  if (sep.empty()) return 1;
  int n = 1;
  // Matches do not overlap: CountFields("aaa", "aa") finds one separator and gives 2.
  for (std::size_t at = s.find(sep); at != std::string::npos; at = s.find(sep, at + sep.size()))
    ++n;
  return n;
}

std::string NthField(const std::string& s, const std::string& sep, int n) {
  if (n < 1) return {};
  if (sep.empty()) return n == 1 ? s : std::string();
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) {
    std::size_t at = s.find(sep, start);
    if (at == std::string::npos) return {};
    start = at + sep.size();
  }
  std::size_t end = s.find(sep, start);
  // With no further separator the field runs to the end of the string.
  return s.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  std::string out;
  std::size_t start = 0;
  // The search resumes after the matched text, so the replacement is never matched again:
  // ReplaceAll("aaa", "aa", "b") gives "ba".
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start);
    out += to;
    start = at + from.size();
  }
  out.append(s, start, std::string::npos);
  return out;
}
