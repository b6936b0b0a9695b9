#pragma once
// A quit by Ctrl+Q in the program's main window on a virtual desktop, waited for in its two parts,
// each with a bound of its own: the program takes its windows down, then its process ends. The
// first is the program's answer to the key, which a test of the quit bounds at what a player would
// notice; the second is the exit of a sanitised build, its leak check and then the kernel freeing
// its large address space, which takes half a second alone and seconds, now and then far more, on
// two loaded cores.
#include <chrono>
#include <string>

#include "tests/support/Process.h"
#include "tests/support/VirtualDesktop.h"

struct KeyQuit {
  int status = -1;                        // the exit code, -1 when it had not ended
  std::chrono::milliseconds answered{0};  // from the key to main leaving the screen
  std::chrono::milliseconds took{0};      // from the key to the end of the process
  std::string failure;                    // empty when it ended by itself with 0
};

// Bounds for a quit that only ends a test: long enough for anything but a program that hangs.
inline constexpr std::chrono::milliseconds kWindowsGoneAnyway{15000}, kExitedAnyway{120000};

// Activates main, waits until it has the keyboard, presses Ctrl+Q and waits up to windowsGone for
// main to leave the screen, then up to exited more for the process to end. A failure tells which
// part failed, whether main had the keyboard, and, while the program still runs, what its threads
// are doing.
KeyQuit QuitByCtrlQ(const VirtualDesktop& desktop, unsigned long main, Process& program,
                    std::chrono::milliseconds windowsGone = kWindowsGoneAnyway,
                    std::chrono::milliseconds exited = kExitedAnyway);
