// The loudspeaker side of Sound, built as a module of its own and loaded at the first sound
// played: a run that plays nothing never loads the multimedia libraries.
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <vector>

#define RS_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The effects of living sounds, and those parked for good. Destroying an effect waits for the
// toolkit's loading thread, which runs while any effect is loading and never stops when a load
// cannot finish; so while anything is loading no effect is destroyed. Neither list is ever freed:
// parked effects must outlive every static that could destroy them.
std::vector<QSoundEffect*>& LiveEffects() {
  static auto* effects = new std::vector<QSoundEffect*>;
  return *effects;
}
std::vector<QSoundEffect*>& ParkedEffects() {
  static auto* effects = new std::vector<QSoundEffect*>;
  return *effects;
}

int EffectsLoading() {
  auto loading = [](const QSoundEffect* e) { return e->status() == QSoundEffect::Loading; };
  return static_cast<int>(std::count_if(LiveEffects().begin(), LiveEffects().end(), loading) +
                          std::count_if(ParkedEffects().begin(), ParkedEffects().end(), loading));
}
}  // namespace

RS_EXPORT void* rs_sound_effect_new(const char* path) {
  auto* effect = new QSoundEffect;
  LiveEffects().push_back(effect);
  effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
  return effect;
}

// Destroys the effect, or parks it while any load is under way.
RS_EXPORT void rs_sound_effect_release(void* handle) {
  auto* effect = static_cast<QSoundEffect*>(handle);
  auto& live = LiveEffects();
  live.erase(std::remove(live.begin(), live.end(), effect), live.end());
  effect->stop();
  if (effect->status() == QSoundEffect::Loading || EffectsLoading() > 0) {
    ParkedEffects().push_back(effect);
  } else {
    delete effect;
  }
}

RS_EXPORT void rs_sound_effect_set_volume(void* effect, double volume) {
  static_cast<QSoundEffect*>(effect)->setVolume(volume);
}

RS_EXPORT void rs_sound_effect_stop(void* effect) { static_cast<QSoundEffect*>(effect)->stop(); }

RS_EXPORT void rs_sound_effect_play(void* effect) { static_cast<QSoundEffect*>(effect)->play(); }

RS_EXPORT int rs_sound_effect_playing(void* effect) {
  return static_cast<QSoundEffect*>(effect)->isPlaying() ? 1 : 0;
}

RS_EXPORT int rs_sound_effect_parked() { return static_cast<int>(ParkedEffects().size()); }

RS_EXPORT int rs_sound_effect_loading() { return EffectsLoading(); }
