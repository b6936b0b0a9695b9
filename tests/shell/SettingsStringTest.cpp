/*
 * Checks the SettingsString functions that read and write a settings string kept in an
 * ApplPreferences store. Byte 0 is the quick-kick flag, bytes 1 and 2 the two startup player
 * types, byte 3 the level, byte 4 the sound level and byte 5 the record-window flag. Bytes 6-9 and
 * 10-13 hold the record window's left and top offsets, each plus 5000, as four digits. Readers
 * must turn any byte, or a missing one, into a neutral value. Writers must touch only their own
 * bytes and never lengthen the string.
 */
#include "shell/SettingsString.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ApplPreferences.h"

namespace {

// Seeds a preferences store with a raw string, which every SettingsString call in these tests
// reads and writes.
struct Store : ApplPreferences {
  explicit Store(const std::string& data) { SetData(data); }
};

TEST(SettingsStringComplete, FillsMissingTailKeepsLongerStrings) {
  struct Case {
    std::string stored, completed;
  };
  // Only the missing tail is taken from the default "03031050305030": "1001A" has five bytes, so
  // bytes 5-13, "050305030", are appended.
  const std::vector<Case> cases = {
      {"", "03031050305030"},
      {"1001A", "1001A050305030"},
      {"1302B1", "1302B150305030"},
      {"03031050305030", "03031050305030"},
      {"12345678901234567890", "12345678901234567890"},
  };
  for (const Case& c : cases) {
    Store s(c.stored);
    SettingsString::Complete(s);
    EXPECT_EQ(s.GetData(), c.completed) << "stored \"" << c.stored << "\"";
  }
}

TEST(SettingsStringReaders, OddBytesReadAsTheirNeutralValues) {
  struct Case {
    std::string data;
    bool quickKick;
    int first, second, arrangement, level;
    bool recordOpen;
    double left, top;
  };
  // Quick kick is true only for '1', and the record flag is false only for '0', so a missing byte
  // reads as open. Offsets come back within -5000..4999: "1000" reads as -4000, "4960" as -40, and
  // no digits at all as -5000.
  const std::vector<Case> cases = {
      {"03031050305030", false, 3, 0, 1, 2, false, 30, 30},
      {"1302B150305030", true, 3, 0, 1, 1, true, 30, 30},
      {"10131010004960", true, 0, 1, 0, 2, false, -4000, -40},
      {"x0020x1abcd12x", false, 0, 0, 2, 1, true, -4999, -5000},
      {"2330Z09999----", false, 3, 3, -1, -1, false, 4999, -5000},
      {"0x0412"
       "0000"
       "0000",
       false, 0, 0, -1, -1, true, -5000, -5000},
      {"", false, 0, 0, -1, -1, true, -5000, -5000},
      {"1", true, 0, 0, -1, -1, true, -5000, -5000},
      {"004", false, 0, 4, -1, -1, true, -5000, -5000},
      {"030311"
       "9e99"
       "-9e9",
       false, 3, 0, 1, 2, true, 4999, -5000},
      {"030311"
       "&H1F"
       "1e3x",
       false, 3, 0, 1, 2, true, -4969, -4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("data \"" + c.data + "\"");
    Store s(c.data);
    EXPECT_EQ(SettingsString::QuickKick(s), c.quickKick);
    EXPECT_EQ(SettingsString::StartupPlayerType(s, 0), c.first);
    EXPECT_EQ(SettingsString::StartupPlayerType(s, 1), c.second);
    EXPECT_EQ(SettingsString::ArrangementItem(s), c.arrangement);
    EXPECT_EQ(SettingsString::MacLevelItem(s), c.level);
    EXPECT_EQ(SettingsString::RecordWindowOpen(s), c.recordOpen);
    EXPECT_EQ(SettingsString::RecordLeftOffset(s), c.left);
    EXPECT_EQ(SettingsString::RecordTopOffset(s), c.top);
  }
}

TEST(SettingsStringReaders, ArrangementTable) {
  // Bytes 1-2 give the item: first 0 and second 1-3 is item 0, the reverse is item 1, and both 0
  // is item 2. Anything else, including a 4, a space or a missing byte, is -1.
  const std::vector<std::pair<std::string, int>> cases = {
      {"01", 0},  {"02", 0},  {"03", 0},  {"10", 1},  {"20", 1},  {"30", 1},  {"00", 2},
      {"04", -1}, {"40", -1}, {"11", -1}, {"33", -1}, {"0x", -1}, {" 0", -1}, {"0", -1},
  };
  for (const auto& [pair, item] : cases) {
    Store s("0" + pair);
    EXPECT_EQ(SettingsString::ArrangementItem(s), item) << "positions 2-3 \"" << pair << "\"";
  }
}

// Writers as sequences of menu choices on positions 2-4, starting from a given string.
TEST(SettingsStringWriters, StartupArrangementAndLevel) {
  struct Step {
    char what;  // 'A' arrangement item, 'L' level item
    int item;
    std::string after;
  };
  struct Case {
    std::string start;
    std::vector<Step> steps;
  };
  // An arrangement copies the level digit (byte 3) into the side that plays and puts 0 in the
  // other, so "0002" with A1 becomes "0202". A level sets byte 3 and the playing side together, so
  // "0303" with L0 gives "0101". Out-of-range items (3 and -1) change nothing.
  const std::vector<Case> cases = {
      {"03031050305030", {{'A', 2, "0003"}, {'L', 1, "0002"}, {'A', 1, "0202"}, {'A', 0, "0022"}}},
      {"03021050305030", {{'A', 1, "0202"}, {'A', 0, "0022"}}},
      {"03031050305030", {{'L', 0, "0101"}}},
      {"00231050305030", {{'L', 2, "0033"}, {'A', 2, "0003"}}},
      {"0x3x1050305030", {{'A', 1, "0x0x"}, {'A', 0, "00xx"}}},
      {"03031050305030",
       {{'A', 3, "0303"}, {'A', -1, "0303"}, {'L', 3, "0303"}, {'L', -1, "0303"}}},
  };
  for (const Case& c : cases) {
    Store s(c.start);
    for (const Step& step : c.steps) {
      if (step.what == 'A') {
        SettingsString::SetArrangement(s, step.item);
      } else {
        SettingsString::SetMacLevel(s, step.item);
      }
      EXPECT_EQ(s.GetData().substr(0, 4), step.after)
          << "from " << c.start << " after " << step.what << step.item;
      EXPECT_EQ(s.GetData().substr(4), c.start.substr(4)) << "bytes beyond position 4 changed";
    }
  }
}

TEST(SettingsStringWriters, QuickKickSoundAndRecordFlag) {
  Store s("03031050305030");
  SettingsString::SetQuickKick(s, true);
  SettingsString::SetSoundLevel(s, "C");
  SettingsString::SetRecordWindowOpen(s, true);
  EXPECT_EQ(s.GetData(), "1303C150305030");
  EXPECT_EQ(SettingsString::SoundLevel(s), "C");
  SettingsString::SetQuickKick(s, false);
  SettingsString::SetSoundLevel(s, "0");
  SettingsString::SetRecordWindowOpen(s, false);
  EXPECT_EQ(s.GetData(),
            "0303"
            "0"
            "0"
            "5030"
            "5030");
}

TEST(SettingsStringWriters, OffsetsAlwaysFourDigits) {
  // The offset is clamped before 5000 is added, so -40 gives 4960. Anything outside -5000..4999,
  // even INT_MIN or INT_MAX, pins to 0000 or 9999 rather than overflowing into a fifth digit.
  const std::vector<std::pair<int, std::string>> cases = {
      {30, "5030"},      {-40, "4960"},    {100, "5100"},     {0, "5000"},
      {-5000, "0000"},   {4999, "9999"},   {-5001, "0000"},   {5000, "9999"},
      {-123456, "0000"}, {123456, "9999"}, {INT_MIN, "0000"}, {INT_MAX, "9999"},
  };
  for (const auto& [offset, digits] : cases) {
    EXPECT_EQ(SettingsString::FormatOffset(offset), digits) << "offset " << offset;
  }
}

TEST(SettingsStringWriters, OffsetWritesNeverShiftOrDropBytes) {
  // Bytes 14 onward ("XYZ") must survive and the string must stay 17 bytes long. Reading back
  // gives each offset clamped to -5000..4999.
  const std::vector<std::pair<int, int>> offsets = {
      {120, 30}, {-40, 100}, {-5000, 4999}, {-9000, 9000}, {100000, -100000}, {INT_MIN, INT_MAX}};
  for (const auto& [left, top] : offsets) {
    Store s(
        "1302B1"
        "5030"
        "5030"
        "XYZ");
    SettingsString::SetRecordOffsets(s, left, top);
    const std::string data = s.GetData();
    ASSERT_EQ(data.size(), 17u);
    EXPECT_EQ(data.substr(0, 6), "1302B1");
    EXPECT_EQ(data.substr(6, 4), SettingsString::FormatOffset(left));
    EXPECT_EQ(data.substr(10, 4), SettingsString::FormatOffset(top));
    EXPECT_EQ(data.substr(14), "XYZ");
    EXPECT_EQ(SettingsString::RecordLeftOffset(s),
              std::clamp(static_cast<double>(left), -5000.0, 4999.0));
    EXPECT_EQ(SettingsString::RecordTopOffset(s),
              std::clamp(static_cast<double>(top), -5000.0, 4999.0));
  }
  // Resetting stores (30, 30) as "5030" twice, whatever the offsets held before.
  Store s("03031050300000");
  SettingsString::ResetRecordOffsets(s);
  EXPECT_EQ(s.GetData(), "03031050305030");
}

TEST(SettingsStringWriters, NoWriterGrowsAShortString) {
  // With too few bytes, every writer leaves the string as it is, so it stays empty.
  Store s("");
  SettingsString::SetQuickKick(s, true);
  SettingsString::SetArrangement(s, 1);
  SettingsString::SetMacLevel(s, 2);
  SettingsString::SetSoundLevel(s, "A");
  SettingsString::SetRecordWindowOpen(s, true);
  SettingsString::SetRecordOffsets(s, 10, 10);
  SettingsString::ResetRecordOffsets(s);
  EXPECT_EQ(s.GetData(), "");
}

}  // namespace
