/*
 * Runs the program's start-up and shutdown for each test and reads back what it left: the settings
 * file, the store's data in memory and the recorded sound plays. Start must come before W() or
 * RunGameToEnd. Stop runs from both TearDown and the destructor, and the second run finds app_
 * empty.
 */
#include "tests/support/AppFixture.h"

#include <QCoreApplication>
#include <QEvent>

#include "foundation/ApplPreferences.h"
#include "game/GameField.h"
#include "platform/FolderItem.h"
#include "platform/Keyboard.h"
#include "shell/Startup.h"
#include "tests/support/PreferencesFile.h"

AppTest::~AppTest() { Stop(); }

void AppTest::Start(const std::optional<std::string>& stored) {
  if (stored) {
    ASSERT_TRUE(WritePreferencesFile(config_ / kSettingsFileName, *stored));
  }
  _InitFileTypes();
  app_ = _NewAppInstance();
  _ApplicationAddMenuHandlers();
  app_->RaiseOpen();
  _MakeDefaultView();
  main_ = MainWindow();
  ASSERT_TRUE(main_);
}

void AppTest::Stop() {
  Keyboard::SetOverrideForTesting(-1);
  if (app_) app_->Quit();
  main_.reset();
  // Deletes the objects queued for deferred deletion after main_ is dropped and before app_ goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app_.reset();
}

std::optional<std::string> AppTest::SettingsFile() const {
  return PreferencesFolder()->Child(kSettingsFileName)->ReadAll();
}

std::string AppTest::Settings() const {
  ApplPreferences* prefs = SettingsStore();
  return prefs ? prefs->GetData() : std::string("<no store>");
}

int AppTest::PlaysOf(const std::string& soundName) const {
  int n = 0;
  for (const auto& play : sounds_.Plays()) {
    // The slash belongs to the suffix, so "click" counts ".../click.wav" but not
    // ".../doubleclick.wav".
    if (play.path.ends_with("/" + soundName + ".wav")) ++n;
  }
  return n;
}

bool AppTest::RunGameToEnd(int maxMs) {
  return RunUntil([this] { return !W().TheGameField().IsGameAvail(); }, maxMs);
}
