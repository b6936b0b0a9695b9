#include "platform/Random.h"

#include <cstdint>
#include <random>

namespace {
RandomSource* g_source = nullptr;

std::mt19937_64& Engine() {
  static std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device()};
    return std::mt19937_64(seq);
  }();
  return engine;
}
}  // namespace

double Rnd() {
  if (g_source) return g_source->Next();
  // The top 53 bits give every double of [0, 1) on an even grid; 1.0 itself can never come out.
  return static_cast<double>(Engine()() >> 11) * 0x1.0p-53;
}

void SetRandomSource(RandomSource* source) { g_source = source; }
