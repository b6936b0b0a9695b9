#include "platform/PopupMenu.h"

#include <QComboBox>

PopupMenu::PopupMenu() = default;

QWidget* PopupMenu::MakeWidget() {
  auto* c = new QComboBox;
  c->setEditable(false);
  // A choice by the user; a change by the program has set the index already.
  QObject::connect(c, &QComboBox::currentIndexChanged, Context(), [this](int now) {
    if (quiet_ || now == index_) return;
    index_ = now;
    Event_Change();
  });
  return c;
}

void PopupMenu::ApplyState() {
  TextControl::ApplyState();
  ShowRows();
}

// The widget's rows and selection as the state has them (the combo box selects a first row added
// to it, and keeps none after a clear).
void PopupMenu::ShowRows() {
  auto* c = static_cast<QComboBox*>(MadeWidget());
  if (!c) return;
  quiet_ = true;
  for (int row = c->count(); row < ListCount(); ++row) {
    c->addItem(QString::fromStdString(rows_[static_cast<size_t>(row)]));
  }
  if (c->currentIndex() != index_) c->setCurrentIndex(index_);
  quiet_ = false;
}

void PopupMenu::AddRow(const std::string& text) {
  rows_.push_back(Shown(text));
  ShowRows();
}

void PopupMenu::DeleteAllRows() {
  const bool selected = index_ != -1;
  rows_.clear();
  index_ = -1;
  if (auto* c = static_cast<QComboBox*>(MadeWidget())) c->clear();
  if (selected) Event_Change();
}

int PopupMenu::ListCount() const { return static_cast<int>(rows_.size()); }

std::string PopupMenu::List(int row) const {
  if (row < 0 || row >= ListCount()) return {};
  return rows_[static_cast<size_t>(row)];
}

void PopupMenu::SetListIndex(int row) {
  if (row < -1 || row >= ListCount() || row == index_) return;
  index_ = row;
  ShowRows();
  Event_Change();
}

std::string PopupMenu::Text() const { return List(ListIndex()); }
