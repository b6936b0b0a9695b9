#pragma once

// Microseconds since an arbitrary start, from a monotonic clock. Tests put a fake clock in place.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual double Microseconds() = 0;
};

double Microseconds();
void SetClockSource(ClockSource* source);  // not owned; nullptr restores the real clock
