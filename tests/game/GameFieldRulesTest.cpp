/*
 * Checks the board's rules one piece at a time: the cell-numbering helpers, MoveCheck,
 * PositionCheck, the points left per side, and GameOperate applied once from a set position. The
 * kOperateCases table feeds a parameterised test. Each case lays out both positions, the side on
 * top, the score and three remaining actions, then performs one operation. The test then compares
 * positions, score, sound, beeps, redraw count, score display and who is asked next. Operation
 * codes 0 to 3 are up, right, down and left, and any negative code is a kick.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "tests/game/GameFieldFixture.h"

namespace {

// Cells run from 0 to 48 row by row, seven to a row: x is cell % 7 and y is cell / 7, so 42 sits
// at (0, 6).
TEST(BoardCells, HelpersFollowTheCellNumbering) {
  Board b;
  GameField& f = b.field;
  EXPECT_EQ(f.indexToX(0), 0);
  EXPECT_EQ(f.IndexToY(0), 0);
  EXPECT_EQ(f.indexToX(6), 6);
  EXPECT_EQ(f.IndexToY(7), 1);
  EXPECT_EQ(f.indexToX(48), 6);
  EXPECT_EQ(f.IndexToY(48), 6);
  EXPECT_EQ(f.indexToX(42), 0);
  EXPECT_EQ(f.IndexToY(42), 6);
  for (int cell = 0; cell < 49; ++cell) {
    EXPECT_EQ(f.IndexFromXY(f.indexToX(cell), f.IndexToY(cell)), cell);
  }
}

// MoveCheck returns the neighbouring cell in the given direction, or -1 when the move would leave
// the board or the code is outside 0 to 3. For example, 24 up gives 17, while 13 right gives -1
// because column 6 ends the row instead of wrapping to 14.
TEST(BoardCells, MoveCheckStaysOnTheBoard) {
  Board b;
  GameField& f = b.field;
  struct Case {
    int cell, dir, want;
  };
  const Case cases[] = {
      {0, 0, -1},  {0, 3, -1},  {0, 1, 1},    {0, 2, 7},   {48, 1, -1}, {48, 2, -1}, {48, 0, 41},
      {48, 3, 47}, {6, 1, -1},  {6, 3, 5},    {42, 3, -1}, {42, 2, -1}, {24, 0, 17}, {24, 1, 25},
      {24, 2, 31}, {24, 3, 23}, {24, -1, -1}, {13, 1, -1}, {14, 3, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.MoveCheck(c.cell, c.dir), c.want) << "cell " << c.cell << " dir " << c.dir;
  }
  // Code 4 is refused from every cell.
  for (int cell = 0; cell < 49; ++cell) EXPECT_EQ(f.MoveCheck(cell, 4), -1) << cell;
}

// PositionCheck works the other way round: it returns the direction code that leads from the first
// cell to the second. It returns -1 for the same cell, for diagonals, for cells two apart and for
// pairs split across a row end, such as 6 and 7.
TEST(BoardCells, PositionCheckFindsOrthogonalNeighboursOnly) {
  Board b;
  GameField& f = b.field;
  struct Case {
    int from, to, want;
  };
  const Case cases[] = {
      {3, 3, -1}, {6, 7, -1}, {7, 6, -1},  {8, 15, 2}, {15, 8, 0},  {8, 16, -1},
      {8, 9, 1},  {9, 8, 3},  {8, 22, -1}, {0, 2, -1}, {41, 48, 2}, {47, 48, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.PositionCheck(c.from, c.to), c.want) << c.from << " -> " << c.to;
  }
}

// With GamePoint 3, side 0 gets 15 and any other index, -1 included, gets 9. These fit 12 plus the
// score for side 0 and 12 minus it otherwise.
TEST(BoardCells, RefPointRemainCountsForTheSideToMove) {
  Board b;
  b.field.GamePoint = 3;
  b.field.PlayerIndex = 0;
  EXPECT_EQ(b.field.RefPointRemain(), 15);
  b.field.PlayerIndex = 1;
  EXPECT_EQ(b.field.RefPointRemain(), 9);
  b.field.PlayerIndex = -1;
  EXPECT_EQ(b.field.RefPointRemain(), 9);
}

// One action of the side to move from a set position, with three actions left in the turn.
struct OperateCase {
  const char* name;
  // Positions are cells and prior names the side standing on top of a shared cell, or -1. Point is
  // the signed score, which rises for side 0 and falls for side 1.
  int side, pos0, pos1, prior, point, operation;
  int want0, want1, wantPrior, wantPoint;
  const char* sound;  // "" when refused
  int winner;         // -1: the game goes on
};

// The entries fix these rules. Stepping onto the opponent scores 2 for the mover and makes it
// prior. Stepping off scores nothing and clears prior. A kick scores 1 and pushes the opponent one
// cell along the kick's direction, or leaves it in place at the edge. The game ends as soon as the
// score reaches 12 or -12; for example, 11 plus a step-on gives 13 and side 0 wins.
const OperateCase kOperateCases[] = {
    // plain moves and the board's edges
    {"move right", 0, 0, 48, -1, 0, 1, 1, 48, -1, 0, "Move", -1},
    {"move down", 0, 0, 48, -1, 0, 2, 7, 48, -1, 0, "Move", -1},
    {"off the top", 0, 0, 48, -1, 0, 0, 0, 48, -1, 0, "", -1},
    {"off the left", 0, 0, 48, -1, 0, 3, 0, 48, -1, 0, "", -1},
    {"code above 3", 0, 24, 48, -1, 0, 4, 24, 48, -1, 0, "", -1},
    {"side 1 off the right", 1, 0, 48, -1, 0, 1, 0, 48, -1, 0, "", -1},
    {"side 1 off the bottom", 1, 0, 48, -1, 0, 2, 0, 48, -1, 0, "", -1},
    {"side 1 moves left", 1, 0, 48, -1, 0, 3, 0, 47, -1, 0, "Move", -1},
    // step-ons from all four directions
    {"step on from above", 0, 17, 24, -1, 0, 2, 24, 24, 0, 2, "Step", -1},
    {"step on from the right", 0, 25, 24, -1, 0, 3, 24, 24, 0, 2, "Step", -1},
    {"step on from below", 0, 31, 24, -1, 0, 0, 24, 24, 0, 2, "Step", -1},
    {"step on from the left", 0, 23, 24, -1, 0, 1, 24, 24, 0, 2, "Step", -1},
    {"side 1 steps on", 1, 24, 25, -1, 5, 3, 24, 24, 1, 3, "Step", -1},
    // the side on top steps off; the cell it leaves keeps the other
    {"step off", 0, 24, 24, 0, 2, 1, 25, 24, -1, 2, "Move", -1},
    {"side 1 steps off", 1, 24, 24, 1, -2, 0, 24, 17, -1, -2, "Move", -1},
    {"step off over the edge", 1, 48, 48, 1, 0, 2, 48, 48, 1, 0, "", -1},
    // kicks push the opponent one cell on, unless it stands at the edge
    {"kick pushes down", 0, 10, 17, -1, 0, -1, 10, 24, -1, 1, "Kick", -1},
    {"any negative kicks", 0, 10, 11, -1, 0, -7, 10, 12, -1, 1, "Kick", -1},
    {"kick at the left edge", 0, 1, 0, -1, 0, -1, 1, 0, -1, 1, "Kick", -1},
    {"side 1 kick at the bottom edge", 1, 48, 41, -1, 0, -1, 48, 41, -1, -1, "Kick", -1},
    {"side 1 kicks up", 1, 10, 17, -1, 0, -1, 3, 17, -1, -1, "Kick", -1},
    {"kick on a shared cell", 0, 24, 24, 0, 2, -1, 24, 24, 0, 2, "", -1},
    {"kick at a diagonal", 0, 8, 16, -1, 0, -1, 8, 16, -1, 0, "", -1},
    {"kick across a row end", 0, 6, 7, -1, 0, -1, 6, 7, -1, 0, "", -1},
    // the end test comes before the next action
    {"step on from 11 ends at 13", 0, 23, 24, -1, 11, 1, 24, 24, 0, 13, "Step", 0},
    {"kick from 11 ends at 12", 0, 10, 17, -1, 11, -1, 10, 24, -1, 12, "Kick", 0},
    {"kick from 10 goes on at 11", 0, 10, 17, -1, 10, -1, 10, 24, -1, 11, "Kick", -1},
    {"step on from 10 ends at 12", 0, 23, 24, -1, 10, 1, 24, 24, 0, 12, "Step", 0},
    {"side 1 step on from -10 ends at -12", 1, 24, 25, -1, -10, 3, 24, 24, 1, -12, "Step", 1},
    {"side 1 kick from -11 ends", 1, 10, 17, -1, -11, -1, 3, 17, -1, -12, "Kick", 1},
    {"side 1 step on from -11 ends", 1, 24, 25, -1, -11, 3, 24, 24, 1, -13, "Step", 1},
    {"side 1 kick from -10 goes on", 1, 10, 17, -1, -10, -1, 3, 17, -1, -11, "Kick", -1},
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const OperateCase& c, std::ostream* os) { *os << c.name; }

class BoardOperate : public ::testing::TestWithParam<OperateCase> {};

TEST_P(BoardOperate, AppliesTheRules) {
  const OperateCase& c = GetParam();
  Board b;
  TestField& f = b.field;
  TestOwner owner(f);
  BeepCounter beeps;
  auto p0 = ScriptedPlayer::Make(&f, "0", &owner.log, false);
  auto p1 = ScriptedPlayer::Make(&f, "1", &owner.log, false);
  f.ItsGamePlayer = {p0, p1};
  f.GameAvail = true;
  f.PlayerIndex = c.side;
  f.PositionIndex = {c.pos0, c.pos1};
  f.PositionPrior = c.prior;
  f.GamePoint = c.point;
  // Three remaining actions mean that a successful operation leaves 2, which is the count the next
  // Action line reports.
  f.MoveRemain = 3;
  // makes is zeroed so the checks below count only what GameOperate itself does.
  f.makes = 0;

  f.GameOperate(c.operation);

  EXPECT_EQ(f.PositionIndex[0], c.want0);
  EXPECT_EQ(f.PositionIndex[1], c.want1);
  EXPECT_EQ(f.PositionPrior, c.wantPrior);
  EXPECT_EQ(f.GamePoint, c.wantPoint);
  const bool refused = std::string(c.sound).empty();
  // A refused operation beeps once and plays no sound; an accepted one never reaches the beeper.
  EXPECT_EQ(beeps.Count(), refused ? 1 : 0);

  std::vector<std::string> want;
  if (!refused) want.push_back(std::string("Sound ") + c.sound);
  if (refused) {
    // Nothing else changes and nobody is asked again.
    EXPECT_EQ(f.MoveRemain, 3);
    // Even a refused operation raises makes by one.
    EXPECT_EQ(f.makes, 1);
  } else if (c.winner >= 0) {
    // A winning action closes input and reports the winner before anyone is asked again. The side
    // to move becomes -1, and makes rises twice.
    want.push_back("OperationDisable");
    want.push_back("GameEnded " + std::to_string(c.winner));
    EXPECT_EQ(f.PlayerIndex, -1);
    EXPECT_EQ(f.makes, 2);
  } else {
    // The rest of the turn goes on with the same side.
    const int s = c.side;
    // The same side is asked again with 2 actions left, its own cell given before the opponent's.
    want.push_back("Action " + std::to_string(s) + " 2 " + std::to_string(f.PositionIndex[s]) +
                   " " + std::to_string(f.PositionIndex[1 - s]));
    EXPECT_EQ(f.makes, 1);
  }
  EXPECT_EQ(owner.log, want);

  // The score display receives exactly the new score whenever the score changes, and nothing
  // otherwise.
  const bool scored = c.wantPoint != c.point;
  if (scored) {
    EXPECT_EQ(b.display.values, std::vector<int>{c.wantPoint});
  } else {
    EXPECT_TRUE(b.display.values.empty());
  }
}

// gtest allows only letters, digits and underscores in parameter names, so every other character
// of the case name becomes '_'. The unsigned char cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Table, BoardOperate, ::testing::ValuesIn(kOperateCases),
                         [](const auto& param_info) {
                           std::string n = param_info.param.name;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(BoardSounds, EachActionRaisesItsOwnSound) {
  // The sound events hand on the shared assets; the three must be there and distinct.
  ASSERT_NE(MoveSnd(), nullptr);
  ASSERT_NE(StepSnd(), nullptr);
  ASSERT_NE(KickSnd(), nullptr);
  EXPECT_NE(MoveSnd(), StepSnd());
  EXPECT_NE(StepSnd(), KickSnd());
}

}  // namespace
