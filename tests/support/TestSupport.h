#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Random.h"
#include "tests/support/TempDir.h"

// A clock that stands still until the test moves it. It is installed for as long as it lives.
class FakeClock : public ClockSource {
 public:
  explicit FakeClock(double startUs = 1'000'000);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  double Microseconds() override { return now_; }
  void Set(double us) { now_ = us; }
  void Advance(double us) { now_ += us; }

 private:
  double now_;
};

// The fake clock with timers on manual drive: time passes only through AdvanceMs and RunUntil,
// one millisecond at a time, and every timer that comes due on the way fires.
class FakeTime {
 public:
  explicit FakeTime(double startUs = 1'000'000);
  ~FakeTime();
  FakeTime(const FakeTime&) = delete;
  FakeTime& operator=(const FakeTime&) = delete;

  FakeClock& Clock() { return clock_; }
  double NowUs() { return clock_.Microseconds(); }
  void AdvanceMs(int ms);
  // Steps until pred holds (checked before each step) or maxMs have passed; returns pred().
  bool RunUntil(const std::function<bool()>& pred, int maxMs);

 private:
  FakeClock clock_;
};

// Hands out the given values in order; running out fails the test and yields 0.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> values = {});
  ScriptedRandom(std::initializer_list<double> values)
      : ScriptedRandom(std::vector<double>(values)) {}
  ~ScriptedRandom() override;
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  double Next() override;
  void Push(double v) { values_.push_back(v); }
  std::size_t Remaining() const { return values_.size(); }
  std::size_t Drawn() const { return drawn_; }

 private:
  std::deque<double> values_;
  std::size_t drawn_ = 0;
};

// Draws from a fixed-seed generator, so that a game played with it replays alike from its seed.
// It is installed for as long as it lives.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed);
  ~SeededRandom() override;
  SeededRandom(const SeededRandom&) = delete;
  SeededRandom& operator=(const SeededRandom&) = delete;

  double Next() override;

 private:
  std::uint64_t state_;
};

// Counts beeps instead of sounding them.
class BeepCounter {
 public:
  BeepCounter();
  ~BeepCounter();
  BeepCounter(const BeepCounter&) = delete;
  BeepCounter& operator=(const BeepCounter&) = delete;
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

// Records every Sound::Play instead of playing it.
class SoundRecorder {
 public:
  struct Play {
    std::string path;
    int volume;
  };
  SoundRecorder();
  ~SoundRecorder();
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  const std::vector<Play>& Plays() const { return plays_; }
  std::size_t Count() const { return plays_.size(); }
  void Clear() { plays_.clear(); }

 private:
  std::vector<Play> plays_;
};

// Runs what was left for later: deferred deletions and queued calls.
void RunPendingEvents();

// Closes every window as quitting closes it, a veto of its handler ignored, and runs what that
// left for later, so that no window stays for the next test; a window that still refuses fails the
// test.
void CloseEveryWindow();
