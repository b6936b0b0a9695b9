#include "platform/Sound.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <type_traits>

#include "platform/FolderItem.h"

namespace {
std::function<void(const Sound&)>& PlayHook() {
  static std::function<void(const Sound&)> hook;
  return hook;
}

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// True for a RIFF/WAVE file with a PCM format chunk followed somewhere by a data chunk. Only the
// chunk headers are read; the samples are left to the player.
bool IsPcmWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 12) return false;

  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), 12)) return false;
  if (std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
      std::string(reinterpret_cast<char*>(header + 8), 4) != "WAVE")
    return false;

  bool pcm = false;
  std::streamoff at = 12;
  while (at + 8 <= size) {
    unsigned char chunk[8];
    in.seekg(at);
    if (!in.read(reinterpret_cast<char*>(chunk), 8)) return false;
    std::string id(reinterpret_cast<char*>(chunk), 4);
    std::uint32_t length = Le32(chunk + 4);
    std::streamoff body = at + 8;
    if (id == "fmt ") {
      if (length < 16 || body + 16 > size) return false;
      unsigned char fmt[16];
      if (!in.read(reinterpret_cast<char*>(fmt), 16)) return false;
      std::uint16_t tag = Le16(fmt);
      std::uint16_t channels = Le16(fmt + 2);
      std::uint32_t rate = Le32(fmt + 4);
      std::uint16_t bits = Le16(fmt + 14);
      pcm = tag == 1 && channels >= 1 && rate > 0 &&
            (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      if (!pcm) return false;
    } else if (id == "data") {
      return pcm;
    }
    // Chunks are padded to an even length.
    at = body + std::streamoff(length) + (length & 1);
  }
  return false;
}

// The sound output module beside the executable, loaded once, at the first sound played;
// nullptr when it cannot be loaded, and then every sound is silent.
struct EffectModule {
  void* (*make)(const char*);
  void (*destroy)(void*);
  void (*setVolume)(void*, double);
  void (*stop)(void*);
  void (*play)(void*);
  int (*playing)(void*);
};

const EffectModule* Module() {
  static const EffectModule* loaded = []() -> const EffectModule* {
    const FolderItemPtr exe = ExecutableFile();
    const FolderItemPtr folder = exe ? exe->Parent() : nullptr;
    if (!folder) return nullptr;
    const std::string path = (folder->Path() / "sound_effect_output.so").string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static EffectModule module;
    auto find = [handle](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      return function != nullptr;
    };
    const bool complete =
        find(module.make, "rs_sound_effect_new") &&
        find(module.destroy, "rs_sound_effect_delete") &&
        find(module.setVolume, "rs_sound_effect_set_volume") &&
        find(module.stop, "rs_sound_effect_stop") && find(module.play, "rs_sound_effect_play") &&
        find(module.playing, "rs_sound_effect_playing");
    return complete ? &module : nullptr;
  }();
  return loaded;
}
}  // namespace

struct Sound::Impl {
  void* effect = nullptr;  // made by the output module at the first play
  ~Impl() {
    if (effect) Module()->destroy(effect);
  }
};

Sound::Sound(std::string path) : impl_(std::make_unique<Impl>()), path_(std::move(path)) {}

Sound::~Sound() = default;

std::shared_ptr<Sound> Sound::Open(const std::string& path) {
  if (!IsPcmWave(path)) return nullptr;
  return std::shared_ptr<Sound>(new Sound(path));
}

void Sound::SetVolume(int volume) {
  volume_ = std::clamp(volume, 0, 100);
  if (impl_->effect) Module()->setVolume(impl_->effect, volume_ / 100.0);
}

void Sound::Play() {
  if (PlayHook()) {
    PlayHook()(*this);
    return;
  }
  // The effect is made at the first play, so a sound that is only loaded needs no audio device.
  const EffectModule* module = Module();
  if (!module) return;
  if (!impl_->effect) impl_->effect = module->make(path_.c_str());
  module->setVolume(impl_->effect, volume_ / 100.0);
  module->stop(impl_->effect);
  module->play(impl_->effect);
}

void Sound::Stop() {
  if (impl_->effect) Module()->stop(impl_->effect);
}

bool Sound::IsPlaying() const { return impl_->effect && Module()->playing(impl_->effect) != 0; }

void Sound::SetPlayHook(std::function<void(const Sound&)> hook) { PlayHook() = std::move(hook); }
