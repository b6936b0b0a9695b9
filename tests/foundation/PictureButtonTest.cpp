/*
 * Checks PictureButton by sending it mouse events and reading two things: the colour at pixel
 * (10,10) and the order of the callbacks the fixture logs. TestButton exposes the protected
 * tracking, pushed and cursor flags and CursorUpdate. The fixture sets a solid enabled backdrop
 * and installs SetUp, Action, MouseIn and MouseOut handlers that add to a log. The SetUp handler
 * adds the pushed and disabled pictures and a cursor only when the fixture asks for them.
 * Event_Open must run before any event, because it raises SetUp. Open then clears the log, so each
 * test checks only its own callbacks.
 */
#include "foundation/PictureButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QCursor>
#include <QPoint>
#include <QWidget>

#include "tests/support/TestSupport.h"

namespace {

// The three colours differ, so one sampled pixel is enough to tell which state picture is showing.
const Color kEnabled = RGB(0, 200, 0);
const Color kPushed = RGB(200, 0, 0);
const Color kDisabled = RGB(128, 128, 128);

// The default 30 by 30 size matches the bounds the fixture gives the button, so a solid picture
// covers every pixel a test touches.
PicturePtr Solid(Color c, int w = 30, int h = 30) {
  auto p = std::make_shared<Picture>(w, h);
  p->Graphics().ForeColor = c;
  p->Graphics().FillRect(0, 0, w, h);
  return p;
}

// The left half black (hot), the right half white.
PicturePtr HalfMask() {
  // The black fill covers x 0 to 14, so x = 14 is the last hot column and x = 15 and beyond are
  // cold; the mask tests press at 5 and 14 (hot) and at 20 and 25 (cold).
  auto p = Solid(RGB(255, 255, 255));
  p->Graphics().ForeColor = RGB(0, 0, 0);
  p->Graphics().FillRect(0, 0, 15, 30);
  return p;
}

// Tracking reports ButtonActive, which the tests expect to be cleared after a release and never
// set for a press the button ignores.
class TestButton : public PictureButton {
 public:
  using PictureButton::CursorUpdate;
  bool Tracking() const { return ButtonActive; }
  bool Pushed() const { return ButtonPushed; }
  bool CursorShown() const { return CursorOn; }
};

class PictureButtonTest : public ::testing::Test {
 protected:
  // The handlers read withPictures_ and cursor_ when Event_Open raises SetUp, not when they are
  // installed. A test or derived fixture can therefore change them before opening.
  void SetUp() override {
    button_.SetBounds(0, 0, 30, 30);
    button_.SetBackdrop(Solid(kEnabled));
    button_.SetUp = [this](PictureButton& b) {
      log_.push_back("setup");
      if (withPictures_) {
        b.SetPictureOnPushed(Solid(kPushed));
        b.SetPictureOnDisabled(Solid(kDisabled));
      }
      if (cursor_) b.SetCursor(cursor_);
    };
    button_.Action = [this](PictureButton& b) {
      // Logging the enabled state at action time lets tests see whether the button disabled itself
      // before calling Action.
      log_.push_back(b.RefButtonEnable() ? "action" : "action(disabled)");
    };
    button_.MouseIn = [this](PictureButton&) { log_.push_back("in"); };
    button_.MouseOut = [this](PictureButton&) { log_.push_back("out"); };
  }

  void Open() {
    button_.Event_Open();
    log_.clear();
  }
  // Pixel (10,10) lies inside every state picture and in the black half of HalfMask.
  Color Shown() { return button_.SurfacePixel(10, 10); }
  // The system pointer, in the button's coordinates (the button has no window).
  void PointerAt(int x, int y) { QCursor::setPos(button_.Widget()->mapToGlobal(QPoint(x, y))); }

  TestButton button_;
  bool withPictures_ = true;
  MouseCursorPtr cursor_;
  std::vector<std::string> log_;
};

TEST_F(PictureButtonTest, OpenTakesTheBackdropForEveryStateAndRaisesSetUp) {
  withPictures_ = false;
  button_.Event_Open();
  EXPECT_EQ(log_, (std::vector<std::string>{"setup"}));
  // Backdrop reads empty after the open while the enabled colour still shows, so the open has
  // taken the backdrop in as the picture for every state.
  EXPECT_FALSE(button_.Backdrop());
  EXPECT_TRUE(button_.RefButtonEnable());
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseDown(10, 10);
  EXPECT_TRUE(button_.Pushed());
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseUp(10, 10);
  button_.ButtonDisable();
  EXPECT_EQ(Shown(), kEnabled);
  EXPECT_EQ(button_.VersionInfo(), "2012-04-28,1");
}

// Moving inside the button keeps the pushed picture, and only the release raises Action.
TEST_F(PictureButtonTest, AClickShowsPushedUntilReleaseThenActs) {
  Open();
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseDown(10, 10);
  EXPECT_EQ(Shown(), kPushed);
  button_.DeliverMouseMove(12, 12);
  EXPECT_EQ(Shown(), kPushed);
  EXPECT_TRUE(log_.empty());
  button_.DeliverMouseUp(12, 12);
  EXPECT_EQ(log_, (std::vector<std::string>{"action"}));
  EXPECT_EQ(Shown(), kEnabled);
  EXPECT_FALSE(button_.Tracking());
}

// The bounds are 0 to 29, so 30, 40 and -1 lie outside and bring back the enabled picture. (29,29)
// is the last pixel inside and shows pushed again.
TEST_F(PictureButtonTest, DraggingOffAndBackFollowsThePointer) {
  Open();
  button_.DeliverMouseDown(10, 10);
  button_.DeliverMouseMove(40, 10);
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseMove(10, -1);
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseUp(40, 10);
  EXPECT_TRUE(log_.empty()) << "released off the button: no action";

  button_.DeliverMouseDown(10, 10);
  button_.DeliverMouseMove(30, 10);
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseMove(29, 29);
  EXPECT_EQ(Shown(), kPushed);
  button_.DeliverMouseUp(29, 29);
  EXPECT_EQ(log_, (std::vector<std::string>{"action"}));
}

TEST_F(PictureButtonTest, ADisabledButtonIgnoresPresses) {
  Open();
  button_.ButtonDisable();
  EXPECT_FALSE(button_.RefButtonEnable());
  EXPECT_EQ(Shown(), kDisabled);
  // Event_MouseDown returns false for a disabled button, so no tracking starts and the release
  // raises nothing.
  EXPECT_FALSE(button_.Event_MouseDown(10, 10));
  button_.DeliverMouseDown(10, 10);
  EXPECT_FALSE(button_.Tracking());
  button_.DeliverMouseUp(10, 10);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Shown(), kDisabled);
  button_.ButtonEnable();
  EXPECT_EQ(Shown(), kEnabled);
}

// Disabling in mid-press does not cancel the press. The release still raises Action, and the
// handler then sees the button disabled.
TEST_F(PictureButtonTest, DisablingDuringAPressStillLetsTheReleaseAct) {
  Open();
  button_.DeliverMouseDown(10, 10);
  button_.ButtonDisable();
  EXPECT_EQ(Shown(), kDisabled);
  button_.DeliverMouseUp(10, 10);
  EXPECT_EQ(log_, (std::vector<std::string>{"action(disabled)"}));
}

// In self-disable mode the button disables itself before Action, so the next press adds nothing to
// the log (size stays 1) until ButtonEnable (size 2).
TEST_F(PictureButtonTest, SelfDisableModeDisablesBeforeTheAction) {
  Open();
  button_.SetSelfDisable(true);
  button_.DeliverMouseDown(10, 10);
  button_.DeliverMouseUp(10, 10);
  EXPECT_EQ(log_, (std::vector<std::string>{"action(disabled)"}));
  EXPECT_EQ(Shown(), kDisabled);
  button_.DeliverMouseDown(10, 10);
  button_.DeliverMouseUp(10, 10);
  EXPECT_EQ(log_.size(), 1u);
  button_.ButtonEnable();
  button_.DeliverMouseDown(10, 10);
  button_.DeliverMouseUp(10, 10);
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(PictureButtonTest, TheMaskLimitsTheHotArea) {
  Open();
  button_.SetMask(HalfMask());
  button_.SetMask(nullptr);  // no picture, no change: a mask is never taken away
  // A press on a white pixel tracks nothing, even dragged onto black.
  button_.DeliverMouseDown(25, 10);
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseMove(5, 10);
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseUp(5, 10);
  EXPECT_TRUE(log_.empty());

  // A press on black tracks. Moving to x = 20 (white) shows the enabled picture, and x = 14 (the
  // last black column) shows pushed again.
  button_.DeliverMouseDown(5, 10);
  EXPECT_EQ(Shown(), kPushed);
  button_.DeliverMouseMove(20, 10);
  EXPECT_EQ(Shown(), kEnabled);
  button_.DeliverMouseMove(14, 10);
  EXPECT_EQ(Shown(), kPushed);
  button_.DeliverMouseUp(14, 10);
  EXPECT_EQ(log_, (std::vector<std::string>{"action"}));
}

// The mask has a dark grey band at x 0 to 9 and a light grey band at 10 to 19. The dark band must
// count as hot and the light band as cold, so a press at (5,5) pushes and one at (15,5) does not.
TEST_F(PictureButtonTest, AColouredMaskIsReducedToBlackAndWhite) {
  Open();
  auto mask = Solid(RGB(255, 255, 255));
  mask->Graphics().ForeColor = RGB(40, 40, 40);  // dark: hot
  mask->Graphics().FillRect(0, 0, 10, 30);
  mask->Graphics().ForeColor = RGB(230, 230, 230);  // light: cold
  mask->Graphics().FillRect(10, 0, 10, 30);
  button_.SetMask(mask);
  button_.DeliverMouseDown(5, 5);
  EXPECT_TRUE(button_.Pushed());
  button_.DeliverMouseUp(5, 5);
  button_.DeliverMouseDown(15, 5);
  EXPECT_FALSE(button_.Pushed());
  button_.DeliverMouseUp(15, 5);
}

// cursor_ must be set before the base SetUp runs, so the SetUp handler finds it when Event_Open
// raises SetUp.
class PictureButtonCursorTest : public PictureButtonTest {
 protected:
  void SetUp() override {
    cursor_ = std::make_shared<MouseCursor>("", 0, 0);
    PictureButtonTest::SetUp();
  }
};

// The cursor is applied together with a single MouseIn at the first move. Hovering, leaving and
// re-entering without a press log nothing more. Only disabling (out) and enabling (in) change the
// cursor.
TEST_F(PictureButtonCursorTest, TheHoverCursorFollowsEnabledNotThePointer) {
  Open();
  EXPECT_FALSE(button_.CurrentMouseCursor()) << "applied at the first cursor update";
  button_.DeliverMouseMove(5, 5);
  EXPECT_EQ(button_.CurrentMouseCursor(), cursor_);
  EXPECT_EQ(log_, (std::vector<std::string>{"in"}));

  // Moving over and away without a press changes nothing.
  button_.DeliverMouseMove(6, 6);
  button_.DeliverMouseExit();
  button_.DeliverMouseEnter();
  EXPECT_EQ(log_, (std::vector<std::string>{"in"}));
  EXPECT_TRUE(button_.CursorShown());

  button_.ButtonDisable();
  EXPECT_FALSE(button_.CurrentMouseCursor());
  button_.ButtonEnable();
  EXPECT_EQ(button_.CurrentMouseCursor(), cursor_);
  EXPECT_EQ(log_, (std::vector<std::string>{"in", "out", "in"}));
}

// Dragging off during a press removes the cursor and logs out. The release restores it and logs
// in, even though the release happens outside the button.
TEST_F(PictureButtonCursorTest, LeavingDuringAPressRemovesTheCursorUntilRelease) {
  Open();
  button_.DeliverMouseMove(5, 5);
  log_.clear();
  button_.DeliverMouseDown(5, 5);
  button_.DeliverMouseMove(40, 5);
  EXPECT_FALSE(button_.CurrentMouseCursor());
  EXPECT_EQ(log_, (std::vector<std::string>{"out"}));
  button_.DeliverMouseUp(40, 5);
  EXPECT_EQ(button_.CurrentMouseCursor(), cursor_);
  EXPECT_EQ(log_, (std::vector<std::string>{"out", "in"}));
}

// SetCursor(nullptr) leaves the applied cursor in place; the next move drops it and logs out.
TEST_F(PictureButtonCursorTest, ACursorClearedTakesEffectAtTheNextUpdate) {
  Open();
  button_.DeliverMouseMove(5, 5);
  button_.SetCursor(nullptr);
  EXPECT_EQ(button_.CurrentMouseCursor(), cursor_);
  button_.DeliverMouseMove(6, 6);
  EXPECT_FALSE(button_.CurrentMouseCursor());
  EXPECT_EQ(log_, (std::vector<std::string>{"in", "out"}));
}

// With a mask, the cursor depends on the real pointer position read through MouseX, so the test
// moves the system pointer before each move. The ASSERT stops the test where the pointer cannot be
// placed.
TEST_F(PictureButtonCursorTest, WithAMaskTheCursorShowsOverBlackPixelsOnly) {
  Open();
  button_.SetMask(HalfMask());
  PointerAt(5, 5);
  ASSERT_EQ(button_.MouseX(), 5) << "the pointer cannot be placed here";
  button_.DeliverMouseMove(5, 5);
  EXPECT_EQ(button_.CurrentMouseCursor(), cursor_);
  PointerAt(25, 5);
  button_.DeliverMouseMove(25, 5);
  EXPECT_FALSE(button_.CurrentMouseCursor());
  PointerAt(45, 5);
  button_.DeliverMouseMove(45, 5);
  // Leaving over white already logged out, so moving outside the bounds at x = 45 adds nothing.
  EXPECT_EQ(log_, (std::vector<std::string>{"in", "out"}));
}

}  // namespace
