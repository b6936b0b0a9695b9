#pragma once
#include <optional>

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

  // Rules shared by the levels; positions are (column, row), directions those of GameBoard.
  // The snapshot as every level reads it through the board: own and opponent column and row, and
  // the opponent's direction when it is an orthogonal neighbour, else -1.
  struct Position {
    int sx, sy, cx, cy, d;
  };
  // The opening of every level's Thinking. Standing on the opponent, the player steps off toward
  // the centre cell and its action is done: nothing is returned. Otherwise the position, for the
  // level to approach (d == -1) or to choose between stepping on and kicking.
  std::optional<Position> StepOffOrRead();
  // The straight walk of the weak and normal levels, dx = sx - cx, dy = sy - cy.
  static int StraightApproach(int dx, int dy);
  // A row of a level's 6x6 table; the board only asks with 1..6 actions left, this keeps a stray
  // count from reading outside the table.
  static int TableRow(int row);

 private:
  static int StepOffDirection(int sx, int sy);
};
