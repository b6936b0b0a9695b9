#pragma once
#include <memory>

#include "platform/MenuBar.h"

// The menu bar: "ファイル", "編集", "ゲーム" and "help". It holds the structure only; the main
// window, the application and the Help window enable and answer the items by name.
class Menu : public MenuBar {
 public:
  Menu() = default;

  virtual void Constructor();
  virtual void Untitled1();
  virtual void Untitled2();
  virtual void Untitled3();
  virtual void Untitled4();
};

// The one menu bar, built at the first call; the application and the main window both show it.
// Those who show it keep it: once none does, the next call builds a fresh one.
std::shared_ptr<Menu> Menu();
