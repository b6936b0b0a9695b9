#include "game/MacPlayer1.h"

#include "game/GameField.h"

std::shared_ptr<MacPlayer1> MacPlayer1::Make(GameField* field) {
  std::shared_ptr<MacPlayer1> player(new MacPlayer1);
  player->Constructor(field);
  return player;
}

void MacPlayer1::Thinking() {
  const Position p = ReadPosition();
  if (SelfPosition == CounterPosition) {
    theGameField->GameOperate(StepOffDirection(p.sx, p.sy));
  } else if (p.d == -1) {
    theGameField->GameOperate(StraightApproach(p.sx - p.cx, p.sy - p.cy));
  } else {
    theGameField->GameOperate(p.d);
  }
}
