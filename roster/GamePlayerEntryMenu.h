#pragma once
#include <memory>

#include "platform/MenuItem.h"

class GamePlayerEntryWindow;

// One player of a side's submenu under "先手：Ruvaki" or "後手：Sendoru". All items of a side share
// the Name "GamePlayerEntryMenu0" or "GamePlayerEntryMenu1"; Index is the player's place in the
// roster's player set.
class GamePlayerEntryMenu : public MenuItem {
 public:
  explicit GamePlayerEntryMenu(const std::string& text = {});

  bool Event_Action() override;
  virtual void Setup(const std::shared_ptr<GamePlayerEntryWindow>& owner, int turn);

 protected:
  // Weak: the roster window refers to the submenu parents, which hold their items.
  std::weak_ptr<GamePlayerEntryWindow> ItsOwner;
  int ItsTurn = 0;
};
