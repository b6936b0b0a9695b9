// What a player hears of the program over several games: plays GAMES games of the strong computer
// against the normal one at sound LEVEL (C, volume 50, by default) with PROGRAM (the listening
// build by default; any program that logs its plays to RS_PLAY_LOG as the listening build does),
// records the private audio server's sink throughout, and prints the sound × heard/asked table
// and how many recorded samples are at full scale.
//
//   sound_survey [GAMES [PROGRAM [KEEP [LEVEL]]]]
//
// With KEEP, the recording (raw 16-bit mono at 48 kHz), the play log and a line per play of how
// it was judged are left in that folder.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/sound/AudioServer.h"
#include "tests/sound/Desk.h"
#include "tests/sound/Heard.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Process.h"
#include "tests/support/Program.h"
#include "tests/support/TempDir.h"

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 3;
  const std::filesystem::path program =
      argc > 2 ? std::filesystem::path(argv[2])
               : ProgramPath().parent_path() / "RuvakiSendoru_listening";
  TempDir scratch;
  AudioServer server(scratch / "audio");
  Desk desk(scratch / "desk");
  if (!server.Start() || !desk.Up()) {
    std::fprintf(stderr, "no audio server or display\n");
    return 1;
  }
  const std::filesystem::path log = scratch / "plays.log";
  std::string settings = "0323C050305030";
  if (argc > 4) settings[4] = argv[4][0];
  if (!desk.WritePrefs(kSettingsFileName, settings) ||
      !desk.StartProgram(
          program, server.Address(),
          {{"RS_PLAY_LOG", log.string()}, {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}})) {
    std::fprintf(stderr, "the program did not start:\n%s", desk.Logs().c_str());
    return 1;
  }
  Recorder recorder(server, scratch / "games.raw");
  auto ended = [&] {
    int n = 0;
    for (const Asked& a : ReadPlayLog(log)) n += a.sound == "EndSnd";
    return n;
  };
  const bool played = WaitFor(
      [&] {
        if (ended() >= games) return true;
        desk.ClickStart();
        return false;
      },
      std::chrono::seconds(400 * games), std::chrono::milliseconds(1000));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::vector<float> recording = recorder.Stop();
  const auto judged = Judge(recording, AudioServer::kRate, recorder.StartNs(), ReadPlayLog(log),
                            ReadSounds(ResourcesPath()));
  std::printf("%d games%s\n%s", ended(), played ? "" : " (ran out of time)", Table(judged).c_str());
  const auto fullScale = std::count_if(recording.begin(), recording.end(),
                                       [](float v) { return std::fabs(v) >= 32767.0f / 32768; });
  std::printf("samples at full scale: %ld\n", static_cast<long>(fullScale));
  if (argc > 3) {
    const std::filesystem::path keep = argv[3];
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(scratch / "games.raw", keep / "games.raw",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(log, keep / "plays.log",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream out(keep / "judged.txt");
    for (const Judged& j : judged)
      out << j.asked.ns << " " << j.asked.sound << " " << static_cast<int>(j.heard) << " "
          << j.startS << " " << j.correlation << " " << j.levelDb << " " << j.cut << "\n";
  }
  return 0;
}
