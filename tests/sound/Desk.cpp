/*
 * Sets up a desktop of its own in a folder, starts the program there against a fresh config folder
 * and drives its main window. StartProgram must come first: it records the window that every
 * click, key and menu call is sent to, and until it succeeds that window is 0. The program is
 * started with the desktop's display, the given audio server and leak checking on.
 */
#include "tests/sound/Desk.h"

#include "tests/support/MainWindowOnScreen.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

Desk::Desk(const fs::path& folder)
    : folder_(folder), config_(folder / "config"), desktop_(folder, "openbox", "800x600x24") {
  // The preferences folder exists before WritePrefs writes into it or the program starts.
  fs::create_directories(config_);
}

Desk::~Desk() { program_.Kill(); }

bool Desk::WritePrefs(const std::string& name, const std::string& data) const {
  return WritePreferencesFile(config_ / name, data);
}

bool Desk::StartProgram(const fs::path& program, const std::string& pulseServer, const Env& extra) {
  ProgramStart start(config_, folder_);
  start.display = desktop_.Display();
  start.pulseServer = pulseServer;
  start.checkLeaks = true;
  start.extra = extra;
  start.program = program;
  program_ = ::StartProgram(start);
  // A program that is not running has no window to wait for, so false comes at once.
  if (!program_.Running()) return false;
  // Waits up to 60 s for the window; 0 means none showed, and StartProgram then returns false.
  window_ = desktop_.WindowOf(program_.Pid(), "RuvakiSendoru", true, seconds(60));
  return window_ != 0;
}

void Desk::ClickStart() { ClickStartButton(desktop_, window_); }
void Desk::ClickQuit() { ClickQuitButton(desktop_, window_); }

bool Desk::OpenSoundLevel(int level, int current) {
  return ::OpenSoundLevel(desktop_, window_, level, current);
}

void Desk::Activate() { desktop_.Activate(window_); }
void Desk::Keys(const std::string& keys) { desktop_.Key(keys); }
KeyQuit Desk::QuitByKeys(milliseconds windowsGone, milliseconds exited) {
  return QuitByCtrlQ(desktop_, window_, program_, windowsGone, exited);
}

std::string Desk::Logs() const { return "program.log:\n" + ProgramLog() + "\n" + desktop_.Logs(); }
