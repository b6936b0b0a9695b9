#pragma once
#include "platform/MenuItem.h"

// The quit item: choosing it quits the application (Application::Quit) unless its Action event
// answers true.
class QuitMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
  bool Event_Action() override;
};
