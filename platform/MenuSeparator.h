#pragma once
#include "platform/MenuItem.h"

// A separator line of a menu: the only item that shows as one.
class MenuSeparator : public MenuItem {
 public:
  MenuSeparator() : MenuItem("-") {}
  bool IsSeparator() const override { return true; }
};
