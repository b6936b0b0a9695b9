#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/TextControl.h"

// A pop-up menu of rows, one of them selected or none (ListIndex -1). Adding rows selects
// nothing. Change runs on every change of the selection, by the user or the program, before the
// assignment returns.
class PopupMenu : public TextControl {
 public:
  PopupMenu();

  void AddRow(const std::string& text);
  void DeleteAllRows();
  int ListCount() const;
  std::string List(int row) const;  // "" outside the rows
  int ListIndex() const { return index_; }
  void SetListIndex(int row);  // -1: none; other values outside the rows are ignored
  std::string Text() const;    // the selected row's text, "" with none

  std::function<void()> Change;
  virtual void Event_Change() {
    if (Change) Change();
  }

 protected:
  QWidget* MakeWidget() override;
  void ApplyState() override;

 private:
  void ShowRows();
  std::vector<std::string> rows_;
  int index_ = -1;
  bool quiet_ = false;
};
