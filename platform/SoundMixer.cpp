#include "platform/SoundMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {
// Once turned down, the mix stays so for a while, so that the gain does not rise and fall between
// the peaks of a low tone, and rises back to full in about 200 ms: too slow to be heard as a
// tremor, quick enough that the next sound is not held down.
constexpr std::size_t kHoldFrames = SoundMixer::kRate / 50;
constexpr float kRisePerFrame = 5.0f / SoundMixer::kRate;

SoundMixer::Observer& TheObserver() {
  static SoundMixer::Observer observer;
  return observer;
}
}  // namespace

void SoundMixer::SetObserver(Observer observer) { TheObserver() = std::move(observer); }

SoundMixer::SoundMixer() {
  // Mix allocates nothing while no more clips than this play or wait at once.
  waiting_.reserve(kMaxVoices);
  taken_.reserve(kMaxVoices);
  voices_.reserve(kMaxVoices);
}

void SoundMixer::Start(std::shared_ptr<const SoundClip> clip, float gain, double askedUs) {
  if (!clip || clip->Frames() == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& w : waiting_) {
    if (w.clip == clip) {
      w.gain = gain;
      w.askedUs = askedUs;
      return;
    }
  }
  if (waiting_.size() == kMaxVoices) waiting_.erase(waiting_.begin());
  waiting_.push_back({std::move(clip), gain, 0, askedUs});
}

std::optional<double> SoundMixer::QuietSince() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (playing_ || !waiting_.empty()) return std::nullopt;
  return quietSinceUs_;
}

void SoundMixer::DropWaiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.clear();
}

void SoundMixer::Hold() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = true;
}

void SoundMixer::StopVoices() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    playing_ = false;
  }
  voices_.clear();
  limit_ = 1.0f;
  holdFrames_ = 0;
}

void SoundMixer::Mix(float* out, std::size_t frames, double nowUs) {
  {
    // Taken and playing in one step: QuietSince never sees a sound that is neither waiting nor
    // playing, so a stream is never let go for idleness with a sound just taken.
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_) {
      std::fill(out, out + frames * kChannels, 0.0f);
      return;
    }
    taken_.swap(waiting_);
    for (Voice& t : taken_) {
      const double lengthUs = 1e6 * static_cast<double>(t.clip->Frames()) / kRate;
      const bool late = nowUs - t.askedUs > std::max(lengthUs, kShortestWaitUs);
      if (TheObserver()) TheObserver()(*t.clip, !late, t.askedUs, nowUs);
      if (late) continue;
      auto same = std::find_if(voices_.begin(), voices_.end(),
                               [&](const Voice& v) { return v.clip == t.clip; });
      if (same == voices_.end() && voices_.size() == kMaxVoices) {
        // Full: the sound nearest its end gives way.
        same = std::max_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) {
          return a.frame * b.clip->Frames() < b.frame * a.clip->Frames();
        });
      }
      if (same == voices_.end()) {
        voices_.push_back(std::move(t));
      } else {
        *same = std::move(t);
      }
    }
    if (!voices_.empty()) playing_ = true;
  }
  // What was too late is let go outside the lock that Start waits on.
  taken_.clear();

  std::fill(out, out + frames * kChannels, 0.0f);
  for (Voice& v : voices_) {
    const SoundClip& c = *v.clip;
    const std::size_t n = std::min(frames, c.Frames() - v.frame);
    const float* in = c.samples.data() + v.frame * static_cast<std::size_t>(c.channels);
    for (std::size_t i = 0; i < n; ++i) {
      const float left = in[i * c.channels];
      const float right = c.channels == 2 ? in[i * 2 + 1] : left;
      out[i * 2] += v.gain * left;
      out[i * 2 + 1] += v.gain * right;
    }
    v.frame += n;
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return v.frame >= v.clip->Frames(); }),
                voices_.end());
  if (playing_ && voices_.empty()) {
    std::lock_guard<std::mutex> lock(mutex_);
    playing_ = false;
    quietSinceUs_ = nowUs;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    float* frame = out + i * kChannels;
    const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
    const float need = peak > kCeiling ? kCeiling / peak : 1.0f;
    if (need <= limit_) {
      limit_ = need;
      holdFrames_ = kHoldFrames;
    } else if (holdFrames_ > 0) {
      --holdFrames_;
    } else {
      limit_ = std::min(need, limit_ + kRisePerFrame);
    }
    frame[0] *= limit_;
    frame[1] *= limit_;
  }
}

namespace {
float SampleAt(const unsigned char* p, int bits) {
  switch (bits) {
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<std::int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    case 24: {
      const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                       static_cast<std::uint32_t>(p[1]) << 16 |
                                                       static_cast<std::uint32_t>(p[2]) << 24);
      return static_cast<float>(v / 2147483648.0);
    }
    default: {
      const std::int32_t v = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
          static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
      return static_cast<float>(v / 2147483648.0);
    }
  }
}
}  // namespace

SoundClip DecodeSamples(std::string_view data, int channels, int rate, int bits) {
  SoundClip clip;
  clip.channels = std::min(channels, 2);
  const std::size_t bytes = static_cast<std::size_t>(bits / 8);
  const std::size_t block = bytes * static_cast<std::size_t>(channels);
  const std::size_t frames = block ? data.size() / block : 0;
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  std::vector<float> own(frames * clip.channels);
  for (std::size_t f = 0; f < frames; ++f)
    for (int c = 0; c < clip.channels; ++c)
      own[f * clip.channels + c] = SampleAt(in + f * block + c * bytes, bits);
  if (rate == SoundMixer::kRate || frames == 0) {
    clip.samples = std::move(own);
    return clip;
  }
  // Linear interpolation between the file's samples: plenty for short effects.
  const double step = static_cast<double>(rate) / SoundMixer::kRate;
  const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / step);
  clip.samples.resize(outFrames * clip.channels);
  for (std::size_t f = 0; f < outFrames; ++f) {
    const double at = static_cast<double>(f) * step;
    const auto i = static_cast<std::size_t>(at);
    const std::size_t next = std::min(i + 1, frames - 1);
    const auto frac = static_cast<float>(at - static_cast<double>(i));
    for (int c = 0; c < clip.channels; ++c) {
      const float a = own[i * clip.channels + c];
      const float b = own[next * clip.channels + c];
      clip.samples[f * clip.channels + c] = a + (b - a) * frac;
    }
  }
  return clip;
}
