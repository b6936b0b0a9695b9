#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/MenuItem.h"
#include "platform/Window.h"

// Runs what was left for later: deferred deletions and queued calls.
inline void RunPendingEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Leaves no window, pop-up chooser or application behind for the next test.
class GuiTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // outlives the windows that write to it

  void TearDown() override {
    MenusForTesting::SetPopupChooser({});
    while (WindowCount() > 0) {
      Window* w = WindowAt(0);
      std::shared_ptr<Window> keep = w->weak_from_this().lock();
      w->CancelClose = nullptr;
      if (!w->CloseWindow(true)) {
        ADD_FAILURE() << "a window refused to close";
        break;
      }
    }
    RunPendingEvents();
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
