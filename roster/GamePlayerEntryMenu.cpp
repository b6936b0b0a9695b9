/*
 * An item passes its side and its Index to the owning window's SelectedMenu. Setup must run first;
 * once the window is gone, the action is reported unhandled.
 */
#include "roster/GamePlayerEntryMenu.h"

#include "roster/GamePlayerEntryWindow.h"

GamePlayerEntryMenu::GamePlayerEntryMenu(const std::string& text) : MenuItem(text) {}

bool GamePlayerEntryMenu::Event_Action() {
  const std::shared_ptr<GamePlayerEntryWindow> owner = ItsOwner.lock();
  if (!owner) return false;
  owner->SelectedMenu(ItsTurn, Index);
  return true;
}

void GamePlayerEntryMenu::Setup(const std::shared_ptr<GamePlayerEntryWindow>& owner, int turn) {
  ItsOwner = owner;
  ItsTurn = turn;
}
