#pragma once
// A private audio server for one test: a PulseAudio daemon with a null sink, its own socket,
// runtime and state folders and no configuration of the machine's, which a recorder listens to.
// As a desktop's server, it suspends the sink once no stream has played to it for a while.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Process.h"

class AudioServer {
 public:
  static constexpr int kRate = 48000;  // of the sink, and of every recording

  explicit AudioServer(const std::filesystem::path& folder);
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  // Starts the daemon (again, on the same socket, after Kill); false when it does not come up.
  bool Start();
  void Kill();
  void Pause();   // SIGSTOP: the server hangs
  void Resume();  // SIGCONT
  // What a client puts in PULSE_SERVER to reach it.
  std::string Address() const { return "unix:" + (folder_ / "native").string(); }
  std::string Log() const { return ReadFile(folder_ / "server.log"); }
  pid_t Pid() const { return daemon_.Pid(); }
  // The sink's state as the server tells it: "RUNNING", "IDLE" or "SUSPENDED".
  std::string SinkState() const;
  // How many playback streams process pid has on the server.
  int StreamsOf(pid_t pid) const;
  // A stretch of time on the steady clock, in nanoseconds.
  struct Span {
    std::int64_t fromNs = 0, toNs = 0;
  };
  // How many playback streams have been made since the server last started.
  int StreamsMade() const;

 private:
  Env ClientEnv() const;

  // The log since the last start.
  std::string CurrentLog() const;

  std::filesystem::path folder_;
  Process daemon_;
  std::uintmax_t logFrom_ = 0;
};

// A stream of silence played beside the program on the same server, by a client of the test's own
// whose stream is as the program's (format, buffer) and runs at a lower priority: a machine busy
// enough to keep the program's stream from the processor, or the server from its sink, for longer
// than the buffer lasts keeps this one dry first, and a stretch that only the program's stream
// lost is the program's doing. It plays from Started until it goes, or until the server does.
class ControlStream {
 public:
  ControlStream(const AudioServer& server, const std::filesystem::path& log);
  ControlStream(const ControlStream&) = delete;
  ControlStream& operator=(const ControlStream&) = delete;

  // Whether it plays (false, with the reason in Log, when the server took no stream).
  bool Started() const { return started_; }
  // The stretches in which the server found it dry, each from its last write before the pause
  // that caused it to when the server played it again: a stretch may start up to a buffer sooner
  // than the server's silence did, never later.
  std::vector<AudioServer::Span> Dry() const;
  std::string Log() const { return ReadFile(log_); }

 private:
  std::filesystem::path log_;
  Process client_;
  bool started_ = false;
};

// Records the null sink's monitor, mono, 16-bit, at AudioServer::kRate, from its start to Stop.
class Recorder {
 public:
  Recorder(const AudioServer& server, const std::filesystem::path& file);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  bool Started() { return parecord_.Running(); }
  // The steady clock's time in nanoseconds just before the recorder started.
  std::int64_t StartNs() const { return startNs_; }
  // Ends the recording and returns its samples in -1..1, the first taken no sooner than StartNs.
  std::vector<float> Stop();

 private:
  std::filesystem::path file_;
  Process parecord_;
  std::int64_t startNs_ = 0;
};

std::int64_t SteadyNs();
