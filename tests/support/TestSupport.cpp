#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "platform/Beep.h"
#include "platform/Sound.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "tests/support/TempDir.h"

FakeClock::FakeClock(double startUs) : now_(startUs) { SetClockSource(this); }
FakeClock::~FakeClock() { SetClockSource(nullptr); }

FakeTime::FakeTime(double startUs) : clock_(startUs) { Timer::SetManualDrive(true); }
FakeTime::~FakeTime() { Timer::SetManualDrive(false); }

void FakeTime::AdvanceMs(int ms) {
  for (int i = 0; i < ms; ++i) {
    clock_.Advance(1000);
    Timer::Tick();
  }
}

bool FakeTime::RunUntil(const std::function<bool()>& pred, int maxMs) {
  for (int i = 0; i < maxMs; ++i) {
    if (pred()) return true;
    AdvanceMs(1);
  }
  return pred();
}

ScriptedRandom::ScriptedRandom(std::vector<double> values) : values_(values.begin(), values.end()) {
  SetRandomSource(this);
}
ScriptedRandom::~ScriptedRandom() { SetRandomSource(nullptr); }

double ScriptedRandom::Next() {
  if (values_.empty()) {
    ADD_FAILURE() << "ScriptedRandom ran out of values after " << drawn_ << " draws";
    return 0;
  }
  double v = values_.front();
  values_.pop_front();
  ++drawn_;
  return v;
}

SeededRandom::SeededRandom(std::uint64_t seed) : state_(seed) { SetRandomSource(this); }
SeededRandom::~SeededRandom() { SetRandomSource(nullptr); }

double SeededRandom::Next() {
  // A 64-bit linear congruential step; its top 53 bits make the fraction.
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state_ >> 11) / 9007199254740992.0;
}

BeepCounter::BeepCounter() {
  SetBeepHook([this] { ++count_; });
}
BeepCounter::~BeepCounter() { SetBeepHook({}); }

SoundRecorder::SoundRecorder() {
  Sound::SetPlayHook([this](const Sound& s) { plays_.push_back({s.Path(), s.Volume()}); });
}
SoundRecorder::~SoundRecorder() { Sound::SetPlayHook({}); }

void RunPendingEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CloseEveryWindow() {
  while (WindowCount() > 0) {
    Window* w = WindowAt(0);
    std::shared_ptr<Window> keep = w->weak_from_this().lock();
    w->CancelClose = nullptr;
    if (!w->CloseWindow(true)) {
      ADD_FAILURE() << "the window \"" << w->Title() << "\" refused to close";
      break;
    }
  }
  RunPendingEvents();
}

// The sanitizers' settings of every test binary, also when it is run by hand: leaks are checked
// and the first error stops the run with its stack. ASAN_OPTIONS and UBSAN_OPTIONS still win.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

int main(int argc, char** argv) {
  // Widget tests draw offscreen, and so do the programs they start.
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A runtime folder of the test's own, private as a desktop session gives one: nothing of the
  // user's session is used or left behind.
  const TempDir runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  // And a state folder, where the one-copy locks of the tests' preferences folders go.
  const TempDir state;
  ::setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
