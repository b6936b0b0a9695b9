#include "tests/roster/RosterFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <ostream>

#include "platform/FolderItem.h"
#include "platform/Window.h"

void PrintTo(const PlayerRow& p, std::ostream* os) {
  *os << "{" << p.id << ", \"" << p.name << "\", " << p.level << "}";
}

void PrintTo(const RecordRow& r, std::ostream* os) {
  *os << "{" << r.id0 << ", " << r.id1 << ", " << r.type << ": " << r.win0 << ", " << r.win1 << ", "
      << r.draw << "}";
}

void RosterTest::TearDown() {
  while (WindowCount() > 0) {
    Window* win = WindowAt(0);
    std::shared_ptr<Window> keep = win->weak_from_this().lock();
    if (!win->CloseWindow(true)) break;
  }
  w.reset();
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

void RosterTest::WriteFile(const std::string& bytes, const std::string& name) {
  FolderItemPtr file = PreferencesFolder()->Child(name);
  ASSERT_TRUE(file->WriteAll(bytes));
  file->SetMacType("PREF");
  file->SetMacCreator("RvSd");
}

std::optional<std::string> RosterTest::ReadFile(const std::string& name) const {
  return PreferencesFolder()->Child(name)->ReadAll();
}

RosterProbe& RosterTest::Open(int type0, int type1) {
  w = std::make_shared<RosterProbe>();
  w->Construct();
  w->SetGamePlayerEntryInterface(&facade_);
  facade_.PlayerChanged = [this](GamePlayerEntryInterface&, bool changed) {
    changes_.push_back(changed);
  };
  w->DefineMacPlayer(kMacNames);
  w->SetupData(kRosterFile, "RvSd");
  w->SetupMenus(menu0_, menu1_, type0, type1);
  return *w;
}

void RosterTest::CloseWindow() {
  std::shared_ptr<Window> keep = w;
  w->CloseWindow(true);
}

std::vector<PlayerRow> RosterTest::Players() const {
  std::vector<PlayerRow> rows;
  for (const auto& p : w->ItsHumanPlayerArrey)
    rows.push_back({p->RefID(), p->RefName(), p->RefLevel()});
  return rows;
}

std::vector<RecordRow> RosterTest::Records() const {
  std::vector<RecordRow> rows;
  for (const auto& r : w->ItsGameRecordArrey)
    rows.push_back(
        {r->RefID0(), r->RefID1(), r->RefType(), r->RefWin0(), r->RefWin1(), r->RefDraw()});
  return rows;
}

std::vector<std::string> RosterTest::SetNames() const {
  std::vector<std::string> names;
  for (const auto& p : w->ItsPlayerSet) names.push_back(p->RefName());
  return names;
}

std::vector<std::string> RosterTest::MenuTexts(int side) const {
  const MenuItemPtr& menu = side == 0 ? menu0_ : menu1_;
  std::vector<std::string> texts;
  for (int i = 0; i < menu->Count(); ++i) texts.push_back(menu->Item(i)->Text());
  return texts;
}

bool RosterTest::Press(PushButton& button) {
  if (!button.Enabled()) return false;
  button.Event_Action();
  return true;
}

void RosterTest::Register(const std::string& name, int level) {
  Select(-1);
  ASSERT_TRUE(Press(w->NewEntryButton()));
  w->EntryNameField().SetText(name);
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  w->EntryLevelPopup().SetListIndex(level - 1);
  Select(-1);
}

std::vector<std::string> RosterTest::ListRows() const {
  std::vector<std::string> rows;
  Listbox& box = w->PlayerEntryBox();
  for (int r = 0; r < box.ListCount(); ++r) rows.push_back(box.Cell(r, 0) + "|" + box.Cell(r, 1));
  return rows;
}

std::vector<std::string> RosterTest::ArrayRows() const {
  static const char* const marks[] = {"", "常", "出", "欠"};
  std::vector<std::string> rows;
  for (const auto& p : w->ItsHumanPlayerArrey)
    rows.push_back(p->RefName() + "|" +
                   (p->RefLevel() >= 0 && p->RefLevel() <= 3 ? marks[p->RefLevel()] : ""));
  return rows;
}

std::vector<std::vector<std::string>> RosterTest::TableRows() const {
  std::vector<std::vector<std::string>> rows;
  Listbox& box = w->GameRecordBox();
  for (int r = 0; r < box.ListCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < 7; ++c) row.push_back(box.Cell(r, c));
    rows.push_back(row);
  }
  return rows;
}

void RosterTest::AddRecord(int id0, int id1, int w0, int w1, int d, int type) {
  auto record = std::make_shared<GamePlayerEntryRecord>(id0, id1, type);
  record->SetRecord(w0, w1, d);
  w->ItsGameRecordArrey.push_back(record);
}
