#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/Timer.h"

class PeriodicThread;

// A timer that raises PeriodicAction once per interval (ms) on a schedule kept in phase on the
// microsecond clock, polled every period (ms) by the framework timer or, in thread mode, by a
// PeriodicThread. PeriodicAction carries the share of the interval (percent) that the previous
// action took, negated when that action ended more than five intervals late (overload); the
// schedule then restarts from its end. When the clock stands still, polls are counted instead.
//
// Status (RefStatus): 0 stopped, 1 running on the timer, 2 running on the thread, 9 while
// PeriodicStart or PeriodicStop is raised.
class PeriodicTimer : public Timer {
 public:
  PeriodicTimer();
  ~PeriodicTimer() override;

  void Event_Action() override;
  virtual void TimerStart(int skip);
  virtual void TimerStop();
  virtual std::string VersionInfo();
  virtual void Setup(int period, int interval);
  virtual void SetLowLoadMode(bool on);
  virtual void TimerSync();

 protected:
  virtual void TimingTest();

 public:
  virtual void ExternalTrigger();
  virtual void SetThreadMode(bool on);
  virtual int RefStatus();
  virtual bool RefThreadMode();

  std::function<void(PeriodicTimer& sender)> PeriodicStart;
  std::function<void(PeriodicTimer& sender, int loadRate)> PeriodicAction;
  std::function<void(PeriodicTimer& sender)> PeriodicStop;

 protected:
  int ItsInterval = 0;
  double LastTime = 0;
  int ActionCounter = 0;
  int ItsPeriod = 0;
  bool LowLoadMode = false;
  int ItsLoadRate = 0;
  bool ItsLoadStatus = false;
  bool ForceSyncFlag = false;
  std::shared_ptr<PeriodicThread> ItsPeriodicThread;
  bool ItsThreadMode = false;
  int ItsStatus = 0;
  int ItsSuspendCounter = 0;

 private:
  void ActionStep();
  void MeasureLoad(double start, double end);
};
