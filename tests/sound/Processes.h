#pragma once
// Helper processes of the listening tests: each gets exactly the environment given here, none of
// the test's own, so that nothing depends on the machine's locale or settings.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using Env = std::map<std::string, std::string>;

// The environment every helper starts from: a search path, a UTF-8 locale and home.
Env BaseEnv(const std::filesystem::path& home);

// Starts argv (looked up on PATH) with env; stdout and stderr go to log (appended). fd3, when
// given, becomes descriptor 3 of the child. -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const std::filesystem::path& log,
            int fd3 = -1);

// SIGKILL and reap; nothing when pid is not positive.
void Kill(pid_t& pid);
// SIGTERM, up to five seconds to end, then SIGKILL.
void Terminate(pid_t& pid);
// Whether the child has ended; reaps it and stores its wait status.
bool Ended(pid_t pid, int* status = nullptr);

// Polls until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit,
             std::chrono::milliseconds step = std::chrono::milliseconds(50));

// Output of a command line (the shell's quoting) run with env only, for at most 20 s.
std::string Run(const std::string& command, const Env& env);

std::string ReadFile(const std::filesystem::path& p);

// A fresh folder under the temporary folder, removed with its content.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// What the program's libraries keep to its end, for the leak check's suppressions: the X client
// library a buffer, and the audio server's client library what its thread holds; the program does
// not wait for that thread at quit, as a stuck server would hold the quit up.
inline constexpr char kLeaksOfLibraries[] = "leak:libdbus-1.so\nleak:libpulse.so\n";
