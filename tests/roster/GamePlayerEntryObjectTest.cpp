/*
 * Checks the roster's player entry and head-to-head record types: how an id sets a new entry's
 * name, level and flags, how the level decides presence and the level saved, how the shown name is
 * cut to a byte bound, and how record counters add up and saturate.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"

namespace {

// The default name is the id in decimal. Ids 0 and -2 start at level 0 and present, -2 also marked
// as a Mac player; id 7 starts at level 3 and absent.
TEST(GamePlayerEntryObject, ConstructorNamesAfterIdAndLevelsByKind) {
  struct Case {
    int id;
    const char* name;
    int level;
    bool mac;
    bool present;
  };
  for (const Case& c : {Case{0, "0", 0, false, true}, Case{-2, "-2", 0, true, true},
                        Case{7, "7", 3, false, false}}) {
    GamePlayerEntryObject p(c.id);
    EXPECT_EQ(p.RefID(), c.id);
    EXPECT_EQ(p.RefName(), c.name);
    EXPECT_EQ(p.RefLevel(), c.level) << c.id;
    EXPECT_EQ(p.IsMacPlayer(), c.mac) << c.id;
    EXPECT_EQ(p.IsPresent(), c.present) << c.id;
  }
}

// The entry is present for levels -1 to 2 and absent from 3 up; the saved level equals the level
// except that 2 is saved as 3.
TEST(GamePlayerEntryObject, PresenceAndSaveLevelFollowTheLevel) {
  struct Case {
    int level;
    bool present;
    int saved;
  };
  GamePlayerEntryObject p(1);
  for (const Case& c : {Case{0, true, 0}, Case{1, true, 1}, Case{2, true, 3}, Case{3, false, 3},
                        Case{-1, true, -1}, Case{4, false, 4}}) {
    p.SetLevel(c.level);
    EXPECT_EQ(p.RefLevel(), c.level);
    EXPECT_EQ(p.IsPresent(), c.present) << c.level;
    EXPECT_EQ(p.RefSaveLevel(), c.saved) << c.level;
  }
}

TEST(GamePlayerEntryObject, SetNameKeepsTheTextAsGiven) {
  GamePlayerEntryObject p(3);
  p.SetName(" 花子 ");
  EXPECT_EQ(p.RefName(), " 花子 ");
  p.SetName("");
  EXPECT_EQ(p.RefName(), "");
}

// A name of exactly kBound bytes is shown whole. One byte more is cut after "y" with "…" added. A
// multi-byte character crossing the bound is dropped whole, and RefName always keeps the full
// text.
TEST(GamePlayerEntryObject, TheShownNameIsCutBeyondTheBoundAtACharactersEnd) {
  constexpr int kBound = GamePlayerEntryObject::kShownNameBytes;
  const std::string x(kBound - 1, 'x');
  struct Case {
    std::string name, shown;
  } cases[] = {
      {x + "y", x + "y"},
      {x + "yz", x + "y…"},
      {x + "鬼", x + "…"},  // the bound falls inside the character
      {"", ""},
  };
  GamePlayerEntryObject p(3);
  EXPECT_EQ(p.RefShownName(), "3");
  for (const Case& c : cases) {
    p.SetName(c.name);
    EXPECT_EQ(p.RefShownName(), c.shown) << c.name.size() << " bytes";
    EXPECT_EQ(p.RefName(), c.name);
  }
}

// ResistRecord(0) counts a win for side 0 and 1 a win for side 1; both 2 and -1 count a draw.
TEST(GamePlayerEntryRecord, ResultsCountTheirSide) {
  GamePlayerEntryRecord r(1, 2, 0);
  EXPECT_EQ(r.RefID0(), 1);
  EXPECT_EQ(r.RefID1(), 2);
  EXPECT_EQ(r.RefType(), 0);
  r.ResistRecord(0);
  r.ResistRecord(1);
  r.ResistRecord(2);
  EXPECT_EQ((std::array{r.RefWin0(), r.RefWin1(), r.RefDraw()}), (std::array{1, 1, 1}));
  r.ResistRecord(-1);
  EXPECT_EQ(r.RefDraw(), 2);
}

// SetRecord replaces the counts and MergeRecord adds to them: 3+1, 4+1, 5+1.
TEST(GamePlayerEntryRecord, SetThenMergeAddsUp) {
  GamePlayerEntryRecord r(0, -3, 0);
  r.SetRecord(3, 4, 5);
  r.MergeRecord(1, 1, 1);
  EXPECT_EQ((std::array{r.RefWin0(), r.RefWin1(), r.RefDraw()}), (std::array{4, 5, 6}));
}

// Counts stop at INT_MAX instead of wrapping. A merge of -7 into a draw count of 0 leaves it at 0.
TEST(GamePlayerEntryRecord, CountersSaturateInsteadOfOverflowing) {
  GamePlayerEntryRecord r(1, 2, 0);
  r.SetRecord(INT_MAX, INT_MAX - 1, 0);
  r.ResistRecord(0);
  r.MergeRecord(INT_MAX, 5, -7);
  EXPECT_EQ(r.RefWin0(), INT_MAX);
  EXPECT_EQ(r.RefWin1(), INT_MAX);
  EXPECT_EQ(r.RefDraw(), 0);
}

}  // namespace
