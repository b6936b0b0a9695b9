#include "game/MacPlayer1.h"

#include "game/GameField.h"

std::shared_ptr<MacPlayer1> MacPlayer1::Make(GameField* field) {
  std::shared_ptr<MacPlayer1> player(new MacPlayer1);
  player->Constructor(field);
  return player;
}

void MacPlayer1::Thinking() {
  GameField& field = *theGameField;
  const int sx = field.indexToX(SelfPosition), sy = field.IndexToY(SelfPosition);
  const int cx = field.indexToX(CounterPosition), cy = field.IndexToY(CounterPosition);
  const int d = field.PositionCheck(SelfPosition, CounterPosition);
  if (SelfPosition == CounterPosition) {
    field.GameOperate(StepOffDirection(sx, sy));
  } else if (d == -1) {
    field.GameOperate(StraightApproach(sx - cx, sy - cy));
  } else {
    field.GameOperate(d);
  }
}
