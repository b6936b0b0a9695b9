/*
 * Picks the board cursor for a count of actions left from one of two fixed tables.
 */
#include "shell/BoardCursor.h"

#include <array>

#include "foundation/Assets.h"

CursorAccessor BoardCursorFor(int movesLeft, bool quickKick) {
  static constexpr std::array<CursorAccessor, 6> plain = {Move1cursor, Move2cursor, Move3cursor,
                                                          Move4cursor, Move5cursor, Move6cursor};
  static constexpr std::array<CursorAccessor, 6> quick = {Move1Scursor, Move2Scursor, Move3Scursor,
                                                          Move4Scursor, Move5Scursor, Move6Scursor};
  if (movesLeft < 1 || movesLeft > 6) return nullptr;
  // Example: three moves left with quick kick on gives index 2, which is Move3Scursor.
  return (quickKick ? quick : plain)[static_cast<std::size_t>(movesLeft - 1)];
}
