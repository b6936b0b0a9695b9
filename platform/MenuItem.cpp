#include "platform/MenuItem.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cctype>

#include "platform/Application.h"
#include "platform/MenuBar.h"
#include "platform/Text.h"
#include "platform/TextWidth.h"
#include "platform/Window.h"

namespace {
std::function<int(const std::vector<std::string>&)> g_popupChooser;
int g_popupDepth = 0;  // while a pop-up runs, its own choice is dispatched by PopUp itself
bool g_passRunning = false;
bool g_passRequested = false;

bool QtAlive() { return QCoreApplication::instance() != nullptr; }

// Forty characters of the menus' font, at most a third of the screen: a menu and the submenu
// beside it fit with room to spare, whatever their items say (a player's name may be thousands of
// characters).
qreal MenuTextWidth(const QFontMetricsF& metrics) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal forty = 40 * metrics.averageCharWidth();
  return screen ? std::min(forty, screen->availableGeometry().width() / 3.0) : forty;
}

// The label as a menu shows it: cut to the width (only between the before and after bytes that
// frame it), then "&" made literal and a tab, which would start the shortcut column, made a space.
QString MenuLabel(const std::string& text, std::size_t before, std::size_t after) {
  const QFontMetricsF metrics(QApplication::font("QMenu"));
  const auto part = [&text](std::size_t at, std::size_t size) {
    std::string s = text.substr(at, size);
    return s.find('\t') == std::string::npos ? s : ReplaceAll(s, "\t", " ");
  };
  QString label = FitToWidth(part(0, before), part(before, text.size() - before - after),
                             part(text.size() - after, after), metrics, MenuTextWidth(metrics));
  label.replace(QLatin1Char('&'), QLatin1String("&&"));
  return label;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void ApplyAutoEnable(MenuItem& item) {
  for (int i = 0; i < item.Count(); ++i) {
    MenuItemPtr child = item.Item(i);
    child->SetEnabled(child->AutoEnable);
    ApplyAutoEnable(*child);
  }
}

void RunPass(MenuItem* extraRoot) {
  if (g_passRunning) return;
  g_passRunning = true;
  if (Application* app = App()) {
    if (auto bar = app->MenuBar()) ApplyAutoEnable(*bar);
  }
  Window* front = FrontWindow();
  std::shared_ptr<Window> keepFront = front ? front->weak_from_this().lock() : nullptr;
  if (front) {
    if (auto bar = front->MenuBar()) ApplyAutoEnable(*bar);
  }
  if (extraRoot) ApplyAutoEnable(*extraRoot);
  if (front) front->Event_EnableMenuItems();
  g_passRunning = false;
}
}  // namespace

struct MenuItem::Impl {
  std::unique_ptr<QAction> action;
  std::unique_ptr<QMenu> menu;
  bool filled = false;  // the menu holds the children's actions
  QString label;        // the text as shown, measured once per text
};

MenuItem::MenuItem(std::string text) : text_(std::move(text)), impl_(std::make_unique<Impl>()) {}

MenuItem::~MenuItem() {
  for (auto& c : children_) c->parent_ = nullptr;
  children_.clear();
  if (!QtAlive()) {
    // Qt objects cannot be deleted once the application object is gone; the process is ending.
    (void)impl_->action.release();
    (void)impl_->menu.release();
  }
}

void MenuItem::SetText(const std::string& text) { SetText({}, text, {}); }

void MenuItem::SetText(const std::string& before, const std::string& name,
                       const std::string& after) {
  text_ = before + name + after;
  frameBefore_ = before.size();
  frameAfter_ = after.size();
  labelMade_ = false;
  SyncAction();
}

void MenuItem::SetKeyboardShortcut(const std::string& shortcut) {
  shortcut_ = shortcut;
  SyncAction();
}

void MenuItem::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SyncAction();
}

void MenuItem::SetChecked(bool checked) {
  checked_ = checked;
  SyncAction();
}

MenuItemPtr MenuItem::Item(int i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return children_[static_cast<size_t>(i)];
}

void MenuItem::Append(MenuItemPtr item) {
  if (!item) return;
  for (MenuItem* p = this; p; p = p->parent_) {
    if (p == item.get()) return;  // an item cannot hold itself or its own ancestors
  }
  if (MenuItem* old = item->parent_) {
    auto it = std::find(old->children_.begin(), old->children_.end(), item);
    if (it != old->children_.end()) {
      old->children_.erase(it);
      old->ChildrenChanged();
    }
  }
  item->parent_ = this;
  children_.push_back(std::move(item));
  // A menu that shows the other children already needs only the new one: menus are built item by
  // item, and building a long one anew for each item would cost the square of its length.
  if (shownAsMenu_ && impl_->filled && impl_->menu->actions().size() + 1 == Count()) {
    impl_->menu->addAction(children_.back()->QtAction());
    return;
  }
  ChildrenChanged();
}

void MenuItem::Remove(int i) {
  if (i < 0 || i >= Count()) return;
  MenuItemPtr item = children_[static_cast<size_t>(i)];
  children_.erase(children_.begin() + i);
  item->parent_ = nullptr;
  // As in Append: a shown menu that keeps other items loses only this one's action; building it
  // anew would make emptying a long menu cost the square of its length.
  if (!IsMenuBar() && shownAsMenu_ && impl_->filled && !children_.empty() &&
      impl_->menu->actions().size() == Count() + 1) {
    impl_->menu->removeAction(item->QtAction());
    return;
  }
  ChildrenChanged();
}

MenuItemPtr MenuItem::Child(const std::string& name) const {
  for (const auto& c : children_) {
    if (c->Name == name) return c;
  }
  return nullptr;
}

MenuItemPtr MenuItem::FindItem(const std::string& name, int index) const {
  for (const auto& c : children_) {
    if (c->Name == name && (index == -1 || c->Index == index)) return c;
    if (auto found = c->FindItem(name, index)) return found;
  }
  return nullptr;
}

bool MenuItem::ShowsAsMenu() const {
  return !children_.empty() || (parent_ && parent_->IsMenuBar());
}

QMenu* MenuItem::QtMenu() {
  FillQtMenu();
  return impl_->menu.get();
}

QMenu* MenuItem::EmptyQtMenu() {
  if (!impl_->menu) {
    impl_->menu = std::make_unique<QMenu>();
    QMenu* menu = impl_->menu.get();
    // The items are made when this menu's item is highlighted, which comes before a menu bar
    // measures the menu to open it upwards when it does not fit below, or else just before the
    // menu shows and sizes itself.
    QObject::connect(menu->menuAction(), &QAction::hovered, menu, [this] { FillQtMenu(); });
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this] {
      FillQtMenu();
      // A menu of a menu bar is about to open: bring every item up to date first.
      if (parent_ && parent_->IsMenuBar()) RunMenuEnablingPass();
    });
    SyncAction();
  }
  return impl_->menu.get();
}

void MenuItem::FillQtMenu() {
  QMenu* menu = EmptyQtMenu();
  if (impl_->filled) return;
  impl_->filled = true;
  for (auto& c : children_) menu->addAction(c->QtAction());
}

QAction* MenuItem::QtAction() {
  if (ShowsAsMenu()) return EmptyQtMenu()->menuAction();
  if (!impl_->action) {
    impl_->action = std::make_unique<QAction>();
    QObject::connect(impl_->action.get(), &QAction::triggered, impl_->action.get(), [this] {
      SyncAction();  // Qt flips a checkable action itself; the model decides the mark
      if (g_popupDepth > 0) return;
      std::weak_ptr<MenuItem> self = weak_from_this();
      // Dispatched once the menu has closed, so that the action may rebuild this very menu.
      QTimer::singleShot(0, [self] {
        if (auto item = self.lock()) DispatchMenuChoice(*item);
      });
    });
    SyncAction();
  }
  return impl_->action.get();
}

void MenuItem::SyncAction() {
  QAction* a = impl_->action.get();
  QMenu* m = impl_->menu.get();
  if (!a && !m) return;  // whatever is made later is made from the state kept here
  if (!labelMade_) {
    impl_->label = MenuLabel(text_, frameBefore_, frameAfter_);
    labelMade_ = true;
  }
  const QString& label = impl_->label;
  if (a) {
    QString text = label;
    if (int key = MenuShortcutKey(shortcut_)) {
      // QMenu shows what follows a tab as the shortcut column; the key itself is handled by the
      // window, after an enabling pass.
      text += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    }
    a->setSeparator(IsSeparator());
    // A separator with a text shows that text as a section title in some styles.
    a->setText(IsSeparator() ? QString() : text);
    a->setEnabled(enabled_);
    a->setCheckable(checked_);
    a->setChecked(checked_);
  }
  if (m) {
    m->menuAction()->setText(label);
    m->menuAction()->setEnabled(enabled_);
  }
}

void MenuItem::ChildrenChanged() {
  bool asMenu = ShowsAsMenu();
  // A menu that was never filled gets its items when it is first shown.
  if (impl_->filled) {
    impl_->menu->clear();
    for (auto& c : children_) impl_->menu->addAction(c->QtAction());
  }
  if (asMenu != shownAsMenu_) {
    shownAsMenu_ = asMenu;
    if (parent_) parent_->ChildrenChanged();  // the parent now shows a submenu, or no longer
  }
}

MenuItemPtr MenuItem::PopUp() {
  RunPass(this);
  if (children_.empty()) return nullptr;
  std::shared_ptr<MenuItem> keep = weak_from_this().lock();
  MenuItemPtr chosen;
  if (g_popupChooser) {
    std::vector<std::string> rows;
    for (auto& c : children_) rows.push_back(c->Text());
    int i = g_popupChooser(rows);
    if (i < 0 || i >= Count()) return nullptr;
    MenuItemPtr c = children_[static_cast<size_t>(i)];
    if (c->IsSeparator() || !c->Enabled() || c->Count() > 0) return nullptr;
    chosen = c;
  } else {
    ++g_popupDepth;
    QAction* a = QtMenu()->exec(QCursor::pos());
    --g_popupDepth;
    if (!a) return nullptr;
    chosen = FindByAction(a);
    if (!chosen) return nullptr;
  }
  DispatchMenuChoice(*chosen);
  return chosen;
}

MenuItemPtr MenuItem::FindByAction(const QAction* a) const {
  for (const auto& c : children_) {
    if (!c->ShowsAsMenu() && c->impl_->action.get() == a) return c;
    if (auto found = c->FindByAction(a)) return found;
  }
  return nullptr;
}

void RunMenuEnablingPass() { RunPass(nullptr); }

void RequestMenuEnablingPass() {
  if (g_passRequested || !QtAlive()) return;
  g_passRequested = true;
  QTimer::singleShot(0, [] {
    g_passRequested = false;
    RunMenuEnablingPass();
  });
}

bool DispatchMenuChoice(MenuItem& item) {
  if (item.IsSeparator()) return false;
  std::shared_ptr<MenuItem> keep = item.weak_from_this().lock();
  if (item.Event_Action()) return true;
  if (Window* front = FrontWindow()) {
    std::shared_ptr<Window> keepWindow = front->weak_from_this().lock();
    if (front->MenuHandler(item.Name, item.Index)) return true;
  }
  if (Application* app = App()) {
    if (app->MenuHandler(item.Name, item.Index)) return true;
  }
  return false;
}

int MenuShortcutKey(const std::string& shortcut) {
  if (shortcut.empty()) return 0;
  int modifiers = 0;
  std::string rest = shortcut;
  for (;;) {
    size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string mod = Upper(rest.substr(0, plus));
    if (mod == "CMD" || mod == "COMMAND" || mod == "CTRL" || mod == "CONTROL") {
      modifiers |= Qt::ControlModifier;
    } else if (mod == "SHIFT") {
      modifiers |= Qt::ShiftModifier;
    } else if (mod == "OPTION" || mod == "ALT") {
      modifiers |= Qt::AltModifier;
    } else {
      return 0;
    }
    rest = rest.substr(plus + 1);
  }
  int key = 0;
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
    key = std::toupper(static_cast<unsigned char>(rest[0]));  // Qt's keys of letters and digits
  } else {
    QKeySequence seq =
        QKeySequence::fromString(QString::fromStdString(rest), QKeySequence::PortableText);
    if (seq.isEmpty()) return 0;
    key = seq[0].key();
  }
  return key | modifiers;
}

std::string LiteralMenuText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '&') {
      out += "&&";
    } else if (c == '\t') {
      out += ' ';  // a tab would start the shortcut column
    } else {
      out += c;
    }
  }
  return out;
}

namespace MenusForTesting {
void SetPopupChooser(std::function<int(const std::vector<std::string>& rows)> chooser) {
  g_popupChooser = std::move(chooser);
}
}  // namespace MenusForTesting

bool PopupChooserSet() { return static_cast<bool>(g_popupChooser); }
int ChoosePopupRow(const std::vector<std::string>& rows) {
  return g_popupChooser ? g_popupChooser(rows) : -1;
}
