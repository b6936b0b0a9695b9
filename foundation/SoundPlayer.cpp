/*
 * Every sound goes out through Play, which sends nothing while sound is off and stamps the time of
 * each sound it plays. SetVolume and SetEnable keep the enable flag, the volume percentage and the
 * level index in step. SaveData and RestoreData turn the level index into a letter and back.
 * PushQueue keeps the queue sorted by falling priority, and PlayQueue empties it or thins it. When
 * the queue is empty, PlayQueue may play the sacrifice sound instead.
 */
#include "foundation/SoundPlayer.h"

#include <cstdint>

#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/Text.h"

namespace {

// Volume percentage for levels 0 to 8; kOffLevel is one past the table and means silence.
constexpr int kLevelVolumes[] = {100, 70, 50, 35, 25, 17, 12, 8, 6};
constexpr int kOffLevel = 9;
// Save letter for each level, in the same order as kLevelVolumes.
const char* const kLevelCodes[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};

}  // namespace

SoundPlayer::SoundPlayer() { SoundPlayer::Constructor(); }

std::string SoundPlayer::VersionInfo() { return "2012-05-19,1"; }

void SoundPlayer::Play(const SoundPtr& s) {
  // A missing sound asset plays nothing and does not count as a play.
  if (!SoundEnable || !s) return;
  s->SetVolume(SoundVolume);
  s->Play();
  LastPlayTime = Microseconds();
}

void SoundPlayer::SetEnable(bool on) {
  SoundEnable = on;
  SoundVolume = on ? 100 : 0;
  // Turning sound off stores index 99, not kOffLevel; SaveData still writes "0" for it because 99
  // is outside 0..8, but RefVolume then reports 99.
  SoundVolumeIndex = on ? 0 : 99;
  if (!on) Sound::StopAll();
}

bool SoundPlayer::RefEnable() { return SoundEnable; }

void SoundPlayer::Beep() {
  if (SoundEnable) ::Beep();
}

void SoundPlayer::SetVolume(int level) {
  // Every level outside 0..8, negatives included, turns sound off; for example, SetVolume(3) gives
  // volume 35 and SetVolume(12) silences.
  if (level >= 0 && level < kOffLevel) {
    SoundEnable = true;
    SoundVolume = kLevelVolumes[level];
    SoundVolumeIndex = level;
  } else {
    SoundEnable = false;
    SoundVolume = 0;
    SoundVolumeIndex = kOffLevel;
    Sound::StopAll();
  }
}

int SoundPlayer::RefVolume() { return SoundVolumeIndex; }

std::string SoundPlayer::SaveData() {
  if (SoundVolumeIndex >= 0 && SoundVolumeIndex < kOffLevel) return kLevelCodes[SoundVolumeIndex];
  return "0";
}

void SoundPlayer::RestoreData(const std::string& code) {
  for (int level = 0; level < kOffLevel; ++level) {
    if (EqualsIgnoreCase(code, kLevelCodes[level])) {
      SetVolume(level);
      return;
    }
  }
  // Unknown codes fall back to level 0, the loudest, and only "0" means off; so "c" restores level
  // 2 (volume 50) and "x" restores level 0.
  SetVolume(EqualsIgnoreCase(code, "0") ? kOffLevel : 0);
}

void SoundPlayer::Constructor() {
  SoundEnable = true;
  SoundVolume = 100;
  SoundVolumeIndex = 0;
  PriorityMode = false;
  SoundQueueBound = -1;
}

void SoundPlayer::PushQueue(const SoundPtr& s, int priority) {
  if (!s || priority <= 0) return;
  // A full queue (bound 15) drops the newcomer, whatever its priority.
  if (SoundQueueBound >= kQueueSize - 1) return;
  int place = SoundQueueBound + 1;
  // Insertion step: entries of lower priority shift down one slot, and equal priorities stay
  // ahead; with [7,5,5], pushing 6 shifts both 5s and lands at slot 1, giving [7,6,5,5].
  for (int i = SoundQueueBound; i >= 0 && PriorityQueue[i] < priority; --i) {
    SoundQueue[i + 1] = SoundQueue[i];
    PriorityQueue[i + 1] = PriorityQueue[i];
    place = i;
  }
  SoundQueue[place] = s;
  PriorityQueue[place] = priority;
  SoundQueueBound += 1;
}

void SoundPlayer::PlayQueue() {
  if (SoundQueueBound < 0) {
    // SacrificeInterval is in tenths of a second and becomes microseconds here; 30 tenths gives
    // 3,000,000, so the sacrifice needs 3 s without a played sound.
    const double quiet = static_cast<double>(std::int64_t{SacrificeInterval} * 100000);
    if (SacrificeSound && Microseconds() - LastPlayTime > quiet) Play(SacrificeSound);
    return;
  }
  auto clear = [this](int i) {
    SoundQueue[i] = nullptr;
    PriorityQueue[i] = 0;
  };
  // The sound is taken out of the queue before it plays, so the queue holds no stale entry.
  auto playAndClear = [this, &clear](int i) {
    const SoundPtr s = SoundQueue[i];
    clear(i);
    Play(s);
  };
  // The head, the highest priority, always plays.
  playAndClear(0);
  if (SoundQueueBound == 0) {
    SoundQueueBound = -1;
    return;
  }
  if (!PriorityMode) {
    for (int i = 1; i <= SoundQueueBound; ++i) playAndClear(i);
    SoundQueueBound = -1;
    return;
  }
  // In priority mode, the rest play if above 6, are dropped if below 4, and otherwise move to the
  // front for the next call; [9,7,5,3] plays 9 and 7, keeps 5 at slot 0 and ends with bound 0.
  int left = 0;
  for (int i = 1; i <= SoundQueueBound; ++i) {
    const int p = PriorityQueue[i];
    if (p > 6) {
      playAndClear(i);
    } else if (p < 4) {
      clear(i);
    } else {
      const SoundPtr s = SoundQueue[i];
      clear(i);
      SoundQueue[left] = s;
      PriorityQueue[left] = p;
      ++left;
    }
  }
  SoundQueueBound = left - 1;
}

void SoundPlayer::SetSacrifice(const SoundPtr& s, int tenths) {
  SacrificeSound = s;
  SacrificeInterval = tenths;
}

void SoundPlayer::SetPriorityMode(bool on) { PriorityMode = on; }
