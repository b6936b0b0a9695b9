#include "foundation/PeriodicTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/PeriodicThread.h"
#include "platform/Thread.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr double kStartUs = 1'000'000;

// Records every event with the fake time at which it came, in ms since the start.
class RecordingTimer : public PeriodicTimer {
 public:
  explicit RecordingTimer(FakeClock& clock) : clock_(clock) {
    PeriodicStart = [this](PeriodicTimer& t) { Log("start", t); };
    PeriodicAction = [this](PeriodicTimer& t, int load) {
      actionMs.push_back(NowMs());
      loads.push_back(load);
      if (onAction) onAction(t, static_cast<int>(loads.size()));
    };
    PeriodicStop = [this](PeriodicTimer& t) { Log("stop", t); };
  }

  void ExternalTrigger() override {
    triggerMs.push_back(NowMs());
    PeriodicTimer::ExternalTrigger();
  }

  double NowMs() const { return (clock_.Microseconds() - kStartUs) / 1000; }
  void Log(const std::string& what, PeriodicTimer& t) {
    events.push_back(what);
    statusInEvent.push_back(t.RefStatus());
  }
  void RunTest() { TimingTest(); }

  FakeClock& clock_;
  std::vector<double> actionMs;
  std::vector<int> loads;
  std::vector<double> triggerMs;
  std::vector<std::string> events;
  std::vector<int> statusInEvent;
  std::function<void(PeriodicTimer&, int count)> onAction;
};

class PeriodicTimerTest : public ::testing::Test {
 protected:
  FakeTime time_{kStartUs};
  RecordingTimer timer_{time_.Clock()};
};

TEST_F(PeriodicTimerTest, ActionsKeepThePhaseOfTheStart) {
  timer_.Setup(70, 300);
  timer_.TimerStart(0);
  EXPECT_EQ(timer_.RefStatus(), 1);
  EXPECT_EQ(timer_.Period(), 70);
  EXPECT_EQ(timer_.Mode(), 2);
  time_.AdvanceMs(1000);
  // Due at 300, 600 and 900 ms; each comes at the first poll strictly after its due time.
  EXPECT_EQ(timer_.actionMs, (std::vector<double>{350, 630, 910}));
  EXPECT_EQ(timer_.loads, (std::vector<int>{0, 0, 0}));
}

TEST_F(PeriodicTimerTest, AnActionIsNotDueAtExactlyItsTime) {
  timer_.Setup(50, 300);
  timer_.TimerStart(0);
  time_.AdvanceMs(300);
  EXPECT_TRUE(timer_.actionMs.empty());
  time_.AdvanceMs(50);
  EXPECT_EQ(timer_.actionMs, (std::vector<double>{350}));
}

TEST_F(PeriodicTimerTest, SettingsAreClampedAtTheStart) {
  struct Case {
    int period, interval;
    bool lowLoad;
    int expectedPeriod;
  };
  for (const Case& c : {Case{0, 0, false, 1}, Case{500, 100, false, 100}, Case{-5, 40, false, 1},
                        Case{50, 300, true, 300}, Case{20, 80, false, 20}}) {
    RecordingTimer t(time_.Clock());
    t.SetLowLoadMode(c.lowLoad);
    t.Setup(c.period, c.interval);
    t.TimerStart(0);
    EXPECT_EQ(t.Period(), c.expectedPeriod) << c.period << "/" << c.interval;
    t.TimerStop();
  }
  // Interval 0 acts as 1 ms, polled every 1 ms: the first action is due at 1 ms and comes at the
  // poll after it; from then on every poll finds the next due point passed.
  timer_.Setup(0, 0);
  timer_.TimerStart(0);
  time_.AdvanceMs(6);
  EXPECT_EQ(timer_.actionMs, (std::vector<double>{2, 3, 4, 5, 6}));
}

TEST_F(PeriodicTimerTest, SkippedDuePointsPassSilently) {
  timer_.Setup(50, 300);
  timer_.TimerStart(2);
  time_.AdvanceMs(1000);
  EXPECT_EQ(timer_.actionMs, (std::vector<double>{950}));
  timer_.TimerStop();

  for (int skip : {0, -1, -7}) {
    RecordingTimer t(time_.Clock());
    t.Setup(50, 300);
    const double startMs = t.NowMs();
    t.TimerStart(skip);
    time_.AdvanceMs(400);
    ASSERT_EQ(t.actionMs.size(), 1u) << "a skip of " << skip << " skips nothing";
    EXPECT_EQ(t.actionMs[0] - startMs, 350) << skip;
    t.TimerStop();
  }
}

TEST_F(PeriodicTimerTest, TheLoadFigureIsTheShareOfTheIntervalThePreviousActionTook) {
  timer_.Setup(50, 300);
  timer_.onAction = [this](PeriodicTimer&, int n) {
    if (n == 1) time_.Clock().Advance(30'000);
  };
  timer_.TimerStart(0);
  time_.AdvanceMs(1000);
  ASSERT_GE(timer_.loads.size(), 3u);
  EXPECT_EQ(timer_.loads[0], 0);
  EXPECT_EQ(timer_.loads[1], 10);
  EXPECT_EQ(timer_.loads[2], 0);
  EXPECT_EQ(timer_.actionMs[1], 650) << "a slow handler does not move the phase";
}

TEST_F(PeriodicTimerTest, OverloadNegatesTheFigureAndRestartsTheSchedule) {
  timer_.Setup(50, 300);
  double handlerEndMs = 0;
  timer_.onAction = [this, &handlerEndMs](PeriodicTimer&, int n) {
    if (n == 1) {
      time_.Clock().Advance(6 * 300'000 + 50'000);  // ends six intervals after its due time
      handlerEndMs = timer_.NowMs();
    }
  };
  timer_.TimerStart(0);
  time_.AdvanceMs(3000);
  ASSERT_GE(timer_.loads.size(), 3u);
  EXPECT_EQ(timer_.loads[1], -(1'850'000 / 10 / 300));
  EXPECT_GT(timer_.actionMs[1], handlerEndMs + 300);
  EXPECT_LE(timer_.actionMs[1], handlerEndMs + 350);
  EXPECT_EQ(timer_.loads[2], 0) << "the action after a timely one is no longer overloaded";
}

TEST_F(PeriodicTimerTest, FiveIntervalsLateIsNotYetOverload) {
  timer_.Setup(50, 300);
  timer_.onAction = [this](PeriodicTimer&, int n) {
    if (n == 1) time_.Clock().Advance(5 * 300'000 - 50'000);  // ends exactly five intervals late
  };
  timer_.TimerStart(0);
  time_.AdvanceMs(2500);
  ASSERT_GE(timer_.loads.size(), 2u);
  EXPECT_EQ(timer_.loads[1], 1450'000 / 10 / 300);
}

TEST_F(PeriodicTimerTest, LongIntervalsDoNotOverflowTheOverloadTest) {
  // 500 s: interval x 5000 does not fit 32 bits. A handler of 5 s is far from overload.
  timer_.Setup(1000, 500'000);
  timer_.onAction = [this](PeriodicTimer&, int) { time_.Clock().Advance(5'000'000); };
  timer_.TimerStart(0);
  time_.Clock().Set(kStartUs + 500'001'000);
  timer_.RunTest();
  time_.Clock().Set(kStartUs + 1'000'001'000);
  timer_.RunTest();
  EXPECT_EQ(timer_.loads, (std::vector<int>{0, 1}));
}

TEST_F(PeriodicTimerTest, CallsThatDoNotApplyInTheStateDoNothing) {
  timer_.Setup(50, 300);
  timer_.TimerStop();
  EXPECT_TRUE(timer_.events.empty()) << "stopping a stopped timer raises nothing";
  timer_.TimerStart(0);
  timer_.TimerStart(0);
  EXPECT_EQ(timer_.events, (std::vector<std::string>{"start"}));
  EXPECT_EQ(timer_.statusInEvent, (std::vector<int>{9}));

  timer_.Setup(10, 100);
  timer_.SetLowLoadMode(true);
  timer_.SetThreadMode(true);
  EXPECT_FALSE(timer_.RefThreadMode());
  timer_.TimerStop();
  timer_.TimerStart(0);
  EXPECT_EQ(timer_.Period(), 50) << "a Setup while running is not kept for later";
  time_.AdvanceMs(350);
  EXPECT_EQ(timer_.actionMs.size(), 1u);
  EXPECT_EQ(timer_.events, (std::vector<std::string>{"start", "stop", "start"}));
  EXPECT_EQ(timer_.statusInEvent, (std::vector<int>{9, 9, 9}));
}

TEST_F(PeriodicTimerTest, StartAndStopHandlersCannotStartOrStop) {
  timer_.Setup(50, 300);
  timer_.PeriodicStart = [](PeriodicTimer& t) { t.TimerStop(); };
  timer_.PeriodicStop = [](PeriodicTimer& t) { t.TimerStart(0); };
  timer_.TimerStart(0);
  EXPECT_EQ(timer_.RefStatus(), 1);
  timer_.TimerStop();
  EXPECT_EQ(timer_.RefStatus(), 0);
  EXPECT_EQ(timer_.Mode(), 0);
}

TEST_F(PeriodicTimerTest, StopInsideTheActionHandler) {
  timer_.Setup(50, 300);
  timer_.onAction = [this](PeriodicTimer& t, int) {
    time_.Clock().Advance(30'000);
    t.TimerStop();
    EXPECT_EQ(timer_.events.back(), "stop") << "PeriodicStop comes inside the handler";
    EXPECT_EQ(t.RefStatus(), 0);
  };
  timer_.TimerStart(0);
  time_.AdvanceMs(2000);
  EXPECT_EQ(timer_.actionMs.size(), 1u);
  EXPECT_EQ(timer_.Mode(), 0);

  // The figure of the action during which the timer stopped is the first one reported after a
  // new start.
  timer_.onAction = nullptr;
  timer_.TimerStart(0);
  time_.AdvanceMs(400);
  ASSERT_EQ(timer_.loads.size(), 2u);
  EXPECT_EQ(timer_.loads[1], 10);
}

// The one-shot pattern: the handler stops its timer and the work it calls starts it again.
TEST_F(PeriodicTimerTest, AHandlerMayStopAndRestartItsOwnTimer) {
  timer_.Setup(50, 300);
  timer_.onAction = [](PeriodicTimer& t, int n) {
    if (n == 1) {
      t.TimerStop();
      t.TimerStart(0);
    }
  };
  timer_.TimerStart(0);
  time_.AdvanceMs(700);
  EXPECT_EQ(timer_.events, (std::vector<std::string>{"start", "stop", "start"}));
  EXPECT_EQ(timer_.RefStatus(), 1);
  EXPECT_EQ(timer_.Mode(), 2);
  // The end of the action writes the base again: the next due point is one interval after the
  // due point of the action during which the timer restarted (600, first poll after it 650).
  EXPECT_EQ(timer_.actionMs, (std::vector<double>{350, 650}));
}

TEST_F(PeriodicTimerTest, AnIntervalSetUpInsideTheHandlerRulesThatActionsOverloadTest) {
  timer_.Setup(50, 300);
  timer_.onAction = [this](PeriodicTimer& t, int n) {
    if (n != 1) return;
    t.TimerStop();
    t.Setup(50, 100'000);
    t.TimerStart(0);
    time_.Clock().Advance(6 * 300'000);  // six old intervals late, far from five new ones
  };
  timer_.TimerStart(0);
  time_.Clock().Set(kStartUs + 301'000);
  timer_.RunTest();
  // Not overloaded, so the phase stays: due at 300 ms + 100 s, and the figure is positive.
  time_.Clock().Set(kStartUs + 100'301'000);
  timer_.RunTest();
  EXPECT_EQ(timer_.loads, (std::vector<int>{0, 1'800'000 / 10 / 100'000}));
}

TEST_F(PeriodicTimerTest, TimerSyncFromTheHandlerRestartsTheScheduleAtItsEnd) {
  timer_.Setup(70, 300);
  timer_.onAction = [this](PeriodicTimer& t, int n) {
    if (n == 1) {
      time_.Clock().Advance(10'000);
      t.TimerSync();
    }
  };
  timer_.TimerStart(0);
  time_.AdvanceMs(100);
  timer_.TimerSync();  // between tests: cleared by the next test, no effect
  time_.AdvanceMs(900);
  // The first action comes at 350 and ends at 360; the next is due at 660 (first poll after: 700).
  ASSERT_GE(timer_.actionMs.size(), 2u);
  EXPECT_EQ(timer_.actionMs[0], 350);
  EXPECT_EQ(timer_.actionMs[1], 700);
}

TEST_F(PeriodicTimerTest, AStillClockCountsPolls) {
  timer_.Setup(50, 300);
  timer_.TimerStart(0);
  std::vector<int> actionPolls;
  for (int poll = 1; poll <= 21; ++poll) {
    const std::size_t before = timer_.loads.size();
    timer_.Event_Action();
    if (timer_.loads.size() > before) actionPolls.push_back(poll);
  }
  // 7 x 50 > 300 while 6 x 50 is not.
  EXPECT_EQ(actionPolls, (std::vector<int>{7, 14, 21}));
}

TEST_F(PeriodicTimerTest, ExternalTriggerWorksOnlyInThreadState) {
  timer_.Setup(50, 300);
  timer_.TimerStart(0);
  time_.Clock().Advance(400'000);
  timer_.ExternalTrigger();
  EXPECT_TRUE(timer_.actionMs.empty());
}

TEST_F(PeriodicTimerTest, VersionInfo) {
  EXPECT_EQ(timer_.VersionInfo(), "2012-05-27,1");
  EXPECT_EQ(PeriodicThread().VersionInfo(), "2012-05-25,1");
}

// Thread mode: the polling loop runs from Thread::RunPending; each yield moves the clock 1 ms.
class ThreadModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread::SetYieldHook([this] {
      ++yields_;
      clock_.Advance(1000);
      if (yields_ > 100'000) timer_->TimerStop();  // a loop that never ends fails, not hangs
    });
  }
  void TearDown() override { Thread::SetYieldHook({}); }

  FakeClock clock_{kStartUs};
  int yields_ = 0;
  std::unique_ptr<RecordingTimer> timer_ = std::make_unique<RecordingTimer>(clock_);
};

TEST_F(ThreadModeTest, TheThreadPollsAndTheHandlerStopsIt) {
  timer_->SetThreadMode(true);
  EXPECT_TRUE(timer_->RefThreadMode());
  timer_->Setup(50, 300);
  timer_->onAction = [](PeriodicTimer& t, int n) {
    if (n == 3) t.TimerStop();
  };
  timer_->TimerStart(0);
  EXPECT_EQ(timer_->RefStatus(), 2);
  EXPECT_EQ(timer_->Mode(), 0) << "the framework timer stays off in thread mode";
  EXPECT_EQ(timer_->Period(), 50);

  Thread::RunPending();
  EXPECT_EQ(timer_->RefStatus(), 0);
  EXPECT_LT(yields_, 2000);
  ASSERT_EQ(timer_->actionMs.size(), 3u);
  // Triggers come 15 ms after the start and then at most once per millisecond.
  ASSERT_GE(timer_->triggerMs.size(), 2u);
  EXPECT_GT(timer_->triggerMs[0], 15);
  EXPECT_LE(timer_->triggerMs[0], 16);
  for (std::size_t i = 1; i < timer_->triggerMs.size(); ++i)
    EXPECT_GT(timer_->triggerMs[i] - timer_->triggerMs[i - 1], 1);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GT(timer_->actionMs[i], 300.0 * (i + 1));
    EXPECT_LE(timer_->actionMs[i], 300.0 * (i + 1) + 2);
  }

  // Started again, the loop runs again.
  timer_->onAction = [](PeriodicTimer& t, int) { t.TimerStop(); };
  timer_->TimerStart(0);
  Thread::RunPending();
  EXPECT_EQ(timer_->actionMs.size(), 4u);
}

TEST_F(ThreadModeTest, AStopBeforeTheLoopBeginsIsHonoured) {
  timer_->SetThreadMode(true);
  timer_->Setup(50, 300);
  timer_->TimerStart(0);
  timer_->TimerStop();
  Thread::RunPending();
  EXPECT_EQ(yields_, 0);
  EXPECT_TRUE(timer_->triggerMs.empty());

  // A stop followed by a new start before the loop begins leaves a running loop.
  timer_->onAction = [](PeriodicTimer& t, int) { t.TimerStop(); };
  timer_->TimerStart(0);
  timer_->TimerStop();
  timer_->TimerStart(0);
  Thread::RunPending();
  EXPECT_EQ(timer_->actionMs.size(), 1u);
}

TEST_F(ThreadModeTest, ATimerDestroyedDuringAYieldEndsTheLoop) {
  timer_->SetThreadMode(true);
  timer_->Setup(50, 300);
  timer_->TimerStart(0);
  Thread::SetYieldHook([this] {
    ++yields_;
    clock_.Advance(1000);
    if (yields_ == 100) timer_.reset();
  });
  Thread::RunPending();
  EXPECT_EQ(yields_, 100);
}

TEST_F(ThreadModeTest, ThreadModeOffReturnsToTheFrameworkTimer) {
  timer_->SetThreadMode(true);
  timer_->SetThreadMode(false);
  EXPECT_FALSE(timer_->RefThreadMode());
  timer_->Setup(50, 300);
  timer_->TimerStart(0);
  EXPECT_EQ(timer_->RefStatus(), 1);
  EXPECT_EQ(timer_->Mode(), 2);
  timer_->TimerStop();
}

TEST(PeriodicThreadAlone, AThreadWithoutOwnerEndsAtOnce) {
  PeriodicThread thread;
  thread.Event_Run();
  SUCCEED();
}

}  // namespace
