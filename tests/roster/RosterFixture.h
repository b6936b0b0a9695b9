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
#include "roster/GamePlayerEntryModel.h"
#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"
#include "roster/GamePlayerEntryWindow.h"
#include "tests/support/TestSupport.h"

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

std::vector<PlayerRow> PlayersOf(const GamePlayerEntryModel& m);
std::vector<RecordRow> RecordsOf(const GamePlayerEntryModel& m);
std::vector<std::string> SetNamesOf(const GamePlayerEntryModel& m);

// A preferences folder of its own in a temporary folder, with the roster file in it.
class RosterFolderTest : public ::testing::Test {
 protected:
  // Writes the roster file as given (bytes after nothing: include the "00" header yourself),
  // typed and created as ours.
  void WriteFile(const std::string& bytes, const std::string& name = kRosterFile);
  std::optional<std::string> ReadFile(const std::string& name = kRosterFile) const;

  TempDir config_{true};
};

// The roster alone, without a window.
class RosterModelTest : public RosterFolderTest {
 protected:
  // A new roster (as at a new start): the computer players defined, the file loaded and the
  // player set built.
  GamePlayerEntryModel& Load();
  GamePlayerEntryModel& M() { return *model_; }

  // Plays one game for each result between the players of the set with these IDs.
  void Play(int id0, int id1, std::initializer_list<int> results);

  std::vector<PlayerRow> Players() const { return PlayersOf(*model_); }
  std::vector<RecordRow> Records() const { return RecordsOf(*model_); }
  std::vector<std::string> SetNames() const { return SetNamesOf(*model_); }

  std::unique_ptr<GamePlayerEntryModel> model_ = std::make_unique<GamePlayerEntryModel>();
};

// A roster window set up as start-up does (computer players, file, side menus).
class RosterTest : public RosterFolderTest {
 protected:
  void TearDown() override;

  // Builds the window hidden and loads the file; the side menus get type0 and type1.
  GamePlayerEntryWindow& Open(int type0 = 0, int type1 = 0);
  // Closes the window as the way out does (which saves the roster).
  void CloseWindow();
  GamePlayerEntryModel& M() const { return w->Model(); }

  std::vector<PlayerRow> Players() const { return PlayersOf(M()); }
  std::vector<RecordRow> Records() const { return RecordsOf(M()); }
  std::vector<std::string> SetNames() const { return SetNamesOf(M()); }
  std::vector<std::string> MenuTexts(int side) const;

  // User actions: a press reaches only an enabled button, as with the mouse.
  static bool Press(PushButton& button);
  void Select(int row) { w->PlayerEntryBox().SetListIndex(row); }
  void Tick(bool on) { w->AllowDeleteCheck().SetValue(on); }
  // A new player named name at level (1..3), registered with "新規", "変更" and the level pop-up.
  void Register(const std::string& name, int level);
  // The player list as rows "name|mark", and the roster's human players as the same text.
  std::vector<std::string> ListRows() const;
  std::vector<std::string> ArrayRows() const;
  std::vector<std::vector<std::string>> TableRows() const;

  GamePlayerEntryInterface facade_;
  std::vector<bool> changes_;  // PlayerChanged flags raised through facade_
  MenuItemPtr menu0_ = std::make_shared<MenuItem>("先手：Ruvaki");
  MenuItemPtr menu1_ = std::make_shared<MenuItem>("後手：Sendoru");
  std::shared_ptr<GamePlayerEntryWindow> w;
};
