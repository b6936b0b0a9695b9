#include "platform/PopupMenu.h"

#include <QComboBox>

PopupMenu::PopupMenu() {
  auto* c = new QComboBox;
  c->setEditable(false);
  QObject::connect(c, &QComboBox::currentIndexChanged, Context(), [this] {
    if (!quiet_) Event_Change();
  });
  SetWidget(c);
  ApplyFont();
}

void PopupMenu::AddRow(const std::string& text) {
  auto* c = static_cast<QComboBox*>(Widget());
  if (!c) return;
  int before = c->currentIndex();
  quiet_ = true;
  c->addItem(QString::fromStdString(text));
  if (c->currentIndex() != before) c->setCurrentIndex(before);  // the combo box selects a first row
  quiet_ = false;
}

void PopupMenu::DeleteAllRows() {
  auto* c = static_cast<QComboBox*>(Widget());
  if (!c) return;
  c->clear();  // a selection that goes raises Change
}

int PopupMenu::ListCount() const {
  auto* c = static_cast<QComboBox*>(Widget());
  return c ? c->count() : 0;
}

std::string PopupMenu::List(int row) const {
  auto* c = static_cast<QComboBox*>(Widget());
  if (!c || row < 0 || row >= c->count()) return {};
  return c->itemText(row).toStdString();
}

int PopupMenu::ListIndex() const {
  auto* c = static_cast<QComboBox*>(Widget());
  return c ? c->currentIndex() : -1;
}

void PopupMenu::SetListIndex(int row) {
  auto* c = static_cast<QComboBox*>(Widget());
  if (!c || row < -1 || row >= c->count()) return;
  c->setCurrentIndex(row);
}

std::string PopupMenu::Text() const { return List(ListIndex()); }
