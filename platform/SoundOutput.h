#pragma once
#include <memory>

#include "platform/SoundMixer.h"

// The one output stream that every sound plays through. PlaySound hands the clip to the mixer and
// returns at once. A thread of its own loads the audio library from the program's library folder,
// opens the stream at the first sound and owns it from then on; only that thread ever waits on the
// audio server. A stream that has failed (server gone, device removed) is dropped at the next sound
// and a new one opened; without any server or device every sound is silent. A few seconds after the
// last sound has ended, or at once when StopSounds asks, the thread closes the stream, so that
// neither the program nor the server keeps waking to feed silence and the sound card can sleep;
// the next sound opens a new one.
void PlaySound(std::shared_ptr<const SoundClip> clip, float gain);
// Silences every sound and lets the stream go; returns at once, as PlaySound does.
void StopSounds();
