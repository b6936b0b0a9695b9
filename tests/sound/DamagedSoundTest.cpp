// The real program with one of its sounds cut short plays a whole game between two computers and
// ends when it is quit: the start button starts the game, and the quit button, which does nothing
// while a game runs, quits the program once the game is over.
#include <chrono>
#include <filesystem>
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Cut {
  const char* sound;
  std::uintmax_t length;
  const char* what;
};

// A copy of the program's bundle (program, audio module and resources) with the sound cut short.
// The program is linked where the file system allows and copied otherwise.
std::string MakeBundle(const fs::path& bundle, const Cut& cut) {
  std::error_code ec;
  fs::create_directories(bundle / "bin", ec);
  for (const fs::path& name : {fs::path("RuvakiSendoru"), SoundModuleFromBin()}) {
    const fs::path from = ProgramPath().parent_path() / name;
    const fs::path to = (bundle / "bin" / name).lexically_normal();
    fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to, ec);
    if (ec) return "cannot make the bundle: " + ec.message();
  }
  fs::copy(ResourcesPath(), bundle / "Resources", fs::copy_options::recursive, ec);
  if (!ec)
    fs::resize_file(bundle / "Resources" / (std::string(cut.sound) + ".wav"), cut.length, ec);
  return ec ? "cannot make the bundle: " + ec.message() : "";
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
  if (!desk.StartProgram(folder / "bundle" / "bin" / "RuvakiSendoru", server.Address(), {}))
    return "the main window never showed:\n" + desk.Logs();

  // Clicks on the start button once a game runs do nothing, so a first click lost while the
  // window settles costs nothing.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(milliseconds(500));
    desk.ClickStart();
  }
  if (!WaitFor(
          [&] {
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
  return {};
}

TEST(DamagedSoundTest, TheProgramPlaysAGameAndQuitsWithASoundCutShort) {
  ASSERT_TRUE(fs::exists(ProgramPath()));
  const Cut cuts[] = {
      {"StartSnd", 44, "the headers only"},
      {"MoveSnd", 30, "inside the fmt chunk"},
      {"EndSnd", 4000, "a data chunk claiming more than the file holds"},
  };
  // Every bundle is made before any process starts: a copy is never started while another thread
  // may still be writing it.
  std::vector<std::unique_ptr<TempDir>> folders;
  for (const Cut& cut : cuts) {
    folders.push_back(std::make_unique<TempDir>());
    ASSERT_EQ(MakeBundle(folders.back()->Path() / "bundle", cut), "") << cut.sound;
  }
  std::vector<std::future<std::string>> runs;
  for (const auto& folder : folders)
    runs.push_back(std::async(std::launch::async, PlayAndQuit, folder->Path()));
  for (std::size_t i = 0; i < runs.size(); ++i)
    EXPECT_EQ(runs[i].get(), "") << cuts[i].sound << " cut to " << cuts[i].length << " bytes, "
                                 << cuts[i].what;
}

}  // namespace
