#include "platform/Canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {
bool g_contextualClick = false;
int g_pressesHeld = 0;  // canvas presses delivered and not yet released
}  // namespace

bool IsContextualClick() { return g_contextualClick; }

bool SystemMouseDown() {
  if (g_pressesHeld > 0) return true;
  return QGuiApplication::instance() && QGuiApplication::mouseButtons() != Qt::NoButton;
}

// The widget only shows the canvas's surface and passes the toolkit's mouse events on.
class CanvasWidget : public QWidget {
 public:
  explicit CanvasWidget(Canvas* canvas) : canvas_(canvas) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  Canvas* canvas_;
  int dispatching_ = 0;  // inside one of the event handlers below

 protected:
  bool event(QEvent* e) override {
    QPointer<CanvasWidget> self(this);  // a deferred delete ends the widget inside the call
    ++dispatching_;
    bool handled = QWidget::event(e);
    if (self) --dispatching_;
    return handled;
  }
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  // A popup opened by the press handler takes the release for itself; the next event then shows
  // the button up. The press ends there without a MouseUp: nothing was released on the canvas.
  void DropLostPress(Qt::MouseButtons held);

  Qt::MouseButton pressButton_ = Qt::NoButton;
};

struct Canvas::Impl {
  QImage surface;
  std::unique_ptr<::Graphics> graphics;
  QPointer<CanvasWidget> widget;  // null once the window's widget tree has deleted it
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  bool needsRefresh =
      true;  // nothing has been painted since the surface was made or its backdrop set
  // The surface is white but its memory not written yet: erased whole, or never drawn on. What is
  // drawn over it whole (an opaque picture of its size) then needs no white of its own.
  bool blank = true;
  bool refreshing = false;
  bool paintingWhole = false;  // the widget is painting all of itself from the surface
  bool pressed = false;
  bool tracking = false;  // the press's MouseDown asked for drag and up
  bool inside = false;
  bool passedOn = false;  // the press handler left the press to the window

  void Show() {
    if (widget) widget->update();
  }
  void Whiten() {
    if (!blank) return;
    blank = false;
    surface.fill(Qt::white);
  }
};

Canvas::Canvas() : impl_(std::make_unique<Impl>()) {
  impl_->surface = QImage(0, 0, QImage::Format_RGB32);
  Impl* impl = impl_.get();
  impl_->graphics = std::make_unique<::Graphics>(
      &impl_->surface,
      [impl] {
        impl->blank = false;
        // Inside Refresh the surface is shown once the paint is done.
        if (!impl->refreshing) impl->Show();
      },
      [impl] { impl->Whiten(); });
  impl_->widget = new CanvasWidget(this);
  SetWidget(impl_->widget);
}

Canvas::~Canvas() {
  *impl_->alive = false;
  if (impl_->pressed) --g_pressesHeld;
  if (!impl_->widget) return;
  impl_->widget->canvas_ = nullptr;
  if (impl_->widget->dispatching_ > 0) {
    // A handler of the widget's own event deleted the canvas: the widget goes once it returns.
    QWidget* w = TakeWidget();
    w->hide();
    w->deleteLater();
  }
}

void Canvas::BoundsChanged() {
  // Everything drawn on the surface lands on opaque white, so it needs no alpha: showing it is a
  // plain copy.
  QImage surface(std::max(0, Width()), std::max(0, Height()), QImage::Format_RGB32);
  impl_->surface = surface;
  impl_->blank = true;
  impl_->graphics->Retarget(&impl_->surface);
  impl_->needsRefresh = true;
  impl_->Show();
}

::Graphics& Canvas::Graphics() { return *impl_->graphics; }

void Canvas::SetBackdrop(PicturePtr p) {
  backdrop_ = std::move(p);
  // The backdrop shows at the next paint, as it does after an expose.
  impl_->needsRefresh = true;
  impl_->Show();
}

void Canvas::SetMouseCursor(MouseCursorPtr c) {
  cursor_ = std::move(c);
  if (!impl_->widget) return;
  if (cursor_ && cursor_->IsValid())
    impl_->widget->setCursor(cursor_->Cursor());
  else
    impl_->widget->unsetCursor();
}

void Canvas::Refresh(bool eraseBackground) {
  // A Paint handler that asks for a refresh is already being painted.
  if (impl_->refreshing) return;
  impl_->refreshing = true;
  impl_->needsRefresh = false;
  auto alive = impl_->alive;
  if (eraseBackground) {
    impl_->blank = true;  // all white, as clearing the whole surface would leave it
    if (backdrop_) Graphics().DrawPicture(backdrop_, 0, 0);
  }
  Event_Paint(Graphics());
  if (!*alive) return;
  impl_->refreshing = false;
  // Refreshed by the widget's own paint of the whole canvas, the surface is shown by that paint.
  if (!impl_->paintingWhole) impl_->Show();
}

const QImage& Canvas::Surface() const {
  // Reading the surface stands for looking at the screen: what a first expose would paint is there.
  if (impl_->needsRefresh && !impl_->refreshing) const_cast<Canvas*>(this)->Refresh(true);
  impl_->Whiten();
  return impl_->surface;
}

Color Canvas::SurfacePixel(int x, int y) const {
  const QImage& s = Surface();
  if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return Color(255, 255, 255);
  QRgb p = s.pixel(x, y);
  return Color(qRed(p), qGreen(p), qBlue(p));
}

void Canvas::DeliverMouseDown(int x, int y, bool contextual) {
  if (!Enabled() || impl_->pressed) return;
  impl_->pressed = true;
  impl_->tracking = false;
  impl_->inside = true;  // a press lands on the control, whether or not an enter was seen
  ++g_pressesHeld;
  auto alive = impl_->alive;
  bool wasContextual = g_contextualClick;
  g_contextualClick = contextual;
  impl_->passedOn = false;
  bool wantsRest = Event_MouseDown(x, y);
  g_contextualClick = wasContextual;
  if (!*alive) return;
  if (impl_->passedOn && impl_->pressed) {
    impl_->pressed = false;
    --g_pressesHeld;
  }
  impl_->tracking = impl_->pressed && wantsRest;
}

void Canvas::PassPressOn() { impl_->passedOn = true; }

void Canvas::DeliverMouseMove(int x, int y) {
  if (!impl_->pressed) {
    if (Enabled()) Event_MouseMove(x, y);
    return;
  }
  // The toolkit holds Leave back until the release; while the button is down the control's edge
  // is crossed where the drag says so.
  auto alive = impl_->alive;
  bool in = x >= 0 && y >= 0 && x < Width() && y < Height();
  if (in != impl_->inside) {
    impl_->inside = in;
    if (in)
      Event_MouseEnter();
    else
      Event_MouseExit();
    if (!*alive) return;
  }
  if (impl_->tracking) Event_MouseDrag(x, y);
}

void Canvas::DeliverMouseUp(int x, int y) {
  if (!impl_->pressed) return;
  bool tracking = impl_->tracking;
  impl_->pressed = false;
  impl_->tracking = false;
  --g_pressesHeld;
  if (tracking) Event_MouseUp(x, y);
}

void Canvas::DeliverMouseEnter() {
  if (impl_->inside) return;
  impl_->inside = true;
  Event_MouseEnter();
}

void Canvas::DeliverMouseExit() {
  if (!impl_->inside) return;
  impl_->inside = false;
  Event_MouseExit();
}

void CanvasWidget::paintEvent(QPaintEvent* e) {
  if (canvas_ && canvas_->impl_->needsRefresh && !canvas_->impl_->refreshing) {
    // A first expose, or one after a new backdrop or size, paints the surface once.
    canvas_->impl_->paintingWhole = e->rect().contains(rect());
    canvas_->Refresh(true);
    if (canvas_) canvas_->impl_->paintingWhole = false;
  }
  QPainter painter(this);
  const QImage* surface = canvas_ && !canvas_->impl_->blank ? &canvas_->impl_->surface : nullptr;
  if (!surface || !surface->rect().contains(e->rect())) painter.fillRect(e->rect(), Qt::white);
  if (surface) painter.drawImage(e->rect().topLeft(), *surface, e->rect());
}

void CanvasWidget::DropLostPress(Qt::MouseButtons held) {
  if (pressButton_ == Qt::NoButton || held.testFlag(pressButton_)) return;
  pressButton_ = Qt::NoButton;
  if (canvas_ && canvas_->impl_->pressed) {
    canvas_->impl_->pressed = false;
    canvas_->impl_->tracking = false;
    --g_pressesHeld;
  }
}

void CanvasWidget::mousePressEvent(QMouseEvent* e) {
  // A second press of the button thought held means its release went elsewhere (a pop-up closed
  // by Escape, with no move in between).
  if (e->button() == pressButton_) DropLostPress(Qt::NoButton);
  DropLostPress(e->buttons());
  if (!canvas_ || pressButton_ != Qt::NoButton) return;
  pressButton_ = e->button();
  bool contextual = e->button() == Qt::RightButton || e->modifiers().testFlag(Qt::ControlModifier);
  QPoint p = e->position().toPoint();
  QPointer<CanvasWidget> self(this);
  canvas_->DeliverMouseDown(p.x(), p.y(), contextual);
  if (self && canvas_ && canvas_->impl_->passedOn) {
    // Ignored, the toolkit hands the press to the parent widget: the window's content.
    pressButton_ = Qt::NoButton;
    e->ignore();
  }
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* e) {
  DropLostPress(e->buttons());
  if (!canvas_) return;
  QPoint p = e->position().toPoint();
  canvas_->DeliverMouseMove(p.x(), p.y());
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!canvas_ || e->button() != pressButton_) return;
  pressButton_ = Qt::NoButton;
  QPoint p = e->position().toPoint();
  canvas_->DeliverMouseUp(p.x(), p.y());
}

void CanvasWidget::enterEvent(QEnterEvent*) {
  if (canvas_) canvas_->DeliverMouseEnter();
}

void CanvasWidget::leaveEvent(QEvent*) {
  if (canvas_) canvas_->DeliverMouseExit();
}
