#pragma once

// The uniform random source in [0, 1) that the die and the strong computer level draw from.
// The program never seeds it: the default source is seeded from the system at start. Tests put a
// scripted source in place.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual double Next() = 0;
};

double Rnd();
// Installs a source (not owned); nullptr restores the system-seeded default.
void SetRandomSource(RandomSource* source);
