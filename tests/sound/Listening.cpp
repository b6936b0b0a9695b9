#include "tests/sound/Listening.h"

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "tests/support/ProgramUnderTest.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::string ComputerGameAtLevel(char level) {
  std::string s = "03231050305030";
  s[4] = level;
  return s;
}

void Listening::SetUp() {
  ASSERT_FALSE(scratch_.Path().empty()) << "no temporary folder";
  for (const char* tool :
       {"Xvfb", "openbox", "xdotool", "xprop", "pulseaudio", "pactl", "parecord"})
    ASSERT_EQ(
        ::Run(std::string("sh -c \"command -v ") + tool + "\"", BaseEnv(scratch_.Path())).empty(),
        false)
        << tool << " is missing (make test installs it)";
  sounds_ = ReadSounds(ProgramPath().parent_path().parent_path() / "Resources");
  server_ = std::make_unique<AudioServer>(scratch_ / "audio");
  ASSERT_TRUE(server_->Start()) << "the audio server did not start:\n" << server_->Log();
  desk_ = std::make_unique<Desk>(scratch_ / "desk");
  ASSERT_TRUE(desk_->Up()) << "no display with a window manager:\n" << desk_->Logs();
}

void Listening::TearDown() {
  if (HasFailure() && desk_) std::fprintf(stderr, "%s", desk_->Logs().c_str());
  if (HasFailure() && server_) std::fprintf(stderr, "audio server:\n%s\n", server_->Log().c_str());
  desk_.reset();
  server_.reset();
}

Env Listening::ProgramEnv(const std::string& address) const {
  const fs::path suppressions = scratch_ / "lsan.supp";
  std::ofstream(suppressions) << kLeaksOfLibraries;
  return {{"PULSE_SERVER", address},
          {"RS_PLAY_LOG", (scratch_ / "plays.log").string()},
          {"ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1"},
          {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + suppressions.string()},
          {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"}};
}

void Listening::StartProgram(const std::string& settings, const Env& extra) {
  desk_->WritePrefs("RuvakiSendoruの設定", settings);
  Env env = ProgramEnv(server_->Address());
  for (const auto& [k, v] : extra) env[k] = v;
  ASSERT_TRUE(desk_->StartProgram(ProgramPath().parent_path() / "RuvakiSendoru_listening", env))
      << "the main window did not show";
}

int Listening::PlaysOf(const std::string& sound) const {
  const auto plays = Plays();
  return static_cast<int>(
      std::count_if(plays.begin(), plays.end(), [&](const Asked& a) { return a.sound == sound; }));
}

bool Listening::PlayUntilEndSounds(int games, seconds limit) {
  return WaitFor(
      [&] {
        if (PlaysOf("EndSnd") >= games) return true;
        desk_->ClickStart();
        return false;
      },
      limit, milliseconds(1000));
}

bool Listening::WaitForPlays(std::size_t n, seconds limit) {
  return WaitFor([&] { return Plays().size() > n; }, limit, milliseconds(100));
}

std::optional<milliseconds> Listening::QuitByKeys() {
  desk_->Activate();
  const auto before = Clock::now();
  desk_->Keys("ctrl+q");
  const int status = desk_->WaitForExit(seconds(10));
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return std::chrono::duration_cast<milliseconds>(Clock::now() - before);
}

std::vector<Judged> Listening::Judge(const std::vector<float>& recording,
                                     std::int64_t startNs) const {
  return ::Judge(recording, AudioServer::kRate, startNs, Plays(), sounds_);
}
