#pragma once
#include <array>
#include <memory>

#include "game/MacPlayer.h"

// The normal level: walks straight at the opponent and chooses between stepping on and kicking by
// a fixed table.
class MacPlayer2 : public MadePlayer<MacPlayer2, MacPlayer> {
 protected:
  friend MadePlayer;
  MacPlayer2() = default;

  void Create() override;
  void Thinking() override;

  // [actions left after this one][room behind the opponent]: 1 kick, 0 step on.
  std::array<std::array<int, 6>, 6> ThinkingTable{};
};
