#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/MacPlayer3.h"
#include "tests/game/PlayersFixture.h"
#include "tests/support/TestSupport.h"

using Calls = std::vector<std::string>;
using namespace players_test;

namespace {

class StrongLevel : public ::testing::Test {
 protected:
  RecordingField field;
  std::shared_ptr<MacPlayer3> strong = MacPlayer3::Make(&field);

  // One decision with the random source scripted; checks that exactly the scripted values were
  // drawn, in order.
  Calls Run(int remain, Position p, std::vector<double> script = {}) {
    ScriptedRandom random(script);
    Calls calls = Decide(field, *strong, remain, Cell(p.sx, p.sy), Cell(p.cx, p.cy));
    EXPECT_EQ(random.Drawn(), script.size()) << "draws of Rnd";
    return calls;
  }
};

// On the lines through the centre the opponent is 3 from the edges across the kick, so an entry 3
// never finds the step-on of the second look-up: 1 and 3 kick, 0 and 2 step on.
TEST_F(StrongLevel, ChoosesByItsTableWhenItCannotFinish) {
  const int table[6][6] = {
      {0, 0, 0, 0, 0, 0}, {1, 3, 3, 3, 2, 2}, {0, 1, 1, 1, 0, 0},
      {1, 1, 3, 2, 2, 2}, {0, 1, 1, 1, 0, 0}, {1, 3, 3, 3, 2, 0},
  };
  field.OwnPoints = 12;
  for (int d = 0; d < 4; ++d)
    for (int room = 0; room < 6; ++room)
      for (int remain = 1; remain <= 6; ++remain) {
        const int v = table[remain - 1][room];
        const bool kick = v == 1 || v == 3;
        EXPECT_EQ(Run(remain, NeighbourWithRoom(d, room)), Calls{Op(kick ? -1 : d)})
            << "d " << d << " room " << room << " remain " << remain;
      }
}

TEST_F(StrongLevel, SecondLookUp) {
  struct Case {
    const char* what;
    int remain;
    Position p;
    int expected;
  };
  const Case cases[] = {
      {"room 3, side 3: kicks", 2, {2, 3, 3, 3}, -1},
      {"below, room 2, side 3 > room - 2: kicks", 4, {3, 3, 3, 4}, -1},
      {"below, room 2, side 0, row 1 column 0 is 1: steps on", 4, {0, 3, 0, 4}, 2},
      {"below, room 2, side 0, six actions, row 3 column 0 is 1: steps on", 6, {0, 3, 0, 4}, 2},
      {"right, room 3, side 1, row 3 column 1 is 1: steps on", 6, {2, 1, 3, 1}, 1},
      {"right, room 3, side 2 > room - 2: kicks", 6, {2, 2, 3, 2}, -1},
      {"room 3, side 0, but fewer than 3 actions: kicks", 2, {2, 0, 3, 0}, -1},
      {"above, room 3, side 0: steps on", 6, {0, 4, 0, 3}, 0},
      {"left, room 2, side 0: steps on", 4, {3, 6, 2, 6}, 3},
      {"room 4 with 6 actions (entry 2): steps on", 6, {1, 3, 2, 3}, 1},
      {"room 0 with 6 actions (entry 1): kicks", 6, {5, 3, 6, 3}, -1},
  };
  field.OwnPoints = 12;
  for (const Case& c : cases) EXPECT_EQ(Run(c.remain, c.p), Calls{Op(c.expected)}) << c.what;
}

// Stepping on, off and on again can take 2 points per two actions: with opp points left to the
// opponent it steps on at once when opp <= 2 * ((remain + 1) div 2). The position (4, 3) -> (5, 3)
// has room 1, where the table kicks for 3, 4 and 5 actions left.
TEST_F(StrongLevel, FinishingCheckOverridesTheTable) {
  struct Case {
    int ownPoints, remain, expected;
  };
  const Case cases[] = {
      {20, 3, 1}, {19, 3, -1}, {20, 4, 1}, {19, 4, -1}, {18, 5, 1},  {17, 5, -1},
      {22, 2, 1}, {21, 2, -1}, {22, 1, 1}, {18, 6, 1},  {17, 6, -1},
  };
  for (const Case& c : cases) {
    field.OwnPoints = c.ownPoints;
    EXPECT_EQ(Run(c.remain, {4, 3, 5, 3}), Calls{Op(c.expected)})
        << "own " << c.ownPoints << " remain " << c.remain;
  }
}

struct ApproachCase {
  const char* what;
  int remain;
  Position p;
  std::vector<double> script;  // every value must be drawn, in order
  int expected;
};

void PrintTo(const ApproachCase& c, std::ostream* os) { *os << c.what; }

class StrongApproach : public StrongLevel, public ::testing::WithParamInterface<ApproachCase> {};

TEST_P(StrongApproach, Moves) {
  const ApproachCase& c = GetParam();
  EXPECT_EQ(Run(c.remain, c.p, c.script), Calls{Op(c.expected)}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Positions, StrongApproach,
    ::testing::Values(
        // Same column: down toward it, side step left; too close to reach: keep away.
        ApproachCase{"column, reachable", 3, {3, 3, 3, 6}, {}, 2},
        ApproachCase{"column, keep away (T 3)", 2, {3, 3, 3, 6}, {0.2}, 1},
        ApproachCase{"column, keep away (T 4)", 2, {3, 3, 3, 6}, {0.7}, 1},
        // Corner to corner: equal distances toss a coin, then the safety distance is drawn.
        ApproachCase{"diagonal, coin vertical", 6, {0, 0, 6, 6}, {0.3, 0.5}, 2},
        ApproachCase{"diagonal, coin horizontal", 6, {0, 0, 6, 6}, {0.5, 0.5}, 1},
        ApproachCase{"diagonal, R exactly 0", 6, {0, 0, 6, 6}, {0.9, 0.0}, 1},
        // The centre ring's T separates 3 from 4: coin first, then R.
        ApproachCase{"centre, horizontal, T 3: approaches", 3, {3, 3, 0, 0}, {0.7, 0.2}, 3},
        ApproachCase{"centre, horizontal, T 4: keeps away", 3, {3, 3, 0, 0}, {0.7, 0.6}, 2},
        ApproachCase{"centre, vertical, T 4: keeps away", 3, {3, 3, 0, 0}, {0.2, 0.6}, 1},
        ApproachCase{"centre, vertical, T 3: approaches", 3, {3, 3, 0, 0}, {0.2, 0.4}, 0},
        // Outermost ring: T is 3 only when R is exactly 0.
        ApproachCase{"edge, T 2: approaches", 2, {0, 0, 0, 4}, {0.3}, 2},
        ApproachCase{"edge, T 3: keeps away to the right", 2, {0, 0, 0, 4}, {0.0}, 1},
        // Right edge nearest to the opponent: vertical first.
        ApproachCase{"right edge nearest, reachable", 3, {4, 5, 5, 3}, {}, 0},
        ApproachCase{"right edge nearest, keep away", 2, {4, 5, 5, 3}, {0.4}, 3},
        ApproachCase{"right edge nearest, keep away, last action", 1, {4, 5, 5, 3}, {0.9}, 3},
        // The other nearest edges and the four diagonal quadrants, one step off a shared line.
        ApproachCase{"bottom edge nearest, dy > 0", 3, {3, 6, 2, 5}, {}, 0},
        ApproachCase{"bottom edge nearest, dy < 0", 3, {1, 4, 2, 5}, {}, 1},
        ApproachCase{"left edge nearest, dx > 0", 3, {2, 5, 1, 3}, {}, 0},
        ApproachCase{"top edge nearest, dy < 0", 3, {4, 0, 3, 1}, {}, 2},
        ApproachCase{"top edge nearest, dy > 0", 3, {2, 2, 3, 1}, {}, 1},
        ApproachCase{"bottom-right quadrant, vertical", 2, {4, 6, 5, 5}, {}, 0},
        ApproachCase{"bottom-right quadrant, horizontal", 2, {6, 4, 5, 5}, {}, 3},
        ApproachCase{"top-left quadrant", 2, {2, 0, 1, 1}, {}, 2},
        ApproachCase{"top-right quadrant", 2, {4, 0, 5, 1}, {}, 2},
        ApproachCase{"bottom-left quadrant", 2, {2, 6, 1, 5}, {}, 0},
        // The same places met from the other sides: each needs both signs, so horizontal first.
        ApproachCase{"top-left quadrant, horizontal", 2, {0, 0, 1, 1}, {}, 1},
        ApproachCase{"top-right quadrant, horizontal", 2, {6, 0, 5, 1}, {}, 3},
        ApproachCase{"bottom-left quadrant, horizontal", 2, {0, 6, 1, 5}, {}, 1},
        ApproachCase{"left edge nearest, dx < 0", 2, {0, 4, 1, 3}, {}, 1},
        ApproachCase{"right edge nearest, dx > 0", 2, {6, 4, 5, 3}, {}, 3},
        ApproachCase{"centre opponent, coin vertical", 3, {2, 1, 3, 3}, {0.4}, 2},
        ApproachCase{"centre opponent, coin horizontal at 0.5", 3, {2, 1, 3, 3}, {0.5}, 1},
        // Longer vertical distance; keeping away takes c1 when both opposite steps leave the board.
        ApproachCase{"vertical first, keep away into c1", 6, {0, 0, 2, 5}, {0.5}, 1},
        // c3 (up) would leave the board: keeping away takes c2, back left.
        ApproachCase{"keep away into c2", 5, {2, 0, 6, 2}, {0.5}, 3},
        // Shared row: side step toward the nearer of top and bottom, opposite when keeping away.
        ApproachCase{"row, reachable", 4, {0, 3, 4, 3}, {}, 1},
        ApproachCase{"row, keep away", 3, {0, 3, 4, 3}, {0.5}, 2},
        ApproachCase{"row, too far to matter", 1, {0, 3, 4, 3}, {0.5}, 1},
        ApproachCase{"lower row, keep away upward", 3, {6, 5, 2, 5}, {0.5}, 0}),
    [](const auto& c) { return CaseName(c.param.what, c.index); });

TEST_F(StrongLevel, StandingOnTheOpponentDrawsNothing) {
  field.OwnPoints = 23;
  EXPECT_EQ(Run(3, {4, 6, 4, 6}), Calls{Op(0)});
}

}  // namespace
