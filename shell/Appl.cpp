/*
 * Starts and ends the run for the application. Open creates the settings store and restores it.
 * Close saves the store, then passes it, followed by every file in QuitFiles, to
 * QuitSaveAlert::SaveOrAsk in one list. The free functions reach the application object, its store
 * and the close item of its menu bar, and each returns nullptr where something is missing.
 */
#include "shell/Appl.h"

#include "foundation/ApplPreferences.h"
#include "platform/MenuBar.h"
#include "shell/AboutWindow.h"
#include "shell/HelpWindow.h"

Appl::~Appl() = default;

void Appl::Constructor() {}

void Appl::Event_Open() {
  ItsPrefs = std::make_shared<ApplPreferences>("RuvakiSendoruの設定", "RvSd");
  ItsPrefs->Restore();
  AutoQuit = true;
}

void Appl::Event_Close() {
  std::vector<QuitSaveAlert::QuitFile> files;
  // The copy keeps the store alive inside the entry's callbacks, whatever later happens to
  // ItsPrefs.
  if (const std::shared_ptr<ApplPreferences> prefs = ItsPrefs) {
    prefs->Save();
    files.push_back({"設定", [prefs] { prefs->Save(); },
                     [prefs](std::string& file) {
                       file = prefs->RefSavePath();
                       return prefs->RefSaveError();
                     }});
  }
  files.insert(files.end(), QuitFiles.begin(), QuitFiles.end());
  QuitSaveAlert::SaveOrAsk(files);
}

bool Appl::_AppleAbout_Action() {
  if (auto w = AboutWindow()) w->ShowModal();
  return true;
}

bool Appl::_HelpApp_Action() {
  if (auto w = HelpWindow()) w->Show();
  return true;
}

Appl* ThisAppl() { return dynamic_cast<Appl*>(App()); }

ApplPreferences* SettingsStore() {
  Appl* app = ThisAppl();
  return app ? app->ItsPrefs.get() : nullptr;
}

std::shared_ptr<MenuItem> FileClose() {
  Application* app = App();
  const std::shared_ptr<MenuBar> bar = app ? app->MenuBar() : nullptr;
  return bar ? bar->FindItem("FileClose") : nullptr;
}
