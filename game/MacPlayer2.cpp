/*
 * Plays the normal level, which approaches like the weak level but, once beside the opponent,
 * decides with ThinkingTable.
 */
#include "game/MacPlayer2.h"

#include "game/GameBoard.h"
#include "game/GameField.h"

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
  const std::optional<Position> p = StepOffOrRead();
  if (!p) return;
  if (p->d == -1) {
    theGameField->GameOperate(StraightApproach(p->sx - p->cx, p->sy - p->cy));
  } else {
    const int room = GameBoard::StepsToEdge(p->d, p->cx, p->cy);
    // With 2 actions left, this one included, and room 1 behind the opponent, row 1 column 1 holds
    // 1, so the player kicks. The last action reads row 0 and always steps on.
    const int v = ThinkingTable[TableRow(SelfRemain - 1)][room];
    theGameField->GameOperate(v == 1 ? -1 : p->d);
  }
}
