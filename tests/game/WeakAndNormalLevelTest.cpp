/*
 * Tests the moves of MacPlayer1 and MacPlayer2 through a RecordingField. Each case places both
 * pieces, runs one Action and its pause through Decide, and compares the single recorded call. By
 * NeighbourWithRoom's positions the operations are 0 up, 1 right, 2 down and 3 left, with -1 a
 * kick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/MacPlayer1.h"
#include "game/MacPlayer2.h"
#include "tests/game/PlayersFixture.h"

using Calls = std::vector<std::string>;
using namespace players_test;

namespace {

class WeakAndNormal : public ::testing::Test {
 protected:
  RecordingField field;
  std::shared_ptr<MacPlayer1> weak = MacPlayer1::Make(&field);
  std::shared_ptr<MacPlayer2> normal = MacPlayer2::Make(&field);

  Calls Weak(int remain, Position p) {
    return Decide(field, *weak, remain, Cell(p.sx, p.sy), Cell(p.cx, p.cy));
  }
  Calls Normal(int remain, Position p) {
    return Decide(field, *normal, remain, Cell(p.sx, p.sy), Cell(p.cx, p.cy));
  }
};

TEST_F(WeakAndNormal, WalkStraightAtTheOpponent) {
  struct Case {
    Position p;
    int expected;
  };
  // Equal distances go horizontal and a longer vertical distance goes vertical, whatever the
  // actions left. For example, (2, 2) to (3, 3) gives op 1, right, rather than a step onto the
  // diagonal neighbour.
  const Case cases[] = {
      {{0, 0, 2, 2}, 1},  // equal distances: horizontal
      {{4, 1, 1, 5}, 2},  // the vertical distance is longer
      {{3, 3, 3, 5}, 2},
      {{3, 3, 6, 3}, 1},
      // A diagonal neighbour: horizontal, not onto it.
      {{2, 2, 3, 3}, 1},
      {{5, 5, 1, 4}, 3},
      {{2, 6, 2, 1}, 0},
      {{6, 0, 0, 6}, 3},
      {{0, 6, 1, 0}, 0},
  };
  for (const Case& c : cases)
    for (int remain = 1; remain <= 6; ++remain) {
      EXPECT_EQ(Weak(remain, c.p), Calls{Op(c.expected)})
          << "weak (" << c.p.sx << ", " << c.p.sy << ") -> (" << c.p.cx << ", " << c.p.cy << ")";
      EXPECT_EQ(Normal(remain, c.p), Calls{Op(c.expected)})
          << "normal (" << c.p.sx << ", " << c.p.sy << ") -> (" << c.p.cx << ", " << c.p.cy << ")";
    }
}

TEST_F(WeakAndNormal, WeakAlwaysStepsOnANeighbour) {
  // The weak level steps onto an adjacent opponent whatever the room behind it or the actions
  // left.
  for (int d = 0; d < 4; ++d)
    for (int room = 0; room < 6; ++room)
      for (int remain = 1; remain <= 6; ++remain)
        EXPECT_EQ(Weak(remain, NeighbourWithRoom(d, room)), Calls{Op(d)})
            << "d " << d << " room " << room << " remain " << remain;
}

// The normal level's choice follows its table in every direction: row = actions left after this
// one, column = room behind the opponent; 1 kicks, 0 steps on.
TEST_F(WeakAndNormal, NormalChoosesByItsTable) {
  const int table[6][6] = {
      {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0},
      {1, 1, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0},
  };
  // Counts the kicks, so the test fails if the table held only zeros and could not tell a kick
  // from a step-on.
  int kicks = 0;
  for (int d = 0; d < 4; ++d)
    for (int room = 0; room < 6; ++room)
      for (int remain = 1; remain <= 6; ++remain) {
        // Row is remain - 1 and column is the room. For example, remain 2 with room 0 reads 1, a
        // kick.
        const bool kick = table[remain - 1][room] == 1;
        kicks += kick;
        EXPECT_EQ(Normal(remain, NeighbourWithRoom(d, room)), Calls{Op(kick ? -1 : d)})
            << "d " << d << " room " << room << " remain " << remain;
      }
  EXPECT_GT(kicks, 0);
}

TEST_F(WeakAndNormal, NormalCasesOffTheCentreLines) {
  struct Case {
    Position p;
    std::vector<int> kickWith;  // the actions left that kick
  };
  // Each list is the table's column for that room. At room 0 (opponent at x = 6, pushed right) the
  // column reads 1 for remain 2, 4 and 6, giving {2, 4, 6}.
  const Case cases[] = {
      {{5, 3, 6, 3}, {2, 4, 6}},        // room 0: the opponent stays at the edge
      {{1, 1, 2, 1}, {}},               // room 4
      {{3, 4, 3, 3}, {2, 3, 5, 6}},     // above, room 3
      {{1, 5, 0, 5}, {2, 4, 6}},        // left, at the edge
      {{4, 0, 4, 1}, {}},               // below, room 5
      {{2, 4, 2, 5}, {2, 3, 4, 5, 6}},  // below, room 1
  };
  for (const Case& c : cases) {
    // Every case needs a direction to step in, so a negative result from PositionCheck stops the
    // test.
    const int d = field.PositionCheck(Cell(c.p.sx, c.p.sy), Cell(c.p.cx, c.p.cy));
    ASSERT_GE(d, 0);
    for (int remain = 1; remain <= 6; ++remain) {
      bool kick = false;
      for (int k : c.kickWith) kick |= k == remain;
      EXPECT_EQ(Normal(remain, c.p), Calls{Op(kick ? -1 : d)})
          << "(" << c.p.sx << ", " << c.p.sy << ") -> (" << c.p.cx << ", " << c.p.cy << ") remain "
          << remain;
    }
  }
}

}  // namespace
