/*
 * Loads a short WAVE effect, checks its RIFF layout against Sound's bounds before anything is
 * decoded, and hands the decoded clip to the mixer through PlaySound. ParseWave does the checking
 * for both Open and IsPlayableWave, and DecodeSamples then turns the samples it found into a
 * shared clip. Tests can replace output with a hook or watch plays through an observer, both kept
 * in function-local statics.
 */
#include "platform/Sound.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/FolderItem.h"
#include "platform/SoundMixer.h"
#include "platform/SoundOutput.h"

namespace {
std::function<void(const Sound&)>& PlayHook() {
  static std::function<void(const Sound&)> hook;
  return hook;
}
std::function<void(const Sound&)>& PlayObserver() {
  static std::function<void(const Sound&)> observer;
  return observer;
}

std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Copies n bytes from offset at, answering false instead of reading past the end; it is written as
// n > size - at so the sum cannot overflow.
bool ReadAt(std::string_view bytes, std::uint64_t at, unsigned char* out, std::size_t n) {
  if (at > bytes.size() || n > bytes.size() - at) return false;
  std::memcpy(out, bytes.data() + at, n);
  return true;
}

struct Wave {
  int channels;
  int rate;
  int bits;
  std::string_view data;
};

// The format and samples of a playable file; nullopt for any other (see IsPlayableWave).
std::optional<Wave> ParseWave(std::string_view in) {
  if (in.size() < 12 || in.size() > Sound::kMaxFileBytes) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(in.size());

  unsigned char header[12];
  if (!ReadAt(in, 0, header, 12)) return std::nullopt;
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    return std::nullopt;
  // The RIFF size counts from byte 8, so a length field of 36 ends the body at byte 44, which must
  // not pass the file's end.
  const std::uint64_t riffEnd = 8 + std::uint64_t{Le32(header + 4)};
  if (riffEnd > size) return std::nullopt;

  std::optional<Wave> wave;
  std::uint32_t blockSize = 0;
  std::uint64_t at = 12;
  // Chunks are walked in order; the first fmt chunk wins, and any later one is skipped like an
  // unknown chunk.
  while (at + 8 <= riffEnd) {
    unsigned char chunk[8];
    if (!ReadAt(in, at, chunk, 8)) return std::nullopt;
    const std::uint32_t length = Le32(chunk + 4);
    const std::uint64_t body = at + 8;
    if (body + length > riffEnd) return std::nullopt;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !wave) {
      if (length < 16 || length % 2 != 0) return std::nullopt;
      unsigned char fmt[16];
      if (!ReadAt(in, body, fmt, 16)) return std::nullopt;
      const std::uint16_t tag = Le16(fmt);
      const std::uint16_t channels = Le16(fmt + 2);
      const std::uint32_t rate = Le32(fmt + 4);
      const std::uint16_t align = Le16(fmt + 12);
      const std::uint16_t bits = Le16(fmt + 14);
      if (tag != 1 || channels == 0 || channels > Sound::kMaxChannels ||
          rate < std::uint32_t{Sound::kMinRate} || rate > std::uint32_t{Sound::kMaxRate})
        return std::nullopt;
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
      // Bytes per frame: two 16-bit channels give 4, which the header's block align must equal.
      blockSize = std::uint32_t{channels} * (bits / 8);
      if (align != blockSize) return std::nullopt;
      wave = Wave{channels, static_cast<int>(rate), bits, {}};
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Data before fmt, empty data, or data ending in a partial block is refused.
      if (!wave || length == 0 || length % blockSize != 0) return std::nullopt;
      // Decoded at the mixer's rate the sound keeps its length, so bounding the length bounds
      // what decoding allocates.
      if (length / blockSize > std::uint64_t(wave->rate) * Sound::kMaxSeconds) return std::nullopt;
      wave->data = in.substr(body, length);
      return wave;
    }
    // A chunk with an odd length carries one pad byte, so a chunk at 12 with a 5-byte body puts
    // the next at 26.
    at = body + length + (length & 1);
  }
  // No data chunk was found within the RIFF body.
  return std::nullopt;
}

}  // namespace

bool Sound::IsPlayableWave(std::string_view bytes) { return ParseWave(bytes).has_value(); }

Sound::Sound(std::string path, std::shared_ptr<const SoundClip> clip)
    : path_(std::move(path)), clip_(std::move(clip)) {}

Sound::~Sound() = default;

std::shared_ptr<Sound> Sound::Open(const std::string& path) {
  const std::optional<std::string> bytes = FolderItem(path).ReadAll(kMaxFileBytes);
  if (!bytes) return nullptr;
  const std::optional<Wave> wave = ParseWave(*bytes);
  if (!wave) return nullptr;
  auto clip = std::make_shared<const SoundClip>(
      DecodeSamples(wave->data, wave->channels, wave->rate, wave->bits));
  return std::shared_ptr<Sound>(new Sound(path, std::move(clip)));
}

void Sound::SetVolume(int volume) { volume_ = std::clamp(volume, 0, 100); }

void Sound::Play() {
  // A hook replaces output entirely; the observer only watches.
  if (PlayHook()) {
    PlayHook()(*this);
    return;
  }
  if (PlayObserver()) PlayObserver()(*this);
  // Volume maps to a gain of 0.0 to 1.0, so 50 gives 0.5.
  PlaySound(clip_, static_cast<float>(volume_) / 100.0f);
}

void Sound::StopAll() { StopSounds(); }

void Sound::SetPlayHook(std::function<void(const Sound&)> hook) { PlayHook() = std::move(hook); }

void Sound::SetPlayObserver(std::function<void(const Sound&)> observer) {
  PlayObserver() = std::move(observer);
}
