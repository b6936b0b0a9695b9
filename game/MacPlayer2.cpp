#include "game/MacPlayer2.h"

#include "game/GameField.h"

std::shared_ptr<MacPlayer2> MacPlayer2::Make(GameField* field) {
  std::shared_ptr<MacPlayer2> player(new MacPlayer2);
  player->Constructor(field);
  return player;
}

void MacPlayer2::Create() {
  ThinkingTable = {{
      {0, 0, 0, 0, 0, 0},
      {1, 1, 1, 1, 0, 0},
      {0, 1, 1, 1, 0, 0},
      {1, 1, 1, 0, 0, 0},
      {0, 1, 1, 1, 0, 0},
      {1, 1, 1, 1, 0, 0},
  }};
}

void MacPlayer2::Thinking() {
  const Position p = ReadPosition();
  if (SelfPosition == CounterPosition) {
    theGameField->GameOperate(StepOffDirection(p.sx, p.sy));
  } else if (p.d == -1) {
    theGameField->GameOperate(StraightApproach(p.sx - p.cx, p.sy - p.cy));
  } else {
    const int v = ThinkingTable[TableRow(SelfRemain - 1)][RoomBehind(p.d, p.cx, p.cy)];
    theGameField->GameOperate(v == 1 ? -1 : p.d);
  }
}
