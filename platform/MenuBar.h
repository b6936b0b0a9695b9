#pragma once
#include <memory>

#include "platform/MenuItem.h"

class QMenuBar;

// A menu bar: an item whose children are the menus. One bar may be shown by several windows.
class MenuBar : public MenuItem {
 public:
  MenuBar();
  ~MenuBar() override;

  // Platform-internal: shows this bar's menus in bar (until bar is destroyed or detached).
  void AttachTo(QMenuBar* bar);
  void DetachFrom(QMenuBar* bar);

 protected:
  void ChildrenChanged() override;
  bool IsMenuBar() const override { return true; }

 private:
  void ShowTitlesIn(QMenuBar* bar);
  struct BarImpl;
  std::unique_ptr<BarImpl> bars_;
};
using MenuBarPtr = std::shared_ptr<MenuBar>;
