/*
 * Checks how a Canvas turns Deliver calls and Qt widget events into its mouse callbacks, and how
 * it paints. LoggingCanvas records each callback as a string, and each test compares that log, or
 * pixels read back from the surface or a widget grab, with what it expects. The mouse tests also
 * cover press ownership, enter and exit while pressed, contextual clicks and the global pressed
 * state that SystemMouseDown reports. The paint tests cover erasing to a backdrop, painting once
 * on first look or first expose, keeping pictures apart from the surface, and cursors.
 */
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/Canvas.h"
#include "tests/support/TestSupport.h"

namespace {
// A canvas that writes every event it gets into a log.
struct LoggingCanvas : Canvas {
  std::vector<std::string> log;
  // Returned by Event_MouseDown, so a test can decline the press.
  bool acceptPress = true;
  bool contextualSeen = false;
  bool systemDownSeen = false;
  int paints = 0;

  LoggingCanvas() { SetBounds(0, 0, 20, 10); }
  bool Event_MouseDown(int x, int y) override {
    // Read inside the handler because the tests show both states are false once the press has
    // ended.
    contextualSeen = IsContextualClick();
    systemDownSeen = SystemMouseDown();
    log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    return acceptPress;
  }
  void Event_MouseDrag(int x, int y) override {
    log.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
  }
  void Event_MouseUp(int x, int y) override {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void Event_MouseMove(int x, int y) override {
    log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void Event_MouseEnter() override { log.push_back("enter"); }
  void Event_MouseExit() override { log.push_back("exit"); }
  void Event_Paint(::Graphics& g) override {
    ++paints;
    Canvas::Event_Paint(g);
  }
};

using Log = std::vector<std::string>;

// A declined press drops the move made while the button is down, as well as the release; only the
// later move is logged.
TEST(CanvasMouse, DeclinedPressGetsNoDragNoUp) {
  LoggingCanvas c;
  c.acceptPress = false;
  c.DeliverMouseEnter();
  c.DeliverMouseDown(5, 5);
  c.DeliverMouseMove(6, 6);
  c.DeliverMouseUp(6, 6);
  c.DeliverMouseMove(7, 7);  // after the release moves are plain moves again
  EXPECT_EQ(c.log, (Log{"enter", "down 5,5", "move 7,7"}));
}

TEST(CanvasMouse, AcceptedPressGetsDragAndUp) {
  LoggingCanvas c;
  c.DeliverMouseMove(1, 1);
  c.DeliverMouseDown(5, 5);
  c.DeliverMouseMove(6, 7);
  c.DeliverMouseUp(8, 9);
  EXPECT_EQ(c.log, (Log{"move 1,1", "down 5,5", "drag 6,7", "up 8,9"}));
}

// With width 20 and height 10, (19, 9) is inside and (25, 5), (-1, 5) and (5, 10) are outside.
// Exit and enter are logged at each crossing whether or not the press was taken, but only a taken
// press gets drags and the up.
TEST(CanvasMouse, ExitAndEnterFollowTheDragWhilePressed) {
  LoggingCanvas c;
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    c.log.clear();
    c.acceptPress = accept;
    c.DeliverMouseEnter();
    c.DeliverMouseDown(5, 5);
    c.DeliverMouseMove(25, 5);  // off the right edge (width 20)
    c.DeliverMouseMove(-1, 5);  // still outside: no second exit
    c.DeliverMouseMove(19, 9);  // back on the last pixel
    c.DeliverMouseMove(5, 10);  // off the bottom (height 10)
    c.DeliverMouseUp(5, 12);
    c.DeliverMouseExit();  // the toolkit's late Leave after the release
    Log want = accept ? Log{"enter", "down 5,5",  "exit", "drag 25,5", "drag -1,5",
                            "enter", "drag 19,9", "exit", "drag 5,10", "up 5,12"}
                      : Log{"enter", "down 5,5", "exit", "enter", "exit"};
    EXPECT_EQ(c.log, want);
  }
}

// The contextual state is true only inside the handler of a contextual press. It is false right
// after the press, and a plain press afterwards clears it.
TEST(CanvasMouse, ContextualAndSystemStateInsideThePress) {
  LoggingCanvas c;
  c.DeliverMouseDown(1, 1, true);
  EXPECT_TRUE(c.contextualSeen);
  EXPECT_TRUE(c.systemDownSeen);
  EXPECT_FALSE(IsContextualClick());
  c.DeliverMouseUp(1, 1);
  EXPECT_FALSE(SystemMouseDown());
  c.DeliverMouseDown(1, 1);
  EXPECT_FALSE(c.contextualSeen);
  c.DeliverMouseUp(1, 1);
}

TEST(CanvasMouse, DisabledCanvasTakesNoPress) {
  LoggingCanvas c;
  c.SetEnabled(false);
  c.DeliverMouseDown(1, 1);
  c.DeliverMouseUp(1, 1);
  EXPECT_TRUE(c.log.empty());
}

// Builds a mouse event at widget point p. A release holds no buttons, and any other event holds
// the one button it names.
void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button,
          Qt::KeyboardModifiers mods = Qt::NoModifier) {
  Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, mods);
  QApplication::sendEvent(w, &e);
}

// A move names no button of its own, only the buttons held, and that is what tells a drag from a
// plain move.
void Move(QWidget* w, QPoint p, Qt::MouseButtons held) {
  QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(CanvasMouse, WidgetEventsReachTheCanvas) {
  LoggingCanvas c;
  QWidget* w = c.Widget();
  // A right-button press and a Ctrl+left press are both contextual, and a plain left press is not.
  // The move with the right button held arrives as a drag.
  Send(w, QEvent::MouseButtonPress, {3, 4}, Qt::RightButton);
  EXPECT_TRUE(c.contextualSeen);
  Move(w, {4, 4}, Qt::RightButton);
  Send(w, QEvent::MouseButtonRelease, {4, 4}, Qt::RightButton);
  Send(w, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_TRUE(c.contextualSeen);
  Send(w, QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton);
  Send(w, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
  EXPECT_FALSE(c.contextualSeen);
  Send(w, QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton);
  EXPECT_EQ(c.log,
            (Log{"down 3,4", "drag 4,4", "up 4,4", "down 2,2", "up 2,2", "down 2,2", "up 2,2"}));
}

TEST(CanvasMouse, ReleaseTakenByAPopupEndsThePressWithoutUp) {
  LoggingCanvas c;
  QWidget* w = c.Widget();
  Send(w, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
  EXPECT_TRUE(SystemMouseDown());
  // The release went to a menu the press opened; the canvas next sees a move with no button.
  Move(w, {5, 5}, Qt::NoButton);
  EXPECT_FALSE(SystemMouseDown());
  // Once the buttonless move has ended the press, a new press and release go through normally.
  Send(w, QEvent::MouseButtonPress, {6, 6}, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, {6, 6}, Qt::LeftButton);
  EXPECT_EQ(c.log, (Log{"down 3,3", "move 5,5", "down 6,6", "up 6,6"}));
}

TEST(CanvasMouse, ANewPressAfterAPopupTookTheReleaseIsNotLost) {
  LoggingCanvas c;
  QWidget* w = c.Widget();
  Send(w, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
  // The pop-up closed with Escape and the mouse never moved: the next thing is a new press.
  Send(w, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton);
  // The second press is logged as a new down rather than dropped, and the release clears the
  // pressed state.
  EXPECT_EQ(c.log, (Log{"down 3,3", "down 3,3", "up 3,3"}));
  EXPECT_FALSE(SystemMouseDown());
}

TEST(CanvasMouse, HandlerMayDeleteTheCanvasDuringItsOwnEvent) {
  auto* c = new Canvas;
  c->SetBounds(0, 0, 10, 10);
  c->MouseDown = [](int, int) { return true; };
  bool upRan = false;
  // Captures c by reference and nulls it before deleting, so the test holds no pointer to the
  // deleted canvas.
  c->MouseUp = [&c, &upRan](int, int) {
    upRan = true;
    Canvas* self = c;
    c = nullptr;
    delete self;
  };
  QWidget* w = c->Widget();
  Send(w, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
  Send(w, QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton);
  EXPECT_TRUE(upRan);
  // The pressed state is cleared even though the canvas was deleted inside its own release
  // handler.
  EXPECT_FALSE(SystemMouseDown());
  // Runs any deferred deletions posted during the release before the test returns.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const Color kWhite(255, 255, 255), kRed(255, 0, 0), kBlue(0, 0, 255);

TEST(CanvasPaint, RefreshErasesToTheBackdropThenPaints) {
  LoggingCanvas c;
  auto backdrop = std::make_shared<Picture>(20, 10);
  backdrop->Graphics().ForeColor = kBlue;
  backdrop->Graphics().FillRect(0, 0, 20, 10);
  c.SetBackdrop(backdrop);
  c.Paint = [](Graphics& g) {
    g.ForeColor = Color(255, 0, 0);
    g.FillRect(0, 0, 5, 5);
  };
  // Refresh(true) fills the surface from the backdrop and then calls Paint, giving red in the 5x5
  // corner and blue elsewhere.
  c.Refresh(true);
  EXPECT_EQ(c.paints, 1);
  EXPECT_EQ(c.SurfacePixel(1, 1), kRed);
  EXPECT_EQ(c.SurfacePixel(10, 5), kBlue);

  // Without erasing, what is on the surface stays under the new paint.
  c.Graphics().ForeColor = Color(0, 255, 0);
  c.Graphics().FillRect(10, 5, 1, 1);
  c.Refresh(false);
  EXPECT_EQ(c.SurfacePixel(10, 5), Color(0, 255, 0));

  // With no backdrop, an erase fills the surface white.
  c.SetBackdrop(nullptr);
  c.Refresh(true);
  EXPECT_EQ(c.SurfacePixel(10, 5), kWhite);
  EXPECT_EQ(c.SurfacePixel(1, 1), kRed);
}

TEST(CanvasPaint, FirstLookPaintsOnceAndPaintMayNotRecurse) {
  LoggingCanvas c;
  c.Paint = [&c](Graphics& g) {
    // Refresh called from inside Paint is ignored, which the paint count of 1 confirms.
    c.Refresh(true);  // would loop if it were honoured
    g.ForeColor = Color(255, 0, 0);
    g.FillRect(0, 0, 1, 1);
  };
  // Reading a pixel of a never-painted canvas paints it, and a second read does not paint again.
  EXPECT_EQ(c.SurfacePixel(0, 0), kRed);  // an unpainted canvas paints at its first look
  EXPECT_EQ(c.paints, 1);
  EXPECT_EQ(c.SurfacePixel(0, 0), kRed);
  EXPECT_EQ(c.paints, 1);

  // The widget's own paint only shows the surface.
  QWidget* w = c.Widget();
  w->show();
  // grab makes the widget paint, yet Paint is not called: the widget copies the surface, which is
  // white where Paint drew nothing.
  QImage shot = w->grab().toImage();
  EXPECT_EQ(c.paints, 1);
  EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(5, 5)), QColor(255, 255, 255));
  w->hide();
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false lets the paint event go on to the widget.
    return false;
  }
};

TEST(CanvasPaint, FirstExposePaintsTheWidgetOnce) {
  LoggingCanvas c;
  c.Paint = [](Graphics& g) {
    g.ForeColor = kRed;
    g.FillRect(0, 0, 1, 1);
  };
  QWidget* w = c.Widget();
  PaintCounter counter;
  w->installEventFilter(&counter);
  w->show();
  // Long enough for a repaint asked for during the first one to come.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(c.paints, 1);
  EXPECT_EQ(counter.paints, 1);
  EXPECT_EQ(QColor(w->grab().toImage().pixel(0, 0)), QColor(255, 0, 0));

  // Drawing afterwards still reaches the screen.
  c.Graphics().ForeColor = kBlue;
  c.Graphics().FillRect(0, 0, 1, 1);
  waited.restart();
  while (waited.elapsed() < 100 && counter.paints == 1) QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 2);
  w->hide();
}

TEST(CanvasPaint, APicturePaintedOverTheWholeCanvasStaysItsOwn) {
  auto picture = std::make_shared<Picture>(20, 10);
  picture->Graphics().ForeColor = kBlue;
  picture->Graphics().FillRect(0, 0, 20, 10);
  LoggingCanvas c;
  // The pixels are taken at paint time, and later drawing on either the picture or the canvas does
  // not reach the other.
  c.Paint = [&picture](Graphics& g) { g.DrawPicture(picture, 0, 0); };
  c.Refresh(true);
  EXPECT_EQ(c.SurfacePixel(19, 9), kBlue);

  // Drawing on the canvas leaves the picture as it was, and drawing on the picture leaves the
  // canvas until it is refreshed.
  c.Graphics().ForeColor = kRed;
  c.Graphics().FillRect(0, 0, 1, 1);
  EXPECT_EQ(picture->Pixel(0, 0), kBlue);
  picture->Graphics().ForeColor = Color(0, 255, 0);
  picture->Graphics().FillRect(19, 9, 1, 1);
  EXPECT_EQ(c.SurfacePixel(19, 9), kBlue);
  EXPECT_EQ(c.SurfacePixel(0, 0), kRed);

  // Erased, the canvas is white again wherever its paint does not reach.
  c.Paint = [](Graphics&) {};
  c.Refresh(true);
  EXPECT_EQ(c.SurfacePixel(0, 0), kWhite);
  QWidget* w = c.Widget();
  w->show();
  EXPECT_EQ(QColor(w->grab().toImage().pixel(5, 5)), QColor(255, 255, 255));
  w->hide();
}

TEST(CanvasPaint, DrawingOutsideRefreshReachesTheSurface) {
  LoggingCanvas c;
  c.Refresh();
  c.Graphics().ForeColor = kBlue;
  c.Graphics().FillRect(19, 9, 1, 1);
  EXPECT_EQ(c.SurfacePixel(19, 9), kBlue);
  EXPECT_EQ(c.SurfacePixel(20, 9), kWhite);  // outside
  // SetBounds resizes both the surface and its Graphics.
  c.SetBounds(0, 0, 30, 12);
  EXPECT_EQ(c.Surface().width(), 30);
  EXPECT_EQ(c.Graphics().Height(), 12);
}

TEST(CanvasCursor, NilCursorLeavesTheWidgetWithoutOne) {
  TempDir dir;
  QImage img(8, 8, QImage::Format_ARGB32);
  img.fill(Qt::black);
  ASSERT_TRUE(img.save(QString::fromStdString((dir / "c.png").string())));
  LoggingCanvas c;
  // The hot spot (2, 3) is kept in the widget's bitmap cursor, and setting a null cursor removes
  // the bitmap cursor.
  c.SetMouseCursor(std::make_shared<MouseCursor>((dir / "c.png").string(), 2, 3));
  EXPECT_EQ(c.Widget()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(c.Widget()->cursor().hotSpot(), QPoint(2, 3));
  c.SetMouseCursor(nullptr);
  EXPECT_NE(c.Widget()->cursor().shape(), Qt::BitmapCursor);
}
}  // namespace
