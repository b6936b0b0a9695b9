#include "tests/sound/AudioServer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "tests/support/Program.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

namespace {
Env ServerEnv(const fs::path& folder) {
  Env env = HelperEnv(folder / "home");
  env["XDG_RUNTIME_DIR"] = (folder / "run").string();
  env["PULSE_RUNTIME_PATH"] = (folder / "run").string();
  env["PULSE_STATE_PATH"] = (folder / "state").string();
  env["XDG_CONFIG_HOME"] = (folder / "home").string();
  return env;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

AudioServer::AudioServer(const fs::path& folder) : folder_(folder) {
  for (const char* sub : {"home", "run", "state"}) fs::create_directories(folder_ / sub);
}

bool AudioServer::Start() {
  std::error_code ec;
  fs::remove(folder_ / "native", ec);
  logFrom_ = fs::file_size(folder_ / "server.log", ec);
  if (ec) logFrom_ = 0;
  // No start-up script, so no module of the machine's configuration; the sink is the only
  // device, and anyone may connect to the socket. It runs at a higher priority where it may, as
  // a desktop's server does, so that a busy machine does not starve the sink, and suspends the
  // sink after the desktop's default five seconds without a stream. Its debug log is the one that
  // tells of streams running dry, each line timed.
  daemon_ = Process(Launch{
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
       "--realtime=no", "--high-priority=yes", "--log-target=stderr", "--log-level=debug",
       "--log-time=1", "-L", "module-null-sink sink_name=out rate=" + std::to_string(kRate), "-L",
       "module-native-protocol-unix auth-anonymous=1 socket=" + (folder_ / "native").string(), "-L",
       "module-suspend-on-idle"},
      ServerEnv(folder_),
      folder_ / "server.log"});
  if (!daemon_.Running()) return false;
  const Env client = ClientEnv();
  const bool up = WaitFor(
      [&] {
        return Output({"pactl", "info"}, client).find("Default Sink: out") != std::string::npos;
      },
      seconds(30), milliseconds(100));
  return up;
}

std::string AudioServer::CurrentLog() const {
  const std::string log = Log();
  return logFrom_ <= log.size() ? log.substr(logFrom_) : log;
}

Env AudioServer::ClientEnv() const {
  Env env = HelperEnv(folder_ / "home");
  env["PULSE_SERVER"] = Address();
  return env;
}

std::string AudioServer::SinkState() const {
  // The last word of "0	out	module-null-sink.c	s16le 2ch 48000Hz	SUSPENDED".
  const std::vector<std::string> words =
      Words(Output({"pactl", "list", "sinks", "short"}, ClientEnv()));
  return words.empty() ? "" : words.back();
}

int AudioServer::StreamsOf(pid_t pid) const {
  const std::string list = Output({"pactl", "list", "sink-inputs"}, ClientEnv());
  return Occurrences(list, "application.process.id = \"" + std::to_string(pid) + "\"");
}

int AudioServer::StreamsMade() const { return Occurrences(CurrentLog(), "Created input "); }

void AudioServer::Kill() { daemon_.Kill(); }
void AudioServer::Pause() { daemon_.Signal(SIGSTOP); }
void AudioServer::Resume() { daemon_.Signal(SIGCONT); }

ControlStream::ControlStream(const AudioServer& server, const fs::path& log) : log_(log) {
  Env env = HelperEnv(log.parent_path());
  env["PULSE_SERVER"] = server.Address();
  Launch launch{{(ProgramPath().parent_path() / "sound_control_stream").string()}, env, log};
  client_ = Process(launch);
  // It says "playing" once the server has taken its stream.
  started_ = WaitFor(
      [&] { return !client_.Running() || ReadFile(log_).find("playing\n") != std::string::npos; },
      seconds(30));
  started_ = started_ && client_.Running();
}

std::vector<AudioServer::Span> ControlStream::Dry() const {
  std::vector<AudioServer::Span> spans;
  std::istringstream lines(ReadFile(log_));
  for (std::string word; lines >> word;) {
    AudioServer::Span s;
    if (word == "dry" && lines >> s.fromNs >> s.toNs) spans.push_back(s);
  }
  return spans;
}

Recorder::Recorder(const AudioServer& server, const fs::path& file) : file_(file) {
  Env env = HelperEnv(file.parent_path());
  env["PULSE_SERVER"] = server.Address();
  startNs_ = SteadyNs();
  parecord_ = Process(
      Launch{{"parecord", "--device=out.monitor", "--rate=" + std::to_string(AudioServer::kRate),
              "--channels=1", "--format=s16le", "--raw", "--latency-msec=50", file.string()},
             env,
             file.string() + ".log"});
  // The recording counts from when the samples flow.
  std::error_code ec;
  if (parecord_.Running() &&
      !WaitFor([&] { return fs::file_size(file_, ec) > 0 && !ec; }, seconds(30)))
    parecord_.Kill();
}

std::vector<float> Recorder::Stop() {
  // A recording holds no more time than has passed since the recorder started, unless the server
  // had been stopped: resumed, it renders the time it missed in one go, and a recorder that has
  // just connected may get that burst, which puts every later sample out of time by its length.
  // Samples beyond the time passed are that burst, at the head; they are dropped.
  std::uintmax_t burst = 0;
  if (parecord_.Running()) {
    std::error_code ec;
    const std::uintmax_t held = fs::file_size(file_, ec) / 2;
    const auto passed =
        static_cast<std::uintmax_t>((SteadyNs() - startNs_) * AudioServer::kRate / 1'000'000'000);
    if (!ec && held > passed) burst = held - passed;
    parecord_.Signal(SIGINT);
    if (parecord_.WaitExit(seconds(10)) < 0) parecord_.Kill();
  }
  const std::string raw = ReadFile(file_);
  const std::size_t skip =
      static_cast<std::size_t>(std::min<std::uintmax_t>(burst, raw.size() / 2));
  std::vector<float> samples(raw.size() / 2 - skip);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int16_t v;
    std::memcpy(&v, raw.data() + 2 * (skip + i), 2);
    samples[i] = v / 32768.0f;
  }
  return samples;
}
