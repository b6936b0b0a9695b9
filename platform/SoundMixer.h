#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
// overlap. A sound that has waited to be taken longer than it could still be wanted (a stream that
// opened late, a server that hung) is dropped, not played late over the sounds that follow it.
// Where overlapping sounds would sum above kCeiling the mix is turned down just enough, at once,
// and back up smoothly once they have passed, so it never clips; a sum below kCeiling passes
// untouched. Times are microseconds of one monotonic clock, given by the caller.
class SoundMixer {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr std::size_t kMaxVoices = 32;
  // Our loudest sound peaks at 0.8, so each passes alone untouched at any volume; the rest is room
  // for the server's resampling to overshoot without reaching full scale.
  static constexpr float kCeiling = 0.9f;
  // A sound is still wanted while it has waited less than it lasts, and a short one for this long:
  // a stream newly opened takes a few hundred milliseconds on a busy machine, and a move's sound
  // that late still belongs to the move.
  static constexpr double kShortestWaitUs = 500'000;

  SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  void Start(std::shared_ptr<const SoundClip> clip, float gain, double askedUs = 0);
  // Forgets what was started but not yet taken by Mix.
  void DropWaiting();
  // From now on Mix gives silence and leaves what is started waiting: for a stream about to close,
  // so that a sound started while it closes waits whole for the next stream.
  void Hold();
  // Silences every sound that is playing, forgets any turning down and ends a Hold; only while
  // Mix cannot run.
  void StopVoices();
  // Fills frames stereo frames, at nowUs.
  void Mix(float* out, std::size_t frames, double nowUs = 0);
  // Since when nothing has played (the end of the last sound Mix gave out), or nullopt while a
  // sound plays or waits.
  std::optional<double> QuietSince();

  // Tests that listen to the loudspeaker learn here, on the output's thread, what became of each
  // sound started: taken into the stream (played true) or dropped as too late, when it was asked
  // for and when Mix decided.
  using Observer =
      std::function<void(const SoundClip& clip, bool played, double askedUs, double nowUs)>;
  static void SetObserver(Observer observer);

 private:
  struct Voice {
    std::shared_ptr<const SoundClip> clip;
    float gain = 0;
    std::size_t frame = 0;
    double askedUs = 0;
  };
  std::mutex mutex_;
  std::vector<Voice> waiting_;  // one entry per clip, the latest start of each
  std::vector<Voice> taken_;
  std::vector<Voice> voices_;  // the output thread's own
  bool held_ = false;
  bool playing_ = false;  // written by Mix under mutex_
  double quietSinceUs_ = 0;
  float limit_ = 1.0f;          // the gain that keeps the sum under kCeiling
  std::size_t holdFrames_ = 0;  // left before limit_ may rise again
};

// The samples of a WAV data chunk of whole blocks of PCM (8-bit unsigned, 16, 24 or 32-bit signed)
// at the mixer's rate; the first two channels of a file with more.
SoundClip DecodeSamples(std::string_view data, int channels, int rate, int bits);
