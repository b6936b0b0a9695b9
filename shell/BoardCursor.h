#pragma once
#include "platform/MouseCursor.h"

using CursorAccessor = MouseCursorPtr (*)();

// The board's cursor while a person has movesLeft actions left (the quick-kick family when
// quickKick is on); nullptr for a count outside 1..6, which leaves the cursor as it is.
CursorAccessor BoardCursorFor(int movesLeft, bool quickKick);
