#pragma once
#include <memory>
#include <string>

#include "platform/Thread.h"

class PeriodicTimer;

// The poller of a PeriodicTimer in thread mode: a loop that triggers its timer's timing test 15 ms
// after it starts and then at most once per millisecond, yielding once per pass, until told to
// stop.
class PeriodicThread : public Thread, public std::enable_shared_from_this<PeriodicThread> {
 public:
  PeriodicThread() = default;

  void Event_Run() override;
  virtual std::string VersionInfo();
  virtual void SetOwner(PeriodicTimer* owner);
  virtual void StopThread();

 protected:
  PeriodicTimer* ItsOwner = nullptr;  // not owned: the timer owns this thread
  double ItsLastTime = 0;
  double ItsNextTime = 0;
  bool ItsEndFlag = false;

 private:
  // A start clears a stop left from before, so that a stop made before the loop begins holds.
  friend class PeriodicTimer;
};
