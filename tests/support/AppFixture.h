#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shell/Appl.h"
#include "shell/MainWindow.h"
#include "tests/support/TestSupport.h"

// The program as its start-up leaves it: preferences folder in a temporary folder, timers on the
// fake clock, sounds recorded instead of played, dice from a seeded source.
class AppTest : public ::testing::Test {
 protected:
  explicit AppTest(std::uint64_t seed = 20240601) : random_(seed) {}
  ~AppTest() override;
  void TearDown() override { Stop(); }

  // Writes the settings file (header "00", type and creator of ours) with data, unless nullopt,
  // then runs the start-up: file type, application with menu bar and handlers, Open, main window.
  void Start(const std::optional<std::string>& stored = std::nullopt);
  // Quits as the quit item does and lets the application go.
  void Stop();

  // The settings file's whole content; nullopt when there is none.
  std::optional<std::string> SettingsFile() const;
  std::string Settings() const;  // the store's data in memory
  int PlaysOf(const std::string& soundName) const;

  void AdvanceMs(int ms) { time_.AdvanceMs(ms); }
  bool RunUntil(const std::function<bool()>& pred, int maxMs) {
    return time_.RunUntil(pred, maxMs);
  }
  // Runs the game on until the end pause is over (the board is free again).
  bool RunGameToEnd(int maxMs = 3'000'000);

  class MainWindow& W() {
    return *main_;
  }

  TempDir config_{true};
  FakeTime time_;
  SoundRecorder sounds_;
  SeededRandom random_;
  std::unique_ptr<Appl> app_;
  std::shared_ptr<class MainWindow> main_;
};

// Settings strings for start-ups with given sides: computer levels on both, or persons on both.
inline constexpr char kComputersStrongNormal[] = "03231050305030";
inline constexpr char kPersonsBoth[] = "00031050305030";
