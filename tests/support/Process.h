#pragma once
// Child processes of the tests: each gets exactly the environment it is given, none of the test's
// own, so that nothing depends on the machine's locale or settings; each runs in a process group
// of its own, which is ended with it; and each gets only the descriptors asked for (0 to 2 and
// perhaps 3), whatever other threads of the test have open at that moment.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Env = std::map<std::string, std::string>;

// The environment every helper starts from: a search path, a UTF-8 locale and a home.
Env HelperEnv(const std::filesystem::path& home);

// What a child is started with. argv[0] without a slash is looked up on the PATH of env, not on
// the test's.
struct Launch {
  std::vector<std::string> argv{};
  Env env{};
  std::filesystem::path log{};  // stdout and stderr, appended; none: /dev/null
  int out = -1;                 // when given, stdout goes here instead (stderr still to log)
  int fd3 = -1;                 // when given, the child's descriptor 3
};

// A child process, ended with its process group when this goes.
class Process {
 public:
  Process() = default;
  explicit Process(const Launch& launch);
  ~Process() { Kill(); }
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;

  bool Started() const { return pid_ > 0 || ended_; }
  pid_t Pid() const { return pid_; }
  // Whether it still runs; once it has ended, its status is kept.
  bool Running();
  // Its exit code (128 + the signal when a signal ended it) once it has ended within limit; -1
  // while it still runs or when it never started.
  int WaitExit(std::chrono::milliseconds limit);
  // SIGTERM to the group and up to 5 s to end, then SIGKILL; the exit code as WaitExit gives it.
  int Terminate();
  // SIGKILL to the group; the exit code as WaitExit gives it (137 when the kill ended it).
  int Kill();
  // A signal to the group (SIGSTOP, SIGCONT, SIGINT, ...).
  void Signal(int signal) const;

 private:
  int ExitCode() const;

  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// Polls until done() holds or the time is up; done() is asked once more at the end.
bool WaitFor(const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::milliseconds(15000),
             std::chrono::milliseconds step = std::chrono::milliseconds(50));

// The standard output of argv run with env (stderr dropped), which is ended after limit.
std::string Output(const std::vector<std::string>& argv, const Env& env,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(20000));

// The words of a command line split at spaces, for commands without quoting.
std::vector<std::string> Words(const std::string& line);

std::string ReadFile(const std::filesystem::path& p);

// The most memory a process has held so far (VmHWM, kB); 0 once it is gone.
long PeakMemoryKb(pid_t pid);

// The times the threads that process pid has now have stopped running, waiting or put aside
// (voluntary and involuntary context switches): between two readings, how often it woke.
long ContextSwitches(pid_t pid);

// What process pid is doing now, for a failure's log: each thread's name, state and kernel stack,
// its memory, then every thread's stack as gdb sees it (none when it cannot attach).
std::string ProcessState(pid_t pid);

// Whether process pid has a handler of its own for signal by now.
bool Catches(pid_t pid, int signal);
