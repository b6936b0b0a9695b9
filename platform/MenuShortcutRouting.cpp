#include "platform/MenuShortcutRouting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/Application.h"
#include "platform/MenuBar.h"
#include "platform/MenuItem.h"
#include "platform/Window.h"

namespace {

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
    if (!c->IsSeparator() && c->Count() == 0 && MenuShortcutKey(c->KeyboardShortcut()) == key)
      return c;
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
    if (f == Window::MovableModalFrame || f == Window::ModalDialogFrame ||
        f == Window::PlainBoxFrame)
      return false;
    int mods = static_cast<int>(ke->modifiers() &
                                (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier))) return false;
    return HandleMenuShortcut(*w, ke->key() | mods);
  }
};

}  // namespace

void EnsureMenuShortcutRouting() {
  static QPointer<QObject> filter;
  if (filter || !QCoreApplication::instance()) return;
  filter = new MenuKeyFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}
