// Start-up benchmark: launches each program given on the command line in turns, and reports the
// median time from launch to its first painted window and its resident memory after an idle
// period, each also as a ratio to the last program, the baseline. The programs report their first
// paint through RS_FIRST_PAINT_PROBE; each launch gets a fresh, empty preferences (and runtime)
// folder. Run it on a display of its own (Xvfb).
//
//   startup_bench [--runs N] [--idle SECONDS] PROGRAM... BASELINE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double startMs = 0;
  double cpuMs = 0;  // processor time of all its threads, ended ones too, up to the first paint
  double rssMb = 0;
  int threads = 0;
};

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// VmRSS (kB) and Threads of a running process.
void ReadStatus(pid_t pid, Sample& s) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "VmRSS:") {
      double kb = 0;
      fields >> kb;
      s.rssMb = kb / 1024.0;
    } else if (key == "Threads:") {
      fields >> s.threads;
    }
  }
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// One launch; false when the program exited or painted nothing within ten seconds.
bool Launch(const std::string& program, double idleSeconds, Sample& out) {
  char dirTemplate[] = "/tmp/rs-startup-XXXXXX";
  if (!mkdtemp(dirTemplate)) return false;
  const std::string configDir = dirTemplate;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const bool replaced = std::strncmp(*e, "XDG_CONFIG_HOME=", 16) == 0 ||
                          std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) == 0;
    if (!replaced) env.emplace_back(*e);
  }
  env.push_back("XDG_CONFIG_HOME=" + configDir);
  env.push_back("XDG_RUNTIME_DIR=" + configDir);
  env.push_back("RS_FIRST_PAINT_PROBE=1");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  // Each launch starts on a settled machine: what the last program wrote on its way out is on
  // disk, and the display has had a moment to tidy up after it.
  sync();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  pid_t pid = 0;
  const long long launched = MonotonicNs();
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  bool ok = rc == 0;

  long long painted = 0;
  std::string buffer;
  while (ok && painted == 0) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) {
      ok = false;
      break;
    }
    char chunk[256];
    const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
    if (n <= 0) {
      ok = false;
      break;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    const size_t at = buffer.find("first-paint ");
    if (at != std::string::npos && buffer.find('\n', at) != std::string::npos) {
      painted = std::atoll(buffer.c_str() + at + 12);
      const size_t cpuAt = buffer.find(" cpu ", at);
      if (cpuAt != std::string::npos)
        out.cpuMs = static_cast<double>(std::atoll(buffer.c_str() + cpuAt + 5)) / 1e6;
    }
  }
  if (ok) {
    out.startMs = static_cast<double>(painted - launched) / 1e6;
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    ReadStatus(pid, out);
  }
  if (pid > 0) Stop(pid);
  close(pipeFds[0]);
  std::error_code ignored;
  std::filesystem::remove_all(configDir, ignored);
  return ok;
}

// The value below which the fraction q of the samples lie, interpolated between neighbours.
template <class F>
double Quantile(const std::vector<Sample>& samples, F field, double q) {
  std::vector<double> v;
  for (const Sample& s : samples) v.push_back(field(s));
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t below = static_cast<size_t>(at);
  if (below + 1 >= v.size()) return v.back();
  return v[below] + (at - static_cast<double>(below)) * (v[below + 1] - v[below]);
}

template <class F>
double Median(const std::vector<Sample>& samples, F field) {
  return Quantile(samples, field, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  double idle = 3;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--idle" && i + 1 < argc) {
      idle = std::max(0.0, std::atof(argv[++i]));
    } else {
      programs.push_back(arg);
    }
  }
  if (programs.size() < 2) {
    std::fprintf(stderr, "usage: %s [--runs N] [--idle SECONDS] PROGRAM... BASELINE\n", argv[0]);
    return 2;
  }
  const size_t count = programs.size();

  std::vector<std::vector<Sample>> samples(count);
  Sample warmUp;
  for (const std::string& p : programs) {
    if (!Launch(p, 0, warmUp)) {
      std::fprintf(stderr, "%s did not report its first paint\n", p.c_str());
      return 1;
    }
  }
  // Rotating which goes first, so that none always follows another.
  for (int round = 0; round < runs; ++round) {
    for (size_t k = 0; k < count; ++k) {
      const size_t which = (static_cast<size_t>(round) + k) % count;
      Sample s;
      if (!Launch(programs[which], idle, s)) {
        std::fprintf(stderr, "%s did not report its first paint\n", programs[which].c_str());
        return 1;
      }
      samples[which].push_back(s);
    }
  }

  const auto start = [](const Sample& s) { return s.startMs; };
  const auto cpu = [](const Sample& s) { return s.cpuMs; };
  const auto rss = [](const Sample& s) { return s.rssMb; };
  const auto threads = [](const Sample& s) { return static_cast<double>(s.threads); };
  std::printf(
      "Start-up, median of %d launches each: time from launch to the first painted window\n"
      "(on the clock, and processor time), resident memory after %.1f s idle, threads;\n"
      "the middle half of the launches painted within the range shown\n",
      runs, idle);
  const std::vector<Sample>& base = samples[count - 1];
  for (size_t i = 0; i < count; ++i) {
    std::printf(
        "  %s\n"
        "    first paint %6.1f ms (processor %6.1f ms)   RSS %6.2f MB   threads %.0f\n"
        "    middle half %6.1f to %6.1f ms\n",
        programs[i].c_str(), Median(samples[i], start), Median(samples[i], cpu),
        Median(samples[i], rss), Median(samples[i], threads), Quantile(samples[i], start, 0.25),
        Quantile(samples[i], start, 0.75));
    if (i + 1 < count) {
      std::printf("    ratio to the baseline: time %.3f (processor %.3f), memory %.3f\n",
                  Median(samples[i], start) / Median(base, start),
                  Median(samples[i], cpu) / Median(base, cpu),
                  Median(samples[i], rss) / Median(base, rss));
      // Launched in the same round, a program and the baseline meet the same load on the machine.
      std::vector<Sample> paired;
      for (size_t round = 0; round < base.size(); ++round)
        paired.push_back({samples[i][round].startMs / base[round].startMs, 0, 0, 0});
      std::printf(
          "    time over the baseline's in the same round: median %.3f, middle half %.3f to "
          "%.3f\n",
          Median(paired, start), Quantile(paired, start, 0.25), Quantile(paired, start, 0.75));
    }
  }
  return 0;
}
