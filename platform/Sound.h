#pragma once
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

  // nullptr when the file is missing or IsPlayableWave turns it down.
  static std::shared_ptr<Sound> Open(const std::string& path);

  // True for a RIFF/WAVE file whose samples can be read whole: the RIFF body and every chunk up
  // to the samples lie within the file; the first fmt chunk is PCM of 8, 16, 24 or 32 bits with
  // at least one channel, a rate that fits an int and a matching block size; the data chunk
  // follows it and holds a positive whole number of blocks.
  static bool IsPlayableWave(std::string_view bytes);

  int Volume() const { return volume_; }
  void SetVolume(int volume);  // clamped to 0..100
  void Play();
  // Silences every sound playing, and lets the audio server's stream go until the next Play.
  static void StopAll();
  const std::string& Path() const { return path_; }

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
