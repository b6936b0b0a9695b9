/*
 * Drives one Ctrl+Q quit of the program and times it from the key press: first until the main
 * window leaves the screen or the process ends, then until the exit code arrives. The failure text
 * records whether activation and focus worked, which wait ran out, and the threads' state while
 * the process still runs.
 */
#include "tests/support/KeyQuit.h"

using std::chrono::milliseconds;

KeyQuit QuitByCtrlQ(const VirtualDesktop& desktop, unsigned long main, Process& program,
                    milliseconds windowsGone, milliseconds exited) {
  const bool active = desktop.Activate(main);
  // The manager names the active window before the server moves the keyboard there, and the key
  // goes wherever the keyboard is.
  const bool keyboard = WaitFor([&] { return desktop.InputFocus() == main; }, milliseconds(5000));
  const auto before = std::chrono::steady_clock::now();
  desktop.Key("ctrl+q");
  KeyQuit quit;
  // Polls every 10 ms, and an ended process also ends this wait.
  const bool gone = WaitFor([&] { return !program.Running() || !desktop.Viewable(main); },
                            windowsGone, milliseconds(10));
  quit.answered =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - before);
  if (gone) quit.status = program.WaitExit(exited);
  quit.took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - before);
  // status stays -1 when the windows never went, so only an exit with 0 returns without failure
  // text.
  if (quit.status == 0) return quit;
  quit.failure = std::string("Ctrl+Q ") +
                 (active ? "in the active main window" : "not in the main window") + ", keyboard " +
                 (keyboard ? "there" : "elsewhere") + ": ";
  if (quit.status > 0) {
    quit.failure += "ended with " + std::to_string(quit.status);
  } else {
    quit.failure += gone ? "its windows went, but the process still ran " +
                               std::to_string(exited.count()) + " ms later"
                         : "the main window was still on screen " +
                               std::to_string(windowsGone.count()) + " ms later";
    quit.failure += "\n" + ProcessState(program.Pid());
  }
  return quit;
}
