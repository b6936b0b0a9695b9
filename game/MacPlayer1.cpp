/*
 * Plays the weak level: after stepping off when needed, it walks straight at the opponent and
 * always steps on once beside it.
 */
#include "game/MacPlayer1.h"

#include "game/GameField.h"

void MacPlayer1::Thinking() {
  const std::optional<Position> p = StepOffOrRead();
  if (!p) return;
  if (p->d == -1) {
    theGameField->GameOperate(StraightApproach(p->sx - p->cx, p->sy - p->cy));
  } else {
    theGameField->GameOperate(p->d);
  }
}
