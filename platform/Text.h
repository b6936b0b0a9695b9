#pragma once
#include <cstdint>
#include <string>
#include <vector>

// String helpers with the semantics the game's code was written against. Strings are UTF-8 bytes;
// the ...B functions count bytes, the others whole characters (code points). Positions are 1-based.

std::string MidB(const std::string& s, int pos, int len);  // bytes pos..pos+len-1, cut at the end
std::string MidB(const std::string& s, int pos);           // bytes pos..end
std::string LeftB(const std::string& s, int len);
// The first len bytes or fewer, so that the last character stays whole.
std::string LeftWholeB(const std::string& s, int len);
// The same, cut only between whole graphemes (what a reader sees as one character: a flag, an
// emoji sequence, a conjunct); as LeftWholeB where s is no valid UTF-8.
std::string LeftWholeGraphemesB(const std::string& s, int len);
std::string RightB(const std::string& s, int len);
int LenB(const std::string& s);

int Len(const std::string& s);                            // characters
std::string Left(const std::string& s, int n);            // first n characters
std::string Mid(const std::string& s, int pos, int len);  // characters pos..pos+len-1
std::string Mid(const std::string& s, int pos);
std::string Right(const std::string& s, int n);

// The leading number of s (optional sign, digits, fraction; "&H" prefix reads hexadecimal); 0 when
// there is none.
double Val(const std::string& s);
std::string Str(double v);  // shortest text of a number ("12", "-3", "0.5")
std::string Format(double v, const std::string& pattern);  // zero-filled patterns such as "0000"
std::string Hex(std::int64_t v);  // upper-case hexadecimal digits, no prefix
int StrComp(const std::string& a, const std::string& b, int mode);  // mode 0: byte for byte, -1/0/1
bool EqualsIgnoreCase(const std::string& a, const std::string& b);  // ordinary string equality

// Splits on CR or TAB as given by sep; an empty string yields one empty field.
std::vector<std::string> SplitFields(const std::string& s, char sep);
int CountFields(const std::string& s, const std::string& sep);  // as SplitFields: "" has one field
std::string NthField(const std::string& s, const std::string& sep, int n);  // 1-based
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to);
