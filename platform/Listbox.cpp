/*
 * Keeps a list's rows, headings, column widths, alignments and selected row in its own state and
 * mirrors them into a flat QTreeWidget once one is made. Every setter changes the state first and
 * then the widget if there is one, and ApplyState fills a newly made widget from that state.
 * mutating_ is held while this code changes the widget's items or selection, so that only a user's
 * selection reaches UserSelected.
 */
#include "platform/Listbox.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cctype>

#include "platform/Text.h"
#include "platform/TextWidth.h"

namespace {
// Styles every cell with its column's alignment, vertically centred. A column with a nonzero
// offset is painted in two passes, so its text moves while its background does not.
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
    // A cell's text is cut to the cell before the style lays it out, so that a very long one (a
    // player's name) costs no more than what shows.
    if (opt->rect.width() > 0) {
      const QStyle* style = opt->widget ? opt->widget->style() : QApplication::style();
      // Two of the style's focus-frame margins plus one pixel each, one per side: with a margin of
      // 2, the text is fitted to the cell width less 6.
      const int margins =
          2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt->widget) + 1);
      opt->text = FitToWidth(opt->text, QFontMetricsF(opt->font), opt->rect.width() - margins);
    }
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // A positive offset moves the text's rect in from the left and a negative one in from the
    // right. With offset 10 on a cell 100 wide, the text gets 90 pixels starting 10 in.
    int offset = owner_->ColumnAlignmentOffset(index.column());
    if (offset == 0) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // The row's background spans the whole cell; only the text moves.
    QStyleOptionViewItem full(option);
    // First pass: the whole cell, with its selection and background but no text.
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
    // Second pass: text only, without the background or focus frame that the first pass already
    // drew.
    shifted.backgroundBrush = Qt::NoBrush;
    shifted.state &= ~QStyle::State_HasFocus;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &shifted, p, w);
  }

 private:
  Listbox* owner_;
};

// A null result means no widget has been made yet, and then only the state changes.
QTreeWidget* Tree(const Listbox* l) { return static_cast<QTreeWidget*>(l->MadeWidget()); }

QTreeWidgetItem* NewItem(QTreeWidget* t) {
  auto* item = new QTreeWidgetItem(t);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
  return item;
}
}  // namespace

Listbox::Listbox() { SetColumnCount(1); }

// Single-row selection with no editing or built-in sorting; a header click only raises
// Event_SortColumn with the column index. Selection changes reach UserSelected only while
// mutating_ is false.
QWidget* Listbox::MakeWidget() {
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
  QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, Context(), [this] {
    if (!mutating_) UserSelected();
  });
  QObject::connect(t->header(), &QHeaderView::sectionClicked, Context(),
                   [this](int section) { Event_SortColumn(section); });
  return t;
}

// An empty item is made for each stored row under mutating_. Then headings and cells are filled
// from column 0, and the selected row is shown and scrolled to.
void Listbox::ApplyState() {
  TextControl::ApplyState();
  auto* t = Tree(this);
  t->setColumnCount(columns_);
  t->header()->setVisible(hasHeading_);
  ApplyWidths();
  mutating_ = true;
  for (int r = 0; r < ListCount(); ++r) NewItem(t);
  mutating_ = false;
  ShowCells(0);
  ShowSelection(true);
}

// Headings and cells from fromColumn on, as the state has them.
void Listbox::ShowCells(int fromColumn) {
  auto* t = Tree(this);
  if (!t) return;
  for (int c = fromColumn; c < columns_; ++c) {
    t->headerItem()->setText(c, QString::fromStdString(headings_[static_cast<size_t>(c)]));
    for (int r = 0; r < ListCount(); ++r) {
      t->topLevelItem(r)->setText(c, QString::fromStdString(Cell(r, c)));
    }
  }
}

void Listbox::SetColumnCount(int n) {
  const int before = columns_;
  // Counts below 1 become 1. Alignments and offsets follow the count both ways, but headings only
  // grow, with new ones numbered from 1, so a shrunk column's heading returns when the count grows
  // back.
  columns_ = n < 1 ? 1 : n;
  align_.resize(static_cast<size_t>(columns_), TextAlign::Default);
  offset_.resize(static_cast<size_t>(columns_), 0);
  for (size_t c = headings_.size(); c < static_cast<size_t>(columns_); ++c) {
    headings_.push_back(std::to_string(c + 1));
  }
  if (auto* t = Tree(this)) {
    t->setColumnCount(columns_);
    if (columns_ > before) ShowCells(before);
  }
  ApplyWidths();
}

void Listbox::SetColumnWidths(const std::string& widths) {
  widths_ = widths;
  ApplyWidths();
}

// widths_ is split on commas with spaces dropped: "40, , *" gives "40", "", "*", so column 0 is
// fixed at 40 pixels and columns 1 and 2 stretch. An entry that is empty, missing or not all
// digits stretches its column.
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
  if (column < 0 || column >= columns_) return {};
  return headings_[static_cast<size_t>(column)];
}

void Listbox::SetHeading(int column, const std::string& text) {
  if (column < 0 || column >= columns_) return;
  std::string& heading = headings_[static_cast<size_t>(column)];
  heading = Shown(text);
  if (auto* t = Tree(this)) t->headerItem()->setText(column, QString::fromStdString(heading));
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

// A new row holds only its first cell; Cell reads the others as empty until SetCell sets them.
void Listbox::AddRow(const std::string& firstCell) {
  rows_.push_back({Shown(firstCell)});
  if (auto* t = Tree(this)) {
    mutating_ = true;
    NewItem(t)->setText(0, QString::fromStdString(rows_.back()[0]));
    mutating_ = false;
  }
}

// selected_ follows the rows: with row 5 selected, removing row 2 makes it 4. Removing the
// selected row leaves none and raises Event_Change after the widget is updated.
void Listbox::RemoveRow(int row) {
  if (row < 0 || row >= ListCount()) return;
  rows_.erase(rows_.begin() + row);
  const bool selectedGoes = row == selected_;
  if (selectedGoes) {
    selected_ = -1;
  } else if (row < selected_) {
    --selected_;
  }
  if (auto* t = Tree(this)) {
    mutating_ = true;
    // The view moves a removed current row's focus to a neighbour and selects it; with no current
    // row it has nothing to move, so no neighbour becomes selected in its place.
    if (t->selectionModel()->currentIndex().row() == row) t->selectionModel()->clearCurrentIndex();
    delete t->takeTopLevelItem(row);
    // Any current index the removal left behind is cleared as well. The selection is reshown,
    // without scrolling, only where the widget's selection no longer matches selected_.
    t->selectionModel()->clearCurrentIndex();
    mutating_ = false;
    if (WidgetSelection() != selected_) ShowSelection(false);
  }
  if (selectedGoes) Event_Change();
}

void Listbox::DeleteAllRows() {
  const bool selectedGoes = selected_ != -1;
  rows_.clear();
  selected_ = -1;
  if (auto* t = Tree(this)) {
    mutating_ = true;
    t->clear();
    mutating_ = false;
  }
  if (selectedGoes) Event_Change();
}

// An out-of-range row or column gives an empty string, as does a cell that the row's shorter
// vector does not reach.
std::string Listbox::Cell(int row, int column) const {
  if (row < 0 || row >= ListCount() || column < 0 || column >= columns_) return {};
  const std::vector<std::string>& cells = rows_[static_cast<size_t>(row)];
  return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : "";
}

void Listbox::SetCell(int row, int column, const std::string& text) {
  if (row < 0 || row >= ListCount() || column < 0 || column >= columns_) return;
  std::vector<std::string>& cells = rows_[static_cast<size_t>(row)];
  if (column >= static_cast<int>(cells.size())) cells.resize(static_cast<size_t>(column) + 1);
  std::string& cell = cells[static_cast<size_t>(column)];
  cell = Shown(text);
  if (auto* t = Tree(this)) t->topLevelItem(row)->setText(column, QString::fromStdString(cell));
}

// -1 clears the selection, and any row past the end is ignored. The widget is always reshown and
// scrolled, but Event_Change fires only when the row changed.
void Listbox::SetListIndex(int row) {
  if (row < -1 || row >= ListCount()) return;
  const bool changed = row != selected_;
  selected_ = row;
  ShowSelection(true);
  if (changed) Event_Change();
}

// Shows the selected row in the widget, scrolled into view when asked.
void Listbox::ShowSelection(bool scroll) {
  auto* t = Tree(this);
  if (!t) return;
  QItemSelectionModel* sel = t->selectionModel();
  mutating_ = true;
  if (selected_ == -1) {
    sel->clearSelection();
  } else {
    QModelIndex index = t->model()->index(selected_, 0);
    // Moving the current index with NoUpdate leaves the selection alone; the next call then
    // replaces the whole selection with this row.
    sel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    sel->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (scroll) t->scrollToItem(t->topLevelItem(selected_));
  }
  mutating_ = false;
}

// The first selected row, read from column 0, or -1 when none; it is called here only where the
// widget exists.
int Listbox::WidgetSelection() const {
  const QModelIndexList rows = Tree(this)->selectionModel()->selectedRows(0);
  return rows.isEmpty() ? -1 : rows.first().row();
}

// The user's choice is adopted into selected_ and raises Event_Change only when it differs from
// the stored row.
void Listbox::UserSelected() {
  const int now = WidgetSelection();
  if (now == selected_) return;
  selected_ = now;
  Event_Change();
}
