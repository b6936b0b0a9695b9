#pragma once
#include <memory>

#include "platform/Application.h"

class ApplPreferences;

// The application object: owns the settings store for the run (restored at Open, saved at Close,
// the only save) and answers the About and Help items.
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
};

// The application object as an Appl; nullptr when there is none (or it is of another class).
Appl* ThisAppl();
// The settings store of the application; nullptr before the application's Open.
ApplPreferences* SettingsStore();

class MenuItem;
// The File menu's "閉じる" of the application's menu bar, looked up at every call.
std::shared_ptr<MenuItem> FileClose();
