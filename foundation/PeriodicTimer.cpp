/*
 * Polls reach TimingTest from the framework timer through Event_Action, or from the thread through
 * ExternalTrigger. TimingTest decides whether an interval is due, runs the action through
 * ActionStep and measures it with MeasureLoad. ItsStatus gates every entry point: the setup calls
 * work only at 0 and thread polls only at 2. While PeriodicStart or PeriodicStop runs, the status
 * is 9, so start, stop and setup calls made from those handlers do nothing.
 */
#include "foundation/PeriodicTimer.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/PeriodicThread.h"
#include "platform/Clock.h"

PeriodicTimer::PeriodicTimer() = default;

// The loop checks its owner on each pass, so clearing the owner ends it without the loop touching
// the destroyed timer.
PeriodicTimer::~PeriodicTimer() {
  if (ItsPeriodicThread) {
    ItsPeriodicThread->StopThread();
    ItsPeriodicThread->SetOwner(nullptr);
  }
}

void PeriodicTimer::Event_Action() { TimingTest(); }

void PeriodicTimer::TimerStart(int skip) {
  if (ItsStatus != 0) return;
  ItsStatus = 9;
  if (PeriodicStart) PeriodicStart(*this);
  ItsSuspendCounter = skip;
  LastTime = Microseconds();
  ForceSyncFlag = false;
  ActionCounter = 0;
  // Example: Setup(20, 5) runs with interval 5 and period 5, and Setup(0, 0) runs with both at 1.
  // In low-load mode the timer polls only once per interval.
  if (ItsInterval < 1) ItsInterval = 1;
  if (ItsPeriod < 1) {
    ItsPeriod = 1;
  } else if (ItsInterval < ItsPeriod) {
    ItsPeriod = ItsInterval;
  }
  SetPeriod(LowLoadMode ? ItsInterval : ItsPeriod);
  if (ItsThreadMode && ItsPeriodicThread) {
    ItsPeriodicThread->ItsEndFlag = false;
    ItsPeriodicThread->Run();
    ItsStatus = 2;
  } else {
    SetMode(2);
    ItsStatus = 1;
  }
}

void PeriodicTimer::TimerStop() {
  if (ItsStatus != 1 && ItsStatus != 2) return;
  ItsStatus = 9;
  if (ItsThreadMode) {
    if (ItsPeriodicThread) ItsPeriodicThread->StopThread();
  } else {
    SetMode(0);
  }
  ItsLoadRate = 0;
  ItsLoadStatus = false;
  if (PeriodicStop) PeriodicStop(*this);
  ItsStatus = 0;
}

std::string PeriodicTimer::VersionInfo() { return "2012-05-27,1"; }

void PeriodicTimer::Setup(int period, int interval) {
  if (ItsStatus != 0) return;
  ItsPeriod = period;
  ItsInterval = interval;
}

void PeriodicTimer::SetLowLoadMode(bool on) {
  if (ItsStatus != 0) return;
  LowLoadMode = on;
}

void PeriodicTimer::TimerSync() {
  if (ItsStatus > 0) ForceSyncFlag = true;
}

void PeriodicTimer::ActionStep() {
  // The skip count given to TimerStart swallows that many actions, while the schedule still
  // advances.
  if (ItsSuspendCounter > 0) {
    --ItsSuspendCounter;
  } else if (PeriodicAction) {
    PeriodicAction(*this, ItsLoadStatus ? -ItsLoadRate : ItsLoadRate);
  }
}

void PeriodicTimer::MeasureLoad(double start, double end) {
  // Microseconds divided by 10 and by the interval in ms give a percentage. A 5000 µs action on a
  // 20 ms interval gives 25, and a negative span gives 0.
  const double rate = std::floor(std::fmax((end - start) / 10 / ItsInterval, 0));
  ItsLoadRate = rate < static_cast<double>(std::numeric_limits<std::int32_t>::max())
                    ? static_cast<int>(rate)
                    : std::numeric_limits<std::int32_t>::max();
}

void PeriodicTimer::TimingTest() {
  ForceSyncFlag = false;
  ActionCounter += 1;
  const double now = Microseconds();
  // Products of the interval are taken in 64 bits: interval x 5000 overflows 32 bits above 429 s.
  // The interval is read afresh after the action, whose handler may have set the timer up anew.
  if (LastTime < now) {
    // Setting LastTime to due keeps the phase. With interval 10, LastTime 0 and a poll at 12000
    // µs, the action runs and the next one falls due at 20000. An action ending over five
    // intervals past due, or a TimerSync called from the action, restarts the schedule from the
    // action's end.
    const double due = LastTime + static_cast<double>(std::int64_t{ItsInterval} * 1000);
    if (!(due < now)) return;
    ActionStep();
    const double end = Microseconds();
    MeasureLoad(now, end);
    if (due + static_cast<double>(std::int64_t{ItsInterval} * 5000) < end) {
      ItsLoadStatus = true;
      ForceSyncFlag = true;
    } else {
      ItsLoadStatus = false;
    }
    LastTime = ForceSyncFlag ? end : due;
    ActionCounter = 0;
  } else {
    // The clock stood still or went back, so polls are counted instead. With period 5 and interval
    // 20, the fifth poll acts, because 25 > 20.
    if (!(ItsInterval < std::int64_t{Period()} * ActionCounter)) return;
    ActionStep();
    const double end = Microseconds();
    MeasureLoad(now, end);
    LastTime = ForceSyncFlag ? Microseconds() : now;
    ActionCounter = 0;
  }
}

void PeriodicTimer::ExternalTrigger() {
  if (ItsStatus == 2) TimingTest();
}

// This works only while stopped. Each switch on makes a fresh thread at priority 10 and detaches
// any old one, whose loop then ends.
void PeriodicTimer::SetThreadMode(bool on) {
  if (ItsStatus != 0) return;
  if (on) {
    ItsThreadMode = true;
    if (ItsPeriodicThread) ItsPeriodicThread->SetOwner(nullptr);
    ItsPeriodicThread = std::make_shared<PeriodicThread>();
    ItsPeriodicThread->Priority = 10;
    ItsPeriodicThread->SetOwner(this);
  } else {
    ItsThreadMode = false;
    if (ItsPeriodicThread) ItsPeriodicThread->SetOwner(nullptr);
    ItsPeriodicThread = nullptr;
  }
}

int PeriodicTimer::RefStatus() { return ItsStatus; }

bool PeriodicTimer::RefThreadMode() { return ItsThreadMode; }
