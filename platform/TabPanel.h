#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/TextControl.h"

// Tabs over a panel. Controls placed on a panel keep their window coordinates and show only
// while their tab is the current one. Value is the current tab, from 0.
class TabPanel : public TextControl {
 public:
  TabPanel();

  void AddTab(const std::string& caption);
  int TabCount() const;
  std::string Caption(int tab) const;
  int Value() const;
  void SetValue(int tab);  // ignored outside the tabs

  // Places control on the panel of tab (add both to the window first; the control then lies above
  // the panel).
  void PlaceOnPanel(const std::shared_ptr<Control>& control, int tab);

 private:
  void ShowCurrentPanel();
  std::vector<std::pair<std::weak_ptr<Control>, int>> placed_;
};
