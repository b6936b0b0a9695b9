#include <QTimer>

#include "tests/support/AppFixture.h"

#include "foundation/PictureButton.h"
#include "platform/MenuBar.h"
#include "shell/Menu.h"
#include "shell/AboutWindow.h"
#include "shell/HelpWindow.h"

namespace {

using ApplTest = AppTest;

TEST_F(ApplTest, HelpShowsOneWindowHoweverOftenItIsAskedFor) {
  Start();
  const int before = WindowCount();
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
  EXPECT_EQ(SettingsFile(), std::nullopt);
  EXPECT_TRUE(DispatchMenuChoice(*Menu()->FindItem("FileQuit")));
  EXPECT_TRUE(app_->CloseRaised());
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_EQ(SettingsFile(), "0013031050305030");
  EXPECT_EQ(MainWindow(), nullptr) << "no new main window while quitting";
}

TEST_F(ApplTest, QuitButtonQuits) {
  Start();
  W().QuitButton().DeliverMouseDown(15, 15);
  W().QuitButton().DeliverMouseUp(15, 15);
  EXPECT_TRUE(app_->CloseRaised());
  EXPECT_EQ(SettingsFile(), "0003031050305030");
}

// The bar's menus are toolkit objects: a bar kept past the application would outlive the toolkit.
TEST_F(ApplTest, TheMenuBarGoesWithTheApplication) {
  Start();
  std::weak_ptr<MenuBar> bar = app_->MenuBar();
  ASSERT_EQ(bar.lock(), Menu());
  Stop();
  EXPECT_TRUE(bar.expired());
}

}  // namespace
