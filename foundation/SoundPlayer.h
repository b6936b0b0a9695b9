#pragma once
#include <array>
#include <string>

#include "platform/Sound.h"

// Plays sound effects at one of ten levels (0 loudest to 8 quietest, 9 off), saved as one letter
// ("A" to "I", "0" for off). Sounds can also wait in a 16-entry queue ordered by priority, and a
// sacrifice sound plays from the queue operation after a quiet interval.
class SoundPlayer {
 public:
  SoundPlayer();
  virtual ~SoundPlayer() = default;
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  static constexpr int kQueueSize = 16;

  virtual std::string VersionInfo();
  virtual void Play(const SoundPtr& s);
  virtual void SetEnable(bool on);
  virtual bool RefEnable();
  virtual void Beep();
  virtual void SetVolume(int level);
  virtual int RefVolume();
  virtual std::string SaveData();
  virtual void RestoreData(const std::string& code);
  virtual void Constructor();
  virtual void PushQueue(const SoundPtr& s, int priority);
  virtual void PlayQueue();
  virtual void SetSacrifice(const SoundPtr& s, int tenths);
  virtual void SetPriorityMode(bool on);

 protected:
  bool SoundEnable = true;
  int SoundVolume = 100;
  int SoundVolumeIndex = 0;
  std::array<SoundPtr, kQueueSize> SoundQueue;
  int SoundQueueBound = -1;
  SoundPtr SacrificeSound;
  double LastPlayTime = 0.0;
  int SacrificeInterval = 0;
  std::array<int, kQueueSize> PriorityQueue{};
  bool PriorityMode = false;
};
