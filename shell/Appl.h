#pragma once
#include <memory>
#include <vector>

#include "platform/Application.h"
#include "shell/QuitSaveAlert.h"

class ApplPreferences;

// The application object: owns the settings store for the run (restored at Open, saved at Close,
// the only save) and answers the About and Help items. At Close, when the settings or one of
// QuitFiles could not be saved, one alert tells the player about all of them.
class Appl : public Application {
 public:
  Appl() = default;
  ~Appl() override;

  void Event_Close() override;
  void Event_Open() override;
  virtual bool _AppleAbout_Action();
  virtual bool _HelpApp_Action();
  virtual void Constructor();

  // The settings store "RuvakiSendoruの設定"; nullptr until Open.
  std::shared_ptr<ApplPreferences> ItsPrefs;
  // Files saved on the way out besides the settings (the roster), each saved by its own window as
  // it closed, before Close.
  std::vector<QuitSaveAlert::QuitFile> QuitFiles;
};

// The application object as an Appl; nullptr when there is none (or it is of another class).
Appl* ThisAppl();
// The settings store of the application; nullptr before the application's Open.
ApplPreferences* SettingsStore();

class MenuItem;
// The File menu's "閉じる" of the application's menu bar, looked up at every call.
std::shared_ptr<MenuItem> FileClose();
