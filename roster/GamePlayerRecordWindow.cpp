/*
 * Fills the floating record window: builds its six centred labels from a table, finds each again
 * by name, and rewrites them from the facade the main window hands it. SetPlayerEntry stores the
 * facade and refreshes at once; later roster changes show only when UpdateData runs again.
 */
#include "roster/GamePlayerRecordWindow.h"

#include <cstdint>
#include <string>

#include "platform/Label.h"
#include "roster/GamePlayerEntryInterface.h"

namespace {

// "3 勝（50%）": wins with their share of all games, the remainder dropped. 64-bit, so that counts
// near the 32-bit limit neither overflow the sum nor the product.
std::string WinText(int wins, std::int64_t games) {
  std::string text = std::to_string(wins) + " 勝";
  // Example: 1 win out of 3 games gives 100 / 3 = 33, so the text is "1 勝（33%）". With no games at
  // all, the percentage is left off instead of dividing by zero.
  if (games > 0) text += "（" + std::to_string(std::int64_t{wins} * 100 / games) + "%）";
  return text;
}

}  // namespace

void GamePlayerRecordWindow::Layout() {
  SetTitle("対戦成績");
  SetSize(273, 35);
  SetFrame(FloatingFrame);
  SetPlacement(1);
  SetVisibleWhenBuilt(false);
  SetHasBackColor(true);
  SetBackColor(Color{0xFF, 0xCC, 0x66});
  SetCloseButton(true);
  SetMinimizeButton(false);
  SetMaximizeButton(false);
  SetResizeable(false);
}

void GamePlayerRecordWindow::CreateControls() { _CreateControls0(); }

void GamePlayerRecordWindow::_CreateControls0() {
  struct LabelPlace {
    const char* name;
    int left, top, width, height, size;
    const char* text;
    Color color;
  };
  const Color black(0, 0, 0);
  // Each entry's name is the key the accessors below look the label up by, so renaming an entry
  // here means renaming it there too.
  const LabelPlace labels[] = {
      {"PlayerName0", 0, 0, 125, 20, 12, "先手", black},
      {"PlayerName1", 148, 0, 125, 20, 12, "後手", black},
      {"RecordWin0", 0, 20, 100, 12, 9, "-", black},
      {"RecordDraw", 101, 20, 71, 12, 9, "-", black},
      {"RecordWin1", 173, 20, 100, 12, 9, "-", black},
      {"StaticText1", 126, 0, 21, 20, 12, "対", Color(0x33, 0x33, 0x33)},
  };
  for (const LabelPlace& s : labels) {
    auto label = std::make_shared<Label>();
    AddControl(label, s.name);
    label->SetTextSize(s.size);
    label->SetBounds(s.left, s.top, s.width, s.height);
    label->SetText(s.text);
    label->SetAlignment(TextAlign::Center);
    label->SetTextColor(s.color);
  }
}

// Each accessor dereferences the lookup result, so it relies on _CreateControls0 having added a
// Label under exactly that name.
Label& GamePlayerRecordWindow::PlayerName0() { return *FindControlAs<Label>("PlayerName0"); }
Label& GamePlayerRecordWindow::PlayerName1() { return *FindControlAs<Label>("PlayerName1"); }
Label& GamePlayerRecordWindow::RecordWin0() { return *FindControlAs<Label>("RecordWin0"); }
Label& GamePlayerRecordWindow::RecordDraw() { return *FindControlAs<Label>("RecordDraw"); }
Label& GamePlayerRecordWindow::RecordWin1() { return *FindControlAs<Label>("RecordWin1"); }
Label& GamePlayerRecordWindow::StaticText1() { return *FindControlAs<Label>("StaticText1"); }

bool GamePlayerRecordWindow::Event_CancelClose(bool quitting) {
  // The handler is tested first because calling an empty std::function throws
  // std::bad_function_call.
  if (!quitting && ClosedByUser) ClosedByUser();
  return false;
}

void GamePlayerRecordWindow::SetPlayerEntry(GamePlayerEntryInterface* entry) {
  ItsGamePlayerEntry = entry;
  UpdateData();
}

void GamePlayerRecordWindow::UpdateData() {
  // With no facade set, the labels keep whatever they last showed.
  if (!ItsGamePlayerEntry) return;
  GamePlayerEntryInterface& entry = *ItsGamePlayerEntry;
  PlayerName0().SetText(entry.CurrentPlayerName(0));
  PlayerName1().SetText(entry.CurrentPlayerName(1));
  if (!entry.IsEntryEnable()) {
    RecordWin0().SetText("-");
    RecordDraw().SetText("-");
    RecordWin1().SetText("-");
    return;
  }
  const int w0 = entry.CurrentPlayerWin(0);
  const int w1 = entry.CurrentPlayerWin(1);
  const int d = entry.CurrentPlayerDraw();
  // Example: 2 wins, 1 win and 1 draw make 4 games, so the sides show 50% and 25%.
  const std::int64_t games = std::int64_t{w0} + w1 + d;
  RecordWin0().SetText(WinText(w0, games));
  RecordWin1().SetText(WinText(w1, games));
  // Zero draws shows a dash instead of "0 引分".
  RecordDraw().SetText(d >= 1 ? std::to_string(d) + " 引分" : "-");
}
