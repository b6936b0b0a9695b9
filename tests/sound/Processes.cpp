/*
 * Starts, watches and stops helper processes for the listening tests, and offers small file and
 * folder helpers. Spawn turns the Env map into an envp, looks the program up on the child's own
 * PATH and starts it with stdin from /dev/null and output appended to a log. Ended, WaitFor,
 * Terminate and Kill then poll, signal and reap it; each reap sets the caller's pid to -1, so a
 * later call does nothing. Run goes through the shell instead, and Scratch owns a temporary folder
 * for its lifetime.
 */
#include "tests/sound/Processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

Env BaseEnv(const fs::path& home) {
  return {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
          {"LANG", "C.UTF-8"},
          {"LC_ALL", "C.UTF-8"},
          {"HOME", home.string()}};
}

pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const fs::path& log, int fd3) {
  // args and envp point into argv's and entries' buffers, so both must outlive the posix_spawn
  // call.
  std::vector<std::string> entries;
  for (const auto& [k, v] : env) entries.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  // The program is looked up on the PATH given to it, not on the test's.
  std::string program = argv.at(0);
  // A name with a slash is used as given; a bare name found in no PATH folder stays bare and is
  // then taken relative to the working directory.
  if (program.find('/') == std::string::npos) {
    const auto path = env.find("PATH");
    std::istringstream dirs(path == env.end() ? "" : path->second);
    for (std::string dir; std::getline(dirs, dir, ':');) {
      if (::access((dir + "/" + program).c_str(), X_OK) == 0) {
        program = dir + "/" + program;
        break;
      }
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Listed after the open of descriptor 1, so stderr shares the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A process group of its own: a signal meant for the test does not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Blocks in waitpid until the child is reaped.
void Kill(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGCONT);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

void Terminate(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Ended reaps the child on success; if the five seconds pass, Kill resets pid itself.
  if (!WaitFor([&] { return Ended(pid); }, std::chrono::seconds(5))) {
    Kill(pid);
    return;
  }
  pid = -1;
}

bool Ended(pid_t pid, int* status) {
  int st = 0;
  const pid_t r = ::waitpid(pid, &st, WNOHANG);
  if (r == pid && status) *status = st;
  // -1 from waitpid, as for a child already reaped, also counts as ended.
  return r == pid || r < 0;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit,
             std::chrono::milliseconds step) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  // With limit 200 ms and step 50 ms this polls about four times, then once more past the
  // deadline.
  return done();
}

std::string Run(const std::string& command, const Env& env) {
  std::string prefix = "env -i";
  // env -i drops the inherited environment; timeout caps the command at 20 s and stderr is thrown
  // away.
  for (const auto& [k, v] : env) prefix += " '" + k + "=" + v + "'";
  std::string out;
  if (FILE* p = ::popen((prefix + " timeout 20 " + command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Scratch::Scratch() {
  std::string dir = (fs::temp_directory_path() / "rs-sound-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty and nothing is removed.
  if (::mkdtemp(dir.data())) path_ = dir;
}

Scratch::~Scratch() {
  // The error_code overload keeps the destructor from throwing.
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}
