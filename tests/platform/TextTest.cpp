/*
 * Tests the string helpers on UTF-8 text. The B functions count and cut bytes, the others count
 * characters, and LeftWholeB and LeftWholeGraphemesB cut at a byte length but step back to a whole
 * character or grapheme. The file also covers Val's reading of numbers, Format's zero filling, Str
 * and Hex, byte-order comparison, and splitting into fields.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace {
// "鬼" and "退" and "治" are three bytes each in UTF-8.
const std::string kOni = "鬼退治";

TEST(Text, BytesAndCharactersDifferOnJapanese) {
  // Nine bytes of kOni plus two for "ab" give 11 bytes, while three characters plus two give 5.
  EXPECT_EQ(LenB(kOni + "ab"), 11);
  EXPECT_EQ(Len(kOni + "ab"), 5);
  EXPECT_EQ(LeftB(kOni, 3), "鬼");
  // Byte positions count from 1: byte 4 is the first byte of the second character, and 3 bytes
  // take it whole.
  EXPECT_EQ(MidB(kOni, 4, 3), "退");
  EXPECT_EQ(RightB(kOni, 3), "治");
  EXPECT_EQ(Left(kOni, 2), "鬼退");
  EXPECT_EQ(Mid(kOni, 2, 1), "退");
  EXPECT_EQ(Mid(kOni, 2), "退治");
  EXPECT_EQ(Right(kOni, 1), "治");
  // Left counts characters, so 2 keeps "a" together with all three bytes of 鬼.
  EXPECT_EQ(Left("a鬼b", 2), "a鬼");
}

TEST(Text, CutsStopAtTheEnds) {
  // The cuts clamp to the text: MidB("abc", 3, 5) runs past the end and gives "c", and a start
  // beyond the end, a zero length or a negative length gives "".
  struct Case {
    std::string got, want;
  } cases[] = {
      {MidB("abcdef", 2, 3), "bcd"}, {MidB("abc", 3, 5), "c"},    {MidB("abc", 4, 1), ""},
      {MidB("abc", 2), "bc"},        {MidB("abc", 1, 0), ""},     {LeftB("ab", 5), "ab"},
      {RightB("ab", 5), "ab"},       {RightB("abcdef", 2), "ef"}, {LeftB("abc", -1), ""},
      {Mid(kOni, 3, 10), "治"},      {Mid(kOni, 4), ""},          {Left(kOni, 9), kOni},
      {Right(kOni, 9), kOni},        {Right(kOni, 0), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Text, LeftWholeBNeverSplitsACharacter) {
  // Each 0x80 byte is counted as one character of its own, as the cases below show.
  const std::string invalid(5, '\x80');  // continuation bytes without a first byte
  struct Case {
    std::string text;
    int len;
    std::string want;
  } cases[] = {
      {kOni, 3, "鬼"},
      {kOni, 4, "鬼"},
      {kOni, 2, ""},
      {kOni, 9, kOni},
      {"a鬼", 3, "a"},
      {"ab", 0, ""},
      {"ab", -1, ""},
      {"😀x", 3, ""},
      {"😀x", 4, "😀"},
      {"a" + invalid, 3, "a\x80\x80"},
      {invalid + "b", 4, invalid.substr(0, 4)},
  };
  // A 4-byte emoji cut at 3 keeps nothing, and "a" followed by lone 0x80 bytes cut at 3 keeps "a"
  // and two of them, one byte per character.
  for (const auto& c : cases)
    EXPECT_EQ(LeftWholeB(c.text, c.len), c.want) << '"' << c.text << "\" " << c.len;
}

// A long name is shortened for showing: never inside a flag, a family or a conjunct, whatever
// byte count the cut falls on.
TEST(Text, LeftWholeGraphemesBNeverSplitsAGrapheme) {
  // Every grapheme here spans several code points: a pair of flags, a joined family, a Devanagari
  // conjunct, keycaps and skin-toned hands.
  const std::string texts[] = {"🇯🇵🇫🇷", "👨‍👩‍👧‍👦x", "क्षत्रिय", "1️⃣2️⃣",
                               "👍🏽👍🏽"};
  for (const std::string& text : texts) {
    const QString whole = QString::fromStdString(text);
    // Every byte length from 0 to the whole text is tried, including lengths that fall inside a
    // character.
    for (int len = 0; len <= static_cast<int>(text.size()); ++len) {
      const std::string cut = LeftWholeGraphemesB(text, len);
      ASSERT_LE(static_cast<int>(cut.size()), len) << text << " " << len;
      ASSERT_EQ(text.compare(0, cut.size(), cut), 0) << text << " " << len;
      QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
      // The cut is converted to UTF-16 because QTextBoundaryFinder counts positions in QString
      // units, not in bytes.
      graphemes.setPosition(static_cast<int>(QString::fromStdString(cut).size()));
      EXPECT_TRUE(graphemes.isAtBoundary()) << text << " cut at " << len << " bytes";
    }
  }
  const std::string invalid =
      "ab\x80\x80"
      "cd";
  // On bytes that are not UTF-8, the grapheme cut at 4 bytes gives the same result as the
  // character cut.
  EXPECT_EQ(LeftWholeGraphemesB(invalid, 4), LeftWholeB(invalid, 4));
}

// Val skips leading whitespace and reads the longest number at the start, with &H for hex. So "1e"
// gives 1, "1,000" gives 1, "- 5" gives 0 because of the space after the sign, and "&H" alone
// gives 0.
TEST(Text, ValReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"12", 12},     {"  -3.5e2x", -350}, {"&HFF", 255},
      {"&hff", 255},  {"&H0A", 10},        {"abc", 0},
      {"", 0},        {"1e", 1},           {"3.", 3},
      {".5", 0.5},    {"+7", 7},           {"0042", 42},
      {"- 5", 0},     {"5030", 5030},      {"&H", 0},
      {"1,000", 1},   {"\t8", 8},          {"-0040", -40},
      {"12ab34", 12}, {"1e+2", 100},       {"..5", 0},
      {"-", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.want) << '"' << c.text << '"';
}

// The pattern sets the least number of digits and the sign goes before the zeros, so -40 with
// "0000" gives "-0040"; a longer number such as 12345 is never cut.
TEST(Text, FormatFillsWithZeros) {
  struct Case {
    double v;
    const char* pattern;
    const char* want;
  } cases[] = {
      {5, "0000", "0005"},
      {5030, "0000", "5030"},
      {12345, "0000", "12345"},
      {-40, "0000", "-0040"},
      {7, "000000", "000007"},
      {0, "0000", "0000"},
      {987, "0000000000", "0000000987"},
      {3, "0", "3"},
      {0, "0", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.v, c.pattern), c.want) << c.v << " " << c.pattern;
}

TEST(Text, NumbersAsText) {
  EXPECT_EQ(Str(12), "12");
  EXPECT_EQ(Str(-3), "-3");
  EXPECT_EQ(Str(0.5), "0.5");
  // Negative zero is written without its sign.
  EXPECT_EQ(Str(-0.0), "0");
  EXPECT_EQ(Str(2147483647), "2147483647");
  EXPECT_EQ(Hex(255), "FF");
  EXPECT_EQ(Hex(0), "0");
  EXPECT_EQ(Hex(16), "10");
  // Hex and Val read back each other's output: 171 becomes "AB", and "&HAB" becomes 171.
  EXPECT_EQ(Val("&H" + Hex(171)), 171);
}

TEST(Text, Comparisons) {
  EXPECT_EQ(StrComp("a", "b", 0), -1);
  EXPECT_EQ(StrComp("b", "a", 0), 1);
  EXPECT_EQ(StrComp("abc", "abc", 0), 0);
  EXPECT_EQ(StrComp("A", "a", 0), -1);  // byte order, not letter order
  EXPECT_EQ(StrComp("ab", "abc", 0), -1);
  // The first UTF-8 byte of 鬼 is above 0x7F, so it compares higher than any ASCII letter.
  EXPECT_EQ(StrComp("鬼", "z", 0), 1);  // bytes compare unsigned
  EXPECT_TRUE(EqualsIgnoreCase("PREF", "pref"));
  EXPECT_TRUE(EqualsIgnoreCase("RvSd", "RVSD"));
  EXPECT_FALSE(EqualsIgnoreCase("PREF", "PREF "));
  EXPECT_FALSE(EqualsIgnoreCase("RvSd", "RvSe"));
}

TEST(Text, Fields) {
  // A trailing separator gives a trailing empty field, and an empty text gives a single empty
  // field, never none.
  EXPECT_EQ(SplitFields("a\rb\r", '\r'), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(SplitFields("", '\t'), (std::vector<std::string>{""}));
  EXPECT_EQ(SplitFields("鬼\t退", '\t'), (std::vector<std::string>{"鬼", "退"}));
  EXPECT_EQ(CountFields("a\rb\rc", "\r"), 3);
  EXPECT_EQ(CountFields("abc", "\r"), 1);
  // Field numbers count from 1; 0 or a number past the last field gives "".
  EXPECT_EQ(NthField("a\tb\tc", "\t", 2), "b");
  EXPECT_EQ(NthField("a\tb\tc", "\t", 3), "c");
  EXPECT_EQ(NthField("a\tb\tc", "\t", 4), "");
  EXPECT_EQ(NthField("a\tb", "\t", 0), "");
  EXPECT_EQ(NthField("a::b", "::", 2), "b");
  EXPECT_EQ(ReplaceAll("a--b--c", "--", "+"), "a+b+c");
  // The inserted text is not searched again, so "aaa" doubles once to six a's instead of looping.
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  // An empty search string leaves the text as it is.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}
}  // namespace
