/*
 * Builds and runs the roster window: the player list with its editing controls, the match-record
 * list of the selected player, and the two side menus that pick each side's player. Every edit
 * goes to ItsModel, and the window then mirrors the change. List cells are patched in place,
 * MakeGameRecordSelection rebuilds the record list, and MakePlayerMenus rebuilds both side menus
 * from the model's player set. ItsGameRecordSelection maps each shown record row to its index in
 * the model's record array, so it is rebuilt after every record change. Deleting players or
 * records needs AllowDeleteCheck ticked, and selection changes, deactivation and deletions of
 * players or of all records clear that box again.
 */
#include "roster/GamePlayerEntryWindow.h"

#include <algorithm>
#include <type_traits>
#include <tuple>

#include "platform/Application.h"
#include "platform/CheckBox.h"
#include "platform/Listbox.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/Rectangle.h"
#include "platform/TextField.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerEntryMenu.h"
#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"

namespace {

// Marks for levels 1..3 in order, so popup row n stands for level n + 1. Level 0 has no mark.
const char* const kLevelMarks[] = {"常", "出", "欠"};

// Returns false when there is no application object.
bool QuitForced() { return App() && App()->QuitForced(); }

// Levels outside 1..3, such as the main player's 0, get an empty cell.
std::string LevelMark(int level) { return level >= 1 && level <= 3 ? kLevelMarks[level - 1] : ""; }

// Creates a T, adds it to w under name, gives text controls text size 12 and places it. The
// accessors below find the control again by that name.
template <class T>
std::shared_ptr<T> Build(Window& w, const std::string& name, int left, int top, int width,
                         int height) {
  auto c = std::make_shared<T>();
  w.AddControl(c, name);
  if constexpr (std::is_base_of_v<TextControl, T>) c->SetTextSize(12);
  c->SetBounds(left, top, width, height);
  return c;
}

void GreyFrame(Rectangle& r) {
  r.SetFillColor(Color(0xEE, 0xEE, 0xEE));
  r.SetBorderColor(Color(0xBB, 0xBB, 0xBB));
  r.SetBorderWidth(1);
}

}  // namespace

GamePlayerEntryWindow::~GamePlayerEntryWindow() = default;

// A fixed-size 500 by 320 document window, built hidden, with no close, minimize or maximize
// button.
void GamePlayerEntryWindow::Layout() {
  SetTitle("対戦設定");
  SetSize(500, 320);
  SetFrame(DocumentFrame);
  SetPlacement(1);
  SetVisibleWhenBuilt(false);
  SetCloseButton(false);
  SetResizeable(false);
  SetMinimizeButton(false);
  SetMaximizeButton(false);
  SetHasBackColor(false);
}

void GamePlayerEntryWindow::CreateControls() { _CreateControls0(); }

void GamePlayerEntryWindow::_CreateControls0() {
  // Builds a push button whose Action calls handler on this window with the button itself. The
  // lambda captures a raw pointer because capturing the shared pointer would make the button hold
  // itself.
  auto button = [this](const std::string& name, const std::string& caption, int left, int top,
                       int width, int height, void (GamePlayerEntryWindow::*handler)(PushButton&)) {
    auto b = Build<PushButton>(*this, name, left, top, width, height);
    b->SetCaption(caption);
    PushButton* raw = b.get();
    b->Action = [this, raw, handler] { (this->*handler)(*raw); };
    return b;
  };

  // The record-deletion buttons start disabled; only AllowDeleteCheck_Action enables them.
  GreyFrame(*Build<Rectangle>(*this, "Rectangle2", 210, 120, 280, 41));
  button("DelRecordButton", "削除", 360, 130, 55, 20,
         &GamePlayerEntryWindow::DelRecordButton_Action)
      ->SetEnabled(false);
  button("DelAllRecordButton", "全削除", 428, 130, 55, 20,
         &GamePlayerEntryWindow::DelAllRecordButton_Action)
      ->SetEnabled(false);
  GreyFrame(*Build<Rectangle>(*this, "Rectangle1", 199, 10, 221, 100));
  button("EntryDnButton", "↓", 258, 80, 25, 20, &GamePlayerEntryWindow::EntryDnButton_Action)
      ->SetBold(true);
  button("EntryUpButton", "↑", 220, 80, 25, 20, &GamePlayerEntryWindow::EntryUpButton_Action)
      ->SetBold(true);
  button("NewEntryButton", "新規", 310, 80, 40, 20, &GamePlayerEntryWindow::NewEntryButton_Action);
  button("DelEntryButton", "削除", 363, 80, 40, 20, &GamePlayerEntryWindow::DelEntryButton_Action);
  button("UpdateNameButton", "変更", 372, 20, 38, 20,
         &GamePlayerEntryWindow::UpdateNameButton_Action);

  // The rows are the three level marks, so the popup index is the level minus 1.
  auto level = Build<PopupMenu>(*this, "EntryLevelPopup", 215, 50, 50, 20);
  for (const char* mark : kLevelMarks) level->AddRow(mark);
  level->SetListIndex(0);
  PopupMenu* levelRaw = level.get();
  level->Change = [this, levelRaw] { EntryLevelPopup_Change(*levelRaw); };

  Build<TextField>(*this, "EntryNameField", 215, 19, 150, 22);
  button("CloseButton", "閉じる", 430, 15, 60, 20, &GamePlayerEntryWindow::CloseButton_Action);

  auto enable = Build<CheckBox>(*this, "EntryEnableCheck", 430, 45, 50, 20);
  enable->SetCaption("有効");
  CheckBox* enableRaw = enable.get();
  enable->Action = [this, enableRaw] { EntryEnableCheck_Action(*enableRaw); };

  auto players = Build<Listbox>(*this, "PlayerEntryBox", 10, 10, 190, 140);
  players->SetColumnCount(2);
  // Only the first column, the name, is given a width. The second column holds the level mark.
  players->SetColumnWidths("150");
  Listbox* playersRaw = players.get();
  players->Change = [this, playersRaw] { PlayerEntryBox_Change(*playersRaw); };

  auto allow = Build<CheckBox>(*this, "AllowDeleteCheck", 430, 75, 60, 20);
  allow->SetCaption("削除可");
  CheckBox* allowRaw = allow.get();
  allow->Action = [this, allowRaw] { AllowDeleteCheck_Action(*allowRaw); };

  // The handlers fill these columns with the row number, opponent, game type, side, the selected
  // player's wins, its losses, and draws.
  auto records = Build<Listbox>(*this, "GameRecordBox", 10, 160, 480, 150);
  records->SetColumnCount(7);
  records->SetColumnWidths("40,155,80,40,55,55");
  records->SetHasHeading(true);
  const char* const headings[] = {"No.", "対戦相手", "ゲーム", "手番", "勝", "負", "引分"};
  for (int c = 0; c < 7; ++c) records->SetHeading(c, headings[c]);
  Listbox* recordsRaw = records.get();
  records->Open = [this, recordsRaw] { GameRecordBox_Open(*recordsRaw); };
  records->SortColumn = [this, recordsRaw](int column) {
    return GameRecordBox_SortColumn(*recordsRaw, column);
  };
  records->Change = [this, recordsRaw] { GameRecordBox_Change(*recordsRaw); };

  // Keyboard order: the tab index counts within the container; Tab skips the push buttons, the
  // level popup and the lists.
  struct TabPlace {
    const char* name;
    const char* container;
    int index;
    bool stop;
  };
  // Each entry gives a control name, its container (nullptr for the window itself), its tab index
  // within that container, and whether Tab stops on it.
  const TabPlace places[] = {
      {"Rectangle2", nullptr, 0, true},
      {"DelRecordButton", "Rectangle2", 0, false},
      {"DelAllRecordButton", "Rectangle2", 1, false},
      {"Rectangle1", nullptr, 1, true},
      {"EntryDnButton", "Rectangle1", 0, false},
      {"EntryUpButton", "Rectangle1", 1, false},
      {"NewEntryButton", "Rectangle1", 2, false},
      {"DelEntryButton", "Rectangle1", 3, false},
      {"UpdateNameButton", "Rectangle1", 4, false},
      {"EntryLevelPopup", "Rectangle1", 5, false},
      {"EntryNameField", "Rectangle1", 6, true},
      {"CloseButton", nullptr, 2, true},
      {"EntryEnableCheck", nullptr, 3, true},
      {"PlayerEntryBox", nullptr, 4, false},
      {"AllowDeleteCheck", nullptr, 10, true},
      {"GameRecordBox", nullptr, 11, false},
  };
  for (const TabPlace& p : places) {
    // The result is used without a check, so every name here must be one built above.
    std::shared_ptr<Control> c = FindControl(p.name);
    c->SetTabIndex(p.index);
    c->SetTabStop(p.stop);
    if (p.container) c->SetContainer(FindControl(p.container).get());
  }
}

// Each accessor finds its control by the name given in _CreateControls0 and dereferences the
// result, so it may only be used after CreateControls has run.
Rectangle& GamePlayerEntryWindow::Rectangle2() { return *FindControlAs<Rectangle>("Rectangle2"); }
PushButton& GamePlayerEntryWindow::DelRecordButton() {
  return *FindControlAs<PushButton>("DelRecordButton");
}
PushButton& GamePlayerEntryWindow::DelAllRecordButton() {
  return *FindControlAs<PushButton>("DelAllRecordButton");
}
Rectangle& GamePlayerEntryWindow::Rectangle1() { return *FindControlAs<Rectangle>("Rectangle1"); }
PushButton& GamePlayerEntryWindow::EntryDnButton() {
  return *FindControlAs<PushButton>("EntryDnButton");
}
PushButton& GamePlayerEntryWindow::EntryUpButton() {
  return *FindControlAs<PushButton>("EntryUpButton");
}
PushButton& GamePlayerEntryWindow::NewEntryButton() {
  return *FindControlAs<PushButton>("NewEntryButton");
}
PushButton& GamePlayerEntryWindow::DelEntryButton() {
  return *FindControlAs<PushButton>("DelEntryButton");
}
PushButton& GamePlayerEntryWindow::UpdateNameButton() {
  return *FindControlAs<PushButton>("UpdateNameButton");
}
PopupMenu& GamePlayerEntryWindow::EntryLevelPopup() {
  return *FindControlAs<PopupMenu>("EntryLevelPopup");
}
TextField& GamePlayerEntryWindow::EntryNameField() {
  return *FindControlAs<TextField>("EntryNameField");
}
PushButton& GamePlayerEntryWindow::CloseButton() {
  return *FindControlAs<PushButton>("CloseButton");
}
CheckBox& GamePlayerEntryWindow::EntryEnableCheck() {
  return *FindControlAs<CheckBox>("EntryEnableCheck");
}
Listbox& GamePlayerEntryWindow::PlayerEntryBox() {
  return *FindControlAs<Listbox>("PlayerEntryBox");
}
CheckBox& GamePlayerEntryWindow::AllowDeleteCheck() {
  return *FindControlAs<CheckBox>("AllowDeleteCheck");
}
Listbox& GamePlayerEntryWindow::GameRecordBox() { return *FindControlAs<Listbox>("GameRecordBox"); }

// The shown row is turned into a model index through ItsGameRecordSelection, because the list is
// sorted differently from the model's records. The rows are rebuilt afterwards so that the rows
// and the map match the model again.
void GamePlayerEntryWindow::DelRecordButton_Action(PushButton&) {
  // The guard is checked here too, not only through the button's enabled state.
  if (!AllowDeleteCheck().Value()) return;
  Listbox& box = GameRecordBox();
  if (box.ListCount() == 0) return;
  const int row = box.ListIndex();
  box.SetListIndex(-1);
  // With no selection (-1), or with a row past the map, nothing is deleted.
  if (row < 0 || row >= static_cast<int>(ItsGameRecordSelection.size())) return;
  ItsModel.DeleteRecord(ItsGameRecordSelection[row]);
  MakeGameRecordSelection();
}

void GamePlayerEntryWindow::DelAllRecordButton_Action(PushButton&) {
  if (!AllowDeleteCheck().Value()) return;
  // Deletes the first shown record and rebuilds, until the selected player shows none. Only that
  // player's shown records go: records against itself or against an opponent that names nobody are
  // never shown, so they stay.
  while (!ItsGameRecordSelection.empty()) {
    ItsModel.DeleteRecord(ItsGameRecordSelection[0]);
    MakeGameRecordSelection();
  }
  // Every deletion leaves the guard disarmed, also when no row was selected.
  DisarmRecordDeletion();
}

// The number and count columns are right-aligned, the side column is centred, and the text columns
// are inset by 3.
void GamePlayerEntryWindow::GameRecordBox_Open(Listbox& box) {
  box.SetColumnAlignment(0, TextAlign::Right);
  box.SetColumnAlignmentOffset(0, -3);
  box.SetColumnAlignmentOffset(1, 3);
  box.SetColumnAlignmentOffset(2, 3);
  box.SetColumnAlignment(3, TextAlign::Center);
  for (int c = 4; c <= 6; ++c) {
    box.SetColumnAlignment(c, TextAlign::Right);
    box.SetColumnAlignmentOffset(c, -3);
  }
}

bool GamePlayerEntryWindow::GameRecordBox_SortColumn(Listbox&, int) { return true; }

// Any change of record selection disarms deletion, so the guard must be ticked again for the new
// row.
void GamePlayerEntryWindow::GameRecordBox_Change(Listbox&) { DisarmRecordDeletion(); }

void GamePlayerEntryWindow::DisarmRecordDeletion() {
  DelRecordButton().SetEnabled(false);
  DelAllRecordButton().SetEnabled(false);
  AllowDeleteCheck().SetValue(false);
}

// Lists each record that names the selected player on one side and a known player on the other.
// For example, with player 2 selected, record (2, -1) shows opponent -1 with side 0, and record
// (5, 2) shows opponent 5 with side 1.
void GamePlayerEntryWindow::MakeGameRecordSelection() {
  ItsGameRecordSelection.clear();
  GameRecordBox().DeleteAllRows();

  struct Row {
    int record;
    int side;
    int order;
    int type;
  };
  std::vector<Row> rows;
  const GamePlayerEntryModel::PlayerList& humans = ItsModel.RefHumanPlayerArrey();
  const GamePlayerEntryModel::RecordList& records = ItsModel.RefGameRecordArrey();
  // With no player selected, the list stays empty.
  const int selected = PlayerEntryBox().ListIndex();
  if (selected >= 0 && selected < static_cast<int>(humans.size())) {
    const int id = humans[selected]->RefID();
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
      GamePlayerEntryRecord& r = *records[i];
      int opponent = 0;
      int side = 0;
      if (r.RefID0() == id) {
        // A record of a player against itself is left out.
        if (r.RefID1() == id) continue;
        opponent = r.RefID1();
      } else if (r.RefID1() == id) {
        opponent = r.RefID0();
        side = 1;
      } else {
        continue;
      }
      const int order = ItsModel.GetEntryOrder(opponent);
      // An opponent that names nobody, such as a deleted player whose records stay, is left out.
      if (order < 0) continue;
      rows.push_back({i, side, order, r.RefType()});
    }
  }
  // By opponent, then game type, then the first-mover row before the second-mover row. The
  // opponent's entry order is kept with the row, so any game type still shows its own opponent.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return std::tie(a.order, a.type, a.side) < std::tie(b.order, b.type, b.side);
  });

  const std::vector<std::string>& types = ItsModel.RefGameTypeArrey();
  Listbox& box = GameRecordBox();
  // Rows are numbered from 1 in shown order, and ItsGameRecordSelection[n] holds the model index
  // of shown row n.
  for (int n = 0; n < static_cast<int>(rows.size()); ++n) {
    const Row& row = rows[n];
    ItsGameRecordSelection.push_back(row.record);
    GamePlayerEntryRecord& r = *records[row.record];
    const std::shared_ptr<GamePlayerEntryObject> opponent = ItsModel.EntryOrderToEntry(row.order);
    box.AddRow(std::to_string(n + 1));
    const int at = box.LastIndex();
    box.SetCell(at, 1, opponent ? opponent->RefShownName() : std::string());
    // A game type outside the type list leaves the cell empty.
    if (row.type >= 0 && row.type < static_cast<int>(types.size()))
      box.SetCell(at, 2, types[row.type]);
    box.SetCell(at, 3, row.side == 0 ? "先＿" : "＿後");
    // Wins and losses are counted from the selected player's side. If record (5, 2) holds Win0 3
    // and Win1 4, player 2 played second and shows 4 won and 3 lost.
    box.SetCell(at, 4, std::to_string(row.side == 0 ? r.RefWin0() : r.RefWin1()));
    box.SetCell(at, 5, std::to_string(row.side == 0 ? r.RefWin1() : r.RefWin0()));
    box.SetCell(at, 6, std::to_string(r.RefDraw()));
  }
}

// Mirrors the selected row in the edit controls. With no row selected, editing is off and only new
// entry is enabled. Row 0, the main player, can be renamed but has no level and never moves. Other
// rows show their level in the popup; up is allowed from row 2, and down is allowed until the last
// row.
void GamePlayerEntryWindow::PlayerEntryBox_Change(Listbox& box) {
  const GamePlayerEntryModel::PlayerList& humans = ItsModel.RefHumanPlayerArrey();
  const int r = box.ListIndex();
  const int count = box.ListCount();
  if (r < 0 || r >= static_cast<int>(humans.size())) {
    EntryNameField().SetText("");
    EntryNameField().SetEnabled(false);
    UpdateNameButton().SetEnabled(false);
    EntryLevelPopup().SetListIndex(-1);
    EntryLevelPopup().SetEnabled(false);
    NewEntryButton().SetEnabled(true);
    EntryUpButton().SetEnabled(false);
    EntryDnButton().SetEnabled(false);
  } else {
    EntryNameField().SetText(humans[r]->RefShownName());
    // The field's text is remembered as shown, so UpdateNameButton_Action can tell whether the
    // player edited a cut name.
    ItsFieldNameShown = EntryNameField().Text();
    EntryNameField().SetEnabled(true);
    UpdateNameButton().SetEnabled(true);
    if (r >= 1) {
      EntryLevelPopup().SetListIndex(humans[r]->RefLevel() - 1);
      EntryLevelPopup().SetEnabled(true);
    } else {
      EntryLevelPopup().SetListIndex(0);
      EntryLevelPopup().SetEnabled(false);
    }
    NewEntryButton().SetEnabled(false);
    EntryUpButton().SetEnabled(r > 1);
    EntryDnButton().SetEnabled(r < count - 1 && r > 0);
  }
  DelEntryButton().SetEnabled(false);
  // A change of player disarms deletion, and the record list is rebuilt for the new player.
  AllowDeleteCheck().SetValue(false);
  MakeGameRecordSelection();
}

void GamePlayerEntryWindow::UpdateNameButton_Action(PushButton&) {
  const int r = PlayerEntryBox().ListIndex();
  if (r < 0 || r >= static_cast<int>(ItsModel.RefHumanPlayerArrey().size())) return;
  const std::shared_ptr<GamePlayerEntryObject> player = ItsModel.RefHumanPlayerArrey()[r];
  // The field shows a long name cut: unless the player changed what it showed, the name stays
  // whole.
  const std::string typed = EntryNameField().Text();
  // For example, a 3000-byte name shows as its first 2048 bytes plus "…". Pressing the button
  // without editing the field keeps all 3000 bytes.
  ItsModel.SetEntryName(r, typed == ItsFieldNameShown ? player->RefName() : typed);
  ItsFieldNameShown = typed;
  // The cell takes the shown name after SetEntryName, which may have turned TAB, CR or LF into
  // spaces.
  PlayerEntryBox().SetCell(r, 0, player->RefShownName());
}

void GamePlayerEntryWindow::EntryLevelPopup_Change(PopupMenu& popup) {
  const int r = PlayerEntryBox().ListIndex();
  // Row 0 has no level, and a cleared popup (-1) changes nothing.
  if (r < 1 || r >= static_cast<int>(ItsModel.RefHumanPlayerArrey().size())) return;
  if (popup.ListIndex() < 0) return;
  ItsModel.SetEntryLevel(r, popup.ListIndex() + 1);
  PlayerEntryBox().SetCell(r, 1, popup.Text());
}

void GamePlayerEntryWindow::EntryUpButton_Action(PushButton&) {
  const int r = PlayerEntryBox().ListIndex();
  // Row 1 is as high as a player can go, because row 0 stays the main player.
  if (r > 1) MoveEntry(r, r - 1);
}

void GamePlayerEntryWindow::EntryDnButton_Action(PushButton&) {
  const int r = PlayerEntryBox().ListIndex();
  // Row 0 never moves down, and the last row has nowhere to go.
  if (r > 0 && r < PlayerEntryBox().ListCount() - 1) MoveEntry(r, r + 1);
}

// Exchanges the players of rows r and to in the roster and in the list, then selects row to.
void GamePlayerEntryWindow::MoveEntry(int r, int to) {
  // Both rows must exist in the roster before anything is exchanged.
  if (std::max(r, to) >= static_cast<int>(ItsModel.RefHumanPlayerArrey().size())) return;
  ItsModel.MoveEntry(r, to);
  Listbox& box = PlayerEntryBox();
  // Both the name and the level cells are exchanged, so the list matches the model without a
  // rebuild.
  for (int c = 0; c < 2; ++c) {
    const std::string cell = box.Cell(r, c);
    box.SetCell(r, c, box.Cell(to, c));
    box.SetCell(to, c, cell);
  }
  box.SetListIndex(to);
}

void GamePlayerEntryWindow::NewEntryButton_Action(PushButton&) {
  // When no IDs are left, nullptr comes back and nothing is added.
  const std::shared_ptr<GamePlayerEntryObject> player = ItsModel.NewEntry();
  if (!player) return;
  Listbox& box = PlayerEntryBox();
  // The new row shows the player's ID, which is its starting name, and the mark for its starting
  // level 3.
  box.AddRow(std::to_string(player->RefID()));
  box.SetCell(box.LastIndex(), 1, "欠");
  box.SetListIndex(box.LastIndex());
}

void GamePlayerEntryWindow::DelEntryButton_Action(PushButton&) {
  if (!AllowDeleteCheck().Value()) return;
  // The guard is cleared before anything else, so one tick deletes at most one player. Row 0 is
  // never deleted.
  AllowDeleteCheck().SetValue(false);
  Listbox& box = PlayerEntryBox();
  const int r = box.ListIndex();
  if (r <= 0 || r >= static_cast<int>(ItsModel.RefHumanPlayerArrey().size())) return;
  box.SetListIndex(-1);
  ItsModel.DeleteEntry(r);
  box.RemoveRow(r);
}

// Ticking the box enables only the buttons that have something to delete. The player button needs
// a selected row past 0, delete-all needs a non-empty record list, and single delete also needs a
// selected record. Unticking disables the same buttons.
void GamePlayerEntryWindow::AllowDeleteCheck_Action(CheckBox& check) {
  const bool v = check.Value();
  Listbox& players = PlayerEntryBox();
  if (players.ListCount() >= 1 && players.ListIndex() > 0) DelEntryButton().SetEnabled(v);
  Listbox& records = GameRecordBox();
  if (records.ListCount() >= 1) {
    DelAllRecordButton().SetEnabled(v);
    if (records.ListIndex() >= 0) DelRecordButton().SetEnabled(v);
  }
}

void GamePlayerEntryWindow::EntryEnableCheck_Action(CheckBox& check) {
  ItsModel.SetEntryEnable(check.Value());
}

void GamePlayerEntryWindow::CloseButton_Action(PushButton&) {
  // The menus are rebuilt before the window hides, because the edits may have changed the player
  // set.
  EnableMenus();
  Hide();
}

// Leaving the window clears both selections and the guard, so any deletion after coming back needs
// a fresh tick.
void GamePlayerEntryWindow::Event_Deactivate() {
  AllowDeleteCheck().SetValue(false);
  PlayerEntryBox().SetListIndex(-1);
  GameRecordBox().SetListIndex(-1);
  Window::Event_Deactivate();
}

void GamePlayerEntryWindow::Event_Close() {
  // The games since the last save that reached the disk are only in memory: the player may try
  // again as often as it fails, or leave them.
  ItsModel.SavePrefs();
  // Each failed save asks through SaveFailed, and a true answer saves again. If SaveFailed is
  // unset or answers false, the loop stops. When quitting is forced, nobody is asked: one more
  // save is made and the loop stops.
  while (ItsModel.RefSaveError() != 0) {
    const bool retry =
        !QuitForced() && SaveFailed && SaveFailed(ItsModel.RefSavePath(), ItsModel.RefSaveError());
    if (!retry && !QuitForced()) break;
    ItsModel.SavePrefs();
    if (!retry) break;  // one more try when there is nobody to ask
  }
  Window::Event_Close();
}

void GamePlayerEntryWindow::Event_Open() {
  // Opening the window resets the model to the state Initialize leaves.
  ItsModel.Initialize();
  Window::Event_Open();
}

void GamePlayerEntryWindow::Event_Activate() {
  // The window does not stay up while a game runs.
  if (ItsModel.RefGameBusy()) Hide();
  Window::Event_Activate();
}

void GamePlayerEntryWindow::SetupData(const std::string& fileName, const std::string& creator) {
  // The controls are refilled only when the roster was set up; otherwise they keep what they
  // showed.
  if (ItsModel.SetupData(fileName, creator)) SetupControls();
}

// Rebuilds the player list so that row i shows human player i's shown name and level mark, with no
// row selected.
void GamePlayerEntryWindow::SetupControls() {
  const GamePlayerEntryModel::PlayerList& humans = ItsModel.RefHumanPlayerArrey();
  EntryEnableCheck().SetValue(ItsModel.RefEntryEnable());
  Listbox& box = PlayerEntryBox();
  box.DeleteAllRows();
  for (int i = 0; i < static_cast<int>(humans.size()); ++i) {
    box.AddRow(humans[i]->RefShownName());
    box.SetCell(i, 1, LevelMark(humans[i]->RefLevel()));
  }
  box.SetListIndex(-1);
}

void GamePlayerEntryWindow::GameStart() {
  Hide();
  ItsModel.GameStart();
}

void GamePlayerEntryWindow::GameEnd(int result) {
  // Nothing more happens when the game was not recorded.
  if (!ItsModel.GameEnd(result)) return;
  // The save took in a file changed on disk: the list and the menus show the roster it made.
  if (ItsModel.RefMerged()) {
    SetupControls();
    MakePlayerMenus();
  }
  // The record list is rebuilt after every recorded game, because the counts changed.
  MakeGameRecordSelection();
  const int error = ItsModel.RefSaveError();
  // A save failure is reported only once until a save succeeds. For example, three failing games
  // in a row give one report, and a later success re-arms the report.
  if (error == 0) {
    IsSaveFailureTold = false;
  } else if (!IsSaveFailureTold) {
    IsSaveFailureTold = true;
    if (GameSaveFailed) GameSaveFailed(ItsModel.RefSavePath(), error);
  }
}

void GamePlayerEntryWindow::SetupMenus(MenuItemPtr menu0, MenuItemPtr menu1, int type0, int type1) {
  ItsPlayerMenu0 = std::move(menu0);
  ItsPlayerMenu1 = std::move(menu1);
  ItsModel.ResetCurrentPlayers();
  // Start-up computer levels are applied only when the menus could be built, which needs no game
  // running and a player set made.
  if (!MakePlayerMenus()) return;
  ItsModel.SelectStartPlayers(type0, type1);
}

bool GamePlayerEntryWindow::MakePlayerMenus() {
  if (ItsModel.RefGameBusy()) return false;
  if (!ItsModel.MakePlayerSet()) return false;
  // The window must be owned by a shared pointer here, because each menu item gets one to it.
  const std::shared_ptr<GamePlayerEntryWindow> self =
      std::static_pointer_cast<GamePlayerEntryWindow>(shared_from_this());
  const std::array<MenuItemPtr, 2> parents{ItsPlayerMenu0, ItsPlayerMenu1};
  // Both side menus are emptied from the end and refilled with one item per player-set entry. Each
  // item knows its side and its entry index.
  for (const MenuItemPtr& parent : parents)
    if (parent)
      for (int j = parent->Count() - 1; j >= 0; --j) parent->Remove(j);
  for (int i = 0; i < ItsModel.RefPlayerCount(); ++i) {
    const std::string name = ItsModel.RefPlayerName(i);
    for (int turn = 0; turn < 2; ++turn) {
      auto item = std::make_shared<GamePlayerEntryMenu>(name);
      item->Name = "GamePlayerEntryMenu" + std::to_string(turn);
      item->Index = i;
      item->AutoEnable = false;
      item->Setup(self, turn);
      if (parents[turn]) parents[turn]->Append(item);
    }
  }
  RequestMenuEnablingPass();
  return true;
}

void GamePlayerEntryWindow::EnableMenus() {
  MakePlayerMenus();
  const std::array<MenuItemPtr, 2> parents{ItsPlayerMenu0, ItsPlayerMenu1};
  // Each side's item for its current player is checked; every other item is enabled unless a game
  // is running.
  for (int i = 0; i < ItsModel.RefPlayerCount(); ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      const MenuItemPtr item = parents[turn] ? parents[turn]->Item(i) : nullptr;
      if (!item) continue;
      const bool current = i == ItsModel.RefCurrentPlayerIndex(turn);
      item->SetChecked(current);
      // A side's current item is never enabled here: it stays checked and disabled.
      if (!current) item->SetEnabled(!ItsModel.RefGameBusy());
    }
  }
}

void GamePlayerEntryWindow::SelectedMenu(int turn, int index) {
  // The type is read before the change, so PlayerChange is told whether this side's player type
  // changed.
  const int oldType = ItsModel.RefCurrentPlayerType(turn);
  if (!ItsModel.SelectPlayer(turn, index)) return;
  if (ItsGamePlayerEntryInterface)
    ItsGamePlayerEntryInterface->PlayerChange(oldType != ItsModel.RefCurrentPlayerType(turn));
}

void GamePlayerEntryWindow::SwapTurns() {
  if (!ItsModel.SwapPlayers()) return;
  // PlayerChange is told whether the two sides now have different player types.
  if (ItsGamePlayerEntryInterface)
    ItsGamePlayerEntryInterface->PlayerChange(ItsModel.RefCurrentPlayerType(0) !=
                                              ItsModel.RefCurrentPlayerType(1));
}

void GamePlayerEntryWindow::SetGamePlayerEntryInterface(GamePlayerEntryInterface* entry) {
  // Not owned here. While it is null, player changes are not passed on.
  ItsGamePlayerEntryInterface = entry;
}
