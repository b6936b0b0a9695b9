/*
 * Plays the strong level. Thinking uses the shared opening and then either approaches or acts
 * beside the opponent. Approach picks a main and a second direction, and backs away when the turn
 * would end close without contact. NextTo steps on whenever the step-ons left can take all the
 * opponent's points, and otherwise uses ThinkingTable.
 */
#include "game/MacPlayer3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "game/GameBoard.h"
#include "game/GameField.h"
#include "platform/Random.h"

using GameBoard::kAllPoints;
using GameBoard::kCentre;
using GameBoard::kDown;
using GameBoard::kLast;
using GameBoard::kLeft;
using GameBoard::kRight;
using GameBoard::kUp;

void MacPlayer3::Create() {
  ThinkingTable = {{
      {0, 0, 0, 0, 0, 0},
      {1, 3, 3, 3, 2, 2},
      {0, 1, 1, 1, 0, 0},
      {1, 1, 3, 2, 2, 2},
      {0, 1, 1, 1, 0, 0},
      {1, 3, 3, 3, 2, 0},
  }};
}

void MacPlayer3::Thinking() {
  const std::optional<Position> p = StepOffOrRead();
  if (!p) return;
  if (p->d == -1) {
    Approach(*p);
  } else {
    NextTo(*p);
  }
}

namespace {

// Whether to meet the opponent from above or below first when neither row nor column is shared.
// The coin is drawn only where two ways are equal.
bool VerticalFirst(int dx, int dy, int cx, int cy) {
  // When either gap is 1, the choice comes from the opponent's place rather than from the gaps. A
  // place on a diagonal through the centre is settled by the signs of dx and dy, and the centre
  // column by a coin.
  if (std::abs(dx) == 1 || std::abs(dy) == 1) {
    const int p = std::abs(cx - kCentre), q = std::abs(cy - kCentre);
    if (p == q) {
      if (cx == kCentre) return Rnd() < 0.5;
      if (cx > kCentre && cy > kCentre) return dx < 0 && dy > 0;
      if (cx > kCentre && cy < kCentre) return dx < 0 && dy < 0;
      if (cx < kCentre && cy > kCentre) return dx > 0 && dy > 0;
      return dx > 0 && dy < 0;
    }
    if (cx < cy) return kLast - cx < cy ? dy > 0 : dx > 0;
    return kLast - cx < cy ? dx < 0 : dy < 0;
  }
  // Otherwise the smaller column gap leads vertically; equal gaps are settled by a coin.
  if (std::abs(dx) < std::abs(dy)) return true;
  if (std::abs(dx) == std::abs(dy)) return Rnd() < 0.5;
  return false;
}

}  // namespace

void MacPlayer3::Approach(const Position& p) {
  const int sx = p.sx, sy = p.sy;
  const int dx = sx - p.cx, dy = sy - p.cy;
  const int dist = std::abs(dx) + std::abs(dy);

  int c[4] = {0, 0, 0, 0};
  // Sharing a row or column, c[1] is a sideways choice picked by which side of the centre the
  // piece is on.
  if (dy == 0) {
    c[0] = dx > 0 ? kLeft : kRight;
    c[1] = sy > kCentre ? kDown : kUp;
  } else if (dx == 0) {
    c[0] = dy > 0 ? kUp : kDown;
    c[1] = sx > kCentre ? kRight : kLeft;
  } else {
    c[0] = dx > 0 ? kLeft : kRight;
    c[1] = dy > 0 ? kUp : kDown;
    // A swap puts the vertical direction first.
    if (VerticalFirst(dx, dy, p.cx, p.cy)) std::swap(c[0], c[1]);
  }

  int m = c[0];
  // SelfRemain counts this action, so here the opponent cannot be reached this turn.
  if (SelfRemain < dist) {
    const double r = Rnd();
    const int ring = std::max(std::abs(sx - kCentre), std::abs(sy - kCentre));
    // The margin is 3 or more; with r = 0.5 it is 4 at the centre (ring 0) and 2 at ring 3.
    const int safety = static_cast<int>(std::floor(r * (2.0 - ring))) + 3;
    // With dist 5, 3 actions and a margin of 3, 5 - 3 < 3, so the player turns away instead of
    // ending close.
    if (dist - safety < SelfRemain) {
      c[2] = GameBoard::Opposite(c[0]);
      c[3] = GameBoard::Opposite(c[1]);
      // No early exit: the last candidate that stays on the board wins.
      for (int i = 1; i <= 3; ++i)
        if (GameBoard::StepsToEdge(c[i], sx, sy) > 0) m = c[i];
    }
  }
  theGameField->GameOperate(m);
}

void MacPlayer3::NextTo(const Position& p) {
  GameField& field = *theGameField;
  const int d = p.d;
  // counterPoints is the opponent's holding: all points minus the mover's own.
  const int counterPoints = kAllPoints - field.RefPointRemain();
  // Alternating step-on and step-off gives (SelfRemain + 1) / 2 step-ons of 2 points each; with 3
  // actions, an opponent holding 4 or fewer is finished by stepping on.
  if (counterPoints <= 2 * ((SelfRemain + 1) / 2)) {
    field.GameOperate(d);
    return;
  }

  const int room = GameBoard::StepsToEdge(d, p.cx, p.cy);
  const bool verticalKick = d == kUp || d == kDown;
  // side is kCentre less the opponent's offset from the centre across the kick, and it is used as
  // a table column in the second look-up.
  const int side =
      verticalKick ? kCentre - std::abs(p.cx - kCentre) : kCentre - std::abs(p.cy - kCentre);

  // The row counts the actions left after this one, and the column the room behind the opponent.
  const int v = ThinkingTable[TableRow(SelfRemain - 1)][room];
  if (v == 1) {
    field.GameOperate(-1);
  } else if (v == 3) {
    // With 6 actions left, room 3 and side 1, the cell holds 3. Since 1 <= 1, 6 >= 3 and row 3
    // column 1 holds 1, the player steps on.
    const bool stepOn =
        side <= room - 2 && SelfRemain >= 3 && ThinkingTable[TableRow(SelfRemain - 3)][side] == 1;
    field.GameOperate(stepOn ? d : -1);
  } else {
    field.GameOperate(d);
  }
}
