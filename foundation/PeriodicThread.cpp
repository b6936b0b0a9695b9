#include "foundation/PeriodicThread.h"

#include "foundation/PeriodicTimer.h"
#include "platform/Clock.h"

void PeriodicThread::Event_Run() {
  if (!ItsOwner) return;
  // The timer may drop this thread from an event handled during a yield; the loop keeps it alive
  // until it has seen the stop.
  const std::shared_ptr<PeriodicThread> keepAlive = weak_from_this().lock();
  ItsLastTime = Microseconds();
  ItsNextTime = ItsLastTime + 15000;
  // The stop flag is cleared by the timer's start, not here: a stop requested between the start
  // and the loop's first pass ends the loop before it triggers anything.
  while (!ItsEndFlag && ItsOwner) {
    const double now = Microseconds();
    if (ItsNextTime < now || now < ItsLastTime) {
      ItsOwner->ExternalTrigger();
      ItsLastTime = now;
      ItsNextTime = now + 1000;
    }
    Thread::Yield();
  }
}

std::string PeriodicThread::VersionInfo() { return "2012-05-25,1"; }

void PeriodicThread::SetOwner(PeriodicTimer* owner) { ItsOwner = owner; }

void PeriodicThread::StopThread() { ItsEndFlag = true; }
