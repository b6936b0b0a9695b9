#pragma once
#include <memory>

#include "game/MacPlayer.h"

// The weak level: walks straight at the opponent and always steps on it.
class MacPlayer1 : public MadePlayer<MacPlayer1, MacPlayer> {
 protected:
  friend MadePlayer;
  MacPlayer1() = default;

  void Thinking() override;
};
