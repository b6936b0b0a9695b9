#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MenuItem;
using MenuItemPtr = std::shared_ptr<MenuItem>;
class QAction;
class QMenu;

// A menu item, a menu (an item with children) or a submenu. Items are shared: create them with
// std::make_shared so that a chosen item can reach itself after its menu closed. Texts are shown
// literally: "&" is no mnemonic and "-" is no separator (a MenuSeparator is). A text wider than
// forty characters (or a third of the screen) is shown cut, ending in "…"; Text() keeps it whole.
//
// Enabling: before a menu of a menu bar opens, before a popped-up submenu shows and before a
// keyboard shortcut is acted on, a menu-enabling pass runs: every item of the application's and
// the front window's menu bar is enabled when AutoEnable is on and disabled when it is off, then
// the front window's EnableMenuItems event runs. A shortcut fires only when its item is enabled
// after that pass.
//
// Choosing an item: its own Event_Action first; when that answers false, the front window's
// handler bound to the item's Name, then the application's (each receives the item's Index).
class MenuItem : public std::enable_shared_from_this<MenuItem> {
 public:
  explicit MenuItem(std::string text = {});
  virtual ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  std::string Name;
  int Index = -1;  // place in a group of items that share a Name; -1 outside a group
  bool AutoEnable = true;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // The text before + name + after, of which only the name is cut when the whole is too wide: the
  // frame around it stays whole.
  void SetText(const std::string& before, const std::string& name, const std::string& after);

  // "Cmd+T": the Command key (Ctrl here) with T; "Shift+" and "Option+" may be added; empty: none.
  const std::string& KeyboardShortcut() const { return shortcut_; }
  void SetKeyboardShortcut(const std::string& shortcut);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  void Enable() { SetEnabled(true); }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);

  virtual bool IsSeparator() const { return false; }

  // Children, in menu order.
  int Count() const { return static_cast<int>(children_.size()); }
  MenuItemPtr Item(int i) const;                     // nullptr outside 0..Count()-1
  void Append(MenuItemPtr item);                     // an item that has a parent is moved here
  void Remove(int i);                                // does nothing outside 0..Count()-1
  MenuItemPtr Child(const std::string& name) const;  // first direct child with that Name
  // The first item of the whole subtree below this one with that Name (and Index when it is not
  // -1), in menu order.
  MenuItemPtr FindItem(const std::string& name, int index = -1) const;
  MenuItem* Parent() const { return parent_; }

  // Shows this item's children as a pop-up menu at the mouse after an enabling pass; the chosen
  // item takes effect as a menu choice would. Returns it, nullptr when nothing was chosen.
  MenuItemPtr PopUp();

  // Raised by Event_Action; true: the choice is handled.
  std::function<bool()> Action;
  virtual bool Event_Action() { return Action ? Action() : false; }

  // Platform-internal: the action that shows this item inside its parent's menu, and the menu of
  // its children. Both are made on demand; a menu gets its children's actions only when it is
  // about to show (or its own item is highlighted, which comes before Qt measures the menu) or
  // when QtMenu() is asked, and from then on follows every change.
  QAction* QtAction();
  QMenu* QtMenu();
  bool ShowsAsMenu() const;

 protected:
  // Rebuilds the Qt menu of the children; a menu bar also refreshes the bars that show it.
  virtual void ChildrenChanged();
  virtual bool IsMenuBar() const { return false; }

 private:
  QMenu* EmptyQtMenu();  // the menu without its items, as a menu bar shows a title
  void FillQtMenu();
  MenuItemPtr FindByAction(const QAction* a) const;
  void SyncAction();
  std::string text_;
  std::size_t frameBefore_ = 0;  // bytes of text_ before and after the name, never cut
  std::size_t frameAfter_ = 0;
  std::string shortcut_;
  bool enabled_ = true;
  bool checked_ = false;
  std::vector<MenuItemPtr> children_;
  MenuItem* parent_ = nullptr;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool shownAsMenu_ = false;
  bool labelMade_ = false;
  friend class MenuBar;
};

// Runs a menu-enabling pass now (see MenuItem).
void RunMenuEnablingPass();
// Asks for a menu-enabling pass once the current event has been handled; several requests before
// then make one pass.
void RequestMenuEnablingPass();
// Chooses item as the user would: its own action, then the front window's handler, then the
// application's. True when one of them handled it.
bool DispatchMenuChoice(MenuItem& item);

// The Qt key combination (as an int) of a shortcut text such as "Cmd+T"; 0 when there is none.
int MenuShortcutKey(const std::string& shortcut);

namespace MenusForTesting {
// While set, pop-up menus (MenuItem::PopUp, ContextualMenu::Open) are not shown: the chooser gets
// the rows' texts and answers the chosen row, -1 for none. Empty restores real pop-ups.
void SetPopupChooser(std::function<int(const std::vector<std::string>& rows)> chooser);
}  // namespace MenusForTesting

// Platform-internal: the chooser when one is set.
bool PopupChooserSet();
int ChoosePopupRow(const std::vector<std::string>& rows);
// Platform-internal: the text to show for a menu text (escapes "&").
std::string LiteralMenuText(const std::string& text);
