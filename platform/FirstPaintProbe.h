#pragma once

// For the start-up benchmark: when the environment variable RS_FIRST_PAINT_PROBE is set, the
// first call (the first paint of a window's content) arranges for one line
// "first-paint <CLOCK_MONOTONIC nanoseconds> cpu <process CPU nanoseconds>" on standard output once
// that paint has reached the screen. The processor time counts every thread the process has had,
// also those that have already ended. Unset, it does nothing.
void NoteFirstPaint();
