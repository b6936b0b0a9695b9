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
// overlap. Where overlapping sounds would sum above kCeiling the mix is turned down just enough,
// at once, and back up smoothly once they have passed, so it never clips; a sum below kCeiling
// passes untouched.
class SoundMixer {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr std::size_t kMaxVoices = 32;
  // Our loudest sound peaks at 0.8, so each passes alone untouched at any volume; the rest is room
  // for the server's resampling to overshoot without reaching full scale.
  static constexpr float kCeiling = 0.9f;

  SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  void Start(std::shared_ptr<const SoundClip> clip, float gain);
  // Forgets what was started but not yet taken by Mix.
  void DropWaiting();
  // Silences every sound that is playing and forgets any turning down; only while Mix cannot
  // run.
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
  std::vector<Voice> voices_;   // the output thread's own
  float limit_ = 1.0f;          // the gain that keeps the sum under kCeiling
  std::size_t holdFrames_ = 0;  // left before limit_ may rise again
};

// The samples of a WAV data chunk of whole blocks of PCM (8-bit unsigned, 16, 24 or 32-bit signed)
// at the mixer's rate; the first two channels of a file with more.
SoundClip DecodeSamples(std::string_view data, int channels, int rate, int bits);
