// The real program with one of its sounds damaged, or crafted beyond what it can use, or without
// its pictures, shows its window, plays a whole game between two computers and ends when it is
// quit: the start button starts the game, and the quit button, which does nothing while a game
// runs, quits the program once the game is over. What it cannot use it does without, at no cost.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

struct Attack {
  const char* what;
  Damage damage;
};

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

bool WithoutPictures(const fs::path& resources) {
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(resources))
    if (file.path().extension() == ".png" && !fs::remove(file.path(), ec)) return false;
  return true;
}

// Plays one game with the bundle's program and quits; returns what went wrong, empty when nothing
// did.
std::string PlayAndQuit(const fs::path& folder) {
  AudioServer server(folder / "audio");
  if (!server.Start()) return "no audio server: " + server.Log();
  Desk desk(folder / "desk");
  if (!desk.Up()) return "no display with a window manager:\n" + desk.Logs();
  // The strong computer against the normal one, with the roster on so that the game is recorded.
  if (!desk.WritePrefs(kSettingsFileName, "03231050305030") ||
      !desk.WritePrefs(kRosterFileName, "0\t1\t0\r"))
    return "cannot write the preferences files";
  // Sounds are read at their first play, so none holds up the window; how long pictures may is
  // the start-up test's.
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
  const int games = RecordedGamesIn(desk.Config() / kRosterFileName);
  if (games != 1) return "the roster holds " + std::to_string(games) + " games, not one";
  // Far above a game's own, the sanitizer's included; far below a sound or picture decoded whole.
  if (peakKb > 512 * 1024) return "the program held " + std::to_string(peakKb) + " kB at its peak";
  return {};
}

TEST(DamagedResourcesTest, TheProgramShowsItsWindowPlaysAGameAndQuits) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  const Attack attacks[] = {
      {"StartSnd cut to the headers only", ResizedTo("StartSnd.wav", 44)},
      {"MoveSnd cut inside the fmt chunk", ResizedTo("MoveSnd.wav", 30)},
      {"EndSnd cut to 4000 bytes, its data chunk claiming more than the file holds",
       ResizedTo("EndSnd.wav", 4000)},
      // Ten times smaller than it takes to abort the program before it was bounded: that one asked
      // for 17 GB, which a test machine should not be asked to give should the bound ever go.
      {"MoveSnd 20 KB at one sample a second",
       Put("MoveSnd.wav", Wave(Fmt({.rate = 1}) + Chunk("data", Samples(20000))))},
      {"KickSnd at 2^31 - 1 samples a second",
       Put("KickSnd.wav", Wave(Fmt({.rate = 0x7FFFFFFF}) + Chunk("data", Samples(20000))))},
      {"StepSnd of 32767 channels",
       Put("StepSnd.wav", Wave(Fmt({.channels = 32767}) + Chunk("data", Samples(4 * 65534))))},
      {"StartSnd followed by a sparse GiB", ResizedTo("StartSnd.wav", std::uintmax_t{1} << 30)},
      // What pictures beyond the bounds come to; the attacks themselves are the start-up test's.
      {"every picture missing", WithoutPictures},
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
  // Two stacks (X server, window manager, audio server, program) at a time, so that a machine of
  // two cores is not asked for more than it has.
  std::vector<std::string> failures(folders.size());
  std::atomic<std::size_t> next{0};
  const auto play = [&] {
    for (std::size_t i; (i = next++) < folders.size();)
      failures[i] = PlayAndQuit(folders[i]->Path());
  };
  std::thread other(play);
  play();
  other.join();
  for (std::size_t i = 0; i < failures.size(); ++i) EXPECT_EQ(failures[i], "") << attacks[i].what;
}

}  // namespace
