#include "game/MacPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "game/GameField.h"

void MacPlayer::SubAction() { theGameField->RequestTimer(); }

void MacPlayer::TimerReturn() { Thinking(); }

void MacPlayer::Thinking() {}

MacPlayer::Position MacPlayer::ReadPosition() {
  GameField& field = *theGameField;
  return {field.indexToX(SelfPosition), field.IndexToY(SelfPosition),
          field.indexToX(CounterPosition), field.IndexToY(CounterPosition),
          field.PositionCheck(SelfPosition, CounterPosition)};
}

int MacPlayer::StepOffDirection(int sx, int sy) {
  if (std::abs(sx - 3) < std::abs(sy - 3)) return sy > 3 ? 0 : 2;
  return sx > 3 ? 3 : 1;
}

int MacPlayer::RoomBehind(int d, int cx, int cy) {
  switch (d) {
    case 0: return cy;
    case 1: return 6 - cx;
    case 2: return 6 - cy;
    default: return cx;
  }
}

int MacPlayer::StraightApproach(int dx, int dy) {
  if (std::abs(dx) >= std::abs(dy)) return dx > 0 ? 3 : 1;
  return dy > 0 ? 0 : 2;
}

int MacPlayer::TableRow(int row) { return std::clamp(row, 0, 5); }
