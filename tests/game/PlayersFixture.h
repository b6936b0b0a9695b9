#pragma once
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "game/GameField.h"

namespace players_test {

// A board that records what a player asks of it instead of playing: each call becomes one entry
// of Calls ("op 2", "op -1", "accept 1", "timer", "menu"). The cell helpers are the board's own.
class RecordingField : public GameField {
 public:
  void GameOperate(int operation) override { Calls.push_back("op " + std::to_string(operation)); }
  void AcceptOperation(bool accept) override {
    Calls.push_back(std::string("accept ") + (accept ? "1" : "0"));
  }
  void RequestTimer() override { Calls.push_back("timer"); }
  void RequestMenu() override { Calls.push_back("menu"); }
  int RefPointRemain() override { return OwnPoints; }

  std::vector<std::string> Calls;
  int OwnPoints = 12;
};

// A test name made of the case's number and description.
inline std::string CaseName(const char* what, size_t index) {
  std::string name = std::to_string(index) + "_";
  for (const char* c = what; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

inline int Cell(int x, int y) { return y * 7 + x; }

// Own and opponent cells as (column, row).
struct Position {
  int sx, sy, cx, cy;
};

// Self and a neighbouring opponent in direction d with `room` cells behind the opponent, on the
// lines through the centre.
inline Position NeighbourWithRoom(int d, int room) {
  switch (d) {
    case 0: return {3, room + 1, 3, room};
    case 1: return {5 - room, 3, 6 - room, 3};
    case 2: return {3, 5 - room, 3, 6 - room};
    default: return {room + 1, 3, room, 3};
  }
}

inline std::string Op(int operation) { return "op " + std::to_string(operation); }

// Asks a computer player for one action and lets its pause pass: what it sends after the pause.
// Anything but a lone pause request in answer to Action comes back instead, to fail the check.
template <class Player>
std::vector<std::string> Decide(RecordingField& field, Player& player, int remain, int self,
                                int counter) {
  field.Calls.clear();
  player.Action(remain, self, counter);
  if (field.Calls != std::vector<std::string>{"timer"}) return field.Calls;
  field.Calls.clear();
  player.TimerReturn();
  return field.Calls;
}

}  // namespace players_test
