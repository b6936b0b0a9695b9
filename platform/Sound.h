#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct SoundClip;

// A loaded sound effect. Volume is 0..100 and stays with the object. Play starts it from the
// beginning, over any other sound that is playing, and returns at once whatever the audio server
// does; with no audio server or device it is silent.
class Sound {
 public:
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Bounds made for the program's own effects (mono, under a second at 22-48 kHz, a few KB each)
  // with a wide margin; a file beyond them is damaged, turned down before it is read or decoded.
  static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
  static constexpr int kMinRate = 8000;
  static constexpr int kMaxRate = 192000;
  static constexpr int kMaxChannels = 2;  // the mixer's output is stereo
  static constexpr int kMaxSeconds = 10;

  // nullptr when the file is missing, larger than kMaxFileBytes (then it is not read) or
  // IsPlayableWave turns it down.
  static std::shared_ptr<Sound> Open(const std::string& path);

  // True for a RIFF/WAVE file of at most kMaxFileBytes whose samples can be read whole: the RIFF
  // body and every chunk up to the samples lie within the file; the first fmt chunk is PCM of 8,
  // 16, 24 or 32 bits, with 1 to kMaxChannels channels, a rate from kMinRate to kMaxRate and a
  // matching block size; the data chunk follows it and holds a positive whole number of blocks,
  // at most kMaxSeconds of sound.
  static bool IsPlayableWave(std::string_view bytes);

  int Volume() const { return volume_; }
  void SetVolume(int volume);  // clamped to 0..100
  void Play();
  // Silences every sound playing, and lets the audio server's stream go until the next Play.
  static void StopAll();
  const std::string& Path() const { return path_; }
  // What it plays, for tests that match the mixer's observer's clips with sounds.
  const SoundClip* Clip() const { return clip_.get(); }

  // Tests observe plays here instead of the loudspeaker; while a hook is set nothing is output.
  static void SetPlayHook(std::function<void(const Sound&)> hook);
  // Tests that listen to the loudspeaker learn here what was played; the sound plays as ever.
  static void SetPlayObserver(std::function<void(const Sound&)> observer);

 private:
  Sound(std::string path, std::shared_ptr<const SoundClip> clip);
  std::string path_;
  std::shared_ptr<const SoundClip> clip_;
  int volume_ = 100;
};
using SoundPtr = std::shared_ptr<Sound>;
