#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/MenuHandlerTable.h"
#include "platform/MouseCursor.h"

class MenuBar;
class QObject;
class Window;

// The application object. The program derives its own; there is one at a time. It does not
// create the QApplication: main() does, before the application object.
//
// Lifecycle: Run raises Open, builds the first window, runs the event loop and returns when the
// application has quit. Quitting (Quit, the quit menu item, the last window closing while
// AutoQuit is set, the end of the session, a termination signal) closes every open window with
// appQuitting true, then raises Close, exactly once however the program ends, and only after
// Open.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application's cursors, those built into the program; never nullptr.
  const ::ResourceFork* ResourceFork();
  // Puts a fork of the test's own in place of the built-in one.
  void SetResourceForkForTesting(std::unique_ptr<::ResourceFork> fork) {
    resourceFork_ = std::move(fork);
  }

  std::function<void()> Open;
  std::function<void()> Close;
  virtual void Event_Open() {
    if (Open) Open();
  }
  virtual void Event_Close() {
    if (Close) Close();
  }

  // Raises Open (once), then calls makeDefaultView, then runs the event loop until the application
  // quits; returns the loop's exit code.
  int Run(const std::function<void()>& makeDefaultView = {});
  // Raises Open unless it has been raised (Run does it; tests call it directly).
  void RaiseOpen();

  // Closes every window, front-most first, each with appQuitting true (a window's CancelClose may
  // veto, which ends the quit with the remaining windows open), then raises Close and ends the
  // event loop.
  void Quit();
  bool Quitting() const { return quitState_ != 0; }
  // The quit may not wait for the player: a termination signal or the session's end asked for
  // it. Such a request while the application is already quitting ends the modal dialog that
  // waits for the player.
  bool QuitForced() const { return forced_; }
  bool CloseRaised() const { return closeRaised_; }

  // Quit as soon as the last window has closed.
  bool AutoQuit = false;

  // The application's windows, hidden ones too, front-most first.
  int WindowCount() const;
  ::Window* Window(int i) const;

  std::shared_ptr<::MenuBar> MenuBar() const { return menuBar_; }
  void SetMenuBar(std::shared_ptr<::MenuBar> bar);

  // Binds a menu item name to a handler of the application; the handler answers true when it
  // handled the choice. The indexed form receives the chosen item's Index.
  void AddMenuHandler(const std::string& name, std::function<bool()> handler);
  void AddMenuHandler(const std::string& name, std::function<bool(int)> handler);
  // The application's handler of the item, after the item's own action and the front window's.
  virtual bool MenuHandler(const std::string& name, int index);

  // Platform-internal: a window has closed while the application is not quitting.
  void WindowClosed();

 private:
  void QuitNow(bool force);
  void RaiseClose();
  std::unique_ptr<::ResourceFork> resourceFork_;
  std::shared_ptr<::MenuBar> menuBar_;
  MenuHandlerTable menuHandlers_;
  bool openRaised_ = false;
  bool closeRaised_ = false;
  int quitState_ = 0;  // 0 running, 1 closing the windows, 2 quit
  bool forced_ = false;
  bool inLoop_ = false;
  std::unique_ptr<QObject> context_;
};

// The application object, or nullptr when none exists.
Application* App();

namespace ApplicationForTesting {
// An end (0 or 1) of the socket pair that carries a termination signal to the loop; -1 before the
// first run of the loop.
int SignalSocket(int end);
}  // namespace ApplicationForTesting
