#include "platform/SoundOutput.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/FolderItem.h"

namespace {

using Clock = std::chrono::steady_clock;

// Another try at a stream after one could not be opened waits this long, so that a missing
// server costs one attempt now and then, not one at every sound.
constexpr auto kRetryPause = std::chrono::seconds(1);
// An open stream wakes the program and the server many times a second to feed silence, even
// paused, and keeps the sound card from suspending, so it is closed once sound has been over for
// this long: well past the quiet spells within a game (under a second between a computer's
// sounds), and as long as a desktop's server waits before it suspends the card.
constexpr auto kIdleClose = std::chrono::seconds(5);

// The audio library's side, in a module in the program's library folder (see platform/module).
struct OutputModule {
  int (*open)(int, int, void (*fill)(void*, float*, int), void*);
  int (*failed)(int);
  void (*close)(int);
};

const OutputModule* LoadModule(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static OutputModule module;
  auto find = [handle](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    return function != nullptr;
  };
  const bool complete = find(module.open, "rs_sound_output_open") &&
                        find(module.failed, "rs_sound_output_failed") &&
                        find(module.close, "rs_sound_output_close");
  return complete ? &module : nullptr;
}

// Shared by the main thread, the stream's owner thread and the library's mixing thread. It is made
// once and never destroyed: at quit the owner thread may still be waiting on a stuck server, and
// the process ends without waiting for it.
struct Output {
  SoundMixer mixer;
  std::mutex mutex;
  std::condition_variable wake;
  bool started = false;  // the owner thread runs
  bool soundWaiting = false;
  bool stopWaiting = false;
  Clock::time_point quietAt{};  // when the last sound handed over ends
  std::string modulePath;
  // The server drops the first milliseconds of a new stream, so each stream starts with a
  // buffer of silence and the sounds that opened it follow.
  std::atomic<bool> fresh{false};

  static void Fill(void* self, float* out, int frames) {
    auto& output = *static_cast<Output*>(self);
    if (output.fresh.exchange(false)) {
      std::fill(out, out + frames * SoundMixer::kChannels, 0.0f);
      return;
    }
    output.mixer.Mix(out, static_cast<std::size_t>(frames));
  }

  void Run() {
    const OutputModule* module = LoadModule(modulePath);
    int stream = 0;
    Clock::time_point retryAt{};
    std::unique_lock<std::mutex> lock(mutex);
    const auto asked = [this] { return soundWaiting || stopWaiting; };
    for (;;) {
      bool idle = false;
      if (stream)
        idle = !wake.wait_until(lock, quietAt + kIdleClose, asked);
      else
        wake.wait(lock, asked);
      const bool sound = std::exchange(soundWaiting, false);
      const bool stop = std::exchange(stopWaiting, false) || idle;
      lock.unlock();
      if (stream && (stop || module->failed(stream))) {
        module->close(stream);
        stream = 0;
        mixer.StopVoices();
      }
      if (sound && !stream && module && Clock::now() >= retryAt) {
        fresh = true;
        stream = module->open(SoundMixer::kRate, SoundMixer::kChannels, &Output::Fill, this);
        if (!stream) retryAt = Clock::now() + kRetryPause;
      }
      // Sounds asked for while no stream could be had are not kept for a later one.
      if (sound && !stream) mixer.DropWaiting();
      lock.lock();
    }
  }
};

Output& TheOutput() {
  static Output* output = new Output;
  return *output;
}

}  // namespace

void PlaySound(std::shared_ptr<const SoundClip> clip, float gain) {
  if (!clip || clip->Frames() == 0) return;
  Output& out = TheOutput();
  const auto length = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(clip->Frames()) / SoundMixer::kRate));
  out.mixer.Start(std::move(clip), gain);
  std::lock_guard<std::mutex> lock(out.mutex);
  if (!out.started) {
    const FolderItemPtr exe = ExecutableFile();
    const FolderItemPtr folder = exe ? exe->Parent() : nullptr;
    if (folder) out.modulePath = (folder->Path() / RS_SOUND_MODULE).lexically_normal().string();
    std::thread([&out] { out.Run(); }).detach();
    out.started = true;
  }
  out.quietAt = std::max(out.quietAt, Clock::now() + length);
  out.soundWaiting = true;
  out.wake.notify_one();
}

void StopSounds() {
  Output& out = TheOutput();
  out.mixer.DropWaiting();
  std::lock_guard<std::mutex> lock(out.mutex);
  if (!out.started) return;
  out.stopWaiting = true;
  out.wake.notify_one();
}
