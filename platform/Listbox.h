#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/TextControl.h"

// A list of rows with columns, an optional heading row and at most one selected row (or none:
// ListIndex -1). Change runs whenever the selected row changes, by the user or the program (an
// assignment to ListIndex, the removal of the selected row), before the call returns. A click on
// a heading raises SortColumn; the list never sorts itself.
class Listbox : public TextControl {
 public:
  Listbox();

  int ColumnCount() const { return columns_; }
  void SetColumnCount(int n);
  // Widths separated by commas, such as "30,*" or "40,155": a number is a width in pixels, "*" or
  // a missing entry shares the remaining width.
  const std::string& ColumnWidths() const { return widths_; }
  void SetColumnWidths(const std::string& widths);
  bool HasHeading() const { return hasHeading_; }
  void SetHasHeading(bool on);
  std::string Heading(int column) const;
  void SetHeading(int column, const std::string& text);
  void SetColumnAlignment(int column, TextAlign align);
  void SetColumnAlignmentOffset(int column, int pixels);  // positive: to the right
  TextAlign ColumnAlignment(int column) const;
  int ColumnAlignmentOffset(int column) const;

  void AddRow(const std::string& firstCell);  // appends a row
  void RemoveRow(int row);                    // does nothing outside the rows
  void DeleteAllRows();
  int ListCount() const { return static_cast<int>(rows_.size()); }
  int LastIndex() const { return ListCount() - 1; }
  std::string Cell(int row, int column) const;  // "" outside the list
  void SetCell(int row, int column, const std::string& text);
  int ListIndex() const { return selected_; }
  void SetListIndex(int row);  // -1: no selection; other values outside the rows are ignored

  std::function<void()> Change;
  virtual void Event_Change() {
    if (Change) Change();
  }
  std::function<bool(int)> SortColumn;
  virtual bool Event_SortColumn(int column) { return SortColumn ? SortColumn(column) : false; }

 protected:
  QWidget* MakeWidget() override;
  void ApplyState() override;

 private:
  void ApplyWidths();
  void ShowCells(int fromColumn);
  void ShowSelection(bool scroll);
  int WidgetSelection() const;
  void UserSelected();
  int columns_ = 1;
  std::string widths_;
  bool hasHeading_ = false;
  std::vector<std::string> headings_{"1"};  // a column without a heading shows its number
  std::vector<TextAlign> align_;
  std::vector<int> offset_;
  std::vector<std::vector<std::string>> rows_;  // cells from the first column on, as far as set
  int selected_ = -1;
  bool mutating_ = false;  // the program is changing the widget: its signals are not the user's
};
