#include "platform/SoundOutput.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/FolderItem.h"

namespace {

using Clock = std::chrono::steady_clock;

// The audio library's side, in a module in the program's library folder (see platform/module),
// loaded at the first stream by the thread that opens it.
class ModuleDevice : public SoundDevice {
 public:
  explicit ModuleDevice(std::string path) : path_(std::move(path)) {}
  int Open(void (*fill)(void*, float*, int), void* self) override {
    if (!loaded_) Load();
    return complete_ ? open_(SoundMixer::kRate, SoundMixer::kChannels, fill, self) : 0;
  }
  bool Failed(int stream) override { return failed_(stream) != 0; }
  void Close(int stream) override { close_(stream); }

 private:
  void Load() {
    loaded_ = true;
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    auto find = [handle](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      return function != nullptr;
    };
    complete_ = find(open_, "rs_sound_output_open") && find(failed_, "rs_sound_output_failed") &&
                find(close_, "rs_sound_output_close");
  }

  std::string path_;
  bool loaded_ = false;
  bool complete_ = false;
  int (*open_)(int, int, void (*)(void*, float*, int), void*) = nullptr;
  int (*failed_)(int) = nullptr;
  void (*close_)(int) = nullptr;
};

double SteadyUs() {
  return std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
}

// Shared by the main thread, the stream's owner thread and the library's mixing thread. It is made
// at the first sound and never destroyed: at quit the owner thread may still be waiting on a stuck
// server, and the process ends without waiting for it.
std::atomic<SoundOutput*> gOutput{nullptr};

SoundOutput& TheOutput() {
  static SoundOutput* output = [] {
    const FolderItemPtr exe = ExecutableFile();
    const FolderItemPtr folder = exe ? exe->Parent() : nullptr;
    const std::string path =
        folder ? (folder->Path() / RS_SOUND_MODULE).lexically_normal().string() : "";
    auto* made = new SoundOutput(std::make_unique<ModuleDevice>(path), SteadyUs);
    std::thread([made] { made->Run(); }).detach();
    gOutput = made;
    return made;
  }();
  return *output;
}

}  // namespace

SoundOutput::SoundOutput(std::unique_ptr<SoundDevice> device, std::function<double()> now)
    : device_(std::move(device)), now_(std::move(now)) {}

void SoundOutput::Fill(void* self, float* out, int frames) {
  auto& output = *static_cast<SoundOutput*>(self);
  if (output.fresh_.exchange(false)) {
    std::fill(out, out + frames * SoundMixer::kChannels, 0.0f);
    return;
  }
  output.mixer_.Mix(out, static_cast<std::size_t>(frames), output.now_());
}

void SoundOutput::Play(std::shared_ptr<const SoundClip> clip, float gain) {
  if (!clip || clip->Frames() == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  mixer_.Start(std::move(clip), gain, now_());
  soundWaiting_ = true;
  wake_.notify_one();
}

void SoundOutput::Stop() {
  mixer_.DropWaiting();
  std::lock_guard<std::mutex> lock(mutex_);
  stopWaiting_ = true;
  wake_.notify_one();
}

double SoundOutput::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool sound = std::exchange(soundWaiting_, false);
  bool stop = std::exchange(stopWaiting_, false);
  double due = kNever;
  if (stream_ && !stop) {
    // Decided under the lock that Play starts sounds under, so that no sound is left waiting in a
    // stream let go for idleness.
    const std::optional<double> quiet = mixer_.QuietSince();
    const double now = now_();
    if (quiet && now >= *quiet + kIdleCloseUs)
      stop = true;
    else
      due = quiet ? *quiet + kIdleCloseUs : now + kIdleCloseUs;
  }
  // Any sound started from here on is for the next stream.
  if (stream_ && stop) mixer_.Hold();
  lock.unlock();
  if (stream_ && (stop || device_->Failed(stream_))) {
    device_->Close(stream_);
    stream_ = 0;
    mixer_.StopVoices();
    due = kNever;
  }
  if (sound && !stream_ && now_() >= retryAtUs_) {
    fresh_ = true;
    stream_ = device_->Open(&SoundOutput::Fill, this);
    if (stream_)
      due = now_() + kIdleCloseUs;
    else
      retryAtUs_ = now_() + kRetryPauseUs;
  }
  // Sounds asked for while no stream could be had are not kept for a later one.
  if (sound && !stream_) mixer_.DropWaiting();
  return due;
}

void SoundOutput::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  double due = kNever;
  for (;;) {
    const auto asked = [this] { return soundWaiting_ || stopWaiting_; };
    if (due == kNever) {
      wake_.wait(lock, asked);
    } else {
      const double wait = std::max(0.0, due - now_());
      wake_.wait_for(lock, std::chrono::duration<double, std::micro>(wait), asked);
    }
    lock.unlock();
    due = Serve();
    lock.lock();
  }
}

void PlaySound(std::shared_ptr<const SoundClip> clip, float gain) {
  if (!clip || clip->Frames() == 0) return;
  TheOutput().Play(std::move(clip), gain);
}

void StopSounds() {
  // Nothing to stop before the first sound.
  if (SoundOutput* output = gOutput) output->Stop();
}
