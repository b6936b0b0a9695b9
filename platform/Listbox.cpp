#include "platform/Listbox.h"

#include <QHeaderView>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cctype>

#include "platform/Text.h"

struct Listbox::Impl {
  QPersistentModelIndex selected;
};

namespace {
class ListboxDelegate : public QStyledItemDelegate {
 public:
  ListboxDelegate(Listbox* owner, QObject* parent) : QStyledItemDelegate(parent), owner_(owner) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(opt, index);
    Qt::Alignment h = Qt::AlignLeft;
    switch (owner_->ColumnAlignment(index.column())) {
      case TextAlign::Center: h = Qt::AlignHCenter; break;
      case TextAlign::Right: h = Qt::AlignRight; break;
      default: break;
    }
    opt->displayAlignment = h | Qt::AlignVCenter;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    int offset = owner_->ColumnAlignmentOffset(index.column());
    if (offset == 0) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // The row's background spans the whole cell; only the text moves.
    QStyleOptionViewItem full(option);
    initStyleOption(&full, index);
    full.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &full, p, w);
    QStyleOptionViewItem shifted(option);
    if (offset > 0) {
      shifted.rect.adjust(offset, 0, 0, 0);
    } else {
      shifted.rect.adjust(0, 0, offset, 0);
    }
    initStyleOption(&shifted, index);
    shifted.backgroundBrush = Qt::NoBrush;
    shifted.state &= ~QStyle::State_HasFocus;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &shifted, p, w);
  }

 private:
  Listbox* owner_;
};

QTreeWidget* Tree(const Listbox* l) { return static_cast<QTreeWidget*>(l->Widget()); }
}  // namespace

Listbox::Listbox() : impl_(std::make_shared<Impl>()) {
  auto* t = new QTreeWidget;
  t->setRootIsDecorated(false);
  t->setItemsExpandable(false);
  t->setUniformRowHeights(true);
  t->setSortingEnabled(false);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  t->setItemDelegate(new ListboxDelegate(this, t));
  t->header()->setSectionsMovable(false);
  t->header()->setSectionsClickable(true);
  t->header()->setStretchLastSection(false);
  t->header()->setVisible(false);
  QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, Context(), [this] {
    if (!mutating_) CheckSelection();
  });
  QObject::connect(t->header(), &QHeaderView::sectionClicked, Context(),
                   [this](int section) { Event_SortColumn(section); });
  SetWidget(t);
  SetColumnCount(1);
  ApplyFont();
}

void Listbox::SetColumnCount(int n) {
  columns_ = n < 1 ? 1 : n;
  align_.resize(static_cast<size_t>(columns_), TextAlign::Default);
  offset_.resize(static_cast<size_t>(columns_), 0);
  if (auto* t = Tree(this)) t->setColumnCount(columns_);
  ApplyWidths();
}

void Listbox::SetColumnWidths(const std::string& widths) {
  widths_ = widths;
  ApplyWidths();
}

void Listbox::ApplyWidths() {
  auto* t = Tree(this);
  if (!t) return;
  std::vector<std::string> parts;
  std::string cur;
  for (char c : widths_) {
    if (c == ',') {
      parts.push_back(cur);
      cur.clear();
    } else if (c != ' ') {
      cur += c;
    }
  }
  parts.push_back(cur);
  QHeaderView* h = t->header();
  for (int i = 0; i < columns_; ++i) {
    std::string p =
        i < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(i)] : std::string();
    bool number = !p.empty();
    for (char c : p) number = number && std::isdigit(static_cast<unsigned char>(c));
    if (number) {
      h->setSectionResizeMode(i, QHeaderView::Fixed);
      h->resizeSection(i, static_cast<int>(Val(p)));
    } else {
      h->setSectionResizeMode(i, QHeaderView::Stretch);
    }
  }
}

void Listbox::SetHasHeading(bool on) {
  hasHeading_ = on;
  if (auto* t = Tree(this)) t->header()->setVisible(on);
}

std::string Listbox::Heading(int column) const {
  auto* t = Tree(this);
  if (!t || column < 0 || column >= columns_) return {};
  return t->headerItem()->text(column).toStdString();
}

void Listbox::SetHeading(int column, const std::string& text) {
  auto* t = Tree(this);
  if (!t || column < 0 || column >= columns_) return;
  t->headerItem()->setText(column, QString::fromStdString(text));
}

void Listbox::SetColumnAlignment(int column, TextAlign align) {
  if (column < 0 || column >= columns_) return;
  align_[static_cast<size_t>(column)] = align;
  if (auto* t = Tree(this)) t->viewport()->update();
}

void Listbox::SetColumnAlignmentOffset(int column, int pixels) {
  if (column < 0 || column >= columns_) return;
  offset_[static_cast<size_t>(column)] = pixels;
  if (auto* t = Tree(this)) t->viewport()->update();
}

TextAlign Listbox::ColumnAlignment(int column) const {
  if (column < 0 || column >= columns_) return TextAlign::Default;
  return align_[static_cast<size_t>(column)];
}

int Listbox::ColumnAlignmentOffset(int column) const {
  if (column < 0 || column >= columns_) return 0;
  return offset_[static_cast<size_t>(column)];
}

void Listbox::AddRow(const std::string& firstCell) {
  auto* t = Tree(this);
  if (!t) return;
  auto* item = new QTreeWidgetItem(t);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
  item->setText(0, QString::fromStdString(firstCell));
}

void Listbox::RemoveRow(int row) {
  auto* t = Tree(this);
  if (!t || row < 0 || row >= ListCount()) return;
  mutating_ = true;
  // The view moves a removed current row's focus to a neighbour and selects it; with no current
  // row it has nothing to move, so no neighbour becomes selected in its place.
  if (t->selectionModel()->currentIndex().row() == row) t->selectionModel()->clearCurrentIndex();
  delete t->takeTopLevelItem(row);
  t->selectionModel()->clearCurrentIndex();
  mutating_ = false;
  CheckSelection();
}

void Listbox::DeleteAllRows() {
  auto* t = Tree(this);
  if (!t) return;
  mutating_ = true;
  t->clear();
  mutating_ = false;
  CheckSelection();
}

int Listbox::ListCount() const {
  auto* t = Tree(this);
  return t ? t->topLevelItemCount() : 0;
}

std::string Listbox::Cell(int row, int column) const {
  auto* t = Tree(this);
  if (!t || row < 0 || row >= ListCount() || column < 0 || column >= columns_) return {};
  return t->topLevelItem(row)->text(column).toStdString();
}

void Listbox::SetCell(int row, int column, const std::string& text) {
  auto* t = Tree(this);
  if (!t || row < 0 || row >= ListCount() || column < 0 || column >= columns_) return;
  t->topLevelItem(row)->setText(column, QString::fromStdString(text));
}

int Listbox::ListIndex() const {
  auto* t = Tree(this);
  if (!t) return -1;
  const QModelIndexList rows = t->selectionModel()->selectedRows(0);
  return rows.isEmpty() ? -1 : rows.first().row();
}

void Listbox::SetListIndex(int row) {
  auto* t = Tree(this);
  if (!t || row < -1 || row >= ListCount()) return;
  QItemSelectionModel* sel = t->selectionModel();
  if (row == -1) {
    sel->clearSelection();
    return;
  }
  QModelIndex index = t->model()->index(row, 0);
  sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  sel->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  t->scrollToItem(t->topLevelItem(row));
}

void Listbox::CheckSelection() {
  auto* t = Tree(this);
  QPersistentModelIndex now;
  if (t) {
    const QModelIndexList rows = t->selectionModel()->selectedRows(0);
    if (!rows.isEmpty()) now = QPersistentModelIndex(rows.first());
  }
  bool changed = now.isValid() != hasSelected_ || (now.isValid() && now != impl_->selected);
  if (!changed) return;
  impl_->selected = now;
  hasSelected_ = now.isValid();
  Event_Change();
}
