#include "platform/Sound.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include <QSoundEffect>
#include <QUrl>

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
}  // namespace

struct Sound::Impl {
  std::unique_ptr<QSoundEffect> effect;
};

Sound::Sound(std::string path) : impl_(std::make_unique<Impl>()), path_(std::move(path)) {}

Sound::~Sound() = default;

std::shared_ptr<Sound> Sound::Open(const std::string& path) {
  if (!IsPcmWave(path)) return nullptr;
  return std::shared_ptr<Sound>(new Sound(path));
}

void Sound::SetVolume(int volume) {
  volume_ = std::clamp(volume, 0, 100);
  if (impl_->effect) impl_->effect->setVolume(volume_ / 100.0);
}

void Sound::Play() {
  if (PlayHook()) {
    PlayHook()(*this);
    return;
  }
  // The effect is made at the first play, so a sound that is only loaded needs no audio device.
  if (!impl_->effect) {
    impl_->effect = std::make_unique<QSoundEffect>();
    impl_->effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path_)));
  }
  impl_->effect->setVolume(volume_ / 100.0);
  impl_->effect->stop();
  impl_->effect->play();
}

void Sound::Stop() {
  if (impl_->effect) impl_->effect->stop();
}

bool Sound::IsPlaying() const { return impl_->effect && impl_->effect->isPlaying(); }

void Sound::SetPlayHook(std::function<void(const Sound&)> hook) { PlayHook() = std::move(hook); }
