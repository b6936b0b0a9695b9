/*
 * Tests Timer with a fake time that the test moves forward, and with the real event loop, then
 * tests Thread's queued run on the main thread. Moving the time forward with AdvanceMs fires the
 * timers that come due. Clock().Advance only moves the clock, and each Timer::Tick call then fires
 * at most one overdue run. Mode 2 repeats, mode 1 fires once, and mode 0 stops the timer.
 */
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "tests/support/TestSupport.h"

namespace {
// Periods are in milliseconds and the clock in microseconds, so a period of 100 is due at start +
// 100'000.
TEST(TimerManualDrive, RepeatingTimerKeepsItsPhase) {
  FakeTime time;
  Timer t;
  std::vector<double> firedAt;
  t.Action = [&] { firedAt.push_back(time.NowUs()); };
  double start = time.NowUs();
  t.SetPeriod(100);
  t.SetMode(2);
  time.AdvanceMs(99);
  EXPECT_TRUE(firedAt.empty());
  time.AdvanceMs(1);
  ASSERT_EQ(firedAt.size(), 1u);
  EXPECT_EQ(firedAt[0], start + 100'000);

  // A late tick fires once per call; the due times stay start + k * period.
  time.Clock().Advance(250'000);  // now start + 350 ms
  // The clock jumped 250 ms without a tick, so each Tick catches up one missed run at a time
  // instead of firing all of them together.
  Timer::Tick();
  EXPECT_EQ(firedAt.size(), 2u);  // the one due at 200
  Timer::Tick();
  EXPECT_EQ(firedAt.size(), 3u);  // the one due at 300
  Timer::Tick();
  EXPECT_EQ(firedAt.size(), 3u);  // 400 has not come yet
  // The next run is due at 400 because the timer keeps its phase; it does not count 100 ms from
  // the late run at 350.
  time.AdvanceMs(49);             // start + 399 ms
  EXPECT_EQ(firedAt.size(), 3u);
  time.AdvanceMs(1);
  ASSERT_EQ(firedAt.size(), 4u);
  EXPECT_EQ(firedAt.back(), start + 400'000);
}

TEST(TimerManualDrive, OneShotFiresOnceAndTurnsItselfOff) {
  FakeTime time;
  Timer t;
  int fired = 0;
  int modeInAction = -1;
  t.Action = [&] {
    ++fired;
    modeInAction = t.Mode();
  };
  t.SetPeriod(20);
  // A one-shot timer is already back in mode 0 while its action runs, so the action sees it
  // switched off.
  t.SetMode(1);
  EXPECT_EQ(Timer::RunningCount(), 1);
  time.AdvanceMs(100);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(modeInAction, 0);
  EXPECT_EQ(t.Mode(), 0);
  EXPECT_EQ(Timer::RunningCount(), 0);
}

TEST(TimerManualDrive, ModeZeroAndResetAndPeriodChange) {
  FakeTime time;
  Timer t;
  int fired = 0;
  t.Action = [&] { ++fired; };
  t.SetPeriod(100);
  t.SetMode(2);
  time.AdvanceMs(60);
  // Reset counts the period again from 60 ms, so the next run is due at 160: nothing fires at 120,
  // and one run fires at 160.
  t.Reset();
  time.AdvanceMs(60);
  EXPECT_EQ(fired, 0);
  time.AdvanceMs(40);
  EXPECT_EQ(fired, 1);
  t.SetPeriod(10);  // re-arms from now
  time.AdvanceMs(10);
  EXPECT_EQ(fired, 2);
  t.SetMode(0);
  time.AdvanceMs(500);
  EXPECT_EQ(fired, 2);
}

// While a runs, it stops b and deletes c on the same tick on which both are due; neither may fire
// afterwards, so only a is still counted as running.
TEST(TimerManualDrive, HandlersMayStopOrDeleteOtherTimersOfTheSameTick) {
  FakeTime time;
  auto a = std::make_unique<Timer>();
  auto b = std::make_unique<Timer>();
  auto c = std::make_unique<Timer>();
  int bFired = 0, cFired = 0;
  a->Action = [&] {
    b->SetMode(0);
    c.reset();
  };
  b->Action = [&] { ++bFired; };
  c->Action = [&] { ++cFired; };
  for (Timer* t : {a.get(), b.get(), c.get()}) {
    t->SetPeriod(10);
    t->SetMode(2);
  }
  time.AdvanceMs(10);  // all three are due on this tick; a comes first
  EXPECT_EQ(bFired, 0);
  EXPECT_EQ(cFired, 0);
  EXPECT_EQ(Timer::RunningCount(), 1);

  // A timer may delete itself in its own action.
  a->Action = [&] { a.reset(); };
  // a's action now deletes a itself; after that the tick must leave no running timer.
  time.AdvanceMs(10);
  EXPECT_FALSE(a);
  EXPECT_EQ(Timer::RunningCount(), 0);
}

// The timer is stopped right after it is started with a 1 ms period; any timer event already
// queued must not call the action.
TEST(TimerRealDrive, StoppedTimerNeverActsEvenWithPendingEvents) {
  Timer t;
  int fired = 0;
  t.Action = [&] { ++fired; };
  t.SetPeriod(1);
  t.SetMode(2);
  t.SetMode(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(Timer::RunningCount(), 0);
}

struct CountingThread : Thread {
  int runs = 0;
  bool runningInside = false;
  bool onMainThread = false;
  void Event_Run() override {
    ++runs;
    runningInside = IsRunning();
    onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  }
};

// Two Run calls before the run give one run; IsRunning is true inside Event_Run and false once it
// returns.
TEST(ThreadTest, RunIsQueuedAndRunsOnceOnTheMainThread) {
  CountingThread t;
  t.Run();
  t.Run();  // already scheduled
  EXPECT_TRUE(t.IsRunning());
  EXPECT_EQ(t.runs, 0);
  Thread::RunPending();
  EXPECT_EQ(t.runs, 1);
  EXPECT_TRUE(t.runningInside);
  EXPECT_TRUE(t.onMainThread);
  EXPECT_FALSE(t.IsRunning());
  QCoreApplication::processEvents();  // the queued start finds nothing left to do
  EXPECT_EQ(t.runs, 1);

  t.Run();
  QCoreApplication::processEvents();  // the event loop starts it by itself
  EXPECT_EQ(t.runs, 2);
}

// Deleting the Thread before it starts cancels both the pending run and the queued start.
TEST(ThreadTest, DeletedBeforeItBeginsItNeverRuns) {
  bool ran = false;
  auto t = std::make_unique<Thread>();
  t->RunEvent = [&ran] { ran = true; };
  t->Run();
  t.reset();
  Thread::RunPending();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(ThreadTest, YieldUsesTheHookOrTheEventLoop) {
  FakeClock clock;
  Thread t;
  std::vector<double> seen;
  t.RunEvent = [&] {
    for (int i = 0; i < 3; ++i) {
      seen.push_back(Microseconds());
      Thread::Yield();
    }
  };
  // With a hook set, Yield calls the hook instead of the event loop; each call adds 1 ms, so the
  // first and third samples, two yields apart, differ by 2000 µs.
  Thread::SetYieldHook([&] { clock.Advance(1000); });
  t.Run();
  Thread::RunPending();
  Thread::SetYieldHook({});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2] - seen[0], 2000);

  bool posted = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { posted = true; }, Qt::QueuedConnection);
  // With no hook, Yield processes pending events, so the lambda queued just above has already run.
  Thread::Yield();
  EXPECT_TRUE(posted);
}
}  // namespace
