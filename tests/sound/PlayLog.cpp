// Built into the listening build of the program, which is the program as it ships plus this: when
// RS_PLAY_LOG names a file, every sound played is appended to it as a line of the steady clock's
// nanoseconds, the sound's name and its volume. The sound plays as ever.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Sound.h"

namespace {
const bool kLogging = [] {
  const char* path = std::getenv("RS_PLAY_LOG");
  if (!path) return false;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  Sound::SetPlayObserver([fd](const Sound& s) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    const std::string line = std::to_string(ns) + " " +
                             std::filesystem::path(s.Path()).stem().string() + " " +
                             std::to_string(s.Volume()) + "\n";
    if (::write(fd, line.data(), line.size()) < 0) return;
  });
  return true;
}();
}  // namespace
