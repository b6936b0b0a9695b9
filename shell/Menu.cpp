/*
 * Builds the menu bar's four menus (file, edit, game, help) and hands out one shared bar. Every
 * item passes through Fill, which sets its properties in one fixed order. Constructor calls the
 * four builders in turn, and that order is the order of the menus on the bar. Each builder appends
 * a top-level item, then finds it again by name with Child and appends its entries to it. The
 * startup and sound submenus are nested one level deeper in the same way. Other code finds the
 * items by name, and by index where several share a name.
 */
#include "shell/Menu.h"

#include <string>

#include "platform/AppleMenuItem.h"
#include "platform/MenuSeparator.h"
#include "platform/QuitMenuItem.h"

namespace {

// Sets the properties in the order every item of the bar gets them: name, AutoEnable, index,
// text, shortcut.
MenuItemPtr Fill(MenuItemPtr item, const std::string& name, bool autoEnable, int index,
                 const std::string& text, const std::string& shortcut = {}) {
  item->Name = name;
  item->AutoEnable = autoEnable;
  // A negative index leaves Index untouched; NewItem and Separator pass -1, so only Indexed items
  // get an index.
  if (index >= 0) item->Index = index;
  item->SetText(text);
  // An empty shortcut skips the call, so items built without one get no keyboard shortcut.
  if (!shortcut.empty()) item->SetKeyboardShortcut(shortcut);
  return item;
}

MenuItemPtr NewItem(const std::string& name, bool autoEnable, const std::string& text,
                    const std::string& shortcut = {}) {
  return Fill(std::make_shared<MenuItem>(), name, autoEnable, -1, text, shortcut);
}

MenuItemPtr Indexed(const std::string& name, int index, const std::string& text) {
  return Fill(std::make_shared<MenuItem>(), name, false, index, text);
}

MenuItemPtr Separator(const std::string& name) {
  // Separators always get the text "-" and AutoEnable true, whatever menu they sit in.
  return Fill(std::make_shared<MenuSeparator>(), name, true, -1, "-");
}

std::string Squares(int n) {
  std::string s;
  // For n of zero or less the loop never runs and the text is empty.
  for (int i = 0; i < n; ++i) s += "■";
  return s;
}

}  // namespace

void Menu::Constructor() {
  Untitled1();
  Untitled2();
  Untitled3();
  Untitled4();
}

void Menu::Untitled1() {
  Append(NewItem("UntitledMenu9", true, "ファイル"));
  // Child finds the item just appended by name, so top-level names must stay unique on the bar.
  MenuItemPtr file = Child("UntitledMenu9");
  file->Append(NewItem("FileClose", false, "閉じる", "Cmd+W"));
  file->Append(Separator("UntitledMenu10"));
  file->Append(Fill(std::make_shared<QuitMenuItem>(), "FileQuit", true, -1, "終了", "Cmd+Q"));
}

void Menu::Untitled2() {
  Append(NewItem("UntitledMenu7", true, "編集"));
  MenuItemPtr edit = Child("UntitledMenu7");
  edit->Append(NewItem("EditUndo", false, "取り消し", "Cmd+Z"));
  edit->Append(Separator("UntitledMenu8"));
  edit->Append(NewItem("EditCut", false, "カット", "Cmd+X"));
  edit->Append(NewItem("EditCopy", false, "コピー", "Cmd+C"));
  edit->Append(NewItem("EditPaste", false, "ペースト", "Cmd+V"));
  edit->Append(NewItem("EditClear", false, "消去"));
}

void Menu::Untitled3() {
  Append(NewItem("UntitledMenu1", true, "ゲーム"));
  MenuItemPtr game = Child("UntitledMenu1");
  game->Append(NewItem("GameMenuStart", false, "勝負", "Cmd+T"));
  game->Append(Separator("UntitledMenu6"));
  game->Append(NewItem("GameMenuSingle", false, "速蹴り"));
  game->Append(Separator("UntitledMenu5"));
  game->Append(NewItem("GameMenuTurn0", true, "先手：Ruvaki"));
  game->Append(NewItem("GameMenuTurn1", true, "後手：Sendoru"));
  game->Append(NewItem("GameMenuTurnX", false, "交替"));
  game->Append(NewItem("GameMenuTurnD", true, "起動時"));

  // Three GameMenuPlayerD items and three GameMenuMacLevel items share their names; only Index (0
  // to 2) tells them apart.
  MenuItemPtr startup = game->Child("GameMenuTurnD");
  startup->Append(Indexed("GameMenuPlayerD", 0, "人間が先手"));
  startup->Append(Indexed("GameMenuPlayerD", 1, "Macが先手"));
  startup->Append(Indexed("GameMenuPlayerD", 2, "人間対人間"));
  startup->Append(Separator("UntitledMenu4"));
  startup->Append(Indexed("GameMenuMacLevel", 0, "弱Mac"));
  startup->Append(Indexed("GameMenuMacLevel", 1, "並Mac"));
  startup->Append(Indexed("GameMenuMacLevel", 2, "強Mac"));

  game->Append(Separator("UntitledMenu3"));
  game->Append(NewItem("GameMenuPlayerEntry", false, "対戦設定..."));
  game->Append(NewItem("GameMenuPlayerRecord", false, "対戦成績..."));
  game->Append(Separator("UntitledMenu2"));
  game->Append(NewItem("GameMenuSound", true, "効果音"));

  MenuItemPtr sound = game->Child("GameMenuSound");
  // Index i shows 9 - i squares: index 0 shows nine and index 8 shows one. Index 9 is the mute
  // item, so ten items share the name GameMenuSoundVol.
  for (int i = 0; i <= 8; ++i) sound->Append(Indexed("GameMenuSoundVol", i, Squares(9 - i)));
  sound->Append(Indexed("GameMenuSoundVol", 9, "消音"));
}

void Menu::Untitled4() {
  Append(NewItem("UntitledMenu0", true, "help"));
  MenuItemPtr help = Child("UntitledMenu0");
  help->Append(
      Fill(std::make_shared<AppleMenuItem>(), "AppleAbout", true, -1, "RuvakiSendoruについて..."));
  help->Append(NewItem("HelpApp", true, "RuvakiSendoruの説明..."));
}

std::shared_ptr<class Menu> Menu() {
  // Held by the application and the windows that show it, not here: a bar that outlived the
  // toolkit could not free its menus.
  static std::weak_ptr<class Menu> instance;
  // lock yields the bar while any holder still keeps it; otherwise a new bar is built, and
  // Constructor runs before it is stored and returned.
  std::shared_ptr<class Menu> bar = instance.lock();
  if (!bar) {
    bar = std::make_shared<class Menu>();
    bar->Constructor();
    instance = bar;
  }
  return bar;
}
