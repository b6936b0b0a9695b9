#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/SoundMixer.h"

// The one output stream that every sound plays through. PlaySound hands the clip to the mixer and
// returns at once. A thread of its own loads the audio library from the program's library folder,
// opens the stream at the first sound and owns it from then on; only that thread ever waits on the
// audio server. A stream that has failed (server gone, device removed) is dropped at the next sound
// and a new one opened; without any server or device every sound is silent. Once nothing has played
// or waited for a few seconds, or at once when StopSounds asks, the thread closes the stream, so
// that neither the program nor the server keeps waking to feed silence and the sound card can
// sleep; the next sound opens a new one.
void PlaySound(std::shared_ptr<const SoundClip> clip, float gain);
// Silences every sound and lets the stream go; returns at once, as PlaySound does.
void StopSounds();

// Where the stream comes from: the audio library's module in the program, a script in tests. A
// stream pulls its frames through fill(self, out, frames) on a thread of the library's.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // A playing stream of stereo float frames at SoundMixer::kRate; 0 when none can be had.
  virtual int Open(void (*fill)(void*, float*, int), void* self) = 0;
  virtual bool Failed(int stream) = 0;
  virtual void Close(int stream) = 0;
};

// The stream's life behind PlaySound: Play and Stop from any thread, Serve on the one thread that
// owns the stream. now gives the time in microseconds of a monotonic clock.
class SoundOutput {
 public:
  static constexpr double kNever = 1e300;
  // An open stream wakes the program and the server many times a second to feed silence, even
  // paused, and keeps the sound card from suspending, so it is closed once sound has been over for
  // this long: well past the quiet spells within a game (under a second between a computer's
  // sounds), and as long as a desktop's server waits before it suspends the card.
  static constexpr double kIdleCloseUs = 5e6;
  // Another try at a stream after one could not be opened waits this long, so that a missing
  // server costs one attempt now and then, not one at every sound.
  static constexpr double kRetryPauseUs = 1e6;

  SoundOutput(std::unique_ptr<SoundDevice> device, std::function<double()> now);
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Return at once; Serve does what they ask.
  void Play(std::shared_ptr<const SoundClip> clip, float gain);
  void Stop();
  // The owner's turn: lets a stream go that failed, was asked to stop or has been idle long
  // enough, and opens one for a sound; may wait on the audio server. Returns when it is next due
  // without being asked (kNever when only Play or Stop can call for it).
  double Serve();
  // Serves whenever asked or due, for ever: the owner thread's body.
  void Run();
  bool StreamOpen() const { return stream_ != 0; }

 private:
  static void Fill(void* self, float* out, int frames);

  std::unique_ptr<SoundDevice> device_;
  std::function<double()> now_;
  SoundMixer mixer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool soundWaiting_ = false;
  bool stopWaiting_ = false;
  // The server drops the first milliseconds of a new stream, so each stream starts with a
  // buffer of silence and the sounds that opened it follow.
  std::atomic<bool> fresh_{false};
  int stream_ = 0;  // the owner's own
  double retryAtUs_ = 0;
};
