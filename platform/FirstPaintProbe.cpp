#include "platform/FirstPaintProbe.h"

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

void NoteFirstPaint() {
  static bool noted = false;
  if (noted) return;
  noted = true;
  if (!std::getenv("RS_FIRST_PAINT_PROBE")) return;
  // Posted, so that it runs after the window's whole paint has been flushed.
  QTimer::singleShot(0, [] {
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("first-paint %lld cpu %lld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
    std::fflush(stdout);
  });
}
