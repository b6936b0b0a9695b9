// Plays every sound of the program's resources through the program's own sound output, all at
// once at full volume, and ends once they are over: how the output mixes sounds that overlap, as a
// server hears it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/Sound.h"
#include "tests/support/Program.h"

int main() {
  std::vector<SoundPtr> sounds;
  for (const auto& entry : std::filesystem::directory_iterator(ResourcesPath())) {
    if (entry.path().extension() != ".wav") continue;
    sounds.push_back(Sound::Open(entry.path().string()));
    if (!sounds.back()) {
      std::fprintf(stderr, "not a sound: %s\n", entry.path().c_str());
      return 1;
    }
  }
  for (const SoundPtr& s : sounds) s->Play();
  // Long enough for a stream to open on a busy machine and for the longest sound to end.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  return 0;
}
