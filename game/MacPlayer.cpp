/*
 * Shares the behaviour of the computer levels. Each action asks the board for a pause, and the
 * timer's return runs the level's Thinking. The helpers turn cells into columns and rows and pick
 * directions from them.
 */
#include "game/MacPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "game/GameBoard.h"
#include "game/GameField.h"

void MacPlayer::SubAction() { theGameField->RequestTimer(); }

void MacPlayer::TimerReturn() { Thinking(); }

// Does nothing here; each level supplies its own decision.
void MacPlayer::Thinking() {}

std::optional<MacPlayer::Position> MacPlayer::StepOffOrRead() {
  GameField& field = *theGameField;
  const Position p{field.indexToX(SelfPosition), field.IndexToY(SelfPosition),
                   field.indexToX(CounterPosition), field.IndexToY(CounterPosition),
                   field.PositionCheck(SelfPosition, CounterPosition)};
  // Only when both pieces share a cell does the player act here, by stepping off.
  if (SelfPosition != CounterPosition) return p;
  field.GameOperate(StepOffDirection(p.sx, p.sy));
  return std::nullopt;
}

using GameBoard::kCentre;

int MacPlayer::StepOffDirection(int sx, int sy) {
  using enum GameBoard::Direction;
  // The piece moves along the axis on which it is farther from the centre cell; a tie moves it
  // horizontally.
  if (std::abs(sx - kCentre) < std::abs(sy - kCentre)) return sy > kCentre ? kUp : kDown;
  return sx > kCentre ? kLeft : kRight;
}

int MacPlayer::StraightApproach(int dx, int dy) {
  using enum GameBoard::Direction;
  // The larger gap is closed first, and a tie is closed horizontally.
  if (std::abs(dx) >= std::abs(dy)) return dx > 0 ? kLeft : kRight;
  return dy > 0 ? kUp : kDown;
}

// Counts below 1 read row 0 and counts above 6 read row 5.
int MacPlayer::TableRow(int row) { return std::clamp(row, 0, 5); }
