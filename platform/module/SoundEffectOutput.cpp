// The loudspeaker side of Sound, built as a module of its own and loaded at the first sound
// played: a run that plays nothing never loads the multimedia libraries.
#include <QSoundEffect>
#include <QString>
#include <QUrl>

#define RS_EXPORT extern "C" __attribute__((visibility("default")))

RS_EXPORT void* rs_sound_effect_new(const char* path) {
  auto* effect = new QSoundEffect;
  effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
  return effect;
}

RS_EXPORT void rs_sound_effect_delete(void* effect) { delete static_cast<QSoundEffect*>(effect); }

RS_EXPORT void rs_sound_effect_set_volume(void* effect, double volume) {
  static_cast<QSoundEffect*>(effect)->setVolume(volume);
}

RS_EXPORT void rs_sound_effect_stop(void* effect) { static_cast<QSoundEffect*>(effect)->stop(); }

RS_EXPORT void rs_sound_effect_play(void* effect) { static_cast<QSoundEffect*>(effect)->play(); }

RS_EXPORT int rs_sound_effect_playing(void* effect) {
  return static_cast<QSoundEffect*>(effect)->isPlaying() ? 1 : 0;
}
