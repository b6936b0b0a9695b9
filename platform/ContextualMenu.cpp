/*
 * On Open, the player picks a row through the popup chooser when one is set, or else through a
 * toolkit menu at the cursor, and Action receives that row's text.
 */
#include "platform/ContextualMenu.h"

#include <QCursor>
#include <QMenu>

#include "platform/MenuItem.h"

void ContextualMenu::AddRow(const std::string& text) { rows_.push_back(text); }

std::string ContextualMenu::List(int row) const {
  if (row < 0 || row >= ListCount()) return {};
  return rows_[static_cast<size_t>(row)];
}

void ContextualMenu::Open() {
  if (rows_.empty()) return;
  std::vector<std::string> rows = rows_;  // the handler may change the rows
  int chosen = -1;
  if (PopupChooserSet()) {
    chosen = ChoosePopupRow(rows);
  } else {
    QMenu menu;
    for (const auto& r : rows) menu.addAction(QString::fromStdString(LiteralMenuText(r)));
    QAction* a = menu.exec(QCursor::pos());
    // Actions were added in row order, so the action's index is the row's index.
    if (a) chosen = static_cast<int>(menu.actions().indexOf(a));
  }
  // No choice leaves -1; the range is checked against the copy the menu was built from.
  if (chosen < 0 || chosen >= static_cast<int>(rows.size())) return;
  Event_Action(rows[static_cast<size_t>(chosen)]);
}
