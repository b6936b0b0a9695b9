#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/MenuItem.h"
#include "platform/Window.h"

class ApplPreferences;
class CheckBox;
class GamePlayerEntryInterface;
class GamePlayerEntryObject;
class GamePlayerEntryRecord;
class Listbox;
class PopupMenu;
class PushButton;
class Rectangle;
class TextField;

// The roster window "対戦設定" and, at the same time, the roster itself: its fields hold the human
// and computer players, the player set that both side menus offer, each side's current player and
// the match records. The roster facade builds it hidden at start-up and it lives for the whole
// run; closing it on the way out saves the roster-and-records file.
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

  virtual void SetupData(const std::string& fileName, const std::string& creator);

 protected:
  virtual void SavePrefs();
  virtual void Initialize();
  virtual void SetupControls();
  virtual bool MakePlayerSet();

 public:
  virtual void DefineMacPlayer(const std::string& names);
  virtual void DefineGameType(const std::string& types);
  virtual int RefCurrentPlayerIndex(int side);
  virtual std::string RefPlayerName(int index);
  virtual void ChangeGameType(int type);
  virtual void GameStart();
  virtual void GameEnd(int result);
  virtual std::string RefCurrentPlayerName(int side);
  virtual int RefCurrentPlayerType(int side);
  virtual int RefPlayerCount();
  virtual bool RefGameBusy();

 protected:
  virtual int SarchRecord(int id0, int id1, int type);
  virtual void MakeGameRecordSelection();
  virtual std::shared_ptr<GamePlayerEntryObject> SarchPlayerEntry(int id);
  virtual int GetEntryOrder(int id);
  virtual std::shared_ptr<GamePlayerEntryObject> EntryOrderToEntry(int order);

 public:
  virtual bool RefEntryEnable();
  virtual int RefCurrentWin0();
  virtual int RefCurrentWin1();
  virtual int RefCurrentDraw();
  virtual bool RefCurrentEnable();
  virtual void SetupMenus(MenuItemPtr menu0, MenuItemPtr menu1, int type0, int type1);

 protected:
  virtual bool MakePlayerMenus();

 public:
  virtual void EnableMenus();
  virtual void SelectedMenu(int turn, int index);
  virtual void SwapTurns();
  virtual void SetGamePlayerEntryInterface(GamePlayerEntryInterface* entry);

 protected:
  using PlayerList = std::vector<std::shared_ptr<GamePlayerEntryObject>>;

  std::shared_ptr<ApplPreferences> ItsApplPreferences;
  bool IsEnvironmentAvail = false;
  bool IsEntryEnable = false;
  PlayerList ItsHumanPlayerArrey;
  PlayerList ItsMacPlayerArrey;
  int ItsLastID = 0;
  bool IsEntryChanged = false;
  PlayerList ItsPlayerSet;
  std::vector<std::string> ItsGameTypeArrey{std::string()};
  std::shared_ptr<GamePlayerEntryObject> DefaultPlayer;
  std::array<int, 2> CurrentPlayerIndex{0, 0};
  int CurrentGameType = 0;
  bool IsGameBusy = false;
  std::vector<std::shared_ptr<GamePlayerEntryRecord>> ItsGameRecordArrey;
  std::vector<int> ItsGameRecordSelection;
  bool IsCurrentEnable = false;
  // The parents of the two side submenus; the menu bar owns them.
  MenuItemPtr ItsPlayerMenu0;
  MenuItemPtr ItsPlayerMenu1;

 public:
  // The facade that created this window; it owns the window and unlinks itself when it goes.
  GamePlayerEntryInterface* ItsGamePlayerEntryInterface = nullptr;

 private:
  // The current pairing's record, nullptr while games are not recorded or it has none yet.
  std::shared_ptr<GamePlayerEntryRecord> CurrentRecord();
  void DisarmRecordDeletion();
  void MoveEntry(int r, int to);
};
