#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

// The samples of one sound at the mixer's rate: one channel, or two interleaved, in -1..1.
struct SoundClip {
  int channels = 1;
  std::vector<float> samples;
  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// Mixes the sounds started on it into one stereo stream. Start may be called from any thread and
// only hands the sound over; Mix runs on the output's thread and takes what was handed over at
// the start of each buffer. A clip started again restarts from its beginning; different clips
// overlap.
class SoundMixer {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr std::size_t kMaxVoices = 32;

  SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  void Start(std::shared_ptr<const SoundClip> clip, float gain);
  // Forgets what was started but not yet taken by Mix.
  void DropWaiting();
  // Silences every sound that is playing; only while Mix cannot run.
  void StopVoices();
  // Fills frames stereo frames.
  void Mix(float* out, std::size_t frames);

 private:
  struct Voice {
    std::shared_ptr<const SoundClip> clip;
    float gain = 0;
    std::size_t frame = 0;
  };
  std::mutex mutex_;
  std::vector<Voice> waiting_;  // one entry per clip, the latest start of each
  std::vector<Voice> taken_;
  std::vector<Voice> voices_;  // the output thread's own
};

// The samples of a WAV data chunk of whole blocks of PCM (8-bit unsigned, 16, 24 or 32-bit signed)
// at the mixer's rate; the first two channels of a file with more.
SoundClip DecodeSamples(std::string_view data, int channels, int rate, int bits);
