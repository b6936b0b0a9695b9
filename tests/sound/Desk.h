#pragma once
// The real program on a virtual X server of its own under a window manager (Xvfb and openbox),
// its preferences folder fresh, driven by xdotool as a player drives it.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/sound/Processes.h"

class Desk {
 public:
  explicit Desk(const std::filesystem::path& folder);
  ~Desk();
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Xvfb and openbox; false when either does not come up.
  bool Up();
  // Writes a preferences file ("00" and the data) into the program's preferences folder.
  void WritePrefs(const std::string& name, const std::string& data) const;
  // Starts program with extra added to its environment and waits for its main window; false when
  // the window does not show.
  bool StartProgram(const std::filesystem::path& program, const Env& extra);
  // Clicks the start button; a click while a game runs does nothing.
  void ClickStart();
  // Clicks the quit button; it quits only while no game runs.
  void ClickQuit();
  // Brings the main window to the front and gives it the keyboard.
  void Activate();
  void Keys(const std::string& keys);
  // Waits for the program to end; its wait status, or -1 when it is still running after limit or
  // was never started.
  int WaitForExit(std::chrono::milliseconds limit);
  bool ProgramRunning();
  std::string ProgramLog() const { return ReadFile(folder_ / "program.log"); }
  std::string Logs() const;
  const std::filesystem::path& Config() const { return config_; }

 private:
  std::string Xdo(const std::string& args);
  void ClickButton(int x);

  std::filesystem::path folder_, config_;
  std::string display_;
  pid_t xvfb_ = -1, wm_ = -1, app_ = -1;
  int status_ = -1;  // the program's, once it has ended
  std::string window_;
  int menuBar_ = 0;
};
