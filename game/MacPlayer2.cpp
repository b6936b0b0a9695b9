#include "game/MacPlayer2.h"

#include "game/GameField.h"

std::shared_ptr<MacPlayer2> MacPlayer2::Make(GameField* field) {
  std::shared_ptr<MacPlayer2> player(new MacPlayer2);
  player->Constructor(field);
  return player;
}

void MacPlayer2::Create() {
  static constexpr int kTable[6][6] = {
      {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0},
      {1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0},
  };
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 6; ++col) ThinkingTable[row][col] = kTable[row][col];
}

void MacPlayer2::Thinking() {
  GameField& field = *theGameField;
  const int sx = field.indexToX(SelfPosition), sy = field.IndexToY(SelfPosition);
  const int cx = field.indexToX(CounterPosition), cy = field.IndexToY(CounterPosition);
  const int d = field.PositionCheck(SelfPosition, CounterPosition);
  if (SelfPosition == CounterPosition) {
    field.GameOperate(StepOffDirection(sx, sy));
  } else if (d == -1) {
    field.GameOperate(StraightApproach(sx - cx, sy - cy));
  } else {
    const int v = ThinkingTable[TableRow(SelfRemain - 1)][RoomBehind(d, cx, cy)];
    field.GameOperate(v == 1 ? -1 : d);
  }
}
