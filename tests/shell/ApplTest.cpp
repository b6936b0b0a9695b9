/*
 * Runs the whole application through the AppTest fixture and its menu commands. Help opens a
 * single window however often it is chosen, and About returns only after its box has closed.
 * Quitting writes the settings file once and leaves no window, and a quit that cannot save names
 * the unsaved files and the reason in one alert. Each test calls Start first; the failing-save
 * test also calls Stop between its cases and removes the files it left. The last test checks that
 * the menu bar is released together with the application.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <optional>

#include "tests/support/AppFixture.h"

#include "foundation/PictureButton.h"
#include "platform/FolderItem.h"
#include "platform/MenuBar.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerEntryWindow.h"
#include "shell/Menu.h"
#include "shell/AboutWindow.h"
#include "shell/ErrorReason.h"
#include "shell/HelpWindow.h"
#include "tests/support/FileTrouble.h"
#include "tests/support/PreferencesFile.h"

namespace {

using ApplTest = AppTest;

TEST_F(ApplTest, HelpShowsOneWindowHoweverOftenItIsAskedFor) {
  Start();
  const int before = WindowCount();
  // The menu choice and the direct _HelpApp_Action call must both reach the same window, and the
  // window count rises by one only.
  EXPECT_TRUE(DispatchMenuChoice(*Menu()->FindItem("HelpApp")));
  auto help = FindOpenWindow<class HelpWindow>();
  ASSERT_TRUE(help);
  EXPECT_TRUE(help->Visible());
  EXPECT_EQ(WindowCount(), before + 1);
  EXPECT_TRUE(app_->_HelpApp_Action());
  EXPECT_EQ(HelpWindow(), help);
  EXPECT_EQ(WindowCount(), before + 1);
  EXPECT_EQ(FrontWindow(), help.get());
}

TEST_F(ApplTest, AboutReturnsOnlyOnceItsWindowHasClosed) {
  Start();
  bool closedByKey = false;
  // A zero-delay timer fires from the event loop that runs while the About command blocks, so the
  // box is already open here and the dispatch below has not returned yet.
  QTimer::singleShot(0, [&] {
    auto about = AboutWindow();
    EXPECT_EQ(AboutWindow(), about);
    EXPECT_FALSE(about->Event_KeyDown("x"));
    closedByKey = about->IsClosed();
  });
  EXPECT_TRUE(DispatchMenuChoice(*Menu()->FindItem("AppleAbout")));
  EXPECT_TRUE(closedByKey);
  EXPECT_EQ(FindOpenWindow<class AboutWindow>(), nullptr);
}

TEST_F(ApplTest, QuitWritesTheSettingsOnceAndLeavesNoWindow) {
  Start();
  W()._GameMenuSingle_Action();
  // Toggling does not write the settings by itself; they are written only at quit.
  EXPECT_EQ(SettingsFile(), std::nullopt);
  EXPECT_TRUE(DispatchMenuChoice(*Menu()->FindItem("FileQuit")));
  EXPECT_TRUE(app_->CloseRaised());
  EXPECT_EQ(WindowCount(), 0);
  // This text differs from the one expected in QuitButtonQuits only by the toggle made above.
  EXPECT_EQ(SettingsFile(), "0013031050305030");
  EXPECT_EQ(MainWindow(), nullptr) << "no new main window while quitting";
}

TEST_F(ApplTest, QuitButtonQuits) {
  Start();
  // Both a press and a release are delivered at the same point, as a full click.
  W().QuitButton().DeliverMouseDown(15, 15);
  W().QuitButton().DeliverMouseUp(15, 15);
  EXPECT_TRUE(app_->CloseRaised());
  EXPECT_EQ(SettingsFile(), "0003031050305030");
}

// A folder that takes no new file (the settings and the roster are replaced through a new file
// beside each) or a full disk at quit: one alert names every file that could not be saved and why.
// "再試行", pressed once the folder takes files again, saves both; "終了" quits without what could
// not be saved and leaves the old files as they were. Nothing is asked once both are saved.
TEST_F(ApplTest, AQuitThatCannotSaveNamesEveryUnsavedFileAndRetriesBoth) {
  // Only the read-only cases change the roster; error is the errno whose ErrorReason text the
  // alert must contain.
  enum class Trouble { ReadOnlyFolder, FullDisk };
  const struct Case {
    const char* what;
    Trouble trouble;
    bool rosterChanged;
    bool retry;
    int error;
  } cases[] = {
      {"read-only folder, both changed, another try", Trouble::ReadOnlyFolder, true, true, EPERM},
      {"read-only folder, both changed, quit", Trouble::ReadOnlyFolder, true, false, EPERM},
      {"full disk, the settings changed, another try", Trouble::FullDisk, false, true, ENOSPC},
      {"full disk, the settings changed, quit", Trouble::FullDisk, false, false, ENOSPC},
  };
  // When no retry saves it, the check at the end reads this back as "00" followed by this text.
  const std::string roster = "0\t1\t0\r1\t0\t権兵衛\t0\r";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<SmallFileSystem> small;
    if (c.trouble == Trouble::FullDisk) {
      // A small file system of size 1 << 20 is mounted over the config folder; the case is skipped
      // where no mount is possible.
      small.emplace(config_.Path(), 1 << 20);
      if (!small->Mounted()) GTEST_SKIP() << "no small file system can be mounted here";
    }
    ASSERT_TRUE(WritePreferencesFile(config_ / kRosterFileName, roster));
    Start(kPersonsBoth);
    const std::optional<std::string> settingsBefore = SettingsFile();
    W()._GameMenuSingle_Action();
    if (c.rosterChanged) {
      GamePlayerEntryModel& model = W().TheGamePlayerEntry().ItsGamePlayerEntryWindow->Model();
      // Flips the roster's enable flag, so the roster has a change to save at quit.
      model.SetEntryEnable(!model.RefEntryEnable());
    }
    std::optional<ImmutableFolder> readOnly;
    if (c.trouble == Trouble::ReadOnlyFolder) {
      // Set only after Start and the changes, so the program starts from readable files and the
      // saves at quit are the first writes to meet the trouble.
      readOnly.emplace(config_.Path());
      if (!readOnly->Set()) GTEST_SKIP() << "no folder can be made immutable here";
    } else {
      ASSERT_TRUE(small->Fill());
    }

    int asked = 0;
    std::string shown;
    // Polls every 10 ms for the modal alert, because DispatchMenuChoice below blocks until the
    // quit has finished.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      // Only the first alert's text is kept; a second alert makes asked 2 and fails the count
      // check below.
      if (++asked == 1) shown = box->text().toStdString();
      // The trouble is cleared before answering, so a retry finds the folder writable again.
      readOnly.reset();
      if (small) small->Free();
      // Retry is pressed only on the first alert, and any later alert is answered with quit, so
      // the loop cannot go on forever.
      for (QAbstractButton* b : box->buttons())
        if (b->text() == (c.retry && asked == 1 ? "再試行" : "終了")) b->click();
    });
    answer.start(10);
    EXPECT_TRUE(DispatchMenuChoice(*Menu()->FindItem("FileQuit")));
    answer.stop();
    EXPECT_TRUE(app_->CloseRaised());

    EXPECT_EQ(asked, 1);
    const auto told = [&shown](const std::string& text) {
      return shown.find(text) != std::string::npos;
    };
    EXPECT_TRUE(told("設定を") || told("設定、")) << shown;
    EXPECT_TRUE(told((config_ / kSettingsFileName).string())) << shown;
    EXPECT_EQ(told("対戦設定と対戦成績"), c.rosterChanged) << shown;
    EXPECT_EQ(told((config_ / kRosterFileName).string()), c.rosterChanged) << shown;
    EXPECT_TRUE(told(ErrorReason(c.error))) << shown;
    // The settings on disk change only when the retry saved them.
    EXPECT_EQ(SettingsFile() != settingsBefore, c.retry);
    const std::optional<std::string> rosterAfter = FolderItem(config_ / kRosterFileName).ReadAll();
    EXPECT_EQ(rosterAfter != "00" + roster, c.retry && c.rosterChanged);
    Stop();
    // The files are removed, so the next case starts again from the roster written at its top.
    std::filesystem::remove(config_ / kSettingsFileName);
    std::filesystem::remove(config_ / kRosterFileName);
  }
}

// The bar's menus are toolkit objects: a bar kept past the application would outlive the toolkit.
TEST_F(ApplTest, TheMenuBarGoesWithTheApplication) {
  Start();
  // A weak pointer watches the bar without keeping it alive, so expired() after Stop shows that no
  // owner of the bar is left.
  std::weak_ptr<MenuBar> bar = app_->MenuBar();
  ASSERT_EQ(bar.lock(), Menu());
  Stop();
  EXPECT_TRUE(bar.expired());
}

}  // namespace
