#pragma once
// A listening test's setting: a fresh folder, a private audio server, and a virtual display with a
// window manager on which the program is started with its preferences folder under the folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/sound/AudioServer.h"
#include "tests/sound/Desk.h"
#include "tests/sound/Heard.h"
#include "tests/support/KeyQuit.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

class Listening : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The listening build with its settings file holding settings, its sounds going to the audio
  // server, its plays logged, and the given environment on top.
  void StartProgram(const std::string& settings, const Env& extra = {});

  std::vector<Asked> Plays() const { return ReadPlayLog(scratch_ / "plays.log"); }
  int PlaysOf(const std::string& sound) const;
  // Clicks the start button now and then until games end sounds have been asked for.
  bool PlayUntilEndSounds(int games, std::chrono::seconds limit);
  // Waits until more than n sounds have been asked for in all, starting another game whenever one
  // has ended.
  bool WaitForPlays(std::size_t n, std::chrono::seconds limit);
  // Ctrl+Q in the main window; how the quit went, or nullopt (and a failure that says why) when
  // the program did not end with status 0 as QuitByCtrlQ waits for it.
  std::optional<KeyQuit> QuitByKeys(std::chrono::milliseconds windowsGone = kWindowsGoneAnyway,
                                    std::chrono::milliseconds exited = kExitedAnyway);

  std::vector<Judged> Judge(const std::vector<float>& recording, std::int64_t startNs) const;
  // Records the audio server's sink while `more` further sounds are asked for and a second after,
  // and judges what was heard; nothing, with a failure, when the game stood still.
  std::vector<Judged> HearNextPlays(std::size_t more);

  TempDir scratch_;
  std::unique_ptr<AudioServer> server_;
  std::unique_ptr<Desk> desk_;
  Sounds sounds_;
};

// The settings string with the strong computer against the normal one, at this sound level.
std::string ComputerGameAtLevel(char level);
