// The real program with its sounds damaged, or crafted beyond what it can use, or without its
// pictures, shows its window, plays a whole game between two computers and ends when it is quit:
// the start button starts the game, and the quit button, which does nothing while a game runs,
// quits the program once the game is over. What it cannot use it does without, at no cost: a
// damaged sound is silent. Where each bound of a sound lies is the unit tests' (SoundCheck); here
// every sound is damaged a way of its own, in one game. How pictures beyond their bounds hold up
// the window is the start-up test's.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sound/AudioServer.h"
#include "tests/sound/Desk.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Process.h"
#include "tests/support/Program.h"
#include "tests/support/RecordedGames.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveFile.h"

namespace {

namespace fs = std::filesystem;
using namespace wavefile;
using std::chrono::milliseconds;
using std::chrono::seconds;

// What is done to the resources folder; false when it could not be done.
using Damage = std::function<bool(const fs::path& resources)>;

Damage ResizedTo(const std::string& file, std::uintmax_t length) {
  return [=](const fs::path& resources) {
    std::error_code ec;
    fs::resize_file(resources / file, length, ec);
    return !ec;
  };
}

Damage Put(const std::string& file, const std::string& bytes) {
  return [=](const fs::path& resources) {
    return bool(std::ofstream(resources / file, std::ios::binary | std::ios::trunc) << bytes);
  };
}

Damage All(std::vector<Damage> damages) {
  return [=](const fs::path& resources) {
    return std::all_of(damages.begin(), damages.end(),
                       [&](const Damage& d) { return d(resources); });
  };
}

bool WithoutPictures(const fs::path& resources) {
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(resources))
    if (file.path().extension() == ".png" && !fs::remove(file.path(), ec)) return false;
  return true;
}

// Plays one game with the bundle's program and quits; returns what went wrong, empty when nothing
// did. With silent, the audio server's sink must have heard nothing but digital silence.
std::string PlayAndQuit(const fs::path& folder, bool silent) {
  AudioServer server(folder / "audio");
  if (!server.Start()) return "no audio server: " + server.Log();
  Recorder recorder(server, folder / "game.raw");
  if (!recorder.Started()) return "the recorder did not start";
  Desk desk(folder / "desk");
  if (!desk.Up()) return "no display with a window manager:\n" + desk.Logs();
  // The strong computer against the normal one, with the roster on so that the game is recorded.
  if (!desk.WritePrefs(kSettingsFileName, "03231050305030") ||
      !desk.WritePrefs(kRosterFileName, "0\t1\t0\r"))
    return "cannot write the preferences files";
  // Sounds are read at their first play, so none holds up the window.
  if (!desk.StartProgram(folder / "bundle" / "bin" / "RuvakiSendoru", server.Address(), {}))
    return "the main window never showed:\n" + desk.Logs();

  // Clicks on the start button once a game runs do nothing, so a first click lost while the
  // window settles costs nothing.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(milliseconds(500));
    desk.ClickStart();
  }
  // The peak is read while the program runs; it is gone once it has quit.
  long peakKb = 0;
  if (!WaitFor(
          [&] {
            peakKb = std::max(peakKb, desk.ProgramPeakKb());
            desk.ClickQuit();
            return !desk.ProgramRunning();
          },
          seconds(400), milliseconds(500)))
    return "the game did not end, or the program did not quit, within 400 s:\n" + desk.Logs();
  const int code = desk.WaitForExit(seconds(0));
  if (code != 0)
    return "the program ended with exit code " + std::to_string(code) + ":\n" + desk.Logs();
  const std::vector<float> recording = recorder.Stop();
  const auto sounding =
      std::count_if(recording.begin(), recording.end(), [](float v) { return v != 0.0f; });
  if (silent && sounding > 0)
    return std::to_string(sounding) + " samples of sound in a game whose sounds are all damaged";
  const int games = RecordedGamesIn(desk.Config() / kRosterFileName);
  if (games != 1) return "the roster holds " + std::to_string(games) + " games, not one";
  // Far above a game's own, the sanitizer's included; far below a sound or picture decoded whole.
  if (peakKb > 512 * 1024) return "the program held " + std::to_string(peakKb) + " kB at its peak";
  return {};
}

TEST(DamagedResourcesTest, TheProgramShowsItsWindowPlaysAGameAndQuits) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  struct Attack {
    const char* what;
    Damage damage;
    bool silent;
  } attacks[] = {
      {"every sound damaged",
       All({ResizedTo("StartSnd.wav", std::uintmax_t{1} << 30),  // a sparse GiB after it
            ResizedTo("SoundVolSnd.wav", 44),                    // the headers only
            ResizedTo("SilenceSnd.wav", 30),                     // cut inside the fmt chunk
            ResizedTo("EndSnd.wav", 4000),  // its data chunk claiming more than the file holds
            // Ten times smaller than it takes to abort the program before it was bounded: that
            // one asked for 17 GB, which a test machine should not be asked to give should the
            // bound ever go.
            Put("MoveSnd.wav", Wave(Fmt({.rate = 1}) + Chunk("data", Samples(20000)))),
            Put("KickSnd.wav", Wave(Fmt({.rate = 0x7FFFFFFF}) + Chunk("data", Samples(20000)))),
            Put("StepSnd.wav",
                Wave(Fmt({.channels = 32767}) + Chunk("data", Samples(4 * 65534))))}),
       true},
      {"every picture missing", WithoutPictures, false},
  };
  // Every bundle is made before any process starts: a copy is never started while another thread
  // may still be writing it.
  std::vector<std::unique_ptr<TempDir>> folders;
  for (const Attack& attack : attacks) {
    folders.push_back(std::make_unique<TempDir>());
    const fs::path bundle = folders.back()->Path() / "bundle";
    ASSERT_EQ(MakeBundle(bundle), "") << attack.what;
    ASSERT_TRUE(attack.damage(bundle / "Resources"))
        << "cannot damage the resources: " << attack.what;
  }
  // Two stacks (X server, window manager, audio server, program) at once, which a machine of two
  // cores has room for.
  std::vector<std::future<std::string>> runs;
  for (std::size_t i = 0; i < folders.size(); ++i)
    runs.push_back(
        std::async(std::launch::async, PlayAndQuit, folders[i]->Path(), attacks[i].silent));
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].get(), "") << attacks[i].what;
}

}  // namespace
