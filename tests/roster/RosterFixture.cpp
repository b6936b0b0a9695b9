/*
 * Helpers shared by the roster tests. gtest printers show PlayerRow and RecordRow values in
 * failure messages, and converters copy a GamePlayerEntryModel's players, records and player set
 * into plain rows that compare with ==. The fixture methods build a model or a roster window and
 * drive it as start-up and a user would. Load replaces the model on every call, so references
 * taken from M() before it must not be used afterwards. Every RosterTest method that touches w
 * needs Open or a Construct first.
 */
#include "tests/roster/RosterFixture.h"

#include <ostream>

#include "platform/FolderItem.h"
#include "platform/Window.h"
#include "tests/support/PreferencesFile.h"

// gtest prints a failing PlayerRow through this overload, for example {3, "B", 1}.
void PrintTo(const PlayerRow& p, std::ostream* os) {
  *os << "{" << p.id << ", \"" << p.name << "\", " << p.level << "}";
}

// Prints the pairing and type before the colon, then win0, win1 and draw, for example {1, 2, 0: 1,
// 0, 0}.
void PrintTo(const RecordRow& r, std::ostream* os) {
  *os << "{" << r.id0 << ", " << r.id1 << ", " << r.type << ": " << r.win0 << ", " << r.win1 << ", "
      << r.draw << "}";
}

// Windows are closed before the fixture drops its reference, and pending events run last. A test
// may call this itself and then Open again, because w is left empty.
void RosterTest::TearDown() {
  CloseEveryWindow();
  w.reset();
  RunPendingEvents();
}

// Rows come in the roster array's order, main player (ID 0) included.
std::vector<PlayerRow> PlayersOf(const GamePlayerEntryModel& m) {
  std::vector<PlayerRow> rows;
  for (const auto& p : m.RefHumanPlayerArrey())
    rows.push_back({p->RefID(), p->RefName(), p->RefLevel()});
  return rows;
}

std::vector<RecordRow> RecordsOf(const GamePlayerEntryModel& m) {
  std::vector<RecordRow> rows;
  for (const auto& r : m.RefGameRecordArrey())
    rows.push_back(
        {r->RefID0(), r->RefID1(), r->RefType(), r->RefWin0(), r->RefWin1(), r->RefDraw()});
  return rows;
}

// Names follow set order, which is the index order that SelectPlayer and the side menus use.
std::vector<std::string> SetNamesOf(const GamePlayerEntryModel& m) {
  std::vector<std::string> names;
  for (const auto& p : m.RefPlayerSet()) names.push_back(p->RefName());
  return names;
}

void RosterFolderTest::WriteFile(const std::string& bytes, const std::string& name) {
  // A failing ASSERT here returns only from this helper; the calling test carries on.
  ASSERT_TRUE(WriteFileWithCodes(config_ / name, bytes));
}

std::optional<std::string> RosterFolderTest::ReadFile(const std::string& name) const {
  // Reads through the preferences folder rather than config_. Tests expect an absent result for a
  // file that should not exist.
  return PreferencesFolder()->Child(name)->ReadAll();
}

GamePlayerEntryModel& RosterModelTest::Load() {
  // A fresh model each time, so a second Load acts as a new start that reads only what is on disk.
  // Computer players are defined before the file is loaded, and the set is built last from what
  // was loaded.
  model_ = std::make_unique<GamePlayerEntryModel>();
  model_->DefineMacPlayer(kMacNames);
  model_->SetupData(kRosterFile, "RvSd");
  model_->MakePlayerSet();
  return *model_;
}

void RosterModelTest::Play(int id0, int id1, std::initializer_list<int> results) {
  // The set is rebuilt first so that players added since the last build can be found by ID.
  M().MakePlayerSet();
  const auto& set = M().RefPlayerSet();
  for (int i = 0; i < static_cast<int>(set.size()); ++i) {
    // If id0 equals id1, both sides land on the same index.
    if (set[i]->RefID() == id0) M().SelectPlayer(0, i);
    if (set[i]->RefID() == id1) M().SelectPlayer(1, i);
  }
  // If an ID is not in the set, that side keeps its old index and these assertions stop Play
  // before any game.
  ASSERT_EQ(M().RefPlayerSet()[M().RefCurrentPlayerIndex(0)]->RefID(), id0);
  ASSERT_EQ(M().RefPlayerSet()[M().RefCurrentPlayerIndex(1)]->RefID(), id1);
  // Each result is one whole game: Play(1, -3, {1, 0}) plays two games.
  for (int result : results) {
    M().GameStart();
    M().GameEnd(result);
  }
}

GamePlayerEntryWindow& RosterTest::Open(int type0, int type1) {
  // The PlayerChanged handler is installed before the computer players and menus are set up, so
  // any change raised by SetupMenus lands in changes_.
  w = std::make_shared<GamePlayerEntryWindow>();
  w->Construct();
  w->SetGamePlayerEntryInterface(&facade_);
  facade_.PlayerChanged = [this](GamePlayerEntryInterface&, bool changed) {
    changes_.push_back(changed);
  };
  M().DefineMacPlayer(kMacNames);
  w->SetupData(kRosterFile, "RvSd");
  w->SetupMenus(menu0_, menu1_, type0, type1);
  return *w;
}

void RosterTest::CloseWindow() {
  // keep holds the window alive through CloseWindow, even if closing drops w's other owners.
  std::shared_ptr<Window> keep = w;
  w->CloseWindow(true);
}

std::vector<std::string> RosterTest::MenuTexts(int side) const {
  // Any side other than 0 reads menu1_.
  const MenuItemPtr& menu = side == 0 ? menu0_ : menu1_;
  std::vector<std::string> texts;
  for (int i = 0; i < menu->Count(); ++i) texts.push_back(menu->Item(i)->Text());
  return texts;
}

bool RosterTest::Press(PushButton& button) {
  // A disabled button is not pressed and the result is false; callers wrap it in ASSERT_TRUE.
  if (!button.Enabled()) return false;
  button.Event_Action();
  return true;
}

void RosterTest::Register(const std::string& name, int level) {
  Select(-1);
  ASSERT_TRUE(Press(w->NewEntryButton()));
  w->EntryNameField().SetText(name);
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  // Levels 1..3 map to pop-up indices 0..2.
  w->EntryLevelPopup().SetListIndex(level - 1);
  Select(-1);
}

std::vector<std::string> RosterTest::ListRows() const {
  std::vector<std::string> rows;
  Listbox& box = w->PlayerEntryBox();
  // Columns 0 and 1 are joined, as in "B|出".
  for (int r = 0; r < box.ListCount(); ++r) rows.push_back(box.Cell(r, 0) + "|" + box.Cell(r, 1));
  return rows;
}

std::vector<std::string> RosterTest::ArrayRows() const {
  static const char* const marks[] = {"", "常", "出", "欠"};
  std::vector<std::string> rows;
  for (const auto& p : M().RefHumanPlayerArrey())
    rows.push_back(p->RefName() + "|" +
                   (p->RefLevel() >= 0 && p->RefLevel() <= 3 ? marks[p->RefLevel()] : ""));
  return rows;
}

std::vector<std::vector<std::string>> RosterTest::TableRows() const {
  std::vector<std::vector<std::string>> rows;
  Listbox& box = w->GameRecordBox();
  for (int r = 0; r < box.ListCount(); ++r) {
    std::vector<std::string> row;
    // Seven columns are read from every row of the record box.
    for (int c = 0; c < 7; ++c) row.push_back(box.Cell(r, c));
    rows.push_back(row);
  }
  return rows;
}
