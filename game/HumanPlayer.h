#pragma once
#include <memory>

#include "game/GamePlayer.h"

// A person: opens the board to input when asked and acts on the clicks and step-or-kick choices
// the board relays.
class HumanPlayer : public MadePlayer<HumanPlayer, GamePlayer> {
 public:
  void MouseClick(int cell) override;
  void MenuReturn(int code) override;

 protected:
  friend MadePlayer;
  HumanPlayer() = default;

  void SubAction() override;
};
