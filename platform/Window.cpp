#include "platform/Window.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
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

#include "platform/Application.h"
#include "platform/FirstPaintProbe.h"
#include "platform/MenuBar.h"

namespace {
std::vector<Window*> g_windows;  // open windows, front-most first

bool QtAlive() { return QCoreApplication::instance() != nullptr; }

void Unlist(Window* w) {
  auto it = std::find(g_windows.begin(), g_windows.end(), w);
  if (it != g_windows.end()) g_windows.erase(it);
}

void MoveToFront(Window* w) {
  auto it = std::find(g_windows.begin(), g_windows.end(), w);
  if (it != g_windows.end()) std::rotate(g_windows.begin(), it, it + 1);
}

Window* WindowOfTopWidget(const QWidget* top) {
  for (Window* w : g_windows) {
    if (w->Widget() == top) return w;
  }
  return nullptr;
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
    case Qt::Key_CapsLock:
      return {};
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

bool HasShortcut(const MenuItem& root, int key) {
  for (int i = 0; i < root.Count(); ++i) {
    MenuItemPtr c = root.Item(i);
    if (MenuShortcutKey(c->KeyboardShortcut()) == key) return true;
    if (HasShortcut(*c, key)) return true;
  }
  return false;
}

MenuItemPtr EnabledItemWithShortcut(const MenuItem& root, int key) {
  for (int i = 0; i < root.Count(); ++i) {
    MenuItemPtr c = root.Item(i);
    if (!c->Enabled()) continue;  // a disabled menu keeps its items from firing too
    if (!c->IsSeparator() && c->Count() == 0 && MenuShortcutKey(c->KeyboardShortcut()) == key) return c;
    if (auto found = EnabledItemWithShortcut(*c, key)) return found;
  }
  return nullptr;
}

std::vector<MenuBarPtr> BarsFor(const Window& w) {
  std::vector<MenuBarPtr> bars;
  if (auto own = w.MenuBar()) bars.push_back(own);
  if (Application* app = App()) {
    if (auto bar = app->MenuBar(); bar && (bars.empty() || bars[0] != bar)) bars.push_back(bar);
  }
  return bars;
}

// A key combination that a menu item of the window's bar carries: run the enabling pass, then
// choose the item when it is enabled. Otherwise the key goes on to the focused widget.
bool HandleMenuShortcut(Window& w, int key) {
  std::vector<MenuBarPtr> bars = BarsFor(w);
  bool any = false;
  for (auto& b : bars) any = any || HasShortcut(*b, key);
  if (!any) return false;
  std::shared_ptr<Window> keep = w.weak_from_this().lock();
  RunMenuEnablingPass();
  for (auto& b : bars) {
    if (MenuItemPtr item = EnabledItemWithShortcut(*b, key)) {
      DispatchMenuChoice(*item);
      return true;
    }
  }
  return false;
}

class MenuKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !obj->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(obj);
    auto* ke = static_cast<QKeyEvent*>(e);
    if (ke->isAutoRepeat()) return false;
    // Act once per key press: at its first receiver, not again as it travels up to the parents.
    QWidget* focus = QApplication::focusWidget();
    bool first = widget == focus || (widget->isWindow() && (!focus || focus->window() != widget));
    if (!first) return false;
    Window* w = WindowOfTopWidget(widget->window());
    if (!w || w->IsClosed()) return false;
    int f = w->Frame();
    if (f == Window::MovableModalFrame || f == Window::ModalDialogFrame || f == Window::PlainBoxFrame) return false;
    int mods = static_cast<int>(ke->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) return false;
    return HandleMenuShortcut(*w, ke->key() | mods);
  }
};

void EnsureKeyFilter() {
  static QPointer<QObject> filter;
  if (filter || !QtAlive()) return;
  filter = new MenuKeyFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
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

 protected:
  bool event(QEvent* e) override {
    if (!owner_) return QWidget::event(e);
    std::shared_ptr<Window> keep = owner_->weak_from_this().lock();
    switch (e->type()) {
      case QEvent::Close:
        // The window decides: CancelClose may refuse, and a closed window goes away later.
        e->ignore();
        owner_->Close();
        return true;
      case QEvent::WindowActivate:
        QWidget::event(e);
        MoveToFront(owner_);
        owner_->Event_Activate();
        return true;
      case QEvent::WindowDeactivate:
        QWidget::event(e);
        owner_->Event_Deactivate();
        return true;
      case QEvent::Move: {
        QWidget::event(e);
        if (isVisible()) {
          QPoint now(owner_->Left(), owner_->Top());
          if (now != knownPos_) {
            knownPos_ = now;
            owner_->Event_Moved();
          }
        }
        return true;
      }
      case QEvent::KeyPress: {
        std::string key = KeyText(*static_cast<QKeyEvent*>(e));
        if (!key.empty() && owner_->Event_KeyDown(key)) return true;
        return QWidget::event(e);
      }
      default:
        return QWidget::event(e);
    }
  }
};

QWidget* ContentWidgetOf(Window* w) { return w ? w->ContentWidget() : nullptr; }

struct Window::Impl {
  QPointer<WindowTop> top;
  QPointer<WindowContent> content;
  QPointer<QMenuBar> qbar;
  QPointer<QEventLoop> modalLoop;
  std::shared_ptr<::MenuBar> shownBar;
  int width = 100;
  int height = 100;
};

Window::Window() : impl_(std::make_unique<Impl>()) {
  if (!QtAlive()) return;
  EnsureKeyFilter();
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
  SetSize(impl_->width, impl_->height);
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

QWidget* Window::Widget() const { return impl_->top; }
QWidget* Window::ContentWidget() const { return impl_->content; }

void Window::Construct() {
  if (constructed_) return;
  constructed_ = true;
  keepAlive_ = weak_from_this().lock();
  g_windows.push_back(this);
  std::shared_ptr<Window> keep = keepAlive_;
  Layout();
  AttachMenuBar();
  CreateControls();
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
    case MovableModalFrame:
      f = buttons(Qt::Dialog);
      break;
    case ModalDialogFrame:
    case PlainBoxFrame:
      f = Qt::Dialog | Qt::CustomizeWindowHint;  // a box without a title bar
      break;
    case FloatingFrame:
      f = buttons(Qt::Tool) | Qt::WindowDoesNotAcceptFocus;
      break;
    default:
      f = buttons(Qt::Window);
      break;
  }
  top->setAttribute(Qt::WA_ShowWithoutActivating, frame_ == FloatingFrame);
  bool wasVisible = top->isVisible();
  top->setWindowFlags(f);
  if (wasVisible) top->show();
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

std::string Window::Title() const {
  return impl_->top ? impl_->top->windowTitle().toStdString() : std::string();
}

void Window::SetTitle(const std::string& title) {
  if (impl_->top) impl_->top->setWindowTitle(QString::fromStdString(title));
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
  top->layout()->activate();
}

void Window::SetBackColor(Color c) {
  backColor_ = c;
  if (impl_->content) impl_->content->update();
}

void Window::SetHasBackColor(bool on) {
  hasBackColor_ = on;
  if (impl_->content) impl_->content->update();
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

int Window::Left() const {
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return 0;
  top->layout()->activate();
  return top->geometry().x() + impl_->content->x();
}

int Window::Top() const {
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return 0;
  top->layout()->activate();
  return top->geometry().y() + impl_->content->y();
}

void Window::SetLeft(int left) {
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return;
  positioned_ = true;
  top->layout()->activate();
  QRect g = top->geometry();
  g.moveLeft(left - impl_->content->x());
  // A move by the program is no Moved event, whether the window system reports it at once or
  // later.
  top->knownPos_ = QPoint(left, g.y() + impl_->content->y());
  top->setGeometry(g);
}

void Window::SetTop(int topY) {
  WindowTop* top = impl_->top;
  if (!top || !impl_->content) return;
  positioned_ = true;
  top->layout()->activate();
  QRect g = top->geometry();
  g.moveTop(topY - impl_->content->y());
  top->knownPos_ = QPoint(g.x() + impl_->content->x(), topY);
  top->setGeometry(g);
}

void Window::PlaceForFirstShow() {
  if (positioned_ || placement_ == 0) return;
  QRect area;
  Window* front = FrontWindow();
  if (placement_ == 1 && front && front != this && front->Visible()) {
    area = QRect(front->Left(), front->Top(), front->Width(), front->Height());
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  } else {
    return;
  }
  SetLeft(area.x() + (area.width() - Width()) / 2);
  SetTop(area.y() + (area.height() - Height()) / 2);
}

void Window::RaiseInList() { MoveToFront(this); }

void Window::Show() {
  WindowTop* top = impl_->top;
  if (closed_ || !top) return;
  if (!shownOnce_) {
    shownOnce_ = true;
    PlaceForFirstShow();
  }
  if (frame_ == FloatingFrame) {
    Window* owner = FrontWindow();
    if (owner && owner != this && owner->Widget()) {
      top->winId();
      owner->Widget()->winId();
      if (top->windowHandle()) top->windowHandle()->setTransientParent(owner->Widget()->windowHandle());
    }
  }
  top->show();
  top->raise();
  if (frame_ != FloatingFrame) top->activateWindow();
  if (!positioned_) top->knownPos_ = QPoint(Left(), Top());
  RaiseInList();
}

void Window::ShowModal() {
  WindowTop* top = impl_->top;
  if (closed_ || !top) return;
  std::shared_ptr<Window> keep = weak_from_this().lock();
  if (top->isVisible()) top->hide();  // modality takes effect only on the next show
  top->setWindowModality(Qt::ApplicationModal);
  Show();
  if (closed_) return;
  QEventLoop loop;
  impl_->modalLoop = &loop;
  loop.exec();
  impl_->modalLoop = nullptr;
}

void Window::Hide() {
  WindowTop* top = impl_->top;
  if (closed_ || !top) return;
  top->hide();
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

bool Window::MenuHandler(const std::string& name, int index) { return menuHandlers_.Call(name, index); }

int WindowCount() { return static_cast<int>(g_windows.size()); }

Window* WindowAt(int i) {
  if (i < 0 || i >= WindowCount()) return nullptr;
  return g_windows[static_cast<size_t>(i)];
}

Window* FrontWindow() {
  for (Window* w : g_windows) {
    if (w->Visible() && w->Frame() != Window::FloatingFrame) return w;
  }
  return nullptr;
}
