// The real program with one of its sounds cut short plays a whole game between two computers and
// ends when it is quit: the start button starts the game, and the quit button, which does nothing
// while a game runs, quits the program once the game is over.
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/sound/AudioServer.h"
#include "tests/sound/Desk.h"
#include "tests/sound/Processes.h"
#include "tests/support/ProgramUnderTest.h"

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
  for (const fs::path& file : {ProgramPath(), ProgramPath().parent_path() / "sound_output.so"}) {
    fs::create_hard_link(file, bundle / "bin" / file.filename(), ec);
    if (ec) fs::copy_file(file, bundle / "bin" / file.filename(), ec);
    if (ec) return "cannot make the bundle: " + ec.message();
  }
  fs::copy(ProgramPath().parent_path().parent_path() / "Resources", bundle / "Resources",
           fs::copy_options::recursive, ec);
  if (!ec)
    fs::resize_file(bundle / "Resources" / (std::string(cut.sound) + ".wav"), cut.length, ec);
  return ec ? "cannot make the bundle: " + ec.message() : "";
}

// Games recorded in a roster file: the wins and draws of its record lines.
int RecordedGames(const std::string& roster) {
  std::istringstream in(roster.size() > 2 ? roster.substr(2) : "");
  int games = 0;
  for (std::string line; std::getline(in, line, '\r');) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() == 7 && f[0] == "2") games += std::stoi(f[4]) + std::stoi(f[5]) + std::stoi(f[6]);
  }
  return games;
}

// Plays one game with the bundle's program and quits; returns what went wrong, empty when nothing
// did.
std::string PlayAndQuit(const fs::path& folder) {
  AudioServer server(folder / "audio");
  if (!server.Start()) return "no audio server: " + server.Log();
  Desk desk(folder / "desk");
  if (!desk.Up()) return "no display with a window manager:\n" + desk.Logs();
  // The strong computer against the normal one, with the roster on so that the game is recorded.
  desk.WritePrefs("RuvakiSendoruの設定", "03231050305030");
  desk.WritePrefs("RuvakiSendoruの記録", "0\t1\t0\r");
  std::ofstream(folder / "lsan.supp") << kLeaksOfLibraries;
  const Env env = {
      {"PULSE_SERVER", server.Address()},
      {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1"},
      {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + (folder / "lsan.supp").string()}};
  if (!desk.StartProgram(folder / "bundle" / "bin" / "RuvakiSendoru", env))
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
  const int status = desk.WaitForExit(seconds(0));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the program ended with status " + std::to_string(status) + ":\n" + desk.Logs();
  const int games = RecordedGames(ReadFile(desk.Config() / "RuvakiSendoruの記録"));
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
  // Every bundle is made before any process starts: a descriptor of a copy still being written
  // would be inherited by that process and keep the copied program from starting.
  std::vector<std::unique_ptr<Scratch>> folders;
  for (const Cut& cut : cuts) {
    folders.push_back(std::make_unique<Scratch>());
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
