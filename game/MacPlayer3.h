#pragma once
#include <array>
#include <memory>

#include "game/MacPlayer.h"

// The strong level: finishes the opponent by alternating step-ons when it can, weighs kicks by a
// table with a second look-up, approaches from the side the opponent's place favours and keeps
// away when it would end its turn close to the opponent without reaching it.
class MacPlayer3 : public MadePlayer<MacPlayer3, MacPlayer> {
 protected:
  friend MadePlayer;
  MacPlayer3() = default;

  void Create() override;
  void Thinking() override;

  // [actions left after this one][distance of the opponent from an edge]: 1 kick, 3 kick unless
  // the second look-up favours stepping on, 0 and 2 step on.
  std::array<std::array<int, 6>, 6> ThinkingTable{};

 private:
  void Approach(const Position& p);
  void NextTo(const Position& p);
};
