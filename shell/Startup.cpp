#include "shell/Startup.h"

#include <functional>

#include "shell/Appl.h"
#include "shell/FileTypes.h"
#include "shell/MainWindow.h"
#include "shell/Menu.h"

void _InitFileTypes() { FileTypes::_Initialize(); }

std::unique_ptr<Appl> _NewAppInstance() {
  auto app = std::make_unique<Appl>();
  app->Constructor();
  app->SetMenuBar(Menu());
  return app;
}

void _ApplicationAddMenuHandlers() {
  Appl* app = ThisAppl();
  if (!app) return;
  app->AddMenuHandler("AppleAbout",
                      std::function<bool()>([app] { return app->_AppleAbout_Action(); }));
  app->AddMenuHandler("HelpApp", std::function<bool()>([app] { return app->_HelpApp_Action(); }));
}

void _MakeDefaultView() { MainWindow(); }

int _Main() {
  _InitFileTypes();
  std::unique_ptr<Appl> app = _NewAppInstance();
  _ApplicationAddMenuHandlers();
  // The application's Open comes first: the main window's Open handlers read the settings.
  return app->Run(_MakeDefaultView);
}
