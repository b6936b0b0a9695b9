#include "platform/Window.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMargins>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <optional>

#include "platform/Application.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/FirstPaintProbe.h"
#include "platform/MenuBar.h"
#include "platform/MenuShortcutRouting.h"
#include "platform/MouseCursor.h"
#include "platform/ProgramIcon.h"
#include "platform/X11WindowManager.h"

namespace {
std::vector<Window*> g_windows;  // open windows, front-most first
int g_positionsKnownOverride = -1;

bool QtAlive() { return QCoreApplication::instance() != nullptr; }

void Unlist(Window* w) {
  auto it = std::find(g_windows.begin(), g_windows.end(), w);
  if (it != g_windows.end()) g_windows.erase(it);
}

void MoveToFront(Window* w) {
  auto it = std::find(g_windows.begin(), g_windows.end(), w);
  if (it != g_windows.end()) std::rotate(g_windows.begin(), it, it + 1);
}

// The key's text as the window's KeyDown handler receives it: the typed text, or the control
// character of a key that types none; empty for a modifier key alone.
std::string KeyText(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock: return {};
    case Qt::Key_Left: return "\x1c";
    case Qt::Key_Right: return "\x1d";
    case Qt::Key_Up: return "\x1e";
    case Qt::Key_Down: return "\x1f";
    case Qt::Key_Return:
    case Qt::Key_Enter: return "\r";
    case Qt::Key_Escape: return "\x1b";
    case Qt::Key_Tab: return "\t";
    case Qt::Key_Backspace: return "\x08";
    case Qt::Key_Delete: return "\x7f";
    default: break;
  }
  std::string text = e.text().toStdString();
  if (text.empty()) text = QKeySequence(e.key()).toString(QKeySequence::PortableText).toStdString();
  if (text.empty()) text = std::string(1, '\0');
  return text;
}

// Holds a closed window until the event that closed it has been handled.
class KeepAlive : public QObject {
 public:
  explicit KeepAlive(std::shared_ptr<Window> w) : w_(std::move(w)) {}

 private:
  std::shared_ptr<Window> w_;
};
}  // namespace

class WindowContent : public QWidget {
 public:
  explicit WindowContent(Window* owner) : owner_(owner) {}
  Window* owner_;

 protected:
  void paintEvent(QPaintEvent* e) override {
    NoteFirstPaint();
    SetProgramIconAfterFirstPaint();
    if (!owner_) return;
    QPainter p(this);
    const PicturePtr& backdrop = owner_->Backdrop();
    // One rectangle of the paint region at a time: clipped to a rectangle, an opaque backdrop is
    // copied line by line, where the whole region (the controls cut out of it) would send it
    // through the span blender and start the toolkit's drawing threads.
    for (const QRect& r : e->region()) {
      p.setClipRect(r);
      if (owner_->HasBackColor()) {
        Color c = owner_->BackColor();
        p.fillRect(r, QColor(c.r, c.g, c.b));
      }
      if (backdrop) p.drawImage(0, 0, backdrop->DrawableImage());
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!owner_) return;
    std::shared_ptr<Window> keep = owner_->weak_from_this().lock();
    QPoint pos = e->position().toPoint();
    owner_->Event_MouseDown(pos.x(), pos.y());
    e->accept();
  }
};

class WindowTop : public QWidget {
 public:
  explicit WindowTop(Window* owner) : owner_(owner) {}
  Window* owner_;
  QPoint knownPos_{INT_MIN, INT_MIN};
  // Places of the content area the program asked for since the window was last moved otherwise,
  // oldest first: their reports are no Moved events, however late, repeated or one by one they
  // come (fluxbox reports an earlier place again after a later one).
  std::vector<QPoint> asked_;
  bool checkReach_ = false;
  // The frame's margins when the reach was first checked. A manager that frames and places the
  // window only after its first exposure (fluxbox) reports that place with other margins, and the
  // reach is checked once more then.
  std::optional<QMargins> reachMargins_;
  // The frame as the window was last seen framed on screen; a hidden window may be let go of by
  // the manager and have none meanwhile.
  QMargins framed_;
  std::optional<QMargins> framedForTesting_;
  // Since when the window manager has been placing the window: taking it on as the program shows
  // it, framing it anew, or answering a place the program asked for. What it reports meanwhile is
  // its own doing (kwin reports the window in the screen's corner, or pulled back onto the screen,
  // as it takes a window on), none of the player's; a player cannot have reached the window yet.
  double placingSince_ = -Window::kPlacingUs;
  // The player has pressed a pointer button on the window (its title bar, say) since the program
  // last showed it or put it elsewhere: what the manager reports from then on is the player's
  // drag, however soon it comes. A quick drag can be over within the time above.
  bool pressed_ = false;

  void Ask(QPoint place) {
    if (asked_.size() >= 8) asked_.erase(asked_.begin());
    asked_.push_back(place);
    // Asked for where it is (following a window that reported its place again), it stays where
    // the player may be dragging it.
    if (place != knownPos_) pressed_ = false;
    StartPlacing();
  }

  void StartShowing() {
    pressed_ = false;
    StartPlacing();
  }
  void StartPlacing() { placingSince_ = Microseconds(); }
  bool Placing() const { return Microseconds() - placingSince_ < Window::kPlacingUs; }
  bool ManagerPlacing() const { return Placing() && !pressed_; }

  // Once the window is on screen with its frame (at its first exposure): the title bar (and a
  // menu bar) within the screen's available area, so that the player can reach it. Coming right
  // after the show, the move is reported as a place of the window manager's (Placed).
  void CheckReachOnFirstExpose() { checkReach_ = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != windowHandle()) return false;
    if (e->type() == FrameExtentsChanged()) {
      NoteFrame();
      return true;
    }
    if (e->type() == PointerPressed()) {
      pressed_ = true;
      return true;
    }
    if (e->type() != QEvent::Expose || !windowHandle()->isExposed()) return false;
    if (checkReach_) {
      checkReach_ = false;
      KeepReachable();
      reachMargins_ = FrameMargins();
    }
    NoteFrame();
    return false;
  }

 public:
  // Raises Framed when the window on screen has a frame other than the one last seen. Some
  // managers frame a window after its first exposure, or after the toolkit last read the frame.
  // A window the manager has not yet put in its frame has none, or one of negative sides as the
  // toolkit measures it against a frame window not yet placed: no frame to go by.
  void NoteFrame() {
    if (!owner_ || !isVisible() || framedForTesting_) return;
    const QMargins now = FrameMargins();
    if (now.isNull() || now == framed_) return;
    if (now.left() < 0 || now.top() < 0 || now.right() < 0 || now.bottom() < 0) return;
    framed_ = now;
    // Framed anew while nothing was being placed: the manager's doing, whatever was pressed before.
    if (!Placing()) pressed_ = false;
    StartPlacing();
    owner_->Event_Framed();
  }

 protected:
  // As the window system has it now; the widget's own copy is brought up to date only at a move.
  QMargins FrameMargins() const {
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
  }

  // A window manager may give a fixed-size window more room than its content has: kwin keeps a
  // framed window at least as tall as its frame. The room left shows the content's colour.
  void paintEvent(QPaintEvent* e) override {
    if (!owner_ || !owner_->HasBackColor()) return;
    QRegion rest = e->region();
    for (QObject* child : children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && w->isVisible()) rest -= w->geometry();
    }
    if (rest.isEmpty()) return;
    QPainter p(this);
    const Color c = owner_->BackColor();
    for (const QRect& r : rest) p.fillRect(r, QColor(c.r, c.g, c.b));
  }

  void KeepReachable() {
    if (!WindowPositionsKnown() || !screen()) return;
    const QRect area = screen()->availableGeometry();
    const QRect frame = geometry().marginsAdded(FrameMargins());
    int dx = 0, dy = 0;
    if (frame.right() > area.right()) dx = area.right() - frame.right();
    if (frame.left() + dx < area.left()) dx = area.left() - frame.left();
    if (frame.top() < area.top()) dy = area.top() - frame.top();
    if (dx != 0 || dy != 0) setGeometry(geometry().translated(dx, dy));
  }

  bool event(QEvent* e) override {
    if (!owner_) return QWidget::event(e);
    std::shared_ptr<Window> keep = owner_->weak_from_this().lock();
    switch (e->type()) {
      case QEvent::Close: {
        // A close request from the window system (the program itself closes by Close). The window
        // decides: CancelClose may refuse, and a closed window goes away later. One without a close
        // box is not the user's to close: it hides.
        e->ignore();
        const int f = owner_->Frame();
        const bool modal = f == Window::MovableModalFrame || f == Window::ModalDialogFrame;
        if (!owner_->CloseButton() && !modal) {
          owner_->Hide();
        } else {
          owner_->Close();
        }
        return true;
      }
      case QEvent::WindowActivate:
        QWidget::event(e);
        MoveToFront(owner_);
        owner_->Event_Activate();
        return true;
      case QEvent::WindowDeactivate: {
        QWidget::event(e);
        // The program's own floating window taking activation leaves its owner in front.
        Window* now = WindowOfTopWidget(QApplication::activeWindow());
        const bool floating = owner_->Frame() == Window::FloatingFrame;
        if (now && now->Frame() == Window::FloatingFrame && !floating) return true;
        owner_->Event_Deactivate();
        return true;
      }
      case QEvent::Move: {
        QWidget::event(e);
        if (reachMargins_ && FrameMargins() != *reachMargins_) {
          reachMargins_.reset();
          KeepReachable();
        }
        NoteFrame();
        if (isVisible()) {
          QPoint now(owner_->Left(), owner_->Top());
          if (now != knownPos_) {
            knownPos_ = now;
            if (std::find(asked_.begin(), asked_.end(), now) == asked_.end()) {
              asked_.clear();
              if (WindowPositionsKnown() && ManagerPlacing()) {
                owner_->Event_Placed();
              } else if (WindowPositionsKnown()) {
                owner_->Event_Moved();
              }
            }
          }
        }
        return true;
      }
      case QEvent::KeyPress: {
        std::string key = KeyText(*static_cast<QKeyEvent*>(e));
        if (!key.empty() && owner_->Event_KeyDown(key)) return true;
        return QWidget::event(e);
      }
      default: return QWidget::event(e);
    }
  }
};

struct Window::Impl {
  QPointer<WindowTop> top;
  QPointer<WindowContent> content;
  QPointer<QMenuBar> qbar;
  QPointer<QEventLoop> modalLoop;
  std::shared_ptr<::MenuBar> shownBar;
  std::string title;
  int width = 100;
  int height = 100;
  // The content area's place as the program set it, for the widgets still to be made.
  std::optional<int> placeLeft;
  std::optional<int> placeTop;
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

WindowTop* Window::EnsureTop() const {
  if (!impl_->top && !closed_ && QtAlive()) const_cast<Window*>(this)->MakeTop();
  return impl_->top;
}

// Builds the widgets from the window's state: the boxes before the menu bar, and the bar before
// the size, which leaves room for it.
void Window::MakeTop() {
  EnsureMenuShortcutRouting();
  EnsureGrabFocusFilter();
  EnsureFixedSizeFilter();
  EnsureDesktopFileNameHint();
  EnsureFrameExtentsWatch();
  EnsurePointerPressWatch();
  auto* top = new WindowTop(this);
  auto* layout = new QVBoxLayout(top);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* content = new WindowContent(this);
  content->setAttribute(Qt::WA_OpaquePaintEvent, false);
  layout->addWidget(content);
  impl_->top = top;
  impl_->content = content;
  ApplyFlags();
  AttachMenuBar();
  if (!impl_->title.empty()) top->setWindowTitle(QString::fromStdString(impl_->title));
  SetSize(impl_->width, impl_->height);
  if (impl_->placeLeft) SetLeft(*impl_->placeLeft);
  if (impl_->placeTop) SetTop(*impl_->placeTop);
}

Window::~Window() {
  Unlist(this);
  if (QtAlive()) {
    for (auto& c : controls_) c->SetOwnerWindow(nullptr);
  }
  controls_.clear();
  if (impl_->shownBar && impl_->qbar) impl_->shownBar->DetachFrom(impl_->qbar);
  if (WindowTop* top = impl_->top) {
    top->owner_ = nullptr;
    if (impl_->content) impl_->content->owner_ = nullptr;
    if (QtAlive()) delete top;
  }
}

QWidget* Window::Widget() const { return EnsureTop(); }
QWidget* Window::ContentWidget() const {
  EnsureTop();
  return impl_->content;
}
QWidget* Window::MadeWidget() const { return impl_->top; }

void Window::Construct() {
  if (constructed_) return;
  constructed_ = true;
  keepAlive_ = weak_from_this().lock();
  g_windows.push_back(this);
  std::shared_ptr<Window> keep = keepAlive_;
  Layout();
  if (visibleWhenBuilt_) EnsureTop();
  AttachMenuBar();
  CreateControls();
  ApplyTabOrder();
  AddMenuHandlers();
  // A window built visible takes its place now, so that its Open handlers see where it will be.
  if (visibleWhenBuilt_) PlaceForFirstShow();
  std::vector<std::shared_ptr<Control>> built = controls_;
  for (auto& c : built) {
    if (closed_) return;
    c->Event_Open();
  }
  if (closed_) return;
  Event_Open();
  if (!closed_ && visibleWhenBuilt_) Show();
}

void Window::SetFrame(int frame) {
  frame_ = frame;
  ApplyFlags();
  AttachMenuBar();
}
void Window::SetCloseButton(bool on) {
  closeButton_ = on;
  ApplyFlags();
}
void Window::SetMinimizeButton(bool on) {
  minimizeButton_ = on;
  ApplyFlags();
}
void Window::SetMaximizeButton(bool on) {
  maximizeButton_ = on;
  ApplyFlags();
}
void Window::SetResizeable(bool on) {
  resizeable_ = on;
  SetSize(impl_->width, impl_->height);
  ApplyWindowManagerHints();
}

void Window::ApplyFlags() {
  WindowTop* top = impl_->top;
  if (!top) return;
  Qt::WindowFlags f = Qt::CustomizeWindowHint;
  auto buttons = [&](Qt::WindowFlags base) {
    Qt::WindowFlags g = base | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton_) g |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    if (minimizeButton_) g |= Qt::WindowMinimizeButtonHint;
    if (maximizeButton_ && resizeable_) g |= Qt::WindowMaximizeButtonHint;
    return g;
  };
  switch (frame_) {
    case MovableModalFrame: f = buttons(Qt::Dialog); break;
    case ModalDialogFrame:
    case PlainBoxFrame:
      f = Qt::Dialog | Qt::CustomizeWindowHint;  // a box without a title bar
      break;
    // Never taking focus keeps a floating window from taking activation. Shown as any window (not
    // "without activating", a user time of zero) it is no activation refused either, which kwin
    // would have the window call for the player's attention over.
    case FloatingFrame: f = buttons(Qt::Tool) | Qt::WindowDoesNotAcceptFocus; break;
    default: f = buttons(Qt::Window); break;
  }
  // Modal from the start: some window managers drop a window shown again to become modal.
  if (frame_ == MovableModalFrame || frame_ == ModalDialogFrame)
    top->setWindowModality(Qt::ApplicationModal);
  bool wasVisible = top->isVisible();
  top->setWindowFlags(f);
  ApplyWindowManagerHints();
  ApplyServerBackground();
  if (wasVisible) top->show();
}

void Window::ApplyWindowManagerHints() {
  WindowTop* top = impl_->top;
  if (!top || !top->windowHandle()) return;
  if (frame_ == DocumentFrame || frame_ == MovableModalFrame || frame_ == FloatingFrame) {
    SetMotifHints(top, closeButton_, minimizeButton_, maximizeButton_, resizeable_);
  }
}

void Window::ApplyServerBackground() {
  WindowTop* top = impl_->top;
  if (!top || !top->windowHandle()) return;
  SetServerBackground(top, hasBackColor_, backColor_.r, backColor_.g, backColor_.b);
}

void Window::ApplyTabOrder() {
  // Each control's place: the tab indexes from its outermost container down to itself.
  auto place = [](const Control* c) {
    std::vector<int> path;
    for (int depth = 0; c && depth < 16; c = c->Container(), ++depth) {
      path.insert(path.begin(), c->TabIndex());
    }
    return path;
  };
  std::vector<Control*> order;
  for (auto& c : controls_) {
    QWidget* w = c->MadeWidget();
    if (w && (w->focusPolicy() & Qt::TabFocus)) order.push_back(c.get());
  }
  if (order.size() < 2) return;
  std::stable_sort(order.begin(), order.end(),
                   [&](const Control* a, const Control* b) { return place(a) < place(b); });
  for (size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(order[i - 1]->MadeWidget(), order[i]->MadeWidget());
  }
}

void Window::AttachMenuBar() {
  WindowTop* top = impl_->top;
  if (!top) return;
  std::shared_ptr<::MenuBar> bar = menuBar_;
  if (!bar && App()) bar = App()->MenuBar();
  // Document windows show the bar inside the window; floating and modal windows share theirs.
  if (frame_ != DocumentFrame) bar = nullptr;
  if (bar == impl_->shownBar) return;
  if (impl_->shownBar && impl_->qbar) impl_->shownBar->DetachFrom(impl_->qbar);
  impl_->shownBar = bar;
  if (!bar) {
    if (impl_->qbar) impl_->qbar->hide();
    return;
  }
  if (!impl_->qbar) {
    impl_->qbar = new QMenuBar(top);
    impl_->qbar->setNativeMenuBar(false);
    top->layout()->setMenuBar(impl_->qbar);
  }
  impl_->qbar->show();
  bar->AttachTo(impl_->qbar);
}

std::string Window::Title() const { return closed_ ? std::string() : impl_->title; }

void Window::SetTitle(const std::string& title) {
  impl_->title = title;
  if (impl_->top) impl_->top->setWindowTitle(QString::fromStdString(title));
}

int Window::MenuBarHeight() const {
  WindowTop* top = EnsureTop();
  if (!top || !impl_->content) return 0;
  top->layout()->activate();
  return impl_->content->y();
}

int Window::Width() const { return impl_->content ? impl_->content->width() : impl_->width; }
int Window::Height() const { return impl_->content ? impl_->content->height() : impl_->height; }

void Window::SetSize(int width, int height) {
  impl_->width = std::max(0, width);
  impl_->height = std::max(0, height);
  WindowTop* top = impl_->top;
  WindowContent* content = impl_->content;
  if (!top || !content) return;
  if (resizeable_) {
    content->setMinimumSize(0, 0);
    content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    top->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    content->resize(impl_->width, impl_->height);
    int barHeight = impl_->qbar && impl_->shownBar ? impl_->qbar->sizeHint().height() : 0;
    top->resize(impl_->width, impl_->height + barHeight);
  } else {
    content->setFixedSize(impl_->width, impl_->height);
    top->layout()->setSizeConstraint(QLayout::SetFixedSize);
  }
  // Where a window manager gives a fixed-size window more room, the content stays in its top-left
  // corner, where Left and Top and the places the program sets expect it.
  top->layout()->setAlignment(content,
                              resizeable_ ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignTop);
  top->layout()->activate();
}

void Window::SetBackColor(Color c) {
  backColor_ = c;
  ApplyServerBackground();
  if (impl_->top) impl_->top->update();
}

void Window::SetHasBackColor(bool on) {
  hasBackColor_ = on;
  ApplyServerBackground();
  if (impl_->top) impl_->top->update();
}

void Window::SetBackdrop(PicturePtr p) {
  backdrop_ = std::move(p);
  if (impl_->content) impl_->content->update();
}

void Window::SetMenuBar(std::shared_ptr<::MenuBar> bar) {
  menuBar_ = std::move(bar);
  AttachMenuBar();
}

bool Window::Visible() const { return impl_->top && impl_->top->isVisible(); }

// A place the program set is known before the widgets exist; the window system's is not.
int Window::Left() const {
  if (!impl_->top && !closed_ && impl_->placeLeft) return *impl_->placeLeft;
  WindowTop* top = EnsureTop();
  if (!top || !impl_->content) return 0;
  top->layout()->activate();
  return top->geometry().x() + impl_->content->x();
}

int Window::Top() const {
  if (!impl_->top && !closed_ && impl_->placeTop) return *impl_->placeTop;
  WindowTop* top = EnsureTop();
  if (!top || !impl_->content) return 0;
  top->layout()->activate();
  return top->geometry().y() + impl_->content->y();
}

void Window::SetLeft(int left) {
  if (closed_) return;
  positioned_ = true;
  impl_->placeLeft = left;
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return;
  top->layout()->activate();
  QRect g = top->geometry();
  g.moveLeft(left - impl_->content->x());
  top->Ask(QPoint(left, g.y() + impl_->content->y()));
  top->setGeometry(g);
}

void Window::SetTop(int topY) {
  if (closed_) return;
  positioned_ = true;
  impl_->placeTop = topY;
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return;
  top->layout()->activate();
  QRect g = top->geometry();
  g.moveTop(topY - impl_->content->y());
  top->Ask(QPoint(g.x() + impl_->content->x(), topY));
  top->setGeometry(g);
}

Window::Margins Window::FrameMargins() const {
  WindowTop* top = impl_->top;
  if (!top) return {};
  const QMargins m = top->framedForTesting_.value_or(top->framed_);
  return {m.left(), m.top(), m.right(), m.bottom()};
}

void Window::SetFrameMarginsForTesting(Margins m) {
  if (WindowTop* top = EnsureTop())
    top->framedForTesting_ = QMargins(m.left, m.top, m.right, m.bottom);
}

// A window manager may move a window it let go of (one puts it where its frame was), and the
// toolkit may not have heard of it when the window is shown again; as it sends only a place that
// differs from the one it knows, the place goes out by way of a pixel beside it. Neither step is a
// move of the user's when the window system reports it.
void Window::SendPlaceAgain() {
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return;
  top->layout()->activate();
  const QRect g = top->geometry();
  const QPoint content = impl_->content->pos();
  top->Ask(g.topLeft() + content + QPoint(1, 0));
  top->Ask(g.topLeft() + content);
  top->setGeometry(g.translated(1, 0));
  top->setGeometry(g);
}

void Window::PlaceForFirstShow() {
  if (positioned_ || placement_ == 0) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect area;
  Window* front = FrontWindow();
  if (placement_ == 1 && front && front != this && front->Visible()) {
    area = QRect(front->Left(), front->Top(), front->Width(), front->Height());
    if (QScreen* s = QGuiApplication::screenAt(area.center())) screen = s;
  } else if (screen) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  int left = area.x() + (area.width() - Width()) / 2;
  int top = area.y() + (area.height() - Height()) / 2;
  // Never with the menu bar above the screen's top or the window left of its edge; the title bar
  // is seen to once the window manager has framed the window.
  if (screen) {
    const QRect avail = screen->availableGeometry();
    left = std::max(left, avail.x());
    top = std::max(top, avail.y() + MenuBarHeight());
  }
  SetLeft(left);
  SetTop(top);
  placedForFirstShow_ = true;
}

void Window::RaiseInList() { MoveToFront(this); }

void Window::Show() {
  WindowTop* top = EnsureTop();
  if (closed_ || !top) return;
  MakeControlWidgets();
  const bool shownBefore = shownOnce_;
  if (!shownOnce_) {
    shownOnce_ = true;
    PlaceForFirstShow();
  }
  if (shownBefore && positioned_ && !top->isVisible()) SendPlaceAgain();
  top->winId();
  // Watches the window's exposures and frame changes (where the frame comes to be known) and the
  // player's presses on it.
  if (QWindow* handle = top->windowHandle()) handle->installEventFilter(top);
  ApplyWindowManagerHints();
  ApplyServerBackground();
  if (!cursorsMade_) {
    cursorsMade_ = true;
    MakeControlCursors();
  }
  if (frame_ == FloatingFrame) {
    std::shared_ptr<Window> set = owner_.lock();
    if (set && !set->IsClosed() && !set->Visible()) {
      // Shown right after its owner: a window manager stacks a floating window above its owner
      // only when the owner was on screen before it.
      showPending_ = true;
      return;
    }
    Window* owner = set && !set->IsClosed() ? set.get() : FrontWindow();
    if (owner && owner != this && owner->Widget()) {
      owner->Widget()->winId();
      QWindow* parent = owner->Widget()->windowHandle();
      if (top->windowHandle()) top->windowHandle()->setTransientParent(parent);
    }
  }
  if (top->isMinimized()) top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
  if (placedForFirstShow_) {
    placedForFirstShow_ = false;
    top->CheckReachOnFirstExpose();
  }
  if (!top->isVisible()) top->StartShowing();
  top->show();
  top->raise();
  if (frame_ != FloatingFrame) top->activateWindow();
  if (!positioned_) top->knownPos_ = QPoint(Left(), Top());
  RaiseInList();
  showPending_ = false;
  for (Window* w : std::vector<Window*>(g_windows)) {
    if (w->showPending_ && w->owner_.lock().get() == this) w->Show();
  }
}

// The display makes a cursor for the program only once it has drawn what it was sent before: one
// first needed while the pointer lies over the new window would keep the program waiting for the
// whole window to be drawn. Those of the controls are made while nothing is waiting to be drawn;
// the toolkit keeps them for when the pointer comes.
void Window::MakeControlCursors() {
  QWindow* handle = impl_->top ? impl_->top->windowHandle() : nullptr;
  if (!handle) return;
  bool made = false;
  for (const auto& control : controls_) {
    const auto* canvas = dynamic_cast<const Canvas*>(control.get());
    if (!canvas || !canvas->CurrentMouseCursor() || !canvas->CurrentMouseCursor()->IsValid())
      continue;
    handle->setCursor(canvas->CurrentMouseCursor()->Cursor());
    made = true;
  }
  if (!made) return;
  if (impl_->top->testAttribute(Qt::WA_SetCursor))
    handle->setCursor(impl_->top->cursor());
  else
    handle->unsetCursor();
}

void Window::ShowModal() {
  WindowTop* top = EnsureTop();
  if (closed_ || !top) return;
  std::shared_ptr<Window> keep = weak_from_this().lock();
  // Modality takes effect only at a show: a window already on screen keeps the kind it has, as
  // hiding and showing it again is more than some window managers follow.
  if (!top->isVisible()) top->setWindowModality(Qt::ApplicationModal);
  Show();
  if (closed_) return;
  QEventLoop loop;
  impl_->modalLoop = &loop;
  loop.exec();
  impl_->modalLoop = nullptr;
}

void Window::Hide() {
  if (closed_ || !QtAlive()) return;
  showPending_ = false;
  if (WindowTop* top = impl_->top) top->hide();
  auto it = std::find(g_windows.begin(), g_windows.end(), this);
  if (it != g_windows.end()) std::rotate(it, it + 1, g_windows.end());
}

void Window::Close() { CloseWindow(false); }

bool Window::CloseWindow(bool appQuitting) {
  if (closed_ || closing_) return true;
  std::shared_ptr<Window> keep = weak_from_this().lock();
  if (Event_CancelClose(appQuitting)) return false;
  if (closed_ || closing_) return true;
  closing_ = true;
  Event_Close();
  closing_ = false;
  closed_ = true;
  if (impl_->modalLoop) impl_->modalLoop->quit();
  if (impl_->shownBar && impl_->qbar) impl_->shownBar->DetachFrom(impl_->qbar);
  impl_->shownBar = nullptr;
  if (WindowTop* top = impl_->top) {
    top->hide();
    top->owner_ = nullptr;
    if (impl_->content) impl_->content->owner_ = nullptr;
    top->deleteLater();
  }
  impl_->top = nullptr;
  impl_->content = nullptr;
  Unlist(this);
  if (keepAlive_) {
    if (QtAlive()) {
      (new KeepAlive(std::move(keepAlive_)))->deleteLater();
    } else {
      keepAlive_.reset();
    }
  }
  if (!appQuitting) {
    if (Application* app = App()) app->WindowClosed();
  }
  return true;
}

void Window::AddControl(std::shared_ptr<Control> control, const std::string& name, int index) {
  if (!control) return;
  control->Name = name;
  control->Index = index;
  control->SetOwnerWindow(this);
  controls_.push_back(std::move(control));
  if (controlWidgetsWanted_) MakeControlWidgets();
}

void Window::MakeControlWidgets() {
  controlWidgetsWanted_ = true;
  bool made = false;
  for (const auto& c : std::vector<std::shared_ptr<Control>>(controls_)) {
    made = c->MakeWidgetNow() || made;
  }
  if (!made) return;
  // Stacked and visited by Tab as if every widget had been made with its control.
  for (const auto& c : controls_) {
    if (QWidget* w = c->MadeWidget()) w->raise();
  }
  ApplyTabOrder();
}

std::shared_ptr<Control> Window::FindControl(const std::string& name, int index) const {
  for (const auto& c : controls_) {
    if (c->Name == name && (index == -1 || c->Index == index)) return c;
  }
  return nullptr;
}

Control* Window::ControlAt(int i) const {
  if (i < 0 || i >= ControlCount()) return nullptr;
  return controls_[static_cast<size_t>(i)].get();
}

void Window::AddMenuHandler(const std::string& name, std::function<bool()> handler) {
  menuHandlers_.Bind(name, std::move(handler));
}

void Window::AddMenuHandler(const std::string& name, std::function<bool(int)> handler) {
  menuHandlers_.Bind(name, std::move(handler));
}

bool Window::MenuHandler(const std::string& name, int index) {
  return menuHandlers_.Call(name, index);
}

Window* WindowOfTopWidget(const QWidget* top) {
  for (Window* w : g_windows) {
    if (w->MadeWidget() == top) return w;
  }
  return nullptr;
}

bool WindowPositionsKnown() {
  if (g_positionsKnownOverride >= 0) return g_positionsKnownOverride != 0;
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void SetWindowPositionsKnownForTesting(int known) { g_positionsKnownOverride = known; }

int WindowCount() { return static_cast<int>(g_windows.size()); }

Window* WindowAt(int i) {
  if (i < 0 || i >= WindowCount()) return nullptr;
  return g_windows[static_cast<size_t>(i)];
}

Window* FrontWindow() {
  for (Window* w : g_windows) {
    if (!w->Visible() || w->Frame() == Window::FloatingFrame) continue;
    if (!w->MadeWidget()->isMinimized()) return w;
  }
  return nullptr;
}
