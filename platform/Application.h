#pragma once
#include <memory>

#include "platform/MouseCursor.h"

// The application object. The program derives its own; there is one at a time.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application's cursors (the bundle's resources/cursors); nullptr without a resources folder.
  const ::ResourceFork* ResourceFork();

 private:
  std::unique_ptr<::ResourceFork> resourceFork_;
  bool resourceForkLooked_ = false;
};

// The application object, or nullptr when none exists.
Application* App();
