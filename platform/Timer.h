#pragma once
#include <functional>
#include <memory>

// A repeating timer: Mode 0 off (never fires), 1 fires once, 2 fires every Period milliseconds.
// No Action comes after Mode is set to 0, even from a firing already queued.
class Timer {
 public:
  Timer();
  virtual ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Period() const { return period_; }
  void SetPeriod(int ms);
  int Mode() const { return mode_; }
  void SetMode(int mode);
  void Reset();  // restarts the current period

  std::function<void()> Action;
  virtual void Event_Action() {
    if (Action) Action();
  }

  // Manual drive for tests: timers stop running on their own; Tick fires every running timer
  // whose due time (on the Microseconds clock) has come, once each per call.
  static void SetManualDrive(bool on);
  static void Tick();
  static int RunningCount();

 private:
  void Arm();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int period_ = 1000;
  int mode_ = 0;
  double nextDueUs_ = 0;
  friend struct TimerRegistry;
};
