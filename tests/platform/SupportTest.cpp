/*
 * Tests the test fakes and small platform services: random numbers, time, beeps, the option key,
 * cursors loaded from numbered picture files, and a Control's bounds and state. Each fake
 * (ScriptedRandom, FakeClock, BeepCounter) takes the place of the real service only while it is in
 * scope, so each test keeps it in a block or until the test ends.
 */
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/Control.h"
#include "platform/Keyboard.h"
#include "platform/MouseCursor.h"
#include "platform/Random.h"
#include "tests/support/TestSupport.h"

namespace {
// lo starts at 1 and hi at 0, so the first draw sets both; the last two checks show the 20000
// values spread over the whole interval rather than only staying inside it.
TEST(Services, RndStaysInTheHalfOpenUnitInterval) {
  double lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    double v = Rnd();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01);
  EXPECT_GT(hi, 0.99);
}

TEST(Services, ScriptedRandomHandsOutItsValuesThenFails) {
  ScriptedRandom r({0.25, 0.75});
  EXPECT_EQ(Rnd(), 0.25);
  EXPECT_EQ(r.Remaining(), 1u);
  EXPECT_EQ(Rnd(), 0.75);
  EXPECT_EQ(r.Drawn(), 2u);
  // A third draw after the two scripted values raises a nonfatal failure whose message holds "ran
  // out"; EXPECT_NONFATAL_FAILURE catches it, so the test itself still passes.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Rnd(), 0.0), "ran out");
}

TEST(Services, FakeClockIsInstalledWhileItLives) {
  double before = Microseconds();
  {
    FakeClock clock(5'000);
    EXPECT_EQ(Microseconds(), 5'000);
    clock.Advance(250);
    EXPECT_EQ(Microseconds(), 5'250);
  }
  // Once the fake is gone the real clock's value is unknown, so only "not earlier than before" can
  // be checked.
  EXPECT_GE(Microseconds(), before);  // the real, steady clock again
}

TEST(Services, BeepAndOptionKeyHooks) {
  {
    BeepCounter beeps;
    Beep();
    Beep();
    EXPECT_EQ(beeps.Count(), 2);
  }
  Keyboard::SetOverrideForTesting(1);
  EXPECT_TRUE(Keyboard::OptionKey());
  Keyboard::SetOverrideForTesting(0);
  EXPECT_FALSE(Keyboard::OptionKey());
  // Setting -1 last ends the test without either forced key state left in place.
  Keyboard::SetOverrideForTesting(-1);
}

TEST(Services, CursorsByResourceId) {
  TempDir dir;
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::black);
  ASSERT_TRUE(img.save(QString::fromStdString((dir / "168.png").string())));
  ASSERT_TRUE(img.save(QString::fromStdString((dir / "175.png").string())));
  // Each line holds an id and its hotspot's x and y, so cursor 168 gets (3, 4) and 175 gets (8,
  // 8).
  dir.Write("hotspots.txt", "168 3 4\n175 8 8\n");
  dir.Write("170.png", "not a picture");
  ResourceFork fork(dir.Path().string());
  auto c = fork.getCursor(168);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->IsValid());
  EXPECT_EQ(c->Cursor().hotSpot(), QPoint(3, 4));
  EXPECT_EQ(fork.getCursor(175)->Cursor().hotSpot(), QPoint(8, 8));
  // 169 has no file, 170 has a file that does not decode, and a directory that does not exist
  // gives no cursor for any id.
  EXPECT_FALSE(fork.getCursor(169));  // no such file
  EXPECT_FALSE(fork.getCursor(170));  // not readable as a picture
  EXPECT_FALSE(ResourceFork((dir / "none").string()).getCursor(168));
}

TEST(Services, BuiltInCursorsLookAsTheToolkitReadsThem) {
  ResourceFork fork;
  // Ids 168 to 181 are each compared pixel for pixel with the toolkit's own reading of the
  // built-in picture.
  for (int id = 168; id <= 181; ++id) {
    SCOPED_TRACE(id);
    auto c = fork.getCursor(id);
    ASSERT_TRUE(c && c->IsValid());
    const QImage toolkit = QPixmap(QStringLiteral(":/cursors/%1.png").arg(id)).toImage();
    EXPECT_EQ(c->Cursor().pixmap().toImage(), toolkit);
  }
}

// A Control holding a bare QWidget, so its geometry can be checked without any window.
struct PlainControl : Control {
  PlainControl() { SetWidget(new QWidget); }
};

TEST(ControlTest, BoundsVisibilityAndEnabling) {
  PlainControl c;
  EXPECT_TRUE(c.Visible());
  EXPECT_TRUE(c.Enabled());
  c.SetBounds(30, 40, 20, 10);
  EXPECT_EQ(c.Left(), 30);
  EXPECT_EQ(c.Top(), 40);
  EXPECT_EQ(c.Width(), 20);
  EXPECT_EQ(c.Height(), 10);
  EXPECT_EQ(c.Widget()->geometry(), QRect(30, 40, 20, 10));
  // The bounds start at (30, 40), so a cursor at (35, 47) reads as (5, 7) inside the control.
  QCursor::setPos(35, 47);  // without a window the mouse is read in the control's own place
  EXPECT_EQ(c.MouseX(), 5);
  EXPECT_EQ(c.MouseY(), 7);
  c.SetEnabled(false);
  EXPECT_FALSE(c.Widget()->isEnabled());
  c.SetVisible(false);
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(c.OwnerWindow(), nullptr);
}
}  // namespace
