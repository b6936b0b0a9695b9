#pragma once
// The real program started as a player starts it: its preferences folder given, on a display or
// offscreen, its sounds sent to an audio server or nowhere.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>

#include "tests/support/Process.h"

// The program, built beside every test binary, and its pictures and sounds.
std::filesystem::path ProgramPath();
std::filesystem::path ResourcesPath();
// The sound module as the program finds it: relative to the program's folder.
std::filesystem::path SoundModuleFromBin();
// A copy of the program's bundle in the folder bundle (program, sound module and resources) whose
// resources a test may change; the program and module are linked where the file system allows and
// copied otherwise. Empty, or what went wrong.
std::string MakeBundle(const std::filesystem::path& bundle);

struct ProgramStart {
  ProgramStart(std::filesystem::path configFolder, std::filesystem::path workFolder)
      : config(std::move(configFolder)), folder(std::move(workFolder)) {}

  std::filesystem::path config;  // its preferences folder (XDG_CONFIG_HOME)
  std::filesystem::path folder;  // its home, runtime folder and log
  std::string log = "program.log";
  std::string display;      // an X server's; none: offscreen
  std::string pulseServer;  // an audio server's; none: sounds go nowhere, no server is looked for
  bool checkLeaks = false;  // the leak check at its exit (the libraries' own leaks left out)
  Env extra;                // set on top of all that
  uid_t user = 0;           // another user to run it as (needs root; its group the same number):
                            // its home and runtime folder are made theirs; 0: the test's own
  std::filesystem::path program = ProgramPath();
};

// The locale comes from the test's own environment, as a player's session gives it: whatever the
// machine has set, none perhaps. Everything else is given here.
Env ProgramEnv(const ProgramStart& start);
Process StartProgram(const ProgramStart& start);

// What the program's libraries keep to its end, for the leak check: the bus client libraries (the
// toolkit's own among them, whose thread may still hold a message at quit) a buffer, and the audio
// server's client library what its thread holds; the program does not wait for that thread at
// quit, as a stuck server would hold the quit up.
inline constexpr char kLeaksOfLibraries[] =
    "leak:libdbus-1.so\nleak:libQt6DBus.so\nleak:libpulse.so\n";
