#include "tests/sound/Listening.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"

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
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "pulseaudio", "pactl", "parecord"})
    ASSERT_NE(Output({"sh", "-c", std::string("command -v ") + tool}, HelperEnv(scratch_.Path())),
              "")
        << tool << " is missing (make test installs it)";
  sounds_ = ReadSounds(ResourcesPath());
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

void Listening::StartProgram(const std::string& settings, const Env& extra) {
  ASSERT_TRUE(desk_->WritePrefs(kSettingsFileName, settings));
  Env env = {{"RS_PLAY_LOG", (scratch_ / "plays.log").string()}};
  for (const auto& [k, v] : extra) env[k] = v;
  ASSERT_TRUE(desk_->StartProgram(ProgramPath().parent_path() / "RuvakiSendoru_listening",
                                  server_->Address(), env))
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
  // A game between computers can end before the sounds waited for; the next one is started as a
  // player would start it. A click while a game runs does nothing.
  auto lastClick = Clock::now();
  return WaitFor(
      [&] {
        if (Plays().size() > n) return true;
        if (Clock::now() - lastClick > seconds(1)) {
          desk_->ClickStart();
          lastClick = Clock::now();
        }
        return false;
      },
      limit, milliseconds(100));
}

std::optional<KeyQuit> Listening::QuitByKeys(milliseconds windowsGone, milliseconds exited) {
  KeyQuit quit = desk_->QuitByKeys(windowsGone, exited);
  if (quit.status != 0) {
    ADD_FAILURE() << quit.failure;
    return std::nullopt;
  }
  return quit;
}

std::vector<Judged> Listening::Judge(const std::vector<float>& recording,
                                     std::int64_t startNs) const {
  return ::Judge(recording, AudioServer::kRate, startNs, Plays(), sounds_);
}

std::vector<Judged> Listening::HearNextPlays(std::size_t more) {
  Recorder recorder(*server_, scratch_ / "after.raw");
  if (!recorder.Started()) {
    ADD_FAILURE() << "the recorder did not start";
    return {};
  }
  if (!WaitForPlays(Plays().size() + more, seconds(120))) {
    ADD_FAILURE() << "the game stood still";
    return {};
  }
  std::this_thread::sleep_for(seconds(1));
  const std::vector<float> recording = recorder.Stop();
  return Judge(recording, recorder.StartNs());
}
