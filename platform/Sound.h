#pragma once
#include <functional>
#include <memory>
#include <string>

// A loaded sound effect. Volume is 0..100 and stays with the object. Play starts it from the
// beginning; with no audio device it is silent.
class Sound {
 public:
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // nullptr when the file is missing or is not a PCM WAV file.
  static std::shared_ptr<Sound> Open(const std::string& path);

  int Volume() const { return volume_; }
  void SetVolume(int volume);  // clamped to 0..100
  void Play();
  void Stop();
  bool IsPlaying() const;
  const std::string& Path() const { return path_; }

  // Tests observe plays here instead of the loudspeaker; while a hook is set nothing is output.
  static void SetPlayHook(std::function<void(const Sound&)> hook);

 private:
  explicit Sound(std::string path);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  int volume_ = 100;
};
using SoundPtr = std::shared_ptr<Sound>;
