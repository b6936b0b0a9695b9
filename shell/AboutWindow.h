#pragma once
#include <memory>
#include <string>

#include "platform/Window.h"

class Canvas;
class Label;
class TargetSystemDisplay;

// The modal box that names the game and its version. Any key or mouse press that reaches it
// closes it; each opening builds a fresh box, so it always starts with the application icon.
class AboutWindow : public Window {
 public:
  AboutWindow() = default;

  void Layout() override;
  void CreateControls() override;
  virtual void _CreateControls0();
  virtual Label& AppName();
  virtual Label& AppCopy();
  virtual Canvas& AppIcon();
  virtual TargetSystemDisplay& TheTargetSystemDisplay();
  virtual void AppIcon_MouseExit(Canvas& c);
  virtual void AppIcon_MouseEnter(Canvas& c);
  bool Event_KeyDown(const std::string& key) override;
  bool Event_MouseDown(int x, int y) override;
};

// The open About window, or a newly built one.
std::shared_ptr<AboutWindow> AboutWindow();
