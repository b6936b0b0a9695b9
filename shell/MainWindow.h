#pragma once
#include <memory>
#include <string>
#include <utility>

#include "platform/MenuItem.h"
#include "platform/Sound.h"
#include "platform/Window.h"

class ContextualMenu;
class GameDice;
class GameField;
class GamePlayerEntryInterface;
class GamePlayerEntryWindow;
class GamePlayerRecordWindow;
class GamePointDisplay;
class PeriodicTimer;
class PictureButton;
class PlayerHolder;
class SoundPlayer;

// The game's window: holds the board, the die, the point bar, the two player selectors, the start
// and quit buttons, the step-or-kick menu, the four pause timers and the roster facade, and wires
// them together. Components report by events; every pause is a one-shot timer that calls the
// component back.
class MainWindow : public Window {
 public:
  MainWindow();
  ~MainWindow() override;

  void Layout() override;
  void CreateControls() override;
  virtual void _CreateControls0();

  ContextualMenu& MoveMenu();
  GamePointDisplay& TheGamePoint();
  GameDice& TheDice();
  PlayerHolder& ThePlayerHolder(int index);
  PictureButton& QuitButton();
  PictureButton& StartButton();
  GameField& TheGameField();
  PeriodicTimer& StartingWait();
  PeriodicTimer& EndingWait();
  PeriodicTimer& DiceHeltz();
  PeriodicTimer& GameHeltz();
  GamePlayerEntryInterface& TheGamePlayerEntry();

  virtual void MoveMenu_Open(ContextualMenu& menu);
  virtual void MoveMenu_Action(ContextualMenu& menu, const std::string& item);
  virtual void TheGamePoint_Open(GamePointDisplay& display);
  virtual void TheDice_StartTimer(GameDice& dice);
  virtual void TheDice_Open(GameDice& dice);
  virtual void ThePlayerHolder_Open(PlayerHolder& holder);
  virtual void ThePlayerHolder_RequestMenu(PlayerHolder& holder);
  virtual void QuitButton_SetUp(PictureButton& button);
  virtual void QuitButton_Action(PictureButton& button);
  virtual void StartButton_Action(PictureButton& button);
  virtual void StartButton_SetUp(PictureButton& button);
  virtual void TheGameField_SoundEffect(GameField& field, const SoundPtr& sound);
  virtual void TheGameField_OperationDisable(GameField& field);
  virtual void TheGameField_OperationEnable(GameField& field);
  virtual void TheGameField_GameEnded(GameField& field, int winner);
  virtual void TheGameField_GameStarted(GameField& field);
  virtual void TheGameField_PopMenu(GameField& field);
  virtual void TheGameField_StartTimer(GameField& field);
  virtual void TheGameField_ThrowDice(GameField& field);
  virtual void TheGameField_Open(GameField& field);
  virtual void StartingWait_PeriodicStart(PeriodicTimer& timer);
  virtual void StartingWait_PeriodicAction(PeriodicTimer& timer, int loadRate);
  virtual void EndingWait_PeriodicStart(PeriodicTimer& timer);
  virtual void EndingWait_PeriodicAction(PeriodicTimer& timer, int loadRate);
  virtual void DiceHeltz_PeriodicAction(PeriodicTimer& timer, int loadRate);
  virtual void GameHeltz_PeriodicAction(PeriodicTimer& timer, int loadRate);
  virtual void TheGamePlayerEntry_Created(GamePlayerEntryInterface& entry,
                                          GamePlayerEntryWindow& window);
  virtual void TheGamePlayerEntry_PlayerChanged(GamePlayerEntryInterface& entry, bool changed);

  // The items of the menu bar, looked up by name (and index) at every call.
  MenuItemPtr UntitledMenu0();
  MenuItemPtr HelpApp();
  MenuItemPtr AppleAbout();
  MenuItemPtr UntitledMenu1();
  MenuItemPtr GameMenuSound();
  MenuItemPtr GameMenuSoundVol(int index);
  MenuItemPtr UntitledMenu2();
  MenuItemPtr GameMenuPlayerRecord();
  MenuItemPtr GameMenuPlayerEntry();
  MenuItemPtr UntitledMenu3();
  MenuItemPtr GameMenuTurnD();
  MenuItemPtr GameMenuMacLevel(int index);
  MenuItemPtr UntitledMenu4();
  MenuItemPtr GameMenuPlayerD(int index);
  MenuItemPtr GameMenuTurnX();
  MenuItemPtr GameMenuTurn1();
  MenuItemPtr GameMenuTurn0();
  MenuItemPtr UntitledMenu5();
  MenuItemPtr GameMenuSingle();
  MenuItemPtr UntitledMenu6();
  MenuItemPtr GameMenuStart();
  MenuItemPtr UntitledMenu7();
  MenuItemPtr EditClear();
  MenuItemPtr EditPaste();
  MenuItemPtr EditCopy();
  MenuItemPtr EditCut();
  MenuItemPtr UntitledMenu8();
  MenuItemPtr EditUndo();
  MenuItemPtr UntitledMenu9();
  MenuItemPtr FileQuit();
  MenuItemPtr UntitledMenu10();
  MenuItemPtr FileClose();
  MenuItemPtr UntitledMenu11();
  void AddMenuHandlers() override;

  void Event_Deactivate() override;
  void Event_Moved() override;
  void Event_Placed() override;
  void Event_Framed() override;
  void Event_Activate() override;
  void Event_EnableMenuItems() override;
  void Event_Open() override;
  bool Event_CancelClose(bool appQuitting) override;

  virtual bool _GameMenuStart_Action();
  virtual bool _GameMenuSingle_Action();
  virtual bool _GameMenuTurnX_Action();
  virtual bool _GameMenuPlayerD_Action(int index);
  virtual bool _GameMenuMacLevel_Action(int index);
  virtual bool _GameMenuPlayerRecord_Action();
  virtual bool _GameMenuSoundVol_Action(int index);
  virtual bool _GameMenuPlayerEntry_Action();

  virtual void AdjustMenuCursor();
  virtual void ChangePlayer();
  virtual void GameStart();

  virtual void PlayerRecordWindowClosed();

 protected:
  virtual void PlayerRecordWindowOpen(bool reset);

 public:
  virtual void PlayerRecordWindowSave();

 protected:
  virtual void PlayerRecordWindowRestore();

 public:
  // Winner of the last game (0 first side, 1 second); -1 from the window's Open and from each
  // game's start until that game ends.
  int GameResult = 0;
  int StartingCounter = 0;
  std::shared_ptr<SoundPlayer> ItsSoundPlayer;
  std::shared_ptr<GamePlayerRecordWindow> ItsPlayerRecordWindow;

 private:
  class ThePlayerHolderMember;
  template <class Base>
  class NonVisualMember;

  MenuItemPtr Item(const std::string& name, int index = -1);
  void SetUpButton(PictureButton& button, PicturePtr pushed, PicturePtr disabled);
  void PlaceRecordWindowFromSettings();
  // The record window's content place at the stored offset.
  std::pair<int, int> RecordWindowStoredPlace();
  // The record window's frame, or this window's while the record window has none yet.
  Margins RecordWindowFrame() const;
  // Whether the record window's frame with its content at (left, top) would lie over this
  // window's title bar or menu bar, which would keep them from the player.
  bool RecordWindowCoversBars(int left, int top) const;
  // The content place of the record window when first opened or reset.
  std::pair<int, int> RecordWindowDefaultPlace() const;
  void RecordWindowFramed();
  void Play(const SoundPtr& sound);

  // The non-visual members have no place among the window's controls; the window holds them.
  std::shared_ptr<PeriodicTimer> startingWait_;
  std::shared_ptr<PeriodicTimer> endingWait_;
  std::shared_ptr<PeriodicTimer> diceHeltz_;
  std::shared_ptr<PeriodicTimer> gameHeltz_;
  std::shared_ptr<GamePlayerEntryInterface> theGamePlayerEntry_;
};

// The open main window, or a newly built one; never a second one while one is open. While the
// application is quitting it builds none and answers nullptr when none is open.
std::shared_ptr<MainWindow> MainWindow();
