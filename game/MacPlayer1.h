#pragma once
#include <memory>

#include "game/MacPlayer.h"

// The weak level: walks straight at the opponent and always steps on it.
class MacPlayer1 : public MacPlayer {
 public:
  static std::shared_ptr<MacPlayer1> Make(GameField* field);

 protected:
  MacPlayer1() = default;

  void Thinking() override;
};
