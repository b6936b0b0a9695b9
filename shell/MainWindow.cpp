/*
 * Builds and drives the game's main window: the board, dice, point display, two player holders,
 * quit and start buttons, a move popup, four timers and the roster facade, with each control's
 * events forwarded to a handler member. A game runs on the field's callbacks. GameStarted closes
 * off the buttons and starts StartingWait, which plays the start sound and calls GameFirstStep.
 * The field and the dice pace themselves through GameHeltz and DiceHeltz, and GameEnded keeps the
 * winner while EndingWait resets the board and reports the result to the roster. The Game menu is
 * rebuilt at each enabling pass through GameMenuStateOf, and menu choices write to the settings
 * through SettingsString. The window also owns the sound player and the floating record window,
 * whose place is stored as an offset from this window.
 */
#include "shell/MainWindow.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/ApplPreferences.h"
#include "foundation/Assets.h"
#include "foundation/PeriodicTimer.h"
#include "foundation/PictureButton.h"
#include "foundation/SoundPlayer.h"
#include "game/GameDice.h"
#include "game/GameField.h"
#include "game/GamePlayer.h"
#include "game/GamePointDisplay.h"
#include "game/PlayerHolder.h"
#include "platform/Application.h"
#include "platform/ContextualMenu.h"
#include "platform/Keyboard.h"
#include "platform/MenuBar.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerEntryWindow.h"
#include "roster/GamePlayerRecordWindow.h"
#include "shell/Appl.h"
#include "shell/BoardCursor.h"
#include "shell/GameMenuState.h"
#include "shell/Menu.h"
#include "shell/QuitSaveAlert.h"
#include "shell/SettingsString.h"

// A member of the control array ThePlayerHolder: a holder that knows its index from the start.
class MainWindow::ThePlayerHolderMember : public PlayerHolder {
 public:
  // The index is known from construction, so the holder's Open handler can read holder.Index.
  explicit ThePlayerHolderMember(int index) { Index = index; }
};

// A timer or the roster facade placed on the window: it only remembers its window and index.
template <class Base>
class MainWindow::NonVisualMember : public Base {
 public:
  // It stays -1 here, because _CreateControls0 never calls _SetIndex on the timers or the facade.
  int Index = -1;
  void _SetWindow(::Window* w) { ownerWindow = w; }
  ::Window* Window() { return ownerWindow; }
  int _Index() { return Index; }
  void _SetIndex(int i) { Index = i; }
  void Constructor() {}

 private:
  ::Window* ownerWindow = nullptr;
};

MainWindow::MainWindow() = default;
MainWindow::~MainWindow() = default;

void MainWindow::Layout() {
  SetBackdrop(BackPict());
  SetMenuBar(::Menu());
  SetTitle("RuvakiSendoru");
  SetSize(333, 333);
  SetResizeable(false);
  SetFrame(DocumentFrame);
  SetPlacement(2);
  SetVisibleWhenBuilt(true);
  SetCloseButton(true);
  SetMinimizeButton(true);
  SetMaximizeButton(false);
  SetBackColor(Color{255, 255, 255});
  SetHasBackColor(false);
}

void MainWindow::CreateControls() { _CreateControls0(); }

// Every control is added under a name, and the two holders under one name with indexes 0 and 1;
// the accessors below look them up by these names.
void MainWindow::_CreateControls0() {
  auto moveMenu = std::make_shared<ContextualMenu>();
  AddControl(moveMenu, "MoveMenu");
  // Open is also the menu's operation that shows it; the event is the control's.
  moveMenu->Control::Open = [this] { MoveMenu_Open(MoveMenu()); };
  // The chosen row's text comes back here and is matched in MoveMenu_Action.
  moveMenu->Action = [this](const std::string& item) { MoveMenu_Action(MoveMenu(), item); };

  auto point = std::make_shared<GamePointDisplay>();
  AddControl(point, "TheGamePoint");
  point->SetBounds(41, 303, 251, 20);
  // The Open callbacks look their control up again by name instead of capturing it.
  point->Open = [this] { TheGamePoint_Open(TheGamePoint()); };

  auto dice = std::make_shared<GameDice>();
  AddControl(dice, "TheDice");
  dice->SetBounds(41, 5, 251, 30);
  dice->StartTimer = [this](GameDice& sender) { TheDice_StartTimer(sender); };
  dice->Open = [this] { TheDice_Open(TheDice()); };

  for (int index : {0, 1}) {
    auto holder = std::make_shared<ThePlayerHolderMember>(index);
    AddControl(holder, "ThePlayerHolder", index);
    // Holder 0 stands at the bottom left corner and holder 1 at the bottom right, both 30 by 60.
    holder->SetBounds(index == 0 ? 5 : 298, 270, 30, 60);
    holder->SetTabIndex(3 + index);
    // The callback holds a raw pointer, because capturing the holder's shared_ptr in its own
    // callback would keep the holder alive through itself.
    PlayerHolder* h = holder.get();
    holder->Open = [this, h] { ThePlayerHolder_Open(*h); };
    holder->RequestMenu = [this](PlayerHolder& sender) { ThePlayerHolder_RequestMenu(sender); };
  }

  // The backdrop goes on before the other properties.
  auto addButton = [this](const std::string& name, PicturePtr backdrop, int left) {
    auto button = std::make_shared<PictureButton>();
    AddControl(button, name);
    button->SetBackdrop(std::move(backdrop));
    button->SetBounds(left, 5, 30, 30);
    return button;
  };
  // The quit and start buttons share the top row with the dice: quit at left 5 and start at left
  // 298.
  auto quit = addButton("QuitButton", QuitButtonPictN(), 5);
  quit->SetUp = [this](PictureButton& sender) { QuitButton_SetUp(sender); };
  quit->Action = [this](PictureButton& sender) { QuitButton_Action(sender); };

  auto start = addButton("StartButton", StartButtonPictN(), 298);
  start->Action = [this](PictureButton& sender) { StartButton_Action(sender); };
  start->SetUp = [this](PictureButton& sender) { StartButton_SetUp(sender); };

  auto field = std::make_shared<GameField>();
  AddControl(field, "TheGameField");
  field->SetBounds(40, 40, 253, 253);
  // None of the window's visible controls takes part in the keyboard order.
  for (const char* name :
       {"TheGamePoint", "TheDice", "QuitButton", "StartButton", "TheGameField"}) {
    FindControl(name)->SetTabStop(false);
  }
  for (int index : {0, 1}) FindControl("ThePlayerHolder", index)->SetTabStop(false);
  // The field is captured as a raw pointer for the same reason as the holders.
  GameField* f = field.get();
  field->SoundEffect = [this, f](const SoundPtr& s) { TheGameField_SoundEffect(*f, s); };
  field->OperationDisable = [this, f] { TheGameField_OperationDisable(*f); };
  field->OperationEnable = [this, f] { TheGameField_OperationEnable(*f); };
  field->GameEnded = [this, f](int winner) { TheGameField_GameEnded(*f, winner); };
  field->GameStarted = [this, f] { TheGameField_GameStarted(*f); };
  field->PopMenu = [this, f] { TheGameField_PopMenu(*f); };
  field->StartTimer = [this, f] { TheGameField_StartTimer(*f); };
  field->ThrowDice = [this, f] { TheGameField_ThrowDice(*f); };
  field->Open = [this, f] { TheGameField_Open(*f); };

  // The periods given here are design values only; Event_Open calls Setup on every timer again.
  auto makeTimer = [this](int designPeriod) {
    auto timer = std::make_shared<NonVisualMember<PeriodicTimer>>();
    timer->Constructor();
    timer->_SetWindow(this);
    timer->SetMode(0);
    timer->SetPeriod(designPeriod);
    return timer;
  };
  startingWait_ = makeTimer(100);
  startingWait_->PeriodicStart = [this](PeriodicTimer& t) { StartingWait_PeriodicStart(t); };
  startingWait_->PeriodicAction = [this](PeriodicTimer& t, int load) {
    StartingWait_PeriodicAction(t, load);
  };
  endingWait_ = makeTimer(100);
  endingWait_->PeriodicStart = [this](PeriodicTimer& t) { EndingWait_PeriodicStart(t); };
  endingWait_->PeriodicAction = [this](PeriodicTimer& t, int load) {
    EndingWait_PeriodicAction(t, load);
  };
  // DiceHeltz has no start handler; TheDice_StartTimer is what starts it.
  diceHeltz_ = makeTimer(20);
  diceHeltz_->PeriodicAction = [this](PeriodicTimer& t, int load) {
    DiceHeltz_PeriodicAction(t, load);
  };
  gameHeltz_ = makeTimer(30);
  gameHeltz_->PeriodicAction = [this](PeriodicTimer& t, int load) {
    GameHeltz_PeriodicAction(t, load);
  };

  // The roster facade is not a control: it lives in theGamePlayerEntry_ and knows only this
  // window.
  auto entry = std::make_shared<NonVisualMember<GamePlayerEntryInterface>>();
  entry->Constructor();
  entry->_SetWindow(this);
  theGamePlayerEntry_ = entry;
  entry->Created = [this](GamePlayerEntryInterface& sender, GamePlayerEntryWindow& window) {
    TheGamePlayerEntry_Created(sender, window);
  };
  entry->PlayerChanged = [this](GamePlayerEntryInterface& sender, bool changed) {
    TheGamePlayerEntry_PlayerChanged(sender, changed);
  };
}

// The accessors dereference the lookup, so they may be used only after _CreateControls0 has added
// the control.
ContextualMenu& MainWindow::MoveMenu() { return *FindControlAs<ContextualMenu>("MoveMenu"); }
GamePointDisplay& MainWindow::TheGamePoint() {
  return *FindControlAs<GamePointDisplay>("TheGamePoint");
}
GameDice& MainWindow::TheDice() { return *FindControlAs<GameDice>("TheDice"); }
PlayerHolder& MainWindow::ThePlayerHolder(int index) {
  return *FindControlAs<PlayerHolder>("ThePlayerHolder", index);
}
PictureButton& MainWindow::QuitButton() { return *FindControlAs<PictureButton>("QuitButton"); }
PictureButton& MainWindow::StartButton() { return *FindControlAs<PictureButton>("StartButton"); }
GameField& MainWindow::TheGameField() { return *FindControlAs<GameField>("TheGameField"); }
// The timers and the facade are held in members rather than found by name.
PeriodicTimer& MainWindow::StartingWait() { return *startingWait_; }
PeriodicTimer& MainWindow::EndingWait() { return *endingWait_; }
PeriodicTimer& MainWindow::DiceHeltz() { return *diceHeltz_; }
PeriodicTimer& MainWindow::GameHeltz() { return *gameHeltz_; }
GamePlayerEntryInterface& MainWindow::TheGamePlayerEntry() { return *theGamePlayerEntry_; }

void MainWindow::MoveMenu_Open(ContextualMenu& menu) {
  // Rows are added at every open, 踏む first and 蹴る second.
  menu.AddRow("踏む");
  menu.AddRow("蹴る");
}

void MainWindow::MoveMenu_Action(ContextualMenu&, const std::string& item) {
  // The row text selects the field's action: 踏む is 0 and 蹴る is 1, and any other text does nothing.
  if (item == "踏む") {
    TheGameField().MenuAction(0);
  } else if (item == "蹴る") {
    TheGameField().MenuAction(1);
  }
}

void MainWindow::TheGamePoint_Open(GamePointDisplay& display) { display.Create(); }

// The dice ask for their next step by starting DiceHeltz, whose action stops the timer and calls
// DiceStep.
void MainWindow::TheDice_StartTimer(GameDice&) { DiceHeltz().TimerStart(0); }

void MainWindow::TheDice_Open(GameDice& dice) { dice.Create(&TheGameField()); }

void MainWindow::ThePlayerHolder_Open(PlayerHolder& holder) {
  holder.Create(holder.Index, &TheGameField());
  // The hand cursor shows that the holder can be clicked; a game in progress clears it, and the
  // end of the game sets it again.
  holder.SetMouseCursor(ButtonCursor());
}

void MainWindow::ThePlayerHolder_RequestMenu(PlayerHolder& holder) {
  MenuItemPtr side;
  // Index 0 pops up the 先手 item and index 1 the 後手 item; a missing item pops up nothing.
  if (holder.Index == 0) {
    side = GameMenuTurn0();
  } else if (holder.Index == 1) {
    side = GameMenuTurn1();
  }
  if (side) side->PopUp();
}

void MainWindow::QuitButton_SetUp(PictureButton& button) {
  SetUpButton(button, QuitButtonPictR(), QuitButtonPictD());
}

void MainWindow::QuitButton_Action(PictureButton&) {
  // Nothing happens when there is no application object.
  if (Application* app = App()) app->Quit();
}

void MainWindow::StartButton_Action(PictureButton&) { GameStart(); }

void MainWindow::StartButton_SetUp(PictureButton& button) {
  SetUpButton(button, StartButtonPictR(), StartButtonPictD());
}

// Both buttons take their pushed and disabled pictures, and the hand cursor, from here.
void MainWindow::SetUpButton(PictureButton& button, PicturePtr pushed, PicturePtr disabled) {
  button.SetPictureOnPushed(std::move(pushed));
  button.SetPictureOnDisabled(std::move(disabled));
  button.SetCursor(ButtonCursor());
}

// Play ignores the sound when the window has no sound player.
void MainWindow::TheGameField_SoundEffect(GameField&, const SoundPtr& sound) { Play(sound); }

void MainWindow::TheGameField_OperationDisable(GameField& field) {
  // Move0cursor stays while operation is off; OperationEnable brings back the count cursor through
  // AdjustMenuCursor.
  field.SetMouseCursor(Move0cursor());
}

void MainWindow::TheGameField_OperationEnable(GameField&) { AdjustMenuCursor(); }

void MainWindow::TheGameField_GameEnded(GameField&, int winner) {
  TheDice().DiceClear();
  // The winner is held until EndingWait, which hands it to the roster after its wait.
  GameResult = winner;
  EndingWait().TimerStart(0);
}

void MainWindow::TheGameField_GameStarted(GameField&) {
  // The buttons and the holder clicks are closed off for the whole game, and
  // EndingWait_PeriodicAction opens them again.
  QuitButton().ButtonDisable();
  StartButton().ButtonDisable();
  // -1 is the no-result value, which Open also sets.
  GameResult = -1;
  TheGamePlayerEntry().GameStart();
  ThePlayerHolder(0).SetMouseCursor(nullptr);
  ThePlayerHolder(1).SetMouseCursor(nullptr);
  ThePlayerHolder(0).ArrowSelect(false);
  ThePlayerHolder(1).ArrowSelect(false);
  StartingWait().TimerStart(0);
}

void MainWindow::TheGameField_PopMenu(GameField&) { MoveMenu().Open(); }

// The field's own timing goes through GameHeltz in the same stop-then-call way as the dice.
void MainWindow::TheGameField_StartTimer(GameField&) { GameHeltz().TimerStart(0); }

void MainWindow::TheGameField_ThrowDice(GameField& field) {
  // The dice are thrown for the field's current player index.
  TheDice().DiceStart(field.RefPlayerIndex());
}

void MainWindow::TheGameField_Open(GameField& field) {
  // The field is given the point display when it is created.
  field.Create(&TheGamePoint());
  // Read before the string is completed: on a first run it is empty and quick kick is off.
  ApplPreferences* prefs = SettingsStore();
  // With no settings store, quick kick starts off.
  field.SetSingleAction(prefs && SettingsString::QuickKick(*prefs));
}

// The count starts from zero at each start of the wait.
void MainWindow::StartingWait_PeriodicStart(PeriodicTimer&) { StartingCounter = 0; }

void MainWindow::StartingWait_PeriodicAction(PeriodicTimer& timer, int) {
  // Over ticks 1 to 3: nothing happens at the first, the start sound plays at the second, and at
  // the third the timer stops and the field takes its first step.
  ++StartingCounter;
  if (StartingCounter == 2) {
    Play(StartSnd());
  } else if (StartingCounter == 3) {
    timer.TimerStop();
    TheGameField().GameFirstStep();
  }
}

// The end sound plays when the wait starts, and the first tick then ends the game's display.
void MainWindow::EndingWait_PeriodicStart(PeriodicTimer&) { Play(EndSnd()); }

void MainWindow::EndingWait_PeriodicAction(PeriodicTimer& timer, int) {
  // The timer is stopped at once, so the wait acts only once per game end.
  timer.TimerStop();
  TheGameField().GameReset();
  // GameResult was stored by TheGameField_GameEnded.
  TheGamePlayerEntry().GameEnd(GameResult);
  // An open record window is refreshed to show the finished game.
  if (ItsPlayerRecordWindow) ItsPlayerRecordWindow->UpdateData();
  QuitButton().ButtonEnable();
  StartButton().ButtonEnable();
  ThePlayerHolder(0).SetMouseCursor(ButtonCursor());
  ThePlayerHolder(1).SetMouseCursor(ButtonCursor());
  ThePlayerHolder(0).ArrowSelect(true);
  ThePlayerHolder(1).ArrowSelect(true);
}

// Each one-shot timer is stopped before the component is called back, because the component may
// ask for the same timer again at once and a start reaches only a stopped timer.
void MainWindow::DiceHeltz_PeriodicAction(PeriodicTimer& timer, int) {
  timer.TimerStop();
  TheDice().DiceStep();
}

void MainWindow::GameHeltz_PeriodicAction(PeriodicTimer& timer, int) {
  timer.TimerStop();
  TheGameField().TimerAction();
}

void MainWindow::TheGamePlayerEntry_Created(GamePlayerEntryInterface&,
                                            GamePlayerEntryWindow& window) {
  // The computer players' roster IDs are -1, -2 and -3: minus their player type codes.
  window.Model().DefineMacPlayer(std::string("弱Mac") + '\r' + "並Mac" + '\r' + "強Mac");
  window.SetupData("RuvakiSendoruの記録", "RvSd");
  ApplPreferences* prefs = SettingsStore();
  // Without a settings store, both sides start as type 0.
  const int type0 = prefs ? SettingsString::StartupPlayerType(*prefs, 0) : 0;
  const int type1 = prefs ? SettingsString::StartupPlayerType(*prefs, 1) : 0;
  // The roster window fills the two side menus, starting from the stored types.
  window.SetupMenus(GameMenuTurn0(), GameMenuTurn1(), type0, type1);
  // A game that could not be saved is told at once, not first at quit.
  window.GameSaveFailed = [](const std::string& file, int error) {
    QuitSaveAlert::TellNotSaved({"対戦成績", file, error});
  };
  // The roster window saves the roster once as it closes on the way out; a failure is asked about
  // at the application's close, together with the settings'.
  if (Appl* app = ThisAppl()) {
    // The window is held weakly so the quit entry does not keep the roster window alive; once the
    // window is gone, the entry's save does nothing.
    std::weak_ptr<GamePlayerEntryWindow> roster = TheGamePlayerEntry().ItsGamePlayerEntryWindow;
    app->QuitFiles.push_back({"対戦設定と対戦成績",
                              [roster] {
                                if (auto w = roster.lock()) w->Model().SavePrefs();
                              },
                              [roster](std::string& file) {
                                const auto w = roster.lock();
                                // A window that is already gone reports error 0 and leaves the
                                // path untouched.
                                if (!w) return 0;
                                file = w->Model().RefSavePath();
                                return w->Model().RefSaveError();
                              }});
  }
}

void MainWindow::TheGamePlayerEntry_PlayerChanged(GamePlayerEntryInterface&, bool) {
  // Any change of a side's player in the roster reloads both holders.
  ChangePlayer();
}

// Every menu accessor goes through here; with no menu bar each one returns nullptr, which the
// callers check.
MenuItemPtr MainWindow::Item(const std::string& name, int index) {
  auto bar = MenuBar();
  return bar ? bar->FindItem(name, index) : nullptr;
}

MenuItemPtr MainWindow::UntitledMenu0() { return Item("UntitledMenu0"); }
MenuItemPtr MainWindow::HelpApp() { return Item("HelpApp"); }
MenuItemPtr MainWindow::AppleAbout() { return Item("AppleAbout"); }
MenuItemPtr MainWindow::UntitledMenu1() { return Item("UntitledMenu1"); }
MenuItemPtr MainWindow::GameMenuSound() { return Item("GameMenuSound"); }
MenuItemPtr MainWindow::GameMenuSoundVol(int index) { return Item("GameMenuSoundVol", index); }
MenuItemPtr MainWindow::UntitledMenu2() { return Item("UntitledMenu2"); }
MenuItemPtr MainWindow::GameMenuPlayerRecord() { return Item("GameMenuPlayerRecord"); }
MenuItemPtr MainWindow::GameMenuPlayerEntry() { return Item("GameMenuPlayerEntry"); }
MenuItemPtr MainWindow::UntitledMenu3() { return Item("UntitledMenu3"); }
MenuItemPtr MainWindow::GameMenuTurnD() { return Item("GameMenuTurnD"); }
MenuItemPtr MainWindow::GameMenuMacLevel(int index) { return Item("GameMenuMacLevel", index); }
MenuItemPtr MainWindow::UntitledMenu4() { return Item("UntitledMenu4"); }
MenuItemPtr MainWindow::GameMenuPlayerD(int index) { return Item("GameMenuPlayerD", index); }
MenuItemPtr MainWindow::GameMenuTurnX() { return Item("GameMenuTurnX"); }
MenuItemPtr MainWindow::GameMenuTurn1() { return Item("GameMenuTurn1"); }
MenuItemPtr MainWindow::GameMenuTurn0() { return Item("GameMenuTurn0"); }
MenuItemPtr MainWindow::UntitledMenu5() { return Item("UntitledMenu5"); }
MenuItemPtr MainWindow::GameMenuSingle() { return Item("GameMenuSingle"); }
MenuItemPtr MainWindow::UntitledMenu6() { return Item("UntitledMenu6"); }
MenuItemPtr MainWindow::GameMenuStart() { return Item("GameMenuStart"); }
MenuItemPtr MainWindow::UntitledMenu7() { return Item("UntitledMenu7"); }
MenuItemPtr MainWindow::EditClear() { return Item("EditClear"); }
MenuItemPtr MainWindow::EditPaste() { return Item("EditPaste"); }
MenuItemPtr MainWindow::EditCopy() { return Item("EditCopy"); }
MenuItemPtr MainWindow::EditCut() { return Item("EditCut"); }
MenuItemPtr MainWindow::UntitledMenu8() { return Item("UntitledMenu8"); }
MenuItemPtr MainWindow::EditUndo() { return Item("EditUndo"); }
MenuItemPtr MainWindow::UntitledMenu9() { return Item("UntitledMenu9"); }
MenuItemPtr MainWindow::FileQuit() { return Item("FileQuit"); }
MenuItemPtr MainWindow::UntitledMenu10() { return Item("UntitledMenu10"); }
MenuItemPtr MainWindow::FileClose() { return Item("FileClose"); }
MenuItemPtr MainWindow::UntitledMenu11() { return Item("UntitledMenu11"); }

// This window handles eight items. The indexed ones receive the item's index: 0..2 for arrangement
// and level, and 0..9 for volume.
void MainWindow::AddMenuHandlers() {
  using Plain = std::function<bool()>;
  using Indexed = std::function<bool(int)>;
  AddMenuHandler("GameMenuStart", Plain([this] { return _GameMenuStart_Action(); }));
  AddMenuHandler("GameMenuSingle", Plain([this] { return _GameMenuSingle_Action(); }));
  AddMenuHandler("GameMenuTurnX", Plain([this] { return _GameMenuTurnX_Action(); }));
  AddMenuHandler("GameMenuPlayerD", Indexed([this](int i) { return _GameMenuPlayerD_Action(i); }));
  AddMenuHandler("GameMenuMacLevel",
                 Indexed([this](int i) { return _GameMenuMacLevel_Action(i); }));
  AddMenuHandler("GameMenuPlayerRecord", Plain([this] { return _GameMenuPlayerRecord_Action(); }));
  AddMenuHandler("GameMenuSoundVol",
                 Indexed([this](int i) { return _GameMenuSoundVol_Action(i); }));
  AddMenuHandler("GameMenuPlayerEntry", Plain([this] { return _GameMenuPlayerEntry_Action(); }));
}

void MainWindow::Event_Deactivate() {
  // The record window hides while this window is inactive, and Event_Activate shows it again.
  if (ItsPlayerRecordWindow && ItsPlayerRecordWindow->Visible()) ItsPlayerRecordWindow->Hide();
}

// Each move of this window moves the record window by the stored offset.
void MainWindow::Event_Moved() { PlayerRecordWindowRestore(); }

// The record window follows wherever this window went, the window manager's places too.
void MainWindow::Event_Placed() { PlayerRecordWindowRestore(); }

// This window's frame, known late, may show the record window over the title bar.
void MainWindow::Event_Framed() {
  Window::Event_Framed();
  RecordWindowFramed();
}

void MainWindow::Event_Activate() {
  if (!ItsPlayerRecordWindow) return;
  // A hidden record window is placed from the settings before it shows, and the window is
  // refreshed at every activation.
  if (!ItsPlayerRecordWindow->Visible()) {
    PlaceRecordWindowFromSettings();
    ItsPlayerRecordWindow->Show();
  }
  ItsPlayerRecordWindow->UpdateData();
}

void MainWindow::Event_EnableMenuItems() {
  GameField& field = TheGameField();
  GamePlayerEntryInterface& entry = TheGamePlayerEntry();
  ApplPreferences* prefs = SettingsStore();

  GameMenuFacts facts;
  // Every fact is read fresh at each pass, and GameMenuStateOf makes the decisions.
  facts.gameOnBoard = field.IsGameAvail();
  facts.name0 = entry.CurrentPlayerName(0);
  facts.name1 = entry.CurrentPlayerName(1);
  entry.EnableMenu();
  facts.rosterBusy = entry.IsGameBusy();
  // Mirror play counts only when a game could start, since swapping is off anyway otherwise.
  facts.mirrorPlayers = !facts.gameOnBoard && !facts.rosterBusy && entry.IsMirrorPlayer();
  facts.quickKick = field.RefSingleAction();
  if (prefs) {
    facts.arrangementItem = SettingsString::ArrangementItem(*prefs);
    facts.levelItem = SettingsString::MacLevelItem(*prefs);
  }
  facts.recordWindowOpen = ItsPlayerRecordWindow != nullptr;
  // The option key matters only while the record window is open.
  facts.optionKey = facts.recordWindowOpen && Keyboard::OptionKey();
  facts.hasSoundPlayer = ItsSoundPlayer != nullptr;
  // The volume is -1 when there is no sound player, a value that no volume item has.
  facts.volume = ItsSoundPlayer ? ItsSoundPlayer->RefVolume() : -1;

  const GameMenuState state = GameMenuStateOf(facts);
  // Items missing from the menu bar are skipped.
  auto set = [](const MenuItemPtr& item, auto&& apply) {
    if (item) apply(*item);
  };
  // The returned lambda holds a reference into state, which lives until this method returns.
  const auto side = [](const SideItemText& t) {
    return [&t](MenuItem& m) { m.SetText(t.before, t.name, t.after); };
  };
  set(GameMenuTurn0(), side(state.turn0Text));
  set(GameMenuTurn1(), side(state.turn1Text));
  set(GameMenuPlayerEntry(), [&](MenuItem& m) { m.SetEnabled(state.entryEnabled); });
  set(GameMenuStart(), [&](MenuItem& m) { m.SetEnabled(state.startEnabled); });
  set(GameMenuTurnX(), [&](MenuItem& m) { m.SetEnabled(state.swapEnabled); });
  // The arrangement and level items stay enabled; only their checks change.
  for (int i = 0; i < 3; ++i) {
    set(GameMenuPlayerD(i), [&](MenuItem& m) {
      m.SetEnabled(true);
      m.SetChecked(state.arrangementChecked[i]);
    });
    set(GameMenuMacLevel(i), [&](MenuItem& m) {
      m.SetEnabled(true);
      m.SetChecked(state.levelChecked[i]);
    });
  }
  set(GameMenuSingle(), [&](MenuItem& m) {
    m.SetEnabled(true);
    m.SetChecked(state.singleChecked);
  });
  set(GameMenuPlayerRecord(), [&](MenuItem& m) { m.SetEnabled(state.recordEnabled); });
  for (int i = 0; i < 10; ++i) {
    set(GameMenuSoundVol(i), [&](MenuItem& m) {
      m.SetChecked(state.volumeChecked[i]);
      m.SetEnabled(state.volumeEnabled[i]);
    });
  }
}

// The settings string is completed before anything here reads it. The roster window is made before
// ChangePlayer loads the holders. The record window is reopened last, and only when the settings
// say it was open.
void MainWindow::Event_Open() {
  ApplPreferences* prefs = SettingsStore();
  if (prefs) SettingsString::Complete(*prefs);
  ItsSoundPlayer = std::make_shared<SoundPlayer>();
  // When there is no store, an empty level string goes to RestoreData.
  ItsSoundPlayer->RestoreData(prefs ? SettingsString::SoundLevel(*prefs) : std::string());
  ItsSoundPlayer->SetSacrifice(SilenceSnd(), 5);
  StartingWait().Setup(50, 500);
  EndingWait().Setup(100, 1500);
  GameHeltz().Setup(50, 300);
  DiceHeltz().Setup(20, 80);
  TheGamePlayerEntry().MakeWindow();
  ChangePlayer();
  // false keeps the stored place rather than the default one.
  if (prefs && SettingsString::RecordWindowOpen(*prefs)) PlayerRecordWindowOpen(false);
  GameResult = -1;
}

bool MainWindow::Event_CancelClose(bool appQuitting) {
  // When the application quits, no other window is closed from here.
  if (appQuitting) return false;
  // Collected first: each close takes a window out of the list being walked.
  std::vector<std::shared_ptr<::Window>> others;
  for (int i = 0; i < WindowCount(); ++i) {
    ::Window* w = WindowAt(i);
    if (w == this || !w) continue;
    // Each window is held by a shared_ptr so it lives through its own Close while the loop runs; a
    // window that no shared_ptr owns is skipped.
    if (auto held = w->weak_from_this().lock()) others.push_back(held);
  }
  for (auto& w : others) w->Close();
  // Closing is never cancelled.
  return false;
}

bool MainWindow::_GameMenuStart_Action() {
  GameStart();
  return true;
}

bool MainWindow::_GameMenuSingle_Action() {
  GameField& field = TheGameField();
  // Quick kick flips, the field gets the new value, and the value is stored.
  const bool on = !field.RefSingleAction();
  field.SetSingleAction(on);
  if (ApplPreferences* prefs = SettingsStore()) SettingsString::SetQuickKick(*prefs, on);
  // The cursor changes now only while operation is available; otherwise it follows the next
  // OperationEnable.
  if (field.RefOperationAvail()) AdjustMenuCursor();
  return true;
}

bool MainWindow::_GameMenuTurnX_Action() {
  TheGamePlayerEntry().SwapTurns();
  return true;
}

bool MainWindow::_GameMenuPlayerD_Action(int index) {
  // Only the setting changes here; the check follows at the next enabling pass.
  if (ApplPreferences* prefs = SettingsStore()) SettingsString::SetArrangement(*prefs, index);
  return true;
}

bool MainWindow::_GameMenuMacLevel_Action(int index) {
  if (ApplPreferences* prefs = SettingsStore()) SettingsString::SetMacLevel(*prefs, index);
  return true;
}

bool MainWindow::_GameMenuPlayerRecord_Action() {
  // While the record window is closed, the choice opens it, at the default place when the option
  // key is down. While it is open, only the option key acts: it clears the stored offsets and
  // places the window again.
  const bool option = Keyboard::OptionKey();
  if (!ItsPlayerRecordWindow) {
    PlayerRecordWindowOpen(option);
  } else if (option) {
    if (ApplPreferences* prefs = SettingsStore()) SettingsString::ResetRecordOffsets(*prefs);
    PlayerRecordWindowRestore();
  }
  return true;
}

bool MainWindow::_GameMenuSoundVol_Action(int index) {
  // Without a sound player the choice counts as handled and does nothing.
  if (!ItsSoundPlayer) return true;
  ItsSoundPlayer->SetVolume(index);
  // The sample plays at the new volume, so the player hears the choice.
  ItsSoundPlayer->Play(SoundVolSnd());
  if (ApplPreferences* prefs = SettingsStore()) {
    // SaveData's text is stored as the level, and the next Open reads it back through RestoreData.
    SettingsString::SetSoundLevel(*prefs, ItsSoundPlayer->SaveData());
  }
  return true;
}

bool MainWindow::_GameMenuPlayerEntry_Action() {
  TheGamePlayerEntry().ShowWindow();
  return true;
}

void MainWindow::AdjustMenuCursor() {
  GameField& field = TheGameField();
  // A count outside 1..6 gives no cursor and leaves the current one. Example: six moves left
  // without quick kick gives Move6cursor.
  if (CursorAccessor cursor = BoardCursorFor(field.RefMoveRemain(), field.RefSingleAction())) {
    field.SetMouseCursor(cursor());
  }
}

void MainWindow::ChangePlayer() {
  GamePlayerEntryInterface& entry = TheGamePlayerEntry();
  // The holders show the roster's current player types for both sides.
  ThePlayerHolder(0).SetPlayer(entry.CurrentPlayerType(0));
  ThePlayerHolder(1).SetPlayer(entry.CurrentPlayerType(1));
  if (ItsPlayerRecordWindow) ItsPlayerRecordWindow->UpdateData();
}

void MainWindow::GameStart() {
  GameField& field = TheGameField();
  // A game already on the board is left alone, so a second start does nothing.
  if (field.IsGameAvail()) return;
  GamePlayerEntryInterface& entry = TheGamePlayerEntry();
  // The players and names are taken at this moment, as the holders and the roster hold them.
  GamePlayerPtr first = ThePlayerHolder(0).GetPlyer();
  std::string firstName = entry.CurrentPlayerName(0);
  GamePlayerPtr second = ThePlayerHolder(1).GetPlyer();
  std::string secondName = entry.CurrentPlayerName(1);
  field.GameStart(first, firstName, second, secondName);
}

void MainWindow::PlayerRecordWindowClosed() {
  // Dropping the pointer lets the next choice build a new window, and the stored flag keeps Open
  // from reopening it.
  ItsPlayerRecordWindow.reset();
  if (ApplPreferences* prefs = SettingsStore()) SettingsString::SetRecordWindowOpen(*prefs, false);
}

// At every show, as a window manager may have put the hidden window anywhere meanwhile.
void MainWindow::PlaceRecordWindowFromSettings() {
  ApplPreferences* prefs = SettingsStore();
  auto [left, top] = RecordWindowStoredPlace();
  // An offset that would lie over this window's bars (as one stored where the window system told
  // no positions, or under a manager with a taller title bar) keeps the menus from the player: it
  // goes back to the first opening's place.
  if (RecordWindowCoversBars(left, top)) {
    std::tie(left, top) = RecordWindowDefaultPlace();
    // The stored offsets are reset only where the window system reports window positions;
    // elsewhere they stay as they were.
    if (prefs && WindowPositionsKnown()) SettingsString::ResetRecordOffsets(*prefs);
  }
  ItsPlayerRecordWindow->SetLeft(left);
  ItsPlayerRecordWindow->SetTop(top);
}

std::pair<int, int> MainWindow::RecordWindowStoredPlace() {
  ApplPreferences* prefs = SettingsStore();
  // With no store the offsets are 30 and 30. Example: this window at left 200 and top 100 with
  // offsets 30.5 and 40 gives (230, 140), the sum truncated.
  const double dx = prefs ? SettingsString::RecordLeftOffset(*prefs) : 30;
  const double dy = prefs ? SettingsString::RecordTopOffset(*prefs) : 30;
  return {static_cast<int>(Left() + dx), static_cast<int>(Top() + dy)};
}

// Until the window manager has framed the record window, it is taken to be framed as this one is.
Window::Margins MainWindow::RecordWindowFrame() const {
  const Margins its = ItsPlayerRecordWindow->FrameMargins();
  // All-zero margins are taken to mean the record window is not framed yet.
  return its == Margins{} ? FrameMargins() : its;
}

// By the frames as the window manager draws them.
bool MainWindow::RecordWindowCoversBars(int left, int top) const {
  const GamePlayerRecordWindow& rec = *ItsPlayerRecordWindow;
  const Margins own = FrameMargins(), its = RecordWindowFrame();
  // The bars region spans this window's framed width and, above the content's top, the height of
  // its top frame plus the menu bar.
  const int barsTop = Top() - MenuBarHeight() - own.top;
  const int barsLeft = Left() - own.left, barsRight = Left() + Width() + own.right;
  // The record window's framed rectangle is tested against that region with strict inequalities,
  // so touching edges do not count. Example: content top 100, menu bar 20 and top frame 25 give
  // barsTop 55. A record window at top 120 with a 25 frame starts at 95, which is under 100, so it
  // covers the bars if it also overlaps horizontally.
  return left - its.left < barsRight && left + rec.Width() + its.right > barsLeft &&
         top - its.top < Top() && top + rec.Height() + its.bottom > barsTop;
}

// 30 pixels right of and below the content's corner, lower where a tall title bar of the record
// window would reach up over the menu bar.
std::pair<int, int> MainWindow::RecordWindowDefaultPlace() const {
  // Example: a record frame top of 22 puts the window 30 below the content's top, and a frame top
  // of 40 puts it 40 below.
  return {Left() + 30, Top() + std::max(30, RecordWindowFrame().top)};
}

// A frame first known once the window is on screen may turn out other than taken: taller, or the
// record window's own title bar lower than the main window's, where the first place goes by it.
// Placed by it now, as it shows from then on.
void MainWindow::RecordWindowFramed() {
  // Only a shown record window is checked.
  if (!ItsPlayerRecordWindow || !ItsPlayerRecordWindow->Visible()) return;
  const auto [left, top] = RecordWindowStoredPlace();
  // If either its current place or the stored place lies over the bars, the window is placed again
  // from the settings.
  if (RecordWindowCoversBars(ItsPlayerRecordWindow->Left(), ItsPlayerRecordWindow->Top()) ||
      RecordWindowCoversBars(left, top))
    PlaceRecordWindowFromSettings();
}

void MainWindow::PlayerRecordWindowOpen(bool reset) {
  if (!ItsPlayerRecordWindow) {
    auto w = std::make_shared<GamePlayerRecordWindow>();
    // The window is built once; later calls reuse it until the user closes it.
    w->Construct();
    // It floats above this window, also when it reopens before this window is first shown.
    w->SetOwner(shared_from_this());
    // Weak: the record window may outlive this window by a moment while the program quits.
    std::weak_ptr<class MainWindow> self =
        std::static_pointer_cast<class MainWindow>(shared_from_this());
    // Moved stores the new offset; these callbacks reach this window only while it still exists.
    w->Moved = [self] {
      if (auto main = self.lock()) main->PlayerRecordWindowSave();
    };
    w->ClosedByUser = [self] {
      if (auto main = self.lock()) main->PlayerRecordWindowClosed();
    };
    w->Framed = [self] {
      if (auto main = self.lock()) main->RecordWindowFramed();
    };
    ItsPlayerRecordWindow = w;
    // The record window reads its data through the roster facade.
    w->SetPlayerEntry(&TheGamePlayerEntry());
  }
  ApplPreferences* prefs = SettingsStore();
  // reset puts the window at the default place and clears the stored offsets; otherwise the
  // settings place it.
  if (reset) {
    const auto [left, top] = RecordWindowDefaultPlace();
    ItsPlayerRecordWindow->SetLeft(left);
    ItsPlayerRecordWindow->SetTop(top);
    if (prefs) SettingsString::ResetRecordOffsets(*prefs);
  } else {
    PlaceRecordWindowFromSettings();
  }
  ItsPlayerRecordWindow->Show();
  // The open flag is stored so the next Open reopens the window.
  if (prefs) SettingsString::SetRecordWindowOpen(*prefs, true);
}

void MainWindow::PlayerRecordWindowSave() {
  // Only a shown window's place is stored, so moves while hidden leave the offsets as they are.
  if (!ItsPlayerRecordWindow || !ItsPlayerRecordWindow->Visible()) return;
  if (ApplPreferences* prefs = SettingsStore()) {
    // The place is stored as the distance from this window's left and top.
    SettingsString::SetRecordOffsets(*prefs, ItsPlayerRecordWindow->Left() - Left(),
                                     ItsPlayerRecordWindow->Top() - Top());
  }
}

void MainWindow::PlayerRecordWindowRestore() {
  if (!ItsPlayerRecordWindow) return;
  // Moved where it is, not hidden around the move: some window managers show a window hidden and
  // shown at once late or where it was. The move raises no Moved event, so nothing is stored.
  PlaceRecordWindowFromSettings();
  ItsPlayerRecordWindow->Show();
}

void MainWindow::Play(const SoundPtr& sound) {
  if (ItsSoundPlayer) ItsSoundPlayer->Play(sound);
}

std::shared_ptr<class MainWindow> MainWindow() {
  if (auto open = FindOpenWindow<class MainWindow>()) return open;
  // While the application quits, no new main window is built and nullptr comes back.
  if (Application* app = App(); app && app->Quitting()) return nullptr;
  auto w = std::make_shared<class MainWindow>();
  // A new window is constructed before it is returned.
  w->Construct();
  return w;
}
