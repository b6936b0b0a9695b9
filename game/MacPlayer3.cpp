#include "game/MacPlayer3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "game/GameField.h"
#include "platform/Random.h"

std::shared_ptr<MacPlayer3> MacPlayer3::Make(GameField* field) {
  std::shared_ptr<MacPlayer3> player(new MacPlayer3);
  player->Constructor(field);
  return player;
}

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
  const Position p = ReadPosition();
  if (SelfPosition == CounterPosition) {
    theGameField->GameOperate(StepOffDirection(p.sx, p.sy));
  } else if (p.d == -1) {
    Approach(p);
  } else {
    NextTo(p);
  }
}

namespace {

// Whether to meet the opponent from above or below first when neither row nor column is shared.
// The coin is drawn only where two ways are equal.
bool VerticalFirst(int dx, int dy, int cx, int cy) {
  if (std::abs(dx) == 1 || std::abs(dy) == 1) {
    const int p = std::abs(cx - 3), q = std::abs(cy - 3);
    if (p == q) {
      if (cx == 3) return Rnd() < 0.5;
      if (cx > 3 && cy > 3) return dx < 0 && dy > 0;
      if (cx > 3 && cy < 3) return dx < 0 && dy < 0;
      if (cx < 3 && cy > 3) return dx > 0 && dy > 0;
      return dx > 0 && dy < 0;
    }
    if (cx < cy) return 6 - cx < cy ? dy > 0 : dx > 0;
    return 6 - cx < cy ? dx < 0 : dy < 0;
  }
  if (std::abs(dx) < std::abs(dy)) return true;
  if (std::abs(dx) == std::abs(dy)) return Rnd() < 0.5;
  return false;
}

bool StaysOnBoard(int direction, int sx, int sy) {
  switch (direction) {
    case 0: return sy > 0;
    case 1: return sx < 6;
    case 2: return sy < 6;
    default: return sx > 0;
  }
}

}  // namespace

void MacPlayer3::Approach(const Position& p) {
  const int sx = p.sx, sy = p.sy;
  const int dx = sx - p.cx, dy = sy - p.cy;
  const int dist = std::abs(dx) + std::abs(dy);

  int c[4] = {0, 0, 0, 0};
  if (dy == 0) {
    c[0] = dx > 0 ? 3 : 1;
    c[1] = sy > 3 ? 2 : 0;
  } else if (dx == 0) {
    c[0] = dy > 0 ? 0 : 2;
    c[1] = sx > 3 ? 1 : 3;
  } else {
    c[0] = dx > 0 ? 3 : 1;
    c[1] = dy > 0 ? 0 : 2;
    if (VerticalFirst(dx, dy, p.cx, p.cy)) std::swap(c[0], c[1]);
  }

  int m = c[0];
  if (SelfRemain < dist) {
    const double r = Rnd();
    const double ring = std::max(std::abs(sx - 3.0), std::abs(sy - 3.0));
    const int safety = static_cast<int>(std::floor(r * (2.0 - ring))) + 3;
    if (dist - safety < SelfRemain) {
      c[2] = (c[0] + 2) % 4;
      c[3] = (c[1] + 2) % 4;
      // No early exit: the last candidate that stays on the board wins.
      for (int i = 1; i <= 3; ++i)
        if (StaysOnBoard(c[i], sx, sy)) m = c[i];
    }
  }
  theGameField->GameOperate(m);
}

void MacPlayer3::NextTo(const Position& p) {
  GameField& field = *theGameField;
  const int d = p.d;
  const int counterPoints = 24 - field.RefPointRemain();
  if (counterPoints <= 2 * ((SelfRemain + 1) / 2)) {
    field.GameOperate(d);
    return;
  }

  const int room = RoomBehind(d, p.cx, p.cy);
  const bool verticalKick = d == 0 || d == 2;
  const int side = verticalKick ? 3 - std::abs(p.cx - 3) : 3 - std::abs(p.cy - 3);

  const int v = ThinkingTable[TableRow(SelfRemain - 1)][room];
  if (v == 1) {
    field.GameOperate(-1);
  } else if (v == 3) {
    const bool stepOn = side <= room - 2 && SelfRemain >= 3 &&
                        ThinkingTable[TableRow(SelfRemain - 3)][side] == 1;
    field.GameOperate(stepOn ? d : -1);
  } else {
    field.GameOperate(d);
  }
}
