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
  // Records the audio server's sink, beside a control stream, while `more` further sounds are
  // asked for and a second after, and judges what was heard; nothing, with a failure, when the
  // game stood still.
  struct Hearing {
    std::vector<Judged> judged;
    std::vector<AudioServer::Span> dry;  // the control stream's, while it was recorded
    AudioServer::Span recorded;
  };
  Hearing HearNextPlays(std::size_t more);

  // What the program controls of the judged plays, from its play log: each is taken into the
  // stream, in the order asked for, unless the same sound was asked for again before it could be;
  // one dropped as too late was kept from the stream by the machine, where the control stream ran
  // dry meanwhile. Then what was heard: every play in full, bar those heard partly or not at all
  // where the control stream also ran dry, which are counted and printed, and at most
  // `partlyAllowed` more heard partly. Where the machine starved everything (the control stream
  // dry most of the time, or most plays excused), the test is skipped with the figures: callers
  // return when IsSkipped().
  void ExpectHeard(const Hearing& hearing, int partlyAllowed = 0);
  // Sound is back within a few plays and stays: past the first three plays heard after the server
  // came back, ExpectHeard with one play heard partly allowed. The first plays may go while the
  // program finds its stream gone and opens a new one, and a server just resumed or started can
  // still drop a few milliseconds of one play while it settles.
  void ExpectSoundBack(Hearing hearing);

  TempDir scratch_;
  std::unique_ptr<AudioServer> server_;
  std::unique_ptr<Desk> desk_;
  Sounds sounds_;
};

// One play for a failure's message.
std::string Describe(const Judged& j);

// The settings string with the strong computer against the normal one, at this sound level.
std::string ComputerGameAtLevel(char level);
