#pragma once
#include "platform/MenuItem.h"

// The application's About item. It behaves as any item; it is shown where it is built.
class AppleMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
};
