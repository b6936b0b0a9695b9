/*
 * Elapsed microseconds come from the installed source when one is set, else from the steady clock.
 */
#include "platform/Clock.h"

#include <chrono>

namespace {
ClockSource* g_clock = nullptr;

double SteadyMicroseconds() {
  // Fixed at the first call, so the first real reading is near zero.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}
}  // namespace

double Microseconds() { return g_clock ? g_clock->Microseconds() : SteadyMicroseconds(); }

void SetClockSource(ClockSource* source) { g_clock = source; }
