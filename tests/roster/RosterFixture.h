#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CheckBox.h"
#include "platform/Listbox.h"
#include "platform/MenuItem.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/TextField.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"
#include "roster/GamePlayerEntryWindow.h"
#include "tests/support/TestSupport.h"

// The roster window with its model opened up for the tests.
class RosterProbe : public GamePlayerEntryWindow {
 public:
  using GamePlayerEntryWindow::CurrentGameType;
  using GamePlayerEntryWindow::CurrentPlayerIndex;
  using GamePlayerEntryWindow::DefaultPlayer;
  using GamePlayerEntryWindow::EntryOrderToEntry;
  using GamePlayerEntryWindow::GetEntryOrder;
  using GamePlayerEntryWindow::IsCurrentEnable;
  using GamePlayerEntryWindow::IsEntryChanged;
  using GamePlayerEntryWindow::IsEntryEnable;
  using GamePlayerEntryWindow::IsEnvironmentAvail;
  using GamePlayerEntryWindow::IsGameBusy;
  using GamePlayerEntryWindow::ItsGameRecordArrey;
  using GamePlayerEntryWindow::ItsGameRecordSelection;
  using GamePlayerEntryWindow::ItsGameTypeArrey;
  using GamePlayerEntryWindow::ItsHumanPlayerArrey;
  using GamePlayerEntryWindow::ItsLastID;
  using GamePlayerEntryWindow::ItsMacPlayerArrey;
  using GamePlayerEntryWindow::ItsPlayerSet;
  using GamePlayerEntryWindow::MakePlayerSet;
  using GamePlayerEntryWindow::SarchPlayerEntry;
  using GamePlayerEntryWindow::SarchRecord;
  using GamePlayerEntryWindow::SavePrefs;
};

struct PlayerRow {
  int id;
  std::string name;
  int level;
  bool operator==(const PlayerRow&) const = default;
};
void PrintTo(const PlayerRow& p, std::ostream* os);

struct RecordRow {
  int id0, id1, type, win0, win1, draw;
  bool operator==(const RecordRow&) const = default;
};
void PrintTo(const RecordRow& r, std::ostream* os);

inline constexpr char kRosterFile[] = "RuvakiSendoruの記録";
inline constexpr char kMacNames[] = "弱Mac\r並Mac\r強Mac";

// A roster window set up as start-up does (computer players, file, side menus), its
// preferences folder in a temporary folder.
class RosterTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Writes the roster file as given (bytes after nothing: include the "00" header yourself),
  // typed and created as ours.
  void WriteFile(const std::string& bytes, const std::string& name = kRosterFile);
  std::optional<std::string> ReadFile(const std::string& name = kRosterFile) const;

  // Builds the window hidden and loads the file; the side menus get type0 and type1.
  RosterProbe& Open(int type0 = 0, int type1 = 0);
  // Closes the window as the way out does (which saves the roster).
  void CloseWindow();

  std::vector<PlayerRow> Players() const;
  std::vector<RecordRow> Records() const;
  std::vector<std::string> SetNames() const;
  std::vector<std::string> MenuTexts(int side) const;

  // User actions: a press reaches only an enabled button, as with the mouse.
  static bool Press(PushButton& button);
  void Select(int row) { w->PlayerEntryBox().SetListIndex(row); }
  void Tick(bool on) { w->AllowDeleteCheck().SetValue(on); }
  // A new player named name at level (1..3), registered with "新規", "変更" and the level pop-up.
  void Register(const std::string& name, int level);
  // The player list as rows "name|mark", and the array as the same text.
  std::vector<std::string> ListRows() const;
  std::vector<std::string> ArrayRows() const;
  std::vector<std::vector<std::string>> TableRows() const;

  void AddRecord(int id0, int id1, int w0, int w1, int d, int type = 0);

  TempDir config_{true};
  GamePlayerEntryInterface facade_;
  std::vector<bool> changes_;  // PlayerChanged flags raised through facade_
  MenuItemPtr menu0_ = std::make_shared<MenuItem>("先手：Ruvaki");
  MenuItemPtr menu1_ = std::make_shared<MenuItem>("後手：Sendoru");
  std::shared_ptr<RosterProbe> w;
};
