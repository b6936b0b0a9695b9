#pragma once
#include <array>

// The board's geometry and numbers, for the board, the computer levels and the point bar alike.
// A cell is row * kSize + column, both 0..kLast from the top-left corner; a direction is one of
// the four codes below, or -1 for none. Nothing here checks ranges beyond what it says.
namespace GameBoard {

inline constexpr int kSize = 7;
inline constexpr int kLast = kSize - 1;
inline constexpr int kCells = kSize * kSize;
// Column and row of the centre cell.
inline constexpr int kCentre = kLast / 2;

enum Direction : int { kUp = 0, kRight = 1, kDown = 2, kLeft = 3 };
inline constexpr int kNoDirection = -1;

// Each side holds kStartPoints at the start; the first side left with none loses.
inline constexpr int kStartPoints = 12;
inline constexpr int kAllPoints = 2 * kStartPoints;

constexpr int Column(int cell) { return cell % kSize; }
constexpr int Row(int cell) { return cell / kSize; }
constexpr int CellAt(int column, int row) { return row * kSize + column; }

// Where the two sides start a game (opposite corners), and where they rest between games (the
// middle row, columns 1 and 5).
inline constexpr std::array<int, 2> kStartCells{CellAt(0, 0), CellAt(kLast, kLast)};
inline constexpr std::array<int, 2> kRestCells{CellAt(1, kCentre), CellAt(kLast - 1, kCentre)};

constexpr int Opposite(int direction) { return (direction + 2) % 4; }

// How many steps from (column, row) lead in that direction before the edge; 0 for a code that
// is not a direction.
constexpr int StepsToEdge(int direction, int column, int row) {
  switch (direction) {
    case kUp: return row;
    case kRight: return kLast - column;
    case kDown: return kLast - row;
    case kLeft: return column;
    default: return 0;
  }
}

// The cell one step away in that direction, or -1 off the board or for a code that is not a
// direction.
constexpr int Neighbour(int cell, int direction) {
  const int column = Column(cell), row = Row(cell);
  if (StepsToEdge(direction, column, row) <= 0) return -1;
  switch (direction) {
    case kUp: return CellAt(column, row - 1);
    case kRight: return CellAt(column + 1, row);
    case kDown: return CellAt(column, row + 1);
    default: return CellAt(column - 1, row);
  }
}

// The direction in which `to` lies from `from` when the two are orthogonal neighbours, else -1
// (the same cell, diagonal or farther).
constexpr int DirectionTo(int from, int to) {
  const int dx = Column(to) - Column(from), dy = Row(to) - Row(from);
  if (dx == 0 && dy == -1) return kUp;
  if (dx == 1 && dy == 0) return kRight;
  if (dx == 0 && dy == 1) return kDown;
  if (dx == -1 && dy == 0) return kLeft;
  return kNoDirection;
}

}  // namespace GameBoard
