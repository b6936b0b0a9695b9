// What the program costs while nothing sounds, and how late a sound comes when the program has been
// quiet: runs PROGRAM (the listening build by default; any program that logs its plays to
// RS_PLAY_LOG as it does) at sound level C against a private audio server that suspends its sink
// when idle, as a desktop's does, and prints
// - for a minute each before the first sound, right after a game, and right after a game and
//   "消音" chosen from the menu: the program's and the server's CPU and wake-ups (as counted by
//   perf, which must be installed), the sink's state and the program's streams at the end;
// - over TRIES sounds played by choosing the level in the menu, each the first after a quiet spell
//   (until the program has no stream, or QUIET seconds) and each followed by another a second later
//   on the open stream: how much later than that other one the first is heard;
// - the same for the first sound of TRIES fresh runs of the program.
// With SOCKETS and SERVER, the server is one already running (PipeWire's, say) whose socket
// "native" is in the folder SOCKETS, and whose processes are SERVER, as perf takes them ("12,34").
//
//   sound_idle_survey [PROGRAM [TRIES [QUIET [SOCKETS SERVER]]]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sound/AudioServer.h"
#include "tests/sound/Desk.h"
#include "tests/sound/Heard.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Process.h"
#include "tests/support/Program.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr char kLevelC[] = "0323C050305030";
constexpr int kWindowS = 60;
constexpr int kCompared = 3;

struct Cost {
  double cpuMs = 0;
  double switches = 0;
};

// What perf stat printed as CSV: the task clock in ms and the context switches.
Cost ReadPerf(const fs::path& file) {
  Cost c;
  std::istringstream lines(ReadFile(file));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> field;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) field.push_back(f);
    if (field.size() < 3) continue;
    if (field[2] == "task-clock") c.cpuMs = std::atof(field[0].c_str());
    if (field[2] == "context-switches") c.switches = std::atof(field[0].c_str());
  }
  return c;
}

class Survey {
 public:
  Survey(fs::path program, int quietS, const fs::path& sockets, std::string serverPids)
      : program_(std::move(program)),
        quietS_(quietS),
        server_(sockets.empty() ? scratch_ / "audio" : sockets),
        serverPids_(std::move(serverPids)) {}

  bool Start() {
    if (!serverPids_.empty()) return true;
    if (!server_.Start()) return false;
    serverPids_ = std::to_string(server_.Pid());
    return true;
  }

  // A desk with the program on it, its plays logged; false when it did not come up.
  bool StartProgram() {
    desk_ = std::make_unique<Desk>(scratch_ / ("desk" + std::to_string(runs_++)));
    level_ = 2;
    return desk_->Up() && desk_->WritePrefs(kSettingsFileName, kLevelC) &&
           desk_->StartProgram(program_, server_.Address(),
                               {{"RS_PLAY_LOG", Log().string()},
                                {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
  }
  void Quit() {
    desk_->Activate();
    desk_->Keys("ctrl+q");
    desk_->WaitForExit(milliseconds(10000));
  }

  void Measure(const char* what) {
    Cost cost[2];
    const std::string pids[2] = {std::to_string(desk_->ProgramPid()), serverPids_};
    {
      Process perf[2];
      for (int i = 0; i < 2; ++i)
        perf[i] = Process(Launch{{"perf", "stat", "-x,", "-e", "task-clock,context-switches", "-p",
                                  pids[i], "--", "sleep", std::to_string(kWindowS)},
                                 HelperEnv(scratch_.Path()),
                                 scratch_ / ("perf" + std::to_string(i))});
      for (Process& p : perf) p.WaitExit(seconds(kWindowS + 30));
    }
    for (int i = 0; i < 2; ++i) cost[i] = ReadPerf(scratch_ / ("perf" + std::to_string(i)));
    std::error_code ec;
    for (int i = 0; i < 2; ++i) fs::remove(scratch_ / ("perf" + std::to_string(i)), ec);
    std::printf("| %s | %.3f %% | %.2f | %.3f %% | %.1f | %s | %d |\n", what,
                cost[0].cpuMs / (10.0 * kWindowS), cost[0].switches / kWindowS,
                cost[1].cpuMs / (10.0 * kWindowS), cost[1].switches / kWindowS,
                server_.SinkState().c_str(), server_.StreamsOf(desk_->ProgramPid()));
    std::fflush(stdout);
  }

  // Plays until one more game has ended, and waits for its last sound to end.
  bool PlayGame() {
    const int before = Count("EndSnd");
    const bool ended = WaitFor(
        [&] {
          if (Count("EndSnd") > before) return true;
          desk_->ClickStart();
          return false;
        },
        seconds(400), milliseconds(1000));
    std::this_thread::sleep_for(seconds(1));
    return ended;
  }

  void ChooseLevel(int level) {
    if (!desk_->OpenSoundLevel(level, level_)) return;
    desk_->Keys("Return");
    level_ = level;
  }

  // Waits for a quiet spell: until the program has no stream, or quietS_ at most.
  void WaitForQuiet() {
    WaitFor([&] { return server_.StreamsOf(desk_->ProgramPid()) == 0; }, seconds(quietS_),
            milliseconds(200));
    std::this_thread::sleep_for(milliseconds(500));
  }

  // A sound by choosing a level, then three more on the open stream to measure it against; the
  // level in use cannot be chosen, so it goes between B and C.
  void PlayAndCompare() {
    for (int i = 0; i < 1 + kCompared; ++i) {
      ChooseLevel(level_ == 2 ? 1 : 2);
      std::this_thread::sleep_for(milliseconds(700));
    }
  }

  // How much later each first sound of PlayAndCompare was heard than the sounds that followed it
  // on the open stream, in ms.
  std::vector<double> Lateness(const std::vector<float>& recording, std::int64_t startNs,
                               const std::vector<Asked>& plays) const {
    const std::vector<Judged> judged =
        Judge(recording, AudioServer::kRate, startNs, plays, ReadSounds(ResourcesPath()));
    std::vector<double> late;
    for (std::size_t i = 0; i < judged.size();) {
      std::vector<double> compared;
      std::size_t next = i + 1;
      for (; next < judged.size() && judged[next].asked.ns - judged[next - 1].asked.ns < 2e9;
           ++next)
        if (judged[next].startS >= 0) compared.push_back(judged[next].lateS);
      if (judged[i].startS < 0 || compared.empty()) {
        std::printf("not heard, or nothing to measure it against: %s at %.3f s\n",
                    judged[i].asked.sound.c_str(), judged[i].startS);
      } else {
        std::sort(compared.begin(), compared.end());
        late.push_back(1000 * (judged[i].lateS - compared[compared.size() / 2]));
      }
      i = next;
    }
    return late;
  }

  std::vector<Asked> Plays() const { return ReadPlayLog(Log()); }
  fs::path Log() const { return scratch_ / ("plays" + std::to_string(runs_) + ".log"); }
  int Count(const std::string& sound) const {
    const auto p = Plays();
    return static_cast<int>(
        std::count_if(p.begin(), p.end(), [&](const Asked& a) { return a.sound == sound; }));
  }

  TempDir scratch_;
  fs::path program_;
  int quietS_;
  int runs_ = 0;
  int level_ = 2;  // in use
  AudioServer server_;
  std::string serverPids_;
  std::unique_ptr<Desk> desk_;
};

void PrintLateness(const char* what, std::vector<double> late) {
  std::sort(late.begin(), late.end());
  if (late.empty()) {
    std::printf("%s: none heard\n", what);
    return;
  }
  std::printf("%s, %zu tries: median %.0f ms, worst %.0f ms (", what, late.size(),
              late[late.size() / 2], late.back());
  for (double l : late) std::printf(" %.0f", l);
  std::printf(" )\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path program =
      argc > 1 ? fs::path(argv[1]) : ProgramPath().parent_path() / "RuvakiSendoru_listening";
  const int tries = argc > 2 ? std::atoi(argv[2]) : 20;
  const int quietS = argc > 3 ? std::atoi(argv[3]) : 15;
  Survey survey(program, quietS, argc > 5 ? fs::path(argv[4]) : fs::path(),
                argc > 5 ? argv[5] : "");
  if (!survey.Start() || !survey.StartProgram()) {
    std::fprintf(stderr, "no audio server, display or program\n");
    return 1;
  }
  std::printf(
      "| %d s idle | program CPU | program wake-ups/s | server CPU | server wake-ups/s | "
      "sink | program's streams |\n|---|---|---|---|---|---|---|\n",
      kWindowS);
  std::this_thread::sleep_for(seconds(5));
  survey.Measure("before the first sound");
  if (!survey.PlayGame()) std::printf("the game did not end\n");
  survey.Measure("after one game");
  if (!survey.PlayGame()) std::printf("the game did not end\n");
  survey.ChooseLevel(9);
  survey.Measure("muted from the menu after a game");

  survey.ChooseLevel(2);
  std::this_thread::sleep_for(seconds(1));
  {
    Recorder recorder(survey.server_, survey.scratch_ / "idle.raw");
    const std::size_t before = survey.Plays().size();
    for (int i = 0; i < tries; ++i) {
      survey.WaitForQuiet();
      survey.PlayAndCompare();
    }
    std::vector<Asked> plays = survey.Plays();
    plays.erase(plays.begin(), plays.begin() + static_cast<long>(before));
    PrintLateness("first sound after a quiet spell",
                  survey.Lateness(recorder.Stop(), recorder.StartNs(), plays));
  }
  survey.Quit();

  std::vector<double> late;
  for (int i = 0; i < tries; ++i) {
    Recorder recorder(survey.server_, survey.scratch_ / "first.raw");
    if (!survey.StartProgram()) continue;
    std::this_thread::sleep_for(seconds(1));
    survey.PlayAndCompare();
    const auto l = survey.Lateness(recorder.Stop(), recorder.StartNs(), survey.Plays());
    late.insert(late.end(), l.begin(), l.end());
    survey.Quit();
  }
  PrintLateness("first sound of a run", late);
  return 0;
}
