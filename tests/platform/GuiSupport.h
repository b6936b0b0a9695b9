#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/MenuItem.h"
#include "platform/Window.h"
#include "tests/support/TestSupport.h"

// Leaves no window, pop-up chooser or application behind for the next test.
class GuiTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // outlives the windows that write to it

  void TearDown() override {
    MenusForTesting::SetPopupChooser({});
    CloseEveryWindow();
  }
};

// A window that records its construction hooks and events into a shared log.
class LogWindow : public Window {
 public:
  explicit LogWindow(std::vector<std::string>* log, std::string tag = "w")
      : log_(log), tag_(std::move(tag)) {}
  void Layout() override { Note("Layout"); }
  void CreateControls() override { Note("CreateControls"); }
  void AddMenuHandlers() override { Note("AddMenuHandlers"); }
  void Event_Open() override {
    Note("Open");
    Window::Event_Open();
  }
  void Event_Close() override {
    Note("Close");
    Window::Event_Close();
  }
  bool Event_CancelClose(bool quitting) override {
    Note(quitting ? "CancelClose(true)" : "CancelClose(false)");
    return Window::Event_CancelClose(quitting);
  }
  void Note(const std::string& what) {
    if (log_) log_->push_back(tag_ + "." + what);
  }

 protected:
  std::vector<std::string>* log_;
  std::string tag_;
};
