#pragma once
// The real program on a virtual desktop of its own (Xvfb and openbox), its preferences folder
// fresh, its sounds sent to the audio server given, driven by xdotool as a player drives it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/KeyQuit.h"
#include "tests/support/Process.h"
#include "tests/support/VirtualDesktop.h"

class Desk {
 public:
  explicit Desk(const std::filesystem::path& folder);
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Xvfb and openbox; false when either does not come up.
  bool Up() const { return desktop_.Ready(); }
  // Writes a preferences file as the program saves it into the program's preferences folder.
  bool WritePrefs(const std::string& name, const std::string& data) const;
  // Starts program with its sounds going to pulseServer and extra added to its environment, and
  // waits for its main window; false when the window does not show.
  bool StartProgram(const std::filesystem::path& program, const std::string& pulseServer,
                    const Env& extra);
  // Clicks the start button; a click while a game runs does nothing.
  void ClickStart();
  // Clicks the quit button; it quits only while no game runs.
  void ClickQuit();
  // Brings the main window to the front and gives it the keyboard.
  void Activate();
  void Keys(const std::string& keys);
  // Ctrl+Q in the main window, waited for as QuitByCtrlQ does.
  KeyQuit QuitByKeys(std::chrono::milliseconds windowsGone = kWindowsGoneAnyway,
                     std::chrono::milliseconds exited = kExitedAnyway);
  // Waits for the program to end; its exit code, or -1 when it is still running after limit or
  // was never started.
  int WaitForExit(std::chrono::milliseconds limit) { return program_.WaitExit(limit); }
  bool ProgramRunning() { return program_.Running(); }
  // The most memory the program has held so far (kB); 0 once it is gone.
  long ProgramPeakKb() const { return PeakMemoryKb(program_.Pid()); }
  pid_t ProgramPid() const { return program_.Pid(); }
  // Opens "効果音" in the menu and moves to level (0 loudest, 9 "消音") from current, the level
  // in use; Return then chooses it. False when the menu did not open.
  bool OpenSoundLevel(int level, int current);
  std::string ProgramLog() const { return ReadFile(folder_ / "program.log"); }
  std::string Logs() const;
  const std::filesystem::path& Config() const { return config_; }

 private:
  std::filesystem::path folder_, config_;
  VirtualDesktop desktop_;
  Process program_;
  unsigned long window_ = 0;
};
