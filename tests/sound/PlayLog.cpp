// Built into the listening build of the program, which is the program as it ships plus this: when
// RS_PLAY_LOG names a file, every sound played is appended to it as a line of the steady clock's
// nanoseconds, the sound's name and its volume; and when the mixer takes it into the stream, or
// drops it as too late, a line of the nanoseconds then, "taken" or "late", the name and the
// nanoseconds of the play it answers. The sound plays as ever.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/Sound.h"
#include "platform/SoundMixer.h"

namespace {
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const bool kLogging = [] {
  const char* path = std::getenv("RS_PLAY_LOG");
  if (!path) return false;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  static std::mutex mutex;
  static std::map<const SoundClip*, std::string> names;
  auto say = [fd](const std::string& line) {
    if (::write(fd, line.data(), line.size()) < 0) return;
  };
  Sound::SetPlayObserver([say](const Sound& s) {
    const std::string name = std::filesystem::path(s.Path()).stem().string();
    {
      std::lock_guard<std::mutex> lock(mutex);
      names[s.Clip()] = name;
    }
    say(std::to_string(NowNs()) + " " + name + " " + std::to_string(s.Volume()) + "\n");
  });
  // The mixer's times are the steady clock's microseconds.
  SoundMixer::SetObserver([say](const SoundClip& clip, bool played, double askedUs, double nowUs) {
    std::string name;
    {
      std::lock_guard<std::mutex> lock(mutex);
      const auto it = names.find(&clip);
      if (it == names.end()) return;
      name = it->second;
    }
    say(std::to_string(static_cast<std::int64_t>(nowUs * 1000)) + (played ? " taken " : " late ") +
        name + " " + std::to_string(static_cast<std::int64_t>(askedUs * 1000)) + "\n");
  });
  return true;
}();
}  // namespace
