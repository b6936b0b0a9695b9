/*
 * Holds the win, loss and draw counts of one ordered pairing under one game type. Every write goes
 * through Clamped, so each count stays within 0..MaxCount.
 */
#include "roster/GamePlayerEntryRecord.h"

#include <algorithm>
#include <cstdint>

namespace {
// Callers widen to 64 bits before this runs. For example, MaxCount + 1 stays 2147483648 here and
// comes back as MaxCount instead of wrapping to a negative value.
int Clamped(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, 0, GamePlayerEntryRecord::MaxCount));
}
}  // namespace

GamePlayerEntryRecord::GamePlayerEntryRecord(int id0, int id1, int type) {
  GamePlayerEntryRecord::Constructor(id0, id1, type);
}

void GamePlayerEntryRecord::Constructor(int id0, int id1, int type) {
  ItsID0 = id0;
  ItsID1 = id1;
  ItsType = type;
  RecordWin0 = 0;
  RecordWin1 = 0;
  RecordDraw = 0;
}

// Each game adds one through MergeRecord, so a count already at MaxCount stays there.
void GamePlayerEntryRecord::ResistRecord(int result) {
  if (result == 0)
    MergeRecord(1, 0, 0);
  else if (result == 1)
    MergeRecord(0, 1, 0);
  else
    MergeRecord(0, 0, 1);
}

int GamePlayerEntryRecord::RefID0() { return ItsID0; }
int GamePlayerEntryRecord::RefID1() { return ItsID1; }
int GamePlayerEntryRecord::RefType() { return ItsType; }
int GamePlayerEntryRecord::RefWin0() { return RecordWin0; }
int GamePlayerEntryRecord::RefWin1() { return RecordWin1; }
int GamePlayerEntryRecord::RefDraw() { return RecordDraw; }

void GamePlayerEntryRecord::SetRecord(int win0, int win1, int draw) {
  RecordWin0 = Clamped(win0);
  RecordWin1 = Clamped(win1);
  RecordDraw = Clamped(draw);
}

void GamePlayerEntryRecord::MergeRecord(int win0, int win1, int draw) {
  // The sum is taken in 64 bits. A negative addend can lower a count, but never below 0.
  RecordWin0 = Clamped(std::int64_t{RecordWin0} + win0);
  RecordWin1 = Clamped(std::int64_t{RecordWin1} + win1);
  RecordDraw = Clamped(std::int64_t{RecordDraw} + draw);
}
