/*
 * Shows the bar's menus in each attached QMenuBar, held by QPointer so that a destroyed one reads
 * as null. Attaching fills a bar with titles only, a change of children refills each live bar, and
 * detaching or destruction clears it.
 */
#include "platform/MenuBar.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>
#include <vector>

struct MenuBar::BarImpl {
  std::vector<QPointer<QMenuBar>> bars;
};

MenuBar::MenuBar() : bars_(std::make_unique<BarImpl>()) {}

MenuBar::~MenuBar() {
  for (auto& b : bars_->bars) {
    if (b) b->clear();
  }
}

// Only the titles: each menu makes its items when it first opens.
void MenuBar::ShowTitlesIn(QMenuBar* bar) {
  bar->clear();
  for (int i = 0; i < Count(); ++i) bar->addMenu(Item(i)->EmptyQtMenu());
}

void MenuBar::AttachTo(QMenuBar* bar) {
  if (!bar) return;
  auto& v = bars_->bars;
  v.erase(
      std::remove_if(v.begin(), v.end(), [](const QPointer<QMenuBar>& p) { return p.isNull(); }),
      v.end());
  // A bar that is already attached is not listed twice, but it still gets its titles anew.
  if (std::find(v.begin(), v.end(), bar) == v.end()) v.emplace_back(bar);
  ShowTitlesIn(bar);
}

void MenuBar::DetachFrom(QMenuBar* bar) {
  auto& v = bars_->bars;
  auto it = std::find(v.begin(), v.end(), bar);
  if (it == v.end()) return;
  if (*it) (*it)->clear();
  v.erase(it);
}

void MenuBar::ChildrenChanged() {
  for (auto& b : bars_->bars) {
    if (b) ShowTitlesIn(b);
  }
}
