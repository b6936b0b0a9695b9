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

#include "platform/FolderItem.h"

namespace {

using Clock = std::chrono::steady_clock;

// Another try at a stream after one could not be opened waits this long, so that a missing
// server costs one attempt now and then, not one at every sound.
constexpr auto kRetryPause = std::chrono::seconds(1);

// The audio library's side, in a module beside the executable (see platform/module).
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
    for (;;) {
      wake.wait(lock, [this] { return soundWaiting; });
      soundWaiting = false;
      lock.unlock();
      if (stream && module->failed(stream)) {
        module->close(stream);
        stream = 0;
        mixer.StopVoices();
      }
      if (!stream && module && Clock::now() >= retryAt) {
        fresh = true;
        stream = module->open(SoundMixer::kRate, SoundMixer::kChannels, &Output::Fill, this);
        if (!stream) retryAt = Clock::now() + kRetryPause;
      }
      // Sounds asked for while no stream could be had are not kept for a later one.
      if (!stream) mixer.DropWaiting();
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
  Output& out = TheOutput();
  out.mixer.Start(std::move(clip), gain);
  std::lock_guard<std::mutex> lock(out.mutex);
  if (!out.started) {
    const FolderItemPtr exe = ExecutableFile();
    const FolderItemPtr folder = exe ? exe->Parent() : nullptr;
    if (folder) out.modulePath = (folder->Path() / RS_SOUND_MODULE).lexically_normal().string();
    std::thread([&out] { out.Run(); }).detach();
    out.started = true;
  }
  out.soundWaiting = true;
  out.wake.notify_one();
}
