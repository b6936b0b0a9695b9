/*
 * Checks BoardCursorFor over counts from -1 to 7: counts 1 to 6 map to the matching plain or
 * quick-kick cursor accessor, and counts outside that range map to nullptr.
 */
#include "shell/BoardCursor.h"

#include <gtest/gtest.h>

#include "foundation/Assets.h"

namespace {

TEST(BoardCursorTest, ActionsLeftChooseTheCursorOfTheMode) {
  struct Case {
    int movesLeft;
    CursorAccessor plain, quick;
  };
  const Case cases[] = {
      {-1, nullptr, nullptr},         {0, nullptr, nullptr},
      {1, Move1cursor, Move1Scursor}, {2, Move2cursor, Move2Scursor},
      {3, Move3cursor, Move3Scursor}, {4, Move4cursor, Move4Scursor},
      {5, Move5cursor, Move5Scursor}, {6, Move6cursor, Move6Scursor},
      {7, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The accessors are compared as function pointers, not as the cursors they return.
    EXPECT_EQ(BoardCursorFor(c.movesLeft, false), c.plain) << c.movesLeft << " left";
    EXPECT_EQ(BoardCursorFor(c.movesLeft, true), c.quick) << c.movesLeft << " left, quick kick";
  }
}

}  // namespace
