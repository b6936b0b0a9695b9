#include <gtest/gtest.h>

#include <cstdlib>

#include "game/GameBoard.h"

namespace {

// Every pair of cells, against the numbering worked out here: neighbours are exactly the pairs one
// row or one column apart, never across the end of a row.
TEST(GameBoard, DirectionToAndNeighbourAgreeOnEveryPairOfCells) {
  // Column and row steps of up, right, down and left.
  const int step[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  int pairs = 0;
  for (int from = 0; from < 49; ++from) {
    for (int to = 0; to < 49; ++to) {
      const int dx = to % 7 - from % 7, dy = to / 7 - from / 7;
      const int d = GameBoard::DirectionTo(from, to);
      if (std::abs(dx) + std::abs(dy) != 1) {
        EXPECT_EQ(d, -1) << from << " -> " << to;
        continue;
      }
      ++pairs;
      ASSERT_GE(d, 0) << from << " -> " << to;
      EXPECT_EQ(step[d][0], dx) << from << " -> " << to;
      EXPECT_EQ(step[d][1], dy) << from << " -> " << to;
      EXPECT_EQ(GameBoard::Neighbour(from, d), to);
      EXPECT_EQ(GameBoard::Neighbour(to, GameBoard::Opposite(d)), from);
    }
  }
  EXPECT_EQ(pairs, 2 * 2 * 7 * 6);
}

// Walking in a direction reaches the edge after exactly StepsToEdge steps, and a code that is no
// direction goes nowhere.
TEST(GameBoard, StepsToEdgeCountsTheNeighboursBeforeTheEdge) {
  for (int cell = 0; cell < 49; ++cell) {
    for (int d = 0; d < 4; ++d) {
      int steps = 0;
      for (int c = GameBoard::Neighbour(cell, d); c >= 0; c = GameBoard::Neighbour(c, d)) ++steps;
      EXPECT_EQ(GameBoard::StepsToEdge(d, cell % 7, cell / 7), steps) << cell << " dir " << d;
    }
    for (int code : {-1, 4, 7}) EXPECT_EQ(GameBoard::Neighbour(cell, code), -1) << cell;
  }
}

}  // namespace
