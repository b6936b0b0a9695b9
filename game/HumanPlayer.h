#pragma once
#include <memory>

#include "game/GamePlayer.h"

// A person: opens the board to input when asked and acts on the clicks and step-or-kick choices
// the board relays.
class HumanPlayer : public GamePlayer {
 public:
  static std::shared_ptr<HumanPlayer> Make(GameField* field);

  void MouseClick(int cell) override;
  void MenuReturn(int code) override;

 protected:
  HumanPlayer() = default;

  void SubAction() override;
};
