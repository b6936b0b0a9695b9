#include "tests/sound/AudioServer.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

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
  Env env = BaseEnv(folder / "home");
  env["XDG_RUNTIME_DIR"] = (folder / "run").string();
  env["PULSE_RUNTIME_PATH"] = (folder / "run").string();
  env["PULSE_STATE_PATH"] = (folder / "state").string();
  env["XDG_CONFIG_HOME"] = (folder / "home").string();
  return env;
}
}  // namespace

AudioServer::AudioServer(const fs::path& folder) : folder_(folder) {
  for (const char* sub : {"home", "run", "state"}) fs::create_directories(folder_ / sub);
}

AudioServer::~AudioServer() { Kill(); }

bool AudioServer::Start() {
  std::error_code ec;
  fs::remove(folder_ / "native", ec);
  // No start-up script, so no module of the machine's configuration; the sink is the only
  // device, and anyone may connect to the socket. It runs at a higher priority where it may, as
  // a desktop's server does, so that a busy machine does not starve the sink.
  pid_ = Spawn(
      {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
       "--realtime=no", "--high-priority=yes", "--log-target=stderr", "--log-level=error", "-L",
       "module-null-sink sink_name=out rate=" + std::to_string(kRate), "-L",
       "module-native-protocol-unix auth-anonymous=1 socket=" + (folder_ / "native").string()},
      ServerEnv(folder_), folder_ / "server.log");
  if (pid_ <= 0) return false;
  const Env client = [&] {
    Env e = BaseEnv(folder_ / "home");
    e["PULSE_SERVER"] = Address();
    return e;
  }();
  return WaitFor(
      [&] { return Run("pactl info", client).find("Default Sink: out") != std::string::npos; },
      seconds(30), milliseconds(100));
}

void AudioServer::Kill() { ::Kill(pid_); }
void AudioServer::Pause() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}
void AudioServer::Resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

Recorder::Recorder(const AudioServer& server, const fs::path& file) : file_(file) {
  Env env = BaseEnv(file.parent_path());
  env["PULSE_SERVER"] = server.Address();
  startNs_ = SteadyNs();
  pid_ = Spawn({"parecord", "--device=out.monitor", "--rate=" + std::to_string(AudioServer::kRate),
                "--channels=1", "--format=s16le", "--raw", "--latency-msec=50", file.string()},
               env, file.string() + ".log");
  // The recording counts from when the samples flow.
  std::error_code ec;
  if (pid_ > 0 && !WaitFor([&] { return fs::file_size(file_, ec) > 0 && !ec; }, seconds(30)))
    ::Kill(pid_);
}

Recorder::~Recorder() { ::Kill(pid_); }

std::vector<float> Recorder::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGINT);
    if (!WaitFor([&] { return Ended(pid_); }, seconds(10))) ::Kill(pid_);
    pid_ = -1;
  }
  const std::string raw = ReadFile(file_);
  std::vector<float> samples(raw.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int16_t v;
    std::memcpy(&v, raw.data() + 2 * i, 2);
    samples[i] = v / 32768.0f;
  }
  return samples;
}
