#include <QWidget>
#include <string>

#include "tests/support/AppFixture.h"

#include "platform/Keyboard.h"
#include "roster/GamePlayerRecordWindow.h"
#include "shell/HelpWindow.h"

namespace {

class RecordWindowPlacementTest : public AppTest {
 protected:
  GamePlayerRecordWindow& Rec() { return *W().ItsPlayerRecordWindow; }
  int DX() { return Rec().Left() - W().Left(); }
  int DY() { return Rec().Top() - W().Top(); }
  // The user drags the record window to the offset (dx, dy) from the main window.
  void Drag(int dx, int dy) {
    Rec().SetLeft(W().Left() + dx);
    Rec().SetTop(W().Top() + dy);
    Rec().Event_Moved();
  }
};

TEST_F(RecordWindowPlacementTest, OptionOpensAtTheResetPlaceWhateverWasStored) {
  Start(
      "030310"
      "4000"
      "6000");
  Keyboard::SetOverrideForTesting(1);
  RunMenuEnablingPass();
  EXPECT_TRUE(W().GameMenuPlayerRecord()->Enabled());
  W()._GameMenuPlayerRecord_Action();
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_TRUE(Rec().Visible());
  EXPECT_EQ(DX(), 30);
  EXPECT_EQ(DY(), 30);
  EXPECT_EQ(Settings(), "03031150305030");
}

TEST_F(RecordWindowPlacementTest, OpensAtTheStoredOffsetAndFollowsTheMainWindow) {
  Start(
      "030310"
      "4960"
      "5100");
  Keyboard::SetOverrideForTesting(0);
  W()._GameMenuPlayerRecord_Action();
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(DX(), -40);
  EXPECT_EQ(DY(), 100);

  Drag(120, 30);
  EXPECT_EQ(Settings().substr(6), "51205030");
  W().SetLeft(W().Left() + 17);
  W().SetTop(W().Top() + 9);
  W().Event_Moved();
  EXPECT_EQ(DX(), 120);
  EXPECT_EQ(DY(), 30);

  // Without Option the command leaves an open record window alone; with it, it goes back.
  RunMenuEnablingPass();
  EXPECT_FALSE(W().GameMenuPlayerRecord()->Enabled());
  W()._GameMenuPlayerRecord_Action();
  EXPECT_EQ(DX(), 120);
  Keyboard::SetOverrideForTesting(1);
  RunMenuEnablingPass();
  EXPECT_TRUE(W().GameMenuPlayerRecord()->Enabled());
  W()._GameMenuPlayerRecord_Action();
  EXPECT_EQ(DX(), 30);
  EXPECT_EQ(DY(), 30);
  EXPECT_EQ(Settings().substr(6), "50305030");
}

// Where the window manager puts a window of its own accord is no move of the player's: the record
// window put elsewhere keeps its stored offset, and follows the main window wherever it went.
TEST_F(RecordWindowPlacementTest, TheWindowManagersPlacesAreNotStoredButFollowed) {
  Start(
      "030311"
      "5120"
      "5060");
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  Rec().SetLeft(W().Left() + 7);
  Rec().SetTop(W().Top() + 300);
  Rec().Event_Placed();
  EXPECT_EQ(Settings().substr(6), "51205060");

  W().SetLeft(W().Left() + 17);
  W().SetTop(W().Top() + 9);
  W().Event_Placed();
  EXPECT_EQ(DX(), 120);
  EXPECT_EQ(DY(), 60);
  EXPECT_EQ(Settings().substr(6), "51205060");
}

TEST_F(RecordWindowPlacementTest, OffsetsBeyondFourDigitsAreClampedNotShifted) {
  Start();
  Keyboard::SetOverrideForTesting(1);
  W()._GameMenuPlayerRecord_Action();
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  const std::string head = Settings().substr(0, 6);
  struct Case {
    int dx, dy;
    const char* stored;
  };
  for (const Case& c : {Case{-6000, 7000, "00009999"}, Case{5000, -5001, "99990000"},
                        Case{-5000, 4999, "00009999"}}) {
    Drag(c.dx, c.dy);
    EXPECT_EQ(Settings(), head + c.stored) << c.dx << ", " << c.dy;
  }
}

// The writers only ever store 0000..9999; a damaged file may hold any four characters.
TEST_F(RecordWindowPlacementTest, DamagedOffsetsReadWithinTheStoredRange) {
  Start(
      "030311"
      "9e99"
      "-9e9");
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_TRUE(Rec().Visible());
  EXPECT_EQ(DX(), 4999);
  EXPECT_EQ(DY(), -5000);
}

TEST_F(RecordWindowPlacementTest, HiddenWhileInactiveAndNothingStoredWhileHidden) {
  Start();
  Keyboard::SetOverrideForTesting(1);
  W()._GameMenuPlayerRecord_Action();
  Keyboard::SetOverrideForTesting(0);
  W().Event_Deactivate();
  EXPECT_FALSE(Rec().Visible());
  Rec().SetLeft(W().Left() + 300);
  W().PlayerRecordWindowSave();
  EXPECT_EQ(Settings().substr(6), "50305030");
  W().Event_Activate();
  EXPECT_TRUE(Rec().Visible());
  EXPECT_EQ(DX(), 30) << "shown again where it was moved while hidden";
}

// A window manager may put a hidden window back anywhere (one puts it where its frame was, a title
// bar's height higher each time): every show places it at the stored offset again.
TEST_F(RecordWindowPlacementTest, EveryShowPlacesItAtTheStoredOffsetWhateverHappenedWhileHidden) {
  Start(
      "030311"
      "5030"
      "5055");
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  for (int cycle = 0; cycle < 3; ++cycle) {
    W().Event_Deactivate();
    ASSERT_FALSE(Rec().Visible());
    QWidget* top = Rec().Widget();
    top->setGeometry(top->geometry().translated(0, -35));
    W().Event_Activate();
    EXPECT_TRUE(Rec().Visible());
    EXPECT_EQ(DX(), 30) << "cycle " << cycle;
    EXPECT_EQ(DY(), 55) << "cycle " << cycle;
  }
  EXPECT_EQ(Settings().substr(6), "50305055");
}

// An offset over the main window's menu bar (as one stored where no positions were known) would
// keep the menus from the player.
TEST_F(RecordWindowPlacementTest, AStoredOffsetOverTheMenuBarIsMovedClearOfIt) {
  struct Case {
    const char* offsets;
    int dx, dy;
    const char* stored;
  };
  const Case cases[] = {
      {"50004982", 30, 30, "50305030"},    // right over the menu bar
      {"49004990", 30, 30, "50305030"},    // its right end over the bar's left end
      {"50005000", 0, 0, "50005000"},      // just below the bar
      {"50004900", 0, -100, "50004900"},   // above the main window's title bar
      {"54004982", 400, -18, "54004982"},  // beside the main window
  };
  for (const Case& c : cases) {
    Start(std::string("030311") + c.offsets);
    ASSERT_TRUE(W().ItsPlayerRecordWindow);
    EXPECT_EQ(DX(), c.dx) << c.offsets;
    EXPECT_EQ(DY(), c.dy) << c.offsets;
    EXPECT_EQ(Settings().substr(6), c.stored) << c.offsets;
    Stop();
  }
}

// Under a manager with a title bar taller than 30 pixels (kwin's is 41) the record window's frame
// reached over the menu bar at its first place. The frame becomes known once the manager has
// framed the window on screen; then, and at every show, the window goes clear of the main window's
// bars, and an offset whose frame covers nothing is kept.
TEST_F(RecordWindowPlacementTest, ItsFrameIsKeptOffTheMainWindowsTitleAndMenuBars) {
  const Window::Margins frame{4, 41, 4, 4};
  struct Case {
    const char* offsets;
    int dx, dy;
    const char* stored;
  };
  const Case cases[] = {
      {"50305030", 30, 41, "50305030"},   // the first place: its title bar over the menu bar
      {"50305035", 30, 41, "50305030"},   // a part of its title bar over the menu bar
      {"50305041", 30, 41, "50305041"},   // its title bar just below the menu bar
      {"50305055", 30, 55, "50305055"},   // further below
      {"47005000", -300, 0, "47005000"},  // beside the main window
      {"50004870", 0, -130, "50004870"},  // above the main window's title bar
      {"50004910", 30, 41, "50305030"},   // its lower edge over the main window's title bar
      {"52854982", 30, 41, "50305030"},   // its left edge over the main window's right one
  };
  for (const Case& c : cases) {
    Start(std::string("030311") + c.offsets);
    ASSERT_TRUE(W().ItsPlayerRecordWindow);
    W().SetFrameMarginsForTesting(frame);
    Rec().SetFrameMarginsForTesting(frame);
    Rec().Event_Framed();
    EXPECT_EQ(DX(), c.dx) << c.offsets << " once framed";
    EXPECT_EQ(DY(), c.dy) << c.offsets << " once framed";
    W().Event_Deactivate();
    W().Event_Activate();
    EXPECT_EQ(DX(), c.dx) << c.offsets << " shown again";
    EXPECT_EQ(DY(), c.dy) << c.offsets << " shown again";
    EXPECT_EQ(Settings().substr(6), c.stored) << c.offsets;
    Stop();
  }
}

// Before the manager has framed the record window, it is taken to be framed as the main window;
// once framed, by its own frame.
TEST_F(RecordWindowPlacementTest, UnframedItIsTakenToHaveTheMainWindowsFrame) {
  Start();
  W().SetFrameMarginsForTesting({2, 37, 2, 2});
  Keyboard::SetOverrideForTesting(1);
  W()._GameMenuPlayerRecord_Action();
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(DX(), 30);
  EXPECT_EQ(DY(), 37);
  // Its own title bar lower: where it will show again from now on.
  Rec().SetFrameMarginsForTesting({2, 35, 2, 2});
  Rec().Event_Framed();
  EXPECT_EQ(DY(), 35);
  W().Event_Deactivate();
  W().Event_Activate();
  EXPECT_EQ(DX(), 30);
  EXPECT_EQ(DY(), 35);
  EXPECT_EQ(Settings().substr(6), "50305030");
}

// The main window may be framed after the record window has been placed at start-up.
TEST_F(RecordWindowPlacementTest, TheMainWindowFramedLateMovesItClearToo) {
  Start(
      "030311"
      "5030"
      "5030");
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  ASSERT_EQ(DY(), 30);
  W().SetFrameMarginsForTesting({4, 41, 4, 4});
  W().Event_Framed();
  EXPECT_EQ(DX(), 30);
  EXPECT_EQ(DY(), 41);
  EXPECT_EQ(Settings().substr(6), "50305030");
}

// A Wayland compositor tells no positions: what the program reads there is no place to keep.
TEST_F(RecordWindowPlacementTest, WhereNoPositionsAreKnownTheStoredOffsetIsLeftAsItWas) {
  struct Override {
    Override() { SetWindowPositionsKnownForTesting(0); }
    ~Override() { SetWindowPositionsKnownForTesting(-1); }
  } unknown;
  Start(
      "030311"
      "5000"
      "4982");
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(DY(), 30) << "not placed clear of the menu bar";
  QWidget* top = Rec().Widget();
  top->setGeometry(top->geometry().translated(15, 5));  // as the window system reports a place
  EXPECT_EQ(Settings().substr(6), "50004982");
  Stop();
  EXPECT_EQ(SettingsFile(),
            "00030311"
            "50004982");
}

TEST_F(RecordWindowPlacementTest, UserClosingForgetsItQuittingKeepsItForTheNextStart) {
  Start();
  W()._GameMenuPlayerRecord_Action();
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(Settings().substr(5, 1), "1");
  Rec().Close();
  EXPECT_FALSE(W().ItsPlayerRecordWindow);
  EXPECT_EQ(Settings().substr(5, 1), "0");

  W()._GameMenuPlayerRecord_Action();
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  Stop();
  EXPECT_EQ(SettingsFile(),
            "00030311"
            "50305030");
  Start(std::nullopt);
  ASSERT_TRUE(W().ItsPlayerRecordWindow);
  EXPECT_TRUE(Rec().Visible());
}

TEST_F(RecordWindowPlacementTest, CloseBoxOnTheMainWindowClosesEveryWindowAndQuits) {
  Start();
  W()._GameMenuPlayerRecord_Action();
  HelpWindow();
  ASSERT_GE(WindowCount(), 4);  // main, roster (hidden), record, help
  W().Close();
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_TRUE(app_->CloseRaised());
  // The record window was closed while the application went on, so it is not reopened.
  EXPECT_EQ(SettingsFile(),
            "00030310"
            "50305030");
}

}  // namespace
