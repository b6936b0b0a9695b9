#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MenuItem.h"
#include "platform/Window.h"
#include "roster/GamePlayerEntryModel.h"

class CheckBox;
class GamePlayerEntryInterface;
class Listbox;
class PopupMenu;
class PushButton;
class Rectangle;
class TextField;

// The roster window "対戦設定": the player list with its editing controls, the selected player's
// record table and the two side player menus, all showing the roster (GamePlayerEntryModel), which
// the window owns and hands out through Model(). The roster facade builds it hidden at start-up
// and it lives for the whole run; opening it sets up the empty roster and closing it on the way
// out saves the roster-and-records file.
class GamePlayerEntryWindow : public Window {
 public:
  GamePlayerEntryWindow() = default;
  ~GamePlayerEntryWindow() override;

  void Layout() override;
  void CreateControls() override;
  virtual void _CreateControls0();

  Rectangle& Rectangle2();
  PushButton& DelRecordButton();
  PushButton& DelAllRecordButton();
  Rectangle& Rectangle1();
  PushButton& EntryDnButton();
  PushButton& EntryUpButton();
  PushButton& NewEntryButton();
  PushButton& DelEntryButton();
  PushButton& UpdateNameButton();
  PopupMenu& EntryLevelPopup();
  TextField& EntryNameField();
  PushButton& CloseButton();
  CheckBox& EntryEnableCheck();
  Listbox& PlayerEntryBox();
  CheckBox& AllowDeleteCheck();
  Listbox& GameRecordBox();

  virtual void DelRecordButton_Action(PushButton& button);
  virtual void DelAllRecordButton_Action(PushButton& button);
  virtual void EntryDnButton_Action(PushButton& button);
  virtual void EntryUpButton_Action(PushButton& button);
  virtual void NewEntryButton_Action(PushButton& button);
  virtual void DelEntryButton_Action(PushButton& button);
  virtual void UpdateNameButton_Action(PushButton& button);
  virtual void EntryLevelPopup_Change(PopupMenu& popup);
  virtual void CloseButton_Action(PushButton& button);
  virtual void EntryEnableCheck_Action(CheckBox& check);
  virtual void PlayerEntryBox_Change(Listbox& box);
  virtual void AllowDeleteCheck_Action(CheckBox& check);
  virtual void GameRecordBox_Open(Listbox& box);
  virtual bool GameRecordBox_SortColumn(Listbox& box, int column);
  virtual void GameRecordBox_Change(Listbox& box);

  void Event_Deactivate() override;
  void Event_Close() override;
  void Event_Open() override;
  void Event_Activate() override;

  // Loads the roster file into the roster and fills the player list and "有効" from it.
  virtual void SetupData(const std::string& fileName, const std::string& creator);

  // Raised when the roster file could not be saved as the window closes on the way out, with the
  // file and the system's error number; true asks for another try. A quit that may not wait for
  // the player (Application::QuitForced) raises it not: it tries once more and goes.
  std::function<bool(const std::string& file, int error)> SaveFailed;
  // Raised when the roster file could not be saved after a recorded game, with the file and the
  // system's error number: once for a run of failed saves, and again only after one reached the
  // disk.
  std::function<void(const std::string& file, int error)> GameSaveFailed;

 protected:
  virtual void SetupControls();

 public:
  // Hides the window while the game runs.
  virtual void GameStart();
  // Records the game in the roster and shows the record in the table.
  virtual void GameEnd(int result);

 protected:
  virtual void MakeGameRecordSelection();

 public:
  virtual void SetupMenus(MenuItemPtr menu0, MenuItemPtr menu1, int type0, int type1);

 protected:
  virtual bool MakePlayerMenus();

 public:
  virtual void EnableMenus();
  virtual void SelectedMenu(int turn, int index);
  virtual void SwapTurns();
  virtual void SetGamePlayerEntryInterface(GamePlayerEntryInterface* entry);

  // The roster the window shows.
  GamePlayerEntryModel& Model() { return ItsModel; }

 protected:
  GamePlayerEntryModel ItsModel;
  // For each row of the record table, the index of its record in the roster.
  std::vector<int> ItsGameRecordSelection;
  // The parents of the two side submenus; the menu bar owns them.
  MenuItemPtr ItsPlayerMenu0;
  MenuItemPtr ItsPlayerMenu1;

 public:
  // The facade that created this window; it owns the window and unlinks itself when it goes.
  GamePlayerEntryInterface* ItsGamePlayerEntryInterface = nullptr;

 private:
  void DisarmRecordDeletion();
  bool IsSaveFailureTold = false;
  void MoveEntry(int r, int to);

  // The selected player's name as the name field showed it before any typing.
  std::string ItsFieldNameShown;
};
