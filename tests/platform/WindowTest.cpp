/*
 * Drives real windows through a GUI test fixture and checks the window layer's contract. It covers
 * the order of construction hooks and control Open events, and the front-most-first window list
 * with its choice of front window. It also covers close requests passing through CancelClose with
 * deferred widget deletion, modal and floating behaviour, and routing of keys and presses to
 * handlers. Further checks cover geometry measured on the content area and the split between
 * manager placements and user moves. Several tests share the fixture's log vector, where LogWindow
 * and the helpers below push tagged entries so whole sequences can be compared.
 */
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <QMouseEvent>

#include "platform/Canvas.h"
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"
#include "tests/platform/GuiSupport.h"
#include "platform/Control.h"
#include "platform/FolderItem.h"
#include "platform/Graphics.h"
#include "platform/Label.h"
#include "platform/MenuBar.h"
#include "platform/MouseCursor.h"
#include "platform/Picture.h"
#include "platform/PushButton.h"
#include "platform/X11WindowManager.h"

namespace {

// A Label that only appends "<tag>.Open" to the shared log when its Open event fires, so a test
// can see the order in which controls open.
class OpenLogControl : public Label {
 public:
  OpenLogControl(std::vector<std::string>* log, std::string tag)
      : log_(log), tag_(std::move(tag)) {}
  void Event_Open() override { log_->push_back(tag_ + ".Open"); }

 private:
  // Not owned: the vector it points to must outlive the control.
  std::vector<std::string>* log_;
  std::string tag_;
};

// Builds its controls in CreateControls and records what it can see while it opens.
class BuiltWindow : public LogWindow {
 public:
  // The tag added by LogWindow turns this into "w.ctor", which shows the constructor runs before
  // any hook.
  explicit BuiltWindow(std::vector<std::string>* log) : LogWindow(log) { Note("ctor"); }
  // Adds a plain control "B" and a control array "A" with indexes 0 and 1; the expected log shows
  // they open in the order added, after AddMenuHandlers.
  void CreateControls() override {
    LogWindow::CreateControls();
    AddControl(std::make_shared<OpenLogControl>(log_, "b"), "B");
    AddControl(std::make_shared<OpenLogControl>(log_, "a0"), "A", 0);
    AddControl(std::make_shared<OpenLogControl>(log_, "a1"), "A", 1);
  }
  // Samples Visible() before calling through, so the test can check that the window is not yet
  // shown while its Open runs.
  void Event_Open() override {
    visibleDuringOpen = Visible();
    LogWindow::Event_Open();
  }
  // Starts true, so the EXPECT_FALSE fails if Event_Open never ran.
  bool visibleDuringOpen = true;
};

struct Recorder {};

// Counts the events of one kind that reach the object it filters.
class EventCounter : public QObject {
 public:
  // The counter it points to must outlive the filter.
  EventCounter(QEvent::Type type, int* count) : type_(type), count_(count) {}
  // Returns false, so every event still reaches its target; the filter only counts.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) ++*count_;
    return false;
  }

 private:
  QEvent::Type type_;
  int* count_;
};

// Construct runs Layout, CreateControls and AddMenuHandlers, then each control's Open in the order
// added, then the window's Open, and shows the window only after that.
TEST_F(GuiTest, ConstructionRunsHooksThenControlsOpenInOrderThenWindowOpenThenShows) {
  auto w = std::make_shared<BuiltWindow>(&log);
  EXPECT_EQ(log, std::vector<std::string>{"w.ctor"}) << "the constructor runs nothing overridable";
  EXPECT_EQ(WindowCount(), 0);
  w->Construct();
  EXPECT_EQ(log,
            (std::vector<std::string>{"w.ctor", "w.Layout", "w.CreateControls", "w.AddMenuHandlers",
                                      "b.Open", "a0.Open", "a1.Open", "w.Open"}));
  EXPECT_FALSE(w->visibleDuringOpen);
  EXPECT_TRUE(w->Visible());
  // A second Construct must be a no-op: the log stays at its eight entries.
  w->Construct();
  EXPECT_EQ(log.size(), 8u) << "Construct runs once";

  // Without an index FindControl finds index 0 of an array; an index past the array's end or an
  // unknown name gives nullptr.
  EXPECT_EQ(w->FindControl("A", 1)->Index, 1);
  EXPECT_EQ(w->FindControl("A")->Index, 0);
  EXPECT_EQ(w->FindControlAs<Label>("B")->Name, "B");
  EXPECT_EQ(w->FindControl("missing"), nullptr);
  EXPECT_EQ(w->FindControl("A", 2), nullptr);
  EXPECT_EQ(w->FindControl("B")->OwnerWindow(), w.get());
}

// A window built hidden is still counted and listed behind the visible one, but FrontWindow passes
// over it.
TEST_F(GuiTest, WindowBuiltHiddenStaysHiddenButIsListed) {
  auto main = std::make_shared<Window>();
  main->Construct();
  auto hidden = std::make_shared<Window>();
  hidden->SetVisibleWhenBuilt(false);
  hidden->Construct();
  EXPECT_FALSE(hidden->Visible());
  ASSERT_EQ(WindowCount(), 2);
  EXPECT_EQ(WindowAt(0), main.get());
  EXPECT_EQ(WindowAt(1), hidden.get());
  EXPECT_EQ(FrontWindow(), main.get());
}

// A newly constructed window goes to the head of the list. Hiding moves a window behind the others
// but keeps it listed. A floating window heads the list yet is never FrontWindow, and Show brings
// a window back to the front.
TEST_F(GuiTest, WindowListIsFrontMostFirstAndSkipsHiddenAndFloatingForTheFrontWindow) {
  auto a = std::make_shared<Window>();
  a->Construct();
  auto b = std::make_shared<Window>();
  b->Construct();
  EXPECT_EQ(WindowAt(0), b.get());
  EXPECT_EQ(FrontWindow(), b.get());

  b->Hide();
  EXPECT_EQ(WindowAt(0), a.get());
  EXPECT_EQ(WindowAt(1), b.get()) << "a hidden window stays in the list";
  EXPECT_EQ(FrontWindow(), a.get());

  auto floating = std::make_shared<Window>();
  floating->SetFrame(Window::FloatingFrame);
  floating->Construct();
  EXPECT_EQ(WindowAt(0), floating.get());
  EXPECT_EQ(FrontWindow(), a.get()) << "a floating window is never the front window";

  b->Show();
  EXPECT_EQ(WindowAt(0), b.get());
  EXPECT_EQ(FrontWindow(), b.get());

  // Application mirrors the same list: three windows, and the indexes -1 and 3 lie outside 0..2,
  // so both give nullptr.
  Application app;
  EXPECT_EQ(app.WindowCount(), 3);
  EXPECT_EQ(app.Window(0), b.get());
  EXPECT_EQ(app.Window(3), nullptr);
  EXPECT_EQ(app.Window(-1), nullptr);
}

TEST_F(GuiTest, CloseIsVetoedByCancelCloseAndOtherwiseDeletesTheWidgetOnlyLater) {
  auto w = std::make_shared<LogWindow>(&log);
  w->Construct();
  bool veto = true;
  // The argument is the quitting flag, false for a plain Close, as the logged "CancelClose(false)"
  // entries show.
  w->CancelClose = [&](bool) { return veto; };
  w->Close();
  EXPECT_FALSE(w->IsClosed());
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(WindowCount(), 1);

  veto = false;
  std::weak_ptr<Window> weak = w;
  QPointer<QWidget> widget = w->Widget();
  bool aliveInHandler = false;
  // Closed from inside its own key handler: neither the window nor its widget may go away there.
  Window* raw = w.get();
  w->KeyDown = [&, raw](const std::string&) {
    raw->Close();
    aliveInHandler = !widget.isNull() && !weak.expired();
    return true;
  };
  // From here the test holds no strong reference, so weak expiring later shows the window layer
  // itself released the window.
  w.reset();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QCoreApplication::sendEvent(widget, &key);
  EXPECT_TRUE(aliveInHandler);
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_FALSE(widget.isNull()) << "the widget is deleted later";
  // CancelClose(false) appears twice, once for the vetoed Close above and once for the Close
  // inside the handler, while Close appears once.
  auto expected =
      std::vector<std::string>{"w.Layout", "w.CreateControls",     "w.AddMenuHandlers",
                               "w.Open",   "w.CancelClose(false)", "w.CancelClose(false)",
                               "w.Close"};
  EXPECT_EQ(log, expected);
  // Running the pending events carries out the deferred deletion: only now does the widget go and
  // the window expire.
  RunPendingEvents();
  EXPECT_TRUE(widget.isNull());
  EXPECT_TRUE(weak.expired()) << "the list lets the closed window go";
}

// Closing the QWidget directly, as a window manager's close box would, still asks CancelClose with
// quitting false; refusing once keeps the window open.
TEST_F(GuiTest, CloseBoxGoesThroughCancelClose) {
  auto w = std::make_shared<Window>();
  w->Construct();
  int asked = 0;
  w->CancelClose = [&](bool quitting) {
    EXPECT_FALSE(quitting);
    return ++asked == 1;  // refuse the first time
  };
  w->Widget()->close();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(w->IsClosed());
  w->Widget()->close();
  EXPECT_TRUE(w->IsClosed());
}

// With a close box, a document window's close request closes it. Without one, a document or
// floating window is only hidden, while both modal frames close anyway. Either way the window ends
// up not visible.
TEST_F(GuiTest, ACloseRequestOnlyHidesAWindowWithoutCloseBoxUnlessItIsModal) {
  struct Case {
    int frame;
    bool closeBox;
    bool closes;
  };
  const Case cases[] = {
      {Window::DocumentFrame, true, true},      {Window::DocumentFrame, false, false},
      {Window::FloatingFrame, false, false},    {Window::ModalDialogFrame, false, true},
      {Window::MovableModalFrame, false, true},
  };
  for (const Case& c : cases) {
    auto w = std::make_shared<LogWindow>(&log);
    w->SetFrame(c.frame);
    w->SetCloseButton(c.closeBox);
    w->Construct();
    w->Show();
    // Cleared so the comparison below sees only what the close request logged.
    log.clear();
    w->Widget()->close();  // as the window manager's close box or Alt+F4
    EXPECT_EQ(w->IsClosed(), c.closes) << "frame " << c.frame << " close box " << c.closeBox;
    EXPECT_FALSE(w->Visible()) << "frame " << c.frame;
    if (!c.closes) {
      EXPECT_EQ(log, std::vector<std::string>{}) << "neither CancelClose nor Close for a hide";
      w->Show();
      EXPECT_TRUE(w->Visible()) << "frame " << c.frame;
      // Closes the merely hidden window before the next case builds another.
      w->CloseWindow(true);
    }
  }
}

// A minimised window stops being FrontWindow; Show both un-minimises it and brings it back to the
// front.
TEST_F(GuiTest, AMinimisedWindowIsNoFrontWindowAndShowRestoresIt) {
  auto a = std::make_shared<Window>();
  a->Construct();
  auto b = std::make_shared<Window>();
  b->Construct();
  ASSERT_EQ(FrontWindow(), b.get());
  b->Widget()->showMinimized();
  EXPECT_EQ(FrontWindow(), a.get()) << "menus follow the window still in front";
  b->Show();
  EXPECT_FALSE(b->Widget()->isMinimized());
  EXPECT_EQ(FrontWindow(), b.get());
}

// A floating window with an owner stays unmapped until the owner is shown, then is transient for
// the owner's QWindow.
TEST_F(GuiTest, AFloatingWindowShowsOnlyOnceItsOwnerIsShownAndStaysTransientForIt) {
  auto owner = std::make_shared<Window>();
  owner->SetVisibleWhenBuilt(false);
  owner->Construct();
  auto floating = std::make_shared<Window>();
  floating->SetFrame(Window::FloatingFrame);
  floating->SetVisibleWhenBuilt(false);
  floating->SetOwner(owner);
  floating->Construct();
  floating->Show();
  EXPECT_FALSE(floating->Visible()) << "mapped before its owner, it would be stacked below it";
  owner->Show();
  EXPECT_TRUE(floating->Visible());
  ASSERT_NE(floating->Widget()->windowHandle(), nullptr);
  EXPECT_EQ(floating->Widget()->windowHandle()->transientParent(), owner->Widget()->windowHandle());

  // A floating window hidden by the program must not reappear when its owner is hidden and shown
  // again.
  floating->Hide();
  owner->Hide();
  owner->Show();
  EXPECT_FALSE(floating->Visible()) << "a hidden floating window stays hidden";
}

// Some window managers drop a window that is shown again: a modal window is modal from its first
// show, and showing it modally while it is on screen does not hide it.
TEST_F(GuiTest, AModalFrameIsModalFromItsFirstShowAndShowModalNeverHidesIt) {
  // For both modal frames, a window built visible is already ApplicationModal. The filter counts
  // Hide events while ShowModal runs, so exactly one Hide, the one from Close, shows ShowModal
  // neither hid nor re-showed it.
  for (int frame : {Window::ModalDialogFrame, Window::MovableModalFrame}) {
    auto w = std::make_shared<Window>();
    w->SetFrame(frame);
    w->Construct();
    ASSERT_TRUE(w->Visible());
    EXPECT_EQ(w->Widget()->windowModality(), Qt::ApplicationModal) << frame;
    int hides = 0;
    EventCounter counter(QEvent::Hide, &hides);
    w->Widget()->installEventFilter(&counter);
    // A zero timer fires only once ShowModal's loop processes events, so the lambda sees the
    // window mid-run and ends the modal run by closing it.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(w->Visible());
      w->Close();
    });
    w->ShowModal();
    EXPECT_TRUE(w->IsClosed());
    EXPECT_EQ(hides, 1) << "hidden " << hides << " times, where only the close hides it";
  }
}

// A modal window built hidden is shown by ShowModal itself, which returns only after Close.
TEST_F(GuiTest, ShowModalReturnsAfterTheWindowClosed) {
  auto w = std::make_shared<Window>();
  w->SetFrame(Window::ModalDialogFrame);
  w->SetVisibleWhenBuilt(false);
  w->Construct();
  bool wasVisible = false;
  QTimer::singleShot(0, [&] {
    wasVisible = w->Visible();
    w->Close();
  });
  w->ShowModal();
  EXPECT_TRUE(wasVisible);
  EXPECT_TRUE(w->IsClosed());
}

// KeyDown receives key text, and a mouse press on the content widget reports content-local
// coordinates, here 12 and 34.
TEST_F(GuiTest, KeyDownAndMouseDownReachTheWindow) {
  auto w = std::make_shared<Window>();
  w->SetSize(200, 80);
  w->Construct();
  std::vector<std::string> keys;
  w->KeyDown = [&](const std::string& k) {
    keys.push_back(k);
    return false;
  };
  int mx = -1, my = -1;
  w->MouseDown = [&](int x, int y) {
    mx = x;
    my = y;
    return false;
  };
  // A Shift press alone must not reach KeyDown; Escape arrives as the single character 0x1b.
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QCoreApplication::sendEvent(w->Widget(), &shift);
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QCoreApplication::sendEvent(w->Widget(), &x);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w->Widget(), &esc);
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "\x1b"})) << "a modifier alone is no key";

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(12, 34), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->ContentWidget(), &press);
  EXPECT_EQ(mx, 12);
  EXPECT_EQ(my, 34);
}

// A canvas with a MouseDown handler keeps the press even though its handler returns false. A
// canvas without one passes the press to the window's MouseDown in window coordinates.
TEST_F(GuiTest, APressNoCanvasTakesGoesOnToTheWindow) {
  auto w = std::make_shared<Window>();
  w->SetSize(200, 80);
  auto plain = std::make_shared<Canvas>();
  plain->SetBounds(10, 20, 30, 30);
  auto taking = std::make_shared<Canvas>();
  taking->SetBounds(100, 20, 30, 30);
  int taken = 0;
  taking->MouseDown = [&](int, int) {
    ++taken;
    return false;
  };
  w->AddControl(plain, "plain");
  w->AddControl(taking, "taking");
  w->Construct();
  std::vector<std::pair<int, int>> windowPresses;
  w->MouseDown = [&](int x, int y) {
    windowPresses.emplace_back(x, y);
    return false;
  };
  // Sends a press and its release at canvas-local (5, 6); the release lets the same canvas take
  // the next press.
  auto press = [](QWidget* target) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 6), QPointF(5, 6), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
  };
  press(taking->Widget());
  EXPECT_EQ(taken, 1);
  EXPECT_TRUE(windowPresses.empty()) << "a canvas whose handler answers keeps the press";
  press(plain->Widget());
  ASSERT_EQ(windowPresses.size(), 1u);
  // The canvas's origin (10, 20) plus the local point (5, 6) gives the window point (15, 26).
  EXPECT_EQ(windowPresses[0], std::make_pair(15, 26)) << "in the window's coordinates";
  press(plain->Widget());
  EXPECT_EQ(windowPresses.size(), 2u) << "the passed-on press left the canvas free for the next";
}

// Cursors are made before the window shows; the window itself keeps showing the cursor it had.
TEST_F(GuiTest, ShowingLeavesTheCursorsWhereTheyWereSet) {
  // The canvas gets its cursor in its Open, before the window shows. Afterwards the top-level
  // QWindow keeps ArrowCursor with WA_SetCursor unset, while the canvas widget has a bitmap cursor
  // with the resource cursor's hotspot.
  auto w = std::make_shared<Window>();
  w->SetSize(100, 60);
  auto canvas = std::make_shared<Canvas>();
  canvas->SetBounds(10, 10, 30, 30);
  const MouseCursorPtr cursor = ResourceFork().getCursor(175);
  ASSERT_TRUE(cursor && cursor->IsValid());
  canvas->Open = [&] { canvas->SetMouseCursor(cursor); };
  w->AddControl(canvas, "canvas");
  w->Construct();
  ASSERT_TRUE(w->Widget()->isVisible());
  ASSERT_TRUE(w->Widget()->windowHandle());
  EXPECT_EQ(w->Widget()->windowHandle()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(w->Widget()->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(canvas->Widget()->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(canvas->Widget()->cursor().hotSpot(), cursor->Cursor().hotSpot());
}

// The title, including non-ASCII text and "&", round-trips unchanged. Width and height are the
// content's, and a Left/Top set while hidden holds across Show.
TEST_F(GuiTest, SizeTitleAndPositionAreThoseOfTheContentArea) {
  auto w = std::make_shared<Window>();
  w->SetTitle("対戦成績 & co");
  w->SetSize(273, 35);
  w->SetResizeable(false);
  w->SetVisibleWhenBuilt(false);
  w->Construct();
  EXPECT_EQ(w->Title(), "対戦成績 & co");
  EXPECT_EQ(w->Width(), 273);
  EXPECT_EQ(w->Height(), 35);
  w->SetLeft(130);
  w->SetTop(150);
  EXPECT_EQ(w->Left(), 130);
  EXPECT_EQ(w->Top(), 150);
  w->Show();
  EXPECT_EQ(w->Left(), 130);
  EXPECT_EQ(w->Top(), 150);
  EXPECT_EQ(w->Width(), 273);
}

// kwin keeps a framed window at least as tall as its frame, which can be taller than the content.
TEST_F(GuiTest, AFixedSizeWindowGivenMoreRoomKeepsItsContentInTheCornerAndItsColourAround) {
  // The manager grows the top level from 35 to 41 rows; the content keeps its 273x35 size and its
  // place at 130, 150. The 6 extra rows show the back colour.
  auto w = std::make_shared<Window>();
  w->SetSize(273, 35);
  w->SetResizeable(false);
  w->SetHasBackColor(true);
  w->SetBackColor(Color(0xFF, 0xCC, 0x66));
  w->SetVisibleWhenBuilt(false);
  w->Construct();
  w->SetLeft(130);
  w->SetTop(150);
  w->Show();
  QWidget* top = w->Widget();
  // Resizing the QWindow rather than the widget mimics a resize coming from the window manager.
  top->windowHandle()->resize(273, 41);  // as the window manager gives it
  RunPendingEvents();
  ASSERT_EQ(top->height(), 41);
  EXPECT_EQ(w->Left(), 130);
  EXPECT_EQ(w->Top(), 150) << "the content moved inside the window";
  EXPECT_EQ(w->Height(), 35);
  const QImage shot = top->grab().toImage();
  // Rows 0 and 34 lie inside the 35-row content; rows 35 and 40 lie in the extra strip, so all
  // four must show the back colour.
  for (const int y : {0, 34, 35, 40}) {
    EXPECT_EQ(QColor(shot.pixel(2, y)), QColor(0xFF, 0xCC, 0x66)) << "at " << y;
  }
}

// Everything a window answers, by name, for comparing before and after its widgets exist.
std::map<std::string, std::string> Answers(const Window& w) {
  // Reads only through the window's getters, so the same map can be taken before and after
  // Widget() creates the widgets. The colour becomes "r,g,b" and pointers become words, so maps
  // compare as plain strings.
  const Color back = w.BackColor();
  return {{"Title", w.Title()},
          {"Width", std::to_string(w.Width())},
          {"Height", std::to_string(w.Height())},
          {"Left", std::to_string(w.Left())},
          {"Top", std::to_string(w.Top())},
          {"Visible", std::to_string(w.Visible())},
          {"Frame", std::to_string(w.Frame())},
          {"CloseButton", std::to_string(w.CloseButton())},
          {"BackColor",
           std::to_string(back.r) + "," + std::to_string(back.g) + "," + std::to_string(back.b)},
          {"HasBackColor", std::to_string(w.HasBackColor())},
          {"Backdrop", w.Backdrop() ? "set" : "none"},
          {"MenuBar", w.MenuBar() ? "own" : "application's"},
          {"Controls", std::to_string(w.ControlCount())},
          {"IsClosed", std::to_string(w.IsClosed())}};
}

// For four mixes of frame, size, menu bar and back colour, a window built hidden has no widget
// after Construct. The first Widget() call builds it without changing any answer, and Show changes
// only Visible. The built widgets must carry the title, size, position, bar, button and
// background.
TEST_F(GuiTest, AWindowBuiltHiddenAnswersTheSameBeforeItsWidgetsExistAndShowsItsStateWhenShown) {
  struct Case {
    const char* name;
    int frame;
    bool resizeable;
    bool ownBar;
    bool backColor;
  };
  const Case cases[] = {
      {"document window with its own bar, resizeable", Window::DocumentFrame, true, true, false},
      {"document window with its own bar, fixed size", Window::DocumentFrame, false, true, true},
      {"floating window", Window::FloatingFrame, false, false, true},
      {"movable modal window", Window::MovableModalFrame, true, false, false},
  };
  auto bar = std::make_shared<::MenuBar>();
  bar->Append(std::make_shared<MenuItem>("ゲーム"));
  auto backdrop = std::make_shared<Picture>(200, 90);
  backdrop->Graphics().ForeColor = Color(10, 120, 230);
  backdrop->Graphics().FillRect(0, 0, 200, 90);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = std::make_shared<Window>();
    w->SetTitle("対戦設定");
    w->SetFrame(c.frame);
    w->SetSize(200, 90);
    w->SetResizeable(c.resizeable);
    if (c.ownBar) w->SetMenuBar(bar);
    // A backdrop is set only when there is no back colour, so the sampled pixel tells which of the
    // two painted the content.
    w->SetBackdrop(c.backColor ? nullptr : backdrop);
    w->SetBackColor(Color(250, 200, 40));
    w->SetHasBackColor(c.backColor);
    w->SetVisibleWhenBuilt(false);
    auto button = std::make_shared<PushButton>();
    w->AddControl(button, "Button");
    // The bounds are set after AddControl but before Construct, and must still reach the button's
    // widget.
    button->SetBounds(10, 10, 60, 20);
    w->Construct();
    w->SetLeft(130);
    w->SetTop(150);
    const auto before = Answers(*w);
    EXPECT_EQ(w->MadeWidget(), nullptr);

    // Widget() builds the widgets on demand; MadeWidget only reports whether they exist yet.
    QWidget* top = w->Widget();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(w->MadeWidget(), top);
    EXPECT_EQ(Answers(*w), before);

    w->Show();
    auto shown = before;
    shown["Visible"] = "1";
    EXPECT_EQ(Answers(*w), shown);
    QWidget* content = w->ContentWidget();
    EXPECT_EQ(top->windowTitle().toStdString(), "対戦設定");
    EXPECT_EQ(content->size(), QSize(200, 90));
    // The frame's top-left plus the content's offset inside it is the content's screen position,
    // 130, 150, so Left and Top name the content area even below a menu bar.
    EXPECT_EQ(top->geometry().topLeft() + content->pos(), QPoint(130, 150));
    QMenuBar* qbar = top->findChild<QMenuBar*>();
    EXPECT_EQ(qbar && qbar->isVisibleTo(top), c.ownBar);
    ASSERT_NE(button->MadeWidget(), nullptr);
    EXPECT_EQ(button->MadeWidget()->parentWidget(), content);
    EXPECT_EQ(button->MadeWidget()->geometry(), QRect(10, 10, 60, 20));
    // Point (150, 60) lies outside the button's rectangle x 10..70, y 10..30, so it shows the
    // background.
    const QRgb pixel = content->grab().toImage().pixel(150, 60);
    EXPECT_EQ(Color(qRed(pixel), qGreen(pixel), qBlue(pixel)),
              c.backColor ? Color(250, 200, 40) : Color(10, 120, 230));
    w->Close();
    RunPendingEvents();
  }
}

// The window manager's places, reported as it takes the window on or answers a place the program
// asked for, are no moves of the user's; the same report later is.
TEST_F(GuiTest, MovedReportsUserMovesOnlyWhileVisible) {
  // The fake clock decides when a report falls within kPlacingUs of a show or a program move.
  // Those reports count as Placed; later ones count as Moved and update Left.
  FakeClock clock;
  auto w = std::make_shared<Window>();
  w->SetSize(100, 50);
  w->SetVisibleWhenBuilt(false);
  w->Construct();
  int moved = 0, placed = 0;
  w->Moved = [&] { ++moved; };
  w->Placed = [&] { ++placed; };
  w->SetLeft(40);
  w->SetTop(60);
  w->Show();
  RunPendingEvents();
  QWidget* top = w->Widget();
  // As a manager reports the window where it put it, pulled onto the screen say.
  top->setGeometry(top->geometry().translated(7, 3));
  RunPendingEvents();
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(placed, 1);

  clock.Advance(Window::kPlacingUs);
  w->SetLeft(80);  // the program's own moves are no Moved events
  RunPendingEvents();
  EXPECT_EQ(moved, 0);
  top->setGeometry(top->geometry().translated(0, 9));  // its answer to that
  RunPendingEvents();
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(placed, 2);

  clock.Advance(Window::kPlacingUs);
  top->setGeometry(top->geometry().translated(15, 5));  // as the window system reports a drag
  RunPendingEvents();
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(placed, 2);
  // The program's 80 plus the dragged 15 gives 95.
  EXPECT_EQ(w->Left(), 95);

  // Hidden and shown again, the manager takes it on anew.
  w->Hide();
  // Showing again restarts the placing period, so the -95, -60 report below counts as placed, not
  // moved.
  w->Show();
  RunPendingEvents();
  const int placedBefore = placed;
  top->setGeometry(top->geometry().translated(-95, -60));
  RunPendingEvents();
  EXPECT_EQ(moved, 1);
  EXPECT_GT(placed, placedBefore);
  // Moves past the placing period, so the next report would count as a user move if positions were
  // known.
  clock.Advance(Window::kPlacingUs);

  // Where the window system tells no positions, a reported place is no move of the user's.
  SetWindowPositionsKnownForTesting(0);
  top->setGeometry(top->geometry().translated(15, 5));
  RunPendingEvents();
  SetWindowPositionsKnownForTesting(-1);
  EXPECT_EQ(moved, 1);
}

// A quick drag by the title bar can be over before the manager is done placing a window just
// shown: from the player's press on it, what the manager reports is the player's, until the
// program puts the window elsewhere or shows it again.
TEST_F(GuiTest, AfterAPressOnTheWindowItsReportedPlacesAreTheUsersEvenRightAfterItShows) {
  // Once a pointer press reaches the window, reports count as Moved even right after Show. Two
  // reports of +12 move Left from 40 to 64 with no placement.
  FakeClock clock;
  auto w = std::make_shared<Window>();
  w->SetSize(100, 50);
  w->SetVisibleWhenBuilt(false);
  w->Construct();
  int moved = 0, placed = 0;
  w->Moved = [&] { ++moved; };
  w->Placed = [&] { ++placed; };
  w->SetLeft(40);
  w->SetTop(60);
  w->Show();
  RunPendingEvents();
  QWidget* top = w->Widget();
  // The press goes to the QWindow, not the widget, as it would from the window system.
  const auto press = [&] {
    QEvent e(PointerPressed());
    QCoreApplication::sendEvent(top->windowHandle(), &e);
  };
  const auto report = [&](int dx, int dy) {
    top->setGeometry(top->geometry().translated(dx, dy));
    RunPendingEvents();
  };

  press();
  report(12, 4);
  report(12, 4);
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(w->Left(), 64);

  // Asked for where it is, as when the window it follows reports its place again: still dragged.
  w->SetLeft(w->Left());
  report(5, 0);
  EXPECT_EQ(moved, 3);

  // Put elsewhere by the program: the manager's answer is its own again.
  w->SetLeft(w->Left() + 30);
  RunPendingEvents();
  report(0, 7);
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(placed, 1);

  // A press followed by hiding and showing again also ends the drag, so the next report counts as
  // placed.
  press();
  w->Hide();
  w->Show();
  RunPendingEvents();
  report(-20, -10);
  EXPECT_EQ(moved, 3);
  EXPECT_EQ(placed, 2);
  w->Close();
  RunPendingEvents();
}

// A window taller than the screen, centred, would have its menu bar and title bar above the top.
TEST_F(GuiTest, ACentredWindowKeepsItsMenuBarOnTheScreen) {
  // The window is 100 rows taller than the available area. The menu bar's top must sit at
  // area.top(), and the window must be centred across: an area 1920 wide at x 0 gives Left 860.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  auto w = std::make_shared<Window>();
  auto bar = std::make_shared<MenuBar>();
  bar->Append(std::make_shared<MenuItem>("ゲーム"));
  w->SetMenuBar(bar);
  w->SetSize(200, area.height() + 100);
  w->SetResizeable(false);
  w->SetPlacement(2);
  w->Construct();
  // The Top check below tests the bar's room only if the bar has height.
  ASSERT_GT(w->MenuBarHeight(), 0);
  EXPECT_EQ(w->Top() - w->MenuBarHeight(), area.top());
  EXPECT_EQ(w->Left(), area.left() + (area.width() - 200) / 2);
}

// An Application that logs its Open and Close events. log is dereferenced unchecked, so it must be
// set before any event is raised.
class AppLog : public Application {
 public:
  std::vector<std::string>* log = nullptr;
  void Event_Open() override { log->push_back("app.Open"); }
  void Event_Close() override { log->push_back("app.Close"); }
};

// Quit asks every window in list order with quitting true, hidden ones included, closes each, then
// raises the application's Close. A second Quit raises no second Close.
TEST_F(GuiTest, QuitClosesEveryWindowAsQuittingThenRaisesCloseOnce) {
  AppLog app;
  app.log = &log;
  app.RaiseOpen();
  app.RaiseOpen();
  auto a = std::make_shared<LogWindow>(&log, "a");
  a->Construct();
  auto hidden = std::make_shared<LogWindow>(&log, "h");
  hidden->SetVisibleWhenBuilt(false);
  hidden->Construct();
  log.clear();

  app.Quit();
  EXPECT_EQ(log, (std::vector<std::string>{"a.CancelClose(true)", "a.Close", "h.CancelClose(true)",
                                           "h.Close", "app.Close"}));
  EXPECT_EQ(WindowCount(), 0);
  app.Quit();
  EXPECT_EQ(std::count(log.begin(), log.end(), "app.Close"), 1);
}

// One refusing CancelClose stops the whole Quit: the window stays open and neither Quitting nor
// Close is set. Once the handler is removed, the next Quit completes.
TEST_F(GuiTest, AWindowThatRefusesStopsTheQuit) {
  AppLog app;
  app.log = &log;
  app.RaiseOpen();
  auto w = std::make_shared<LogWindow>(&log);
  w->Construct();
  w->CancelClose = [](bool) { return true; };
  app.Quit();
  EXPECT_FALSE(w->IsClosed());
  EXPECT_FALSE(app.Quitting());
  EXPECT_FALSE(app.CloseRaised());
  w->CancelClose = nullptr;
  app.Quit();
  EXPECT_TRUE(app.CloseRaised());
}

// With AutoQuit, closing a hidden window while the main window is open does not quit. Closing main
// closes roster2 from within its CancelClose, then main itself, and only then is the application's
// Close raised.
TEST_F(GuiTest, AutoQuitQuitsWhenTheLastWindowClosesHiddenOnesIncluded) {
  AppLog app;
  app.log = &log;
  app.RaiseOpen();
  app.AutoQuit = true;
  auto main = std::make_shared<LogWindow>(&log, "m");
  main->Construct();
  auto roster = std::make_shared<LogWindow>(&log, "r");
  roster->SetVisibleWhenBuilt(false);
  roster->Construct();
  // The main window closes the others first, as the game's main window does.
  main->CancelClose = [&](bool quitting) {
    if (!quitting) roster->Close();
    return false;
  };
  log.clear();
  roster->Close();
  main->Show();
  EXPECT_FALSE(app.Quitting()) << "the main window is still open";

  auto roster2 = std::make_shared<LogWindow>(&log, "r2");
  roster2->SetVisibleWhenBuilt(false);
  roster2->Construct();
  main->CancelClose = [&](bool quitting) {
    if (!quitting) roster2->Close();
    return false;
  };
  log.clear();
  main->Close();
  EXPECT_EQ(log, (std::vector<std::string>{"m.CancelClose(false)", "r2.CancelClose(false)",
                                           "r2.Close", "m.Close", "app.Close"}));
  EXPECT_TRUE(app.CloseRaised());
}

// Without AutoQuit, closing the only window neither starts quitting nor raises Close.
TEST_F(GuiTest, WithoutAutoQuitTheLastWindowClosingQuitsNothing) {
  AppLog app;
  app.log = &log;
  app.RaiseOpen();
  auto w = std::make_shared<Window>();
  w->Construct();
  w->Close();
  EXPECT_FALSE(app.Quitting());
  EXPECT_FALSE(app.CloseRaised());
}

// Quit before any RaiseOpen logs nothing, the application's Close included.
TEST_F(GuiTest, CloseIsNeverRaisedBeforeOpen) {
  AppLog app;
  app.log = &log;
  app.Quit();
  EXPECT_TRUE(log.empty());
}

// Run raises Open before its setup callback creates the window. The loop ends when the window's
// Close triggers AutoQuit, and Run then returns 0.
TEST_F(GuiTest, RunRaisesOpenBeforeTheFirstWindowAndCloseWhenItQuits) {
  AppLog app;
  app.log = &log;
  app.AutoQuit = true;
  std::shared_ptr<LogWindow> w;
  int rc = app.Run([&] {
    w = std::make_shared<LogWindow>(&log, "m");
    w->Construct();
    // Deferred by a zero timer so the close happens inside Run's loop rather than during setup.
    QTimer::singleShot(0, [&] { w->Close(); });
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"app.Open", "m.Layout", "m.CreateControls",
                                           "m.AddMenuHandlers", "m.Open", "m.CancelClose(false)",
                                           "m.Close", "app.Close"}));
}

// Whether the Qt loop simply ends or SIGTERM arrives, Run closes the remaining hidden window as
// quitting and raises the application's Close once.
TEST_F(GuiTest, EndingTheLoopOrATerminationSignalClosesTheWindowsAndRaisesCloseOnce) {
  const std::function<void()> enders[] = {
      [] { QCoreApplication::quit(); },  // as the end of the session ends the loop
      [] { std::raise(SIGTERM); },
  };
  for (const auto& end : enders) {
    log.clear();
    AppLog app;
    app.log = &log;
    std::shared_ptr<LogWindow> roster;
    app.Run([&] {
      roster = std::make_shared<LogWindow>(&log, "r");
      roster->SetVisibleWhenBuilt(false);
      roster->Construct();
      // Scheduled so the ending comes only once the loop is running.
      QTimer::singleShot(0, end);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"app.Open", "r.Layout", "r.CreateControls",
                                             "r.AddMenuHandlers", "r.Open", "r.CancelClose(true)",
                                             "r.Close", "app.Close"}));
    EXPECT_EQ(WindowCount(), 0);
  }
  // The socket that carries the signal to the loop is neither inherited by a program started
  // later nor able to stall the signal's handler.
  for (const int end : {0, 1}) {
    // Both ends of the signal socket must be non-blocking and close-on-exec.
    const int flags = ::fcntl(ApplicationForTesting::SignalSocket(end), F_GETFL);
    const int fdFlags = ::fcntl(ApplicationForTesting::SignalSocket(end), F_GETFD);
    EXPECT_NE(flags & O_NONBLOCK, 0) << end;
    EXPECT_NE(fdFlags & FD_CLOEXEC, 0) << end;
  }
}

// The cursors are built in: no folder beside the executable, missing or empty, changes them.
TEST_F(GuiTest, ResourceForkIsBuiltInWhereverTheExecutableIs) {
  // The executable is placed beside an empty cursors folder, then beside no folder, then at the
  // root. Each time ResourceFork is non-null, the same pointer on a repeat call, and yields valid
  // cursors for ids 168 to 181 but nothing for 167.
  TempDir dir;
  std::filesystem::create_directories(dir / "bundle" / "bin");
  std::filesystem::create_directories(dir / "bundle" / "Resources" / "cursors");
  std::filesystem::create_directories(dir / "bare" / "bin");
  const std::filesystem::path executables[] = {dir / "bundle" / "bin" / "prog",
                                               dir / "bare" / "bin" / "prog", "/prog"};
  for (const std::filesystem::path& exe : executables) {
    FilesForTesting::SetExecutablePath(exe);
    Application app;
    const ::ResourceFork* fork = app.ResourceFork();
    ASSERT_NE(fork, nullptr) << exe;
    EXPECT_EQ(app.ResourceFork(), fork) << exe;
    for (int id = 168; id <= 181; ++id) {
      const MouseCursorPtr cursor = fork->getCursor(id);
      ASSERT_TRUE(cursor) << exe << " " << id;
      EXPECT_TRUE(cursor->IsValid()) << exe << " " << id;
    }
    EXPECT_FALSE(fork->getCursor(167)) << exe;
  }
  // Clears the overridden path so later tests do not see the fake executable.
  FilesForTesting::SetExecutablePath(std::nullopt);
}

}  // namespace
