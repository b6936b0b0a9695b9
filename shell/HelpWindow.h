#pragma once
#include <memory>

#include "platform/Window.h"

class TabPanel;
class TextArea;

// The game's manual: six read-only texts on the tabs of one panel. It closes by its close box or
// by "閉じる", which it enables and handles while it is in front.
class HelpWindow : public Window {
 public:
  HelpWindow() = default;

  void Layout() override;
  void CreateControls() override;
  virtual void _CreateControls0();
  virtual TabPanel& TabPanel1();
  virtual TextArea& EditField6();
  virtual TextArea& EditField5();
  virtual TextArea& EditField4();
  virtual TextArea& EditField3();
  virtual TextArea& EditField2();
  virtual TextArea& EditField1();
  void AddMenuHandlers() override;
  void Event_EnableMenuItems() override;
  virtual bool _FileClose_Action();
};

// The open Help window, or a newly built one; there is never more than one.
std::shared_ptr<HelpWindow> HelpWindow();
