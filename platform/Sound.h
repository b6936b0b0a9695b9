#pragma once
#include <functional>
#include <string_view>
#include <memory>
#include <string>

// A loaded sound effect. Volume is 0..100 and stays with the object. Play starts it from the
// beginning; with no audio device it is silent. Letting the last reference go never waits for the
// toolkit: while the toolkit is loading any sound, the sound's player is parked for the rest of
// the run instead of destroyed.
class Sound {
 public:
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // nullptr when the file is missing or IsPlayableWave turns it down.
  static std::shared_ptr<Sound> Open(const std::string& path);

  // True for a RIFF/WAVE file that the toolkit's loader reads to its end: the RIFF body and every
  // chunk up to the samples lie within the file; the first fmt chunk is PCM of 8, 16, 24 or 32
  // bits with at least one channel, a rate the toolkit can hold and a matching block size; the
  // data chunk follows it and holds a positive whole number of blocks. The loader of a file that
  // claims more than it holds never finishes.
  static bool IsPlayableWave(std::string_view bytes);

  int Volume() const { return volume_; }
  void SetVolume(int volume);  // clamped to 0..100
  void Play();
  void Stop();
  bool IsPlaying() const;
  const std::string& Path() const { return path_; }

  // Tests observe plays here instead of the loudspeaker; while a hook is set nothing is output.
  static void SetPlayHook(std::function<void(const Sound&)> hook);

  // How many effects have been parked rather than released (see the class comment), and how many
  // the toolkit has not finished loading, parked ones included.
  static int ParkedForTesting();
  static int LoadingForTesting();

 private:
  explicit Sound(std::string path);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  int volume_ = 100;
};
using SoundPtr = std::shared_ptr<Sound>;
