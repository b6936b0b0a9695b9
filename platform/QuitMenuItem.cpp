/*
 * Quits the application unless the item's Action handler has already answered true.
 */
#include "platform/QuitMenuItem.h"

#include "platform/Application.h"

bool QuitMenuItem::Event_Action() {
  if (MenuItem::Event_Action()) return true;
  if (Application* app = App()) app->Quit();
  return true;
}
