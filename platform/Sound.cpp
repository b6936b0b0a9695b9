#include "platform/Sound.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "platform/FolderItem.h"

namespace {
std::function<void(const Sound&)>& PlayHook() {
  static std::function<void(const Sound&)> hook;
  return hook;
}

// The sound output module beside the executable, loaded once, at the first sound played;
// nullptr when it cannot be loaded, and then every sound is silent.
struct EffectModule {
  void* (*make)(const char*);
  void (*release)(void*);
  void (*setVolume)(void*, double);
  void (*stop)(void*);
  void (*play)(void*);
  int (*playing)(void*);
  int (*parked)();
  int (*loading)();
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
    const bool complete = find(module.make, "rs_sound_effect_new") &&
                          find(module.release, "rs_sound_effect_release") &&
                          find(module.setVolume, "rs_sound_effect_set_volume") &&
                          find(module.stop, "rs_sound_effect_stop") &&
                          find(module.play, "rs_sound_effect_play") &&
                          find(module.playing, "rs_sound_effect_playing") &&
                          find(module.parked, "rs_sound_effect_parked") &&
                          find(module.loading, "rs_sound_effect_loading");
    return complete ? &module : nullptr;
  }();
  return loaded;
}

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

bool ReadAt(std::string_view bytes, std::uint64_t at, unsigned char* out, std::size_t n) {
  if (at > bytes.size() || n > bytes.size() - at) return false;
  std::memcpy(out, bytes.data() + at, n);
  return true;
}

}  // namespace

bool Sound::IsPlayableWave(std::string_view in) {
  if (in.size() < 12) return false;
  const auto size = static_cast<std::uint64_t>(in.size());

  unsigned char header[12];
  if (!ReadAt(in, 0, header, 12)) return false;
  if (std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
      std::string(reinterpret_cast<char*>(header + 8), 4) != "WAVE")
    return false;
  // The loader waits for the whole RIFF body before it reads anything.
  const std::uint64_t riffEnd = 8 + std::uint64_t{Le32(header + 4)};
  if (riffEnd > size) return false;

  bool haveFormat = false;
  std::uint32_t blockSize = 0;
  std::uint64_t at = 12;
  while (at + 8 <= riffEnd) {
    unsigned char chunk[8];
    if (!ReadAt(in, at, chunk, 8)) return false;
    const std::string id(reinterpret_cast<char*>(chunk), 4);
    const std::uint32_t length = Le32(chunk + 4);
    const std::uint64_t body = at + 8;
    if (body + length > riffEnd) return false;
    if (id == "fmt " && !haveFormat) {
      // The loader skips what follows the first 16 bytes without the pad byte of an odd length.
      if (length < 16 || length % 2 != 0) return false;
      unsigned char fmt[16];
      if (!ReadAt(in, body, fmt, 16)) return false;
      const std::uint16_t tag = Le16(fmt);
      const std::uint16_t channels = Le16(fmt + 2);
      const std::uint32_t rate = Le32(fmt + 4);
      const std::uint16_t align = Le16(fmt + 12);
      const std::uint16_t bits = Le16(fmt + 14);
      if (tag != 1 || channels == 0 || rate == 0 ||
          rate > std::uint32_t{std::numeric_limits<std::int32_t>::max()})
        return false;
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      blockSize = std::uint32_t{channels} * (bits / 8);
      if (align != blockSize) return false;
      haveFormat = true;
    } else if (id == "data") {
      // An empty data chunk makes the loader guess the length from the file size; a part of a
      // block it waits for forever.
      return haveFormat && length > 0 && length % blockSize == 0;
    }
    at = body + length + (length & 1);
  }
  return false;
}

struct Sound::Impl {
  void* effect = nullptr;  // made by the output module at the first play
};

Sound::Sound(std::string path) : impl_(std::make_unique<Impl>()), path_(std::move(path)) {}

Sound::~Sound() {
  if (impl_->effect) Module()->release(impl_->effect);
}

std::shared_ptr<Sound> Sound::Open(const std::string& path) {
  const std::optional<std::string> bytes = FolderItem(path).ReadAll();
  if (!bytes || !IsPlayableWave(*bytes)) return nullptr;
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

int Sound::ParkedForTesting() {
  const EffectModule* module = Module();
  return module ? module->parked() : 0;
}

int Sound::LoadingForTesting() {
  const EffectModule* module = Module();
  return module ? module->loading() : 0;
}
