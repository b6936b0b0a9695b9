#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Control.h"

// A menu of text rows, opened at the mouse. The chosen row's text comes back through Action;
// leaving the menu without a choice raises nothing. Rows are shown literally.
class ContextualMenu : public Control {
 public:
  void AddRow(const std::string& text);
  void DeleteAllRows() { rows_.clear(); }
  int ListCount() const { return static_cast<int>(rows_.size()); }
  std::string List(int row) const;

  void Open();  // returns once the menu has closed (and Action has run)

  std::function<void(const std::string&)> Action;
  virtual void Event_Action(const std::string& item) {
    if (Action) Action(item);
  }

 private:
  std::vector<std::string> rows_;
};
