/*
 * Starts and watches the tests' child processes. The Process constructor builds argv and envp from
 * a Launch, finds the program on the Launch's own PATH, and starts it with posix_spawn in a new
 * process group with default signal handling and only descriptors 0 to 2, plus 3 when asked.
 * Running, Kill and WaitExit reap through waitpid and store the raw status once in status_, which
 * ExitCode turns into a shell-style code. The remaining functions pipe back a child's output or
 * read /proc to describe a process.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using std::chrono::milliseconds;

Env HelperEnv(const fs::path& home) {
  return {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
          {"LANG", "C.UTF-8"},
          {"LC_ALL", "C.UTF-8"},
          {"HOME", home.string()}};
}

namespace {

// Searches as a shell does: a name with a slash is used as it is, otherwise the first executable
// match on PATH wins. With no match the bare name goes to posix_spawn unchanged, as a path
// relative to the current folder.
std::string LookUp(const std::string& program, const Env& env) {
  if (program.find('/') != std::string::npos) return program;
  const auto path = env.find("PATH");
  std::istringstream dirs(path == env.end() ? "" : path->second);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
  }
  return program;
}

}  // namespace

Process::Process(const Launch& launch) {
  if (launch.argv.empty()) return;
  std::vector<std::string> entries;
  for (const auto& [k, v] : launch.env) entries.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  for (const auto& a : launch.argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string program = LookUp(launch.argv[0], launch.env);
  const std::string log = launch.log.empty() ? "/dev/null" : launch.log.string();

  // A descriptor that is already 3 would keep its close-on-exec flag through dup2 onto itself.
  int fd3 = launch.fd3;
  // Example: an fd3 of 3 is copied to the lowest free descriptor from 10 up, that copy is moved
  // onto 3 in the child without close-on-exec, and it is closed again after the spawn.
  if (fd3 == 3) fd3 = ::fcntl(launch.fd3, F_DUPFD_CLOEXEC, 10);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (launch.out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, launch.out, 1);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  // Nothing else: a descriptor another thread has open (a copy of the program being written, the
  // end of another child's pipe) would otherwise live on in this child.
  posix_spawn_file_actions_addclosefrom_np(&actions, fd3 >= 0 ? 4 : 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that a signal meant for the test does not reach it and the child's own
  // children end with it; signals as a fresh process has them.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 makes the child's group id equal to its pid, which Signal relies on when it sends to
  // -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  if (posix_spawn(&pid_, program.c_str(), &actions, &attr, args.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (fd3 != launch.fd3) ::close(fd3);
}

Process::Process(Process&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      ended_(std::exchange(other.ended_, false)),
      status_(other.status_) {}

// The child this object held is killed and reaped first, so it never outlives its owner.
Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    Kill();
    pid_ = std::exchange(other.pid_, -1);
    ended_ = std::exchange(other.ended_, false);
    status_ = other.status_;
  }
  return *this;
}

// Reaps without blocking. Once it reports an end, pid_ becomes -1, so later calls return false
// without calling waitpid again.
bool Process::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  ended_ = true;
  status_ = r == pid_ ? status : -1;
  pid_ = -1;
  return false;
}

int Process::ExitCode() const {
  if (!ended_) return -1;
  if (status_ == -1) return 255;  // reaped elsewhere: the status is lost
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  // Example: SIGKILL, signal 9, gives 128 + 9 = 137, as a shell reports it.
  return 128 + WTERMSIG(status_);
}

int Process::WaitExit(milliseconds limit) {
  if (!Started()) return -1;
  // Polls Running every 10 ms. A child still running at the limit yields -1 and is left running.
  if (!WaitFor([&] { return !Running(); }, limit, milliseconds(10))) return -1;
  return ExitCode();
}

int Process::Terminate() {
  if (pid_ > 0) {
    Signal(SIGTERM);
    // A child that ignores SIGTERM, or needs longer than 5 s to end, is killed and reaped.
    if (WaitExit(milliseconds(5000)) < 0) return Kill();
  }
  return ExitCode();
}

int Process::Kill() {
  if (pid_ > 0) {
    Signal(SIGKILL);
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, 0);
    ended_ = true;
    status_ = r == pid_ ? status : -1;
    pid_ = -1;
  }
  return ExitCode();
}

void Process::Signal(int signal) const {
  if (pid_ > 0) ::kill(-pid_, signal);
}

bool WaitFor(const std::function<bool()>& done, milliseconds limit, milliseconds step) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  // One last check after the deadline, so a condition met during the final sleep still counts.
  return done();
}

std::string Output(const std::vector<std::string>& argv, const Env& env, milliseconds limit) {
  int fds[2];
  // O_CLOEXEC keeps both ends out of other children started meanwhile. This child gets the write
  // end as its stdout through dup2.
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  Process child(Launch{argv, env, {}, fds[1]});
  ::close(fds[1]);
  std::string out;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (child.Started()) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // End of file, once every writer has closed, or a read error ends the collection.
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  const auto left =
      std::chrono::duration_cast<milliseconds>(end - std::chrono::steady_clock::now());
  // The child gets whatever time is left, at least zero, to end; after that its group is killed.
  if (child.WaitExit(std::max(left, milliseconds(0))) < 0) child.Kill();
  return out;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long PeakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:" && status >> value) return value;
    // Skips the rest of each line, up to 4096 characters, so that the next token is the next
    // line's key.
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

long ContextSwitches(pid_t pid) {
  long total = 0;
  std::error_code ec;
  for (const auto& task :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec)) {
    std::istringstream status(ReadFile(task.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:"))
        total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

std::string ProcessState(pid_t pid) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::string out = "threads (name, state, waiting in):\n";
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
    std::string name = ReadFile(task.path() / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    std::string state;
    std::istringstream status(ReadFile(task.path() / "status"));
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("State:")) state = line.substr(6);
    out += "  " + task.path().filename().string() + " " + name + " " + state + " " +
           ReadFile(task.path() / "wchan") + "\n";
    std::istringstream kernel(ReadFile(task.path() / "stack"));
    for (std::string frame; std::getline(kernel, frame);) out += "    " + frame + "\n";
  }
  std::istringstream status(ReadFile(proc / "status"));
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:") || line.starts_with("VmHWM:")) out += line + "\n";
  // gdb gets a fixed environment and up to 60 s before it is killed. When it cannot attach, its
  // output holds no stacks.
  const Env env = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"LANG", "C.UTF-8"}};
  out +=
      Output({"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt 30"},
             env, milliseconds(60000));
  return out;
}

bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) == 0) {
      // SigCgt is a hexadecimal mask with bit n-1 set for signal n; for SIGTERM, 15, that is bit
      // 14.
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1)) & 1ULL;
    }
  }
  return false;
}
