#pragma once

#include "game/GamePlayer.h"

// The computer: asks the board for a pause at every action and decides in Thinking when the pause
// has passed. Only the levels are ever created.
class MacPlayer : public GamePlayer {
 public:
  void TimerReturn() override;

 protected:
  MacPlayer() = default;

  void SubAction() override;
  virtual void Thinking();

  // Rules shared by the levels; positions are (column, row), directions 0 up, 1 right, 2 down,
  // 3 left.
  // The snapshot as every level reads it through the board: own and opponent column and row, and
  // the opponent's direction when it is an orthogonal neighbour, else -1.
  struct Position {
    int sx, sy, cx, cy, d;
  };
  Position ReadPosition();
  // Standing on the opponent: the step off toward the centre cell (3, 3).
  static int StepOffDirection(int sx, int sy);
  // How far a kick in direction d could push a neighbouring opponent at (cx, cy): 0 at the edge.
  static int RoomBehind(int d, int cx, int cy);
  // The straight walk of the weak and normal levels, dx = sx - cx, dy = sy - cy.
  static int StraightApproach(int dx, int dy);
  // A row of a level's 6x6 table; the board only asks with 1..6 actions left, this keeps a stray
  // count from reading outside the table.
  static int TableRow(int row);
};
