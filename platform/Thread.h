#pragma once
#include <functional>
#include <memory>

// A cooperative thread. It runs on the main thread: Run schedules Event_Run from the event loop,
// and Yield lets the event loop run pending events before the loop goes on. No handler ever runs
// off the main thread.
class Thread {
 public:
  Thread();
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  int Priority = 5;
  void Run();  // does nothing while it is already scheduled or running
  bool IsRunning() const { return state_ != 0; }

  std::function<void()> RunEvent;
  virtual void Event_Run() {
    if (RunEvent) RunEvent();
  }

  static void Yield();
  // Tests replace the yield (e.g. to advance a fake clock); empty restores the event-loop yield.
  static void SetYieldHook(std::function<void()> hook);
  // Runs every thread scheduled by Run and not yet begun (tests; the event loop does it itself).
  static void RunPending();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  int state_ = 0;  // 0 idle, 1 scheduled, 2 running
  friend struct ThreadStarter;
};
