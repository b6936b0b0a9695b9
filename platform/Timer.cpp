/*
 * Drives each timer from its own QTimer or, in manual mode, from explicit Tick calls, through a
 * registry that maps creation serials to live timers. Arm sets the next due time on the
 * Microseconds clock in both modes but starts a QTimer only outside manual mode. A QTimer timeout
 * finds its timer by serial, so a destroyed timer is never reached. Fire switches one-shot timers
 * off before their handler runs and moves a repeating timer's due time on.
 */
#include "platform/Timer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include <QTimer>

#include "platform/Clock.h"

// Every live timer by creation number, so a tick can fire them in a stable order and can tell
// whether a timer it is about to fire was deleted by an earlier handler of the same tick.
struct TimerRegistry {
  static std::map<std::uint64_t, Timer*>& Live() {
    static std::map<std::uint64_t, Timer*> live;
    return live;
  }
  static bool& Manual() {
    static bool manual = false;
    return manual;
  }
  static std::uint64_t NextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
  }
  static void Fire(Timer* t);
};

struct Timer::Impl {
  std::uint64_t serial = 0;
  std::unique_ptr<QTimer> qtimer;
};

namespace {
// A period of 0 or less counts as 1 ms, so every due time moves on by at least 1000 microseconds.
int EffectivePeriod(int ms) { return std::max(1, ms); }
}  // namespace

Timer::Timer() : impl_(std::make_unique<Impl>()) {
  impl_->serial = TimerRegistry::NextSerial();
  TimerRegistry::Live()[impl_->serial] = this;
}

Timer::~Timer() { TimerRegistry::Live().erase(impl_->serial); }

void Timer::SetPeriod(int ms) {
  period_ = ms;
  if (mode_ != 0) Arm();
}

void Timer::SetMode(int mode) {
  mode_ = mode;
  if (mode_ == 0) {
    if (impl_->qtimer) impl_->qtimer->stop();
    return;
  }
  Arm();
}

void Timer::Reset() {
  if (mode_ != 0) Arm();
}

void Timer::Arm() {
  int period = EffectivePeriod(period_);
  nextDueUs_ = Microseconds() + period * 1000.0;
  if (TimerRegistry::Manual()) {
    if (impl_->qtimer) impl_->qtimer->stop();
    return;
  }
  if (!impl_->qtimer) {
    impl_->qtimer = std::make_unique<QTimer>();
    impl_->qtimer->setTimerType(Qt::PreciseTimer);
    std::uint64_t serial = impl_->serial;
    QObject::connect(impl_->qtimer.get(), &QTimer::timeout, [serial] {
      auto& live = TimerRegistry::Live();
      auto it = live.find(serial);
      if (it != live.end()) TimerRegistry::Fire(it->second);
    });
  }
  impl_->qtimer->setSingleShot(mode_ == 1);
  impl_->qtimer->start(period);
}

void TimerRegistry::Fire(Timer* t) {
  // A timeout that was already queued when the mode went to 0 must not reach the handler.
  if (t->mode_ == 0) return;
  // Mode drops to 0 before the handler runs, so the handler can set Mode again to rearm the timer.
  if (t->mode_ == 1) {
    t->mode_ = 0;
    if (t->impl_->qtimer) t->impl_->qtimer->stop();
  } else {
    // The due time moves on from the last due time, not from now. A Tick that comes 2.5 periods
    // late fires the timer once, and it is still due at the next Tick.
    t->nextDueUs_ += EffectivePeriod(t->period_) * 1000.0;
  }
  t->Event_Action();  // may delete t
}

void Timer::SetManualDrive(bool on) {
  if (TimerRegistry::Manual() == on) return;
  TimerRegistry::Manual() = on;
  for (auto& [serial, t] : TimerRegistry::Live()) {
    if (on) {
      if (t->impl_->qtimer) t->impl_->qtimer->stop();
    } else if (t->mode_ != 0) {
      t->Arm();
    }
  }
}

void Timer::Tick() {
  // Serials are copied first because handlers may create or delete timers; a timer created during
  // this tick waits for the next one.
  std::vector<std::uint64_t> serials;
  serials.reserve(TimerRegistry::Live().size());
  for (auto& entry : TimerRegistry::Live()) serials.push_back(entry.first);
  double now = Microseconds();
  for (std::uint64_t serial : serials) {
    auto& live = TimerRegistry::Live();
    auto it = live.find(serial);
    if (it == live.end()) continue;
    Timer* t = it->second;
    if (t->mode_ != 0 && t->nextDueUs_ <= now) TimerRegistry::Fire(t);
  }
}

int Timer::RunningCount() {
  int n = 0;
  for (auto& entry : TimerRegistry::Live())
    if (entry.second->mode_ != 0) ++n;
  return n;
}
