/*
 * Keeps the roster in memory: human players with the main player always at index 0, computer
 * players with IDs -1, -2, …, records per ordered pairing and game type, and the player set the
 * side menus show, where each side is an index into that set. SetupData loads the stored file.
 * Edits set IsEntryChanged, and MakePlayerSet rebuilds the set only between games. GameEnd adds
 * the result and saves, and a save that merged with the disk replaces players and records through
 * Reload. Each rebuild looks the sides up again by ID, because old indexes would point at other
 * players.
 */
#include "roster/GamePlayerEntryModel.h"

#include <algorithm>
#include <climits>
#include <compare>
#include <cstdint>
#include <utility>

#include "foundation/ApplPreferences.h"
#include "roster/GamePlayerEntryFile.h"
#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"
#include "roster/GamePlayerEntryStore.h"

namespace {

// Splits at every CR, so n CRs give n + 1 fields. "a\rb\r" gives "a", "b" and an empty last field;
// an empty string gives one empty field.
std::vector<std::string> CrFields(const std::string& s) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = s.find('\r', start);
    fields.push_back(s.substr(start, cr == std::string::npos ? std::string::npos : cr - start));
    if (cr == std::string::npos) return fields;
    start = cr + 1;
  }
}

int Last(std::size_t size) { return static_cast<int>(size) - 1; }

// A record's pairing (ID0, ID1, type) as one key.
struct Pairing {
  // The defaulted comparison orders by id0, then id1, then type, which the sorts and searches in
  // Load rely on. (1, 2) and (2, 1) are different pairings.
  int id0, id1, type;
  auto operator<=>(const Pairing&) const = default;
};

}  // namespace

GamePlayerEntryModel::GamePlayerEntryModel() { GamePlayerEntryModel::Initialize(); }

GamePlayerEntryModel::~GamePlayerEntryModel() = default;

bool GamePlayerEntryModel::SetupData(const std::string& fileName, const std::string& creator) {
  // With no file name, or a creator that is not four characters, no store is set up, and SavePrefs
  // later does nothing.
  if (fileName.empty() || creator.size() != 4) return false;
  IsEnvironmentAvail = true;
  ItsApplPreferences = std::make_shared<GamePlayerEntryStore>(fileName, creator);
  ItsApplPreferences->Restore();
  // The stored text is parsed only when DefaultData returns false. The file can turn the roster
  // switch on but never off, and its players are appended after the main player.
  if (!ItsApplPreferences->DefaultData(GamePlayerEntryFile::DefaultText)) {
    const GamePlayerEntryFile file = GamePlayerEntryFile::Read(ItsApplPreferences->GetData());
    if (file.EntryEnable) IsEntryEnable = true;
    Load(file);
  }
  IsEntryChanged = true;
  return true;
}

// Adds a file's players after those already held and merges its records into the held ones. LastID
// is taken as it stands. With pairingsOnce and no records yet, each line becomes its own record,
// so the text must hold each pairing once, as a merge's roster does.
void GamePlayerEntryModel::Load(const GamePlayerEntryFile& file, bool pairingsOnce) {
  ItsLastID = file.LastID;
  if (file.HasMainName) ItsHumanPlayerArrey[0]->SetName(file.MainName);
  for (const GamePlayerEntryFile::PlayerLine& line : file.Players) {
    auto player = std::make_shared<GamePlayerEntryObject>(line.ID);
    player->SetName(line.Name);
    player->SetLevel(line.Level);
    ItsHumanPlayerArrey.push_back(player);
  }
  if (pairingsOnce && ItsGameRecordArrey.empty()) {
    ItsGameRecordArrey.reserve(file.Records.size());
    for (const GamePlayerEntryFile::RecordLine& line : file.Records) {
      ItsGameRecordArrey.push_back(
          std::make_shared<GamePlayerEntryRecord>(line.ID0, line.ID1, line.Type));
      ItsGameRecordArrey.back()->SetRecord(line.Win0, line.Win1, line.Draw);
    }
    return;
  }
  // Each line finds its pairing's record as SarchRecord would find it (the last record of the
  // pairing) through indexes sorted by pairing and made for this load, without a scan of the
  // records per line: no choice of IDs in a file makes a lookup slower than a logarithm.
  std::vector<std::pair<Pairing, int>> had;
  had.reserve(ItsGameRecordArrey.size());
  for (int i = 0; i < static_cast<int>(ItsGameRecordArrey.size()); ++i) {
    GamePlayerEntryRecord& r = *ItsGameRecordArrey[i];
    had.push_back({{r.RefID0(), r.RefID1(), r.RefType()}, i});
  }
  std::sort(had.begin(), had.end());
  const std::vector<GamePlayerEntryFile::RecordLine>& lines = file.Records;
  const std::size_t n = lines.size();
  // For each line, the first line of its pairing, or n + the index of the record it joins.
  std::vector<std::size_t> joins(n);
  {
    std::vector<std::pair<Pairing, std::size_t>> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      order.push_back({{lines[i].ID0, lines[i].ID1, lines[i].Type}, i});
    std::sort(order.begin(), order.end());
    for (std::size_t k = 0; k < n;) {
      const Pairing key = order[k].first;
      // Pairing the key with INT_MAX lands just past every held record of that pairing, so the
      // entry before it is the pairing's highest-index record. Within a pairing, the sort puts the
      // lowest line index first.
      const auto found = std::upper_bound(had.begin(), had.end(), std::pair(key, INT_MAX));
      const bool old = found != had.begin() && std::prev(found)->first == key;
      const std::size_t target = old ? n + std::prev(found)->second : order[k].second;
      for (; k < n && order[k].first == key; ++k) joins[order[k].second] = target;
    }
  }
  ItsGameRecordArrey.reserve(ItsGameRecordArrey.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    const GamePlayerEntryFile::RecordLine& line = lines[i];
    // Example: held record 0 is (1,2,0) and the lines are L0 (3,4,0), L1 (1,2,0), L2 (3,4,0), so n
    // = 3 and joins is 0, 3, 0. L0 creates record 1 and sets joins[0] to 4. L1 merges into record
    // 3 - 3 = 0. L2 follows joins[0] = 4 into record 1, because a first line is always handled
    // before the later lines of its pairing.
    if (joins[i] == i) {
      joins[i] = n + ItsGameRecordArrey.size();
      auto record = std::make_shared<GamePlayerEntryRecord>(line.ID0, line.ID1, line.Type);
      record->SetRecord(line.Win0, line.Win1, line.Draw);
      ItsGameRecordArrey.push_back(record);
      continue;
    }
    const std::size_t first = joins[i] >= n ? joins[i] : joins[joins[i]];
    ItsGameRecordArrey[first - n]->MergeRecord(line.Win0, line.Win1, line.Draw);
  }
}

// The store is told the count of computer players, since Merge treats IDs -1 to -count as
// computers. After the save, a merge result, if the store made one, replaces what is held.
// IsMerged records whether the last save merged.
void GamePlayerEntryModel::SavePrefs() {
  if (!IsEnvironmentAvail || !ItsApplPreferences) return;
  auto* store = dynamic_cast<GamePlayerEntryStore*>(ItsApplPreferences.get());
  if (store) store->SetMacPlayers(static_cast<int>(ItsMacPlayerArrey.size()));
  ItsApplPreferences->SetData(GamePlayerEntryFile::Write(
      IsEntryEnable, ItsLastID, ItsHumanPlayerArrey, ItsMacPlayerArrey, ItsGameRecordArrey));
  ItsApplPreferences->Save();
  std::optional<GamePlayerEntryFile::Merged> merged;
  if (store) merged = store->TakeMerged();
  IsMerged = merged.has_value();
  if (merged) Reload(*merged);
}

// IDs are translated through renumbered. A player in unsaved maps to INT_MIN, which no player has,
// so a side on him falls back to index 0.
void GamePlayerEntryModel::Reload(const GamePlayerEntryFile::Merged& merged) {
  // Each of this copy's players is found in the merge by his ID there; one left out is nobody.
  const auto there = [&](int id) {
    if (std::find(merged.unsaved.begin(), merged.unsaved.end(), id) != merged.unsaved.end())
      return INT_MIN;
    const auto moved = merged.renumbered.find(id);
    return moved == merged.renumbered.end() ? id : moved->second;
  };
  // The sides stay on their players; "出", saved as "欠", stays for this session.
  std::array<int, 2> sides{0, 0};
  // The sides and the level 2 players are read as merged IDs before the lists are replaced,
  // because old set indexes mean nothing afterwards. present is sorted for the binary search
  // below.
  if (!ItsPlayerSet.empty())
    for (int s = 0; s < 2; ++s) sides[s] = there(ItsPlayerSet[CurrentPlayerIndex[s]]->RefID());
  std::vector<int> present;
  for (std::size_t k = 1; k < ItsHumanPlayerArrey.size(); ++k)
    if (ItsHumanPlayerArrey[k]->RefLevel() == 2)
      present.push_back(there(ItsHumanPlayerArrey[k]->RefID()));
  std::sort(present.begin(), present.end());

  IsEntryEnable = merged.roster.EntryEnable;
  // Keeps only the main player, and clears the records so that Load takes its straight-copy path.
  ItsHumanPlayerArrey.resize(1);
  ItsGameRecordArrey.clear();
  Load(merged.roster, true);
  for (std::size_t k = 1; k < ItsHumanPlayerArrey.size(); ++k) {
    GamePlayerEntryObject& p = *ItsHumanPlayerArrey[k];
    if (p.RefLevel() == 3 && std::binary_search(present.begin(), present.end(), p.RefID()))
      p.SetLevel(2);
  }
  // Called directly rather than through MakePlayerSet, so the set is rebuilt whether or not a game
  // is running or anything was marked changed.
  MakePlayerSetFor(sides);
  // Left set, so that whoever shows the set (the side menus) builds it again.
  IsEntryChanged = true;
}

int GamePlayerEntryModel::RefSaveError() const {
  return ItsApplPreferences ? ItsApplPreferences->RefSaveError() : 0;
}

std::string GamePlayerEntryModel::RefSavePath() const {
  return ItsApplPreferences ? ItsApplPreferences->RefSavePath() : std::string();
}

// Replaces the main player with a new one named DefaultMainName; any further human players and all
// records stay. DefaultPlayer, with ID 0, fills slot 0 of the set while the roster is off.
void GamePlayerEntryModel::Initialize() {
  IsEnvironmentAvail = false;
  IsEntryEnable = false;
  IsCurrentEnable = false;
  DefaultPlayer = std::make_shared<GamePlayerEntryObject>(0);
  DefaultPlayer->SetName("人間");
  auto main = std::make_shared<GamePlayerEntryObject>(0);
  main->SetName(GamePlayerEntryFile::DefaultMainName);
  if (ItsHumanPlayerArrey.empty())
    ItsHumanPlayerArrey.push_back(main);
  else
    ItsHumanPlayerArrey[0] = main;
  ItsLastID = 0;
  ItsGameTypeArrey.resize(std::max<std::size_t>(ItsGameTypeArrey.size(), 1));
  ItsGameTypeArrey[0].clear();
  IsGameBusy = false;
  IsEntryChanged = true;
  // The two flags set just above make MakePlayerSet succeed here, so the sides and the game type
  // start at 0.
  if (MakePlayerSet()) {
    CurrentPlayerIndex = {0, 0};
    CurrentGameType = 0;
  }
}

// Builds one computer player per CR field, with field k getting ID -k and an empty field named
// "Mac-k". Example: "A\r\rC" gives A as -1, "Mac-2" as -2 and C as -3.
void GamePlayerEntryModel::DefineMacPlayer(const std::string& names) {
  const std::vector<std::string> fields = CrFields(names);
  ItsMacPlayerArrey.clear();
  for (int k = 1; k <= static_cast<int>(fields.size()); ++k) {
    auto mac = std::make_shared<GamePlayerEntryObject>(-k);
    const std::string& name = fields[k - 1];
    mac->SetName(name.empty() ? "Mac-" + std::to_string(k) : name);
    ItsMacPlayerArrey.push_back(mac);
  }
  IsEntryChanged = true;
}

// MakePlayerSetFor does not use the type names, so nothing is marked changed.
void GamePlayerEntryModel::DefineGameType(const std::string& types) {
  ItsGameTypeArrey = CrFields(types);
}

// Rebuilds only between games and only after a change, and returns whether it did. The sides' IDs
// are read first so that they stay on the same players.
bool GamePlayerEntryModel::MakePlayerSet() {
  if (IsGameBusy) return false;
  if (!IsEntryChanged) return false;
  std::array<int, 2> ids{0, 0};
  if (!ItsPlayerSet.empty())
    for (int s = 0; s < 2; ++s) ids[s] = ItsPlayerSet[CurrentPlayerIndex[s]]->RefID();
  MakePlayerSetFor(ids);
  return true;
}

// The set is slot 0 (the main player with the roster on, DefaultPlayer with it off), then the
// present human players in list order when the roster is on, then every computer player.
// IsCurrentEnable follows the switch, so games are recorded only while the roster is on.
void GamePlayerEntryModel::MakePlayerSetFor(const std::array<int, 2>& ids) {
  IsEntryChanged = false;
  ItsPlayerSet.clear();
  ItsPlayerSet.push_back(IsEntryEnable ? ItsHumanPlayerArrey[0] : DefaultPlayer);
  if (IsEntryEnable)
    for (std::size_t k = 1; k < ItsHumanPlayerArrey.size(); ++k)
      if (ItsHumanPlayerArrey[k]->IsPresent()) ItsPlayerSet.push_back(ItsHumanPlayerArrey[k]);
  IsCurrentEnable = IsEntryEnable;
  ItsPlayerSet.insert(ItsPlayerSet.end(), ItsMacPlayerArrey.begin(), ItsMacPlayerArrey.end());

  CurrentPlayerIndex = {0, 0};
  // Each side goes to the last entry with its ID, or to index 0 when no entry has it.
  for (int i = 0; i < static_cast<int>(ItsPlayerSet.size()); ++i) {
    if (ItsPlayerSet[i]->RefID() == ids[0]) CurrentPlayerIndex[0] = i;
    if (ItsPlayerSet[i]->RefID() == ids[1]) CurrentPlayerIndex[1] = i;
  }
}

// Returns the last matching index, which agrees with Load when a pairing occurs twice, or -1 when
// there is none.
int GamePlayerEntryModel::SarchRecord(int id0, int id1, int type) {
  int found = -1;
  for (int i = 0; i < static_cast<int>(ItsGameRecordArrey.size()); ++i) {
    GamePlayerEntryRecord& r = *ItsGameRecordArrey[i];
    if (r.RefID0() == id0 && r.RefID1() == id1 && r.RefType() == type) found = i;
  }
  return found;
}

std::shared_ptr<GamePlayerEntryObject> GamePlayerEntryModel::SarchPlayerEntry(int id) {
  const PlayerList& list = id < 0 ? ItsMacPlayerArrey : ItsHumanPlayerArrey;
  std::shared_ptr<GamePlayerEntryObject> found;
  for (const auto& p : list)
    if (p->RefID() == id) found = p;
  return found;
}

// Orders number the humans first, then the computer players. With 3 humans, the computer player at
// list index 1 has order 3 + 1 = 4. EntryOrderToEntry maps an order back to its player.
int GamePlayerEntryModel::GetEntryOrder(int id) {
  const PlayerList& list = id < 0 ? ItsMacPlayerArrey : ItsHumanPlayerArrey;
  int found = -1;
  for (int k = 0; k < static_cast<int>(list.size()); ++k)
    if (list[k]->RefID() == id) found = k;
  if (found < 0) return -1;
  return id < 0 ? static_cast<int>(ItsHumanPlayerArrey.size()) + found : found;
}

std::shared_ptr<GamePlayerEntryObject> GamePlayerEntryModel::EntryOrderToEntry(int order) {
  if (order < 0) return nullptr;
  if (order <= Last(ItsHumanPlayerArrey.size())) return ItsHumanPlayerArrey[order];
  const int k = order - static_cast<int>(ItsHumanPlayerArrey.size());
  if (k > Last(ItsMacPlayerArrey.size())) return nullptr;
  return ItsMacPlayerArrey[k];
}

int GamePlayerEntryModel::RefCurrentPlayerIndex(int side) {
  return side == 0 || side == 1 ? CurrentPlayerIndex[side] : 0;
}

std::string GamePlayerEntryModel::RefPlayerName(int index) {
  if (index < 0 || index > Last(ItsPlayerSet.size())) return {};
  const std::string& name = ItsPlayerSet[index]->RefShownName();
  return name.empty() ? " " : name;
}

// Ignored during a game, so the result is filed under the type the game started with.
void GamePlayerEntryModel::ChangeGameType(int type) {
  if (!IsGameBusy) CurrentGameType = type;
}

void GamePlayerEntryModel::GameStart() { IsGameBusy = true; }

// Clears the busy state even when nothing is recorded. Returns true only when the result went into
// a record, which is created for the ordered pairing and type if missing.
bool GamePlayerEntryModel::GameEnd(int result) {
  if (!IsGameBusy) return false;
  IsGameBusy = false;
  if (!IsCurrentEnable) return false;
  const int id0 = ItsPlayerSet[CurrentPlayerIndex[0]]->RefID();
  const int id1 = ItsPlayerSet[CurrentPlayerIndex[1]]->RefID();
  int k = SarchRecord(id0, id1, CurrentGameType);
  if (k < 0) {
    ItsGameRecordArrey.push_back(
        std::make_shared<GamePlayerEntryRecord>(id0, id1, CurrentGameType));
    k = Last(ItsGameRecordArrey.size());
  }
  ItsGameRecordArrey[k]->ResistRecord(result);
  // Each recorded game reaches the disk at once, not only at quit: a crash, a kill or a full disk
  // at quit must not lose the games since start. A save that fails is made good by the next one,
  // which writes the whole roster again.
  SavePrefs();
  return true;
}

std::string GamePlayerEntryModel::RefCurrentPlayerName(int side) {
  if (side != 0 && side != 1) return {};
  return ItsPlayerSet[CurrentPlayerIndex[side]]->RefShownName();
}

// A computer player's type is his place in the computer list counted from 1 (ID -k gives k); a
// human's type is 0. SelectStartPlayers reads types the same way.
int GamePlayerEntryModel::RefCurrentPlayerType(int side) {
  if (side != 0 && side != 1) return 0;
  GamePlayerEntryObject& p = *ItsPlayerSet[CurrentPlayerIndex[side]];
  return p.IsMacPlayer() ? -p.RefID() : 0;
}

int GamePlayerEntryModel::RefPlayerCount() { return static_cast<int>(ItsPlayerSet.size()); }

bool GamePlayerEntryModel::RefGameBusy() { return IsGameBusy; }

bool GamePlayerEntryModel::RefEntryEnable() { return IsEntryEnable; }

// nullptr while the roster is off or before the pairing's first recorded game, so the counts below
// read 0.
std::shared_ptr<GamePlayerEntryRecord> GamePlayerEntryModel::CurrentRecord() {
  if (!IsCurrentEnable) return nullptr;
  const int k = SarchRecord(ItsPlayerSet[CurrentPlayerIndex[0]]->RefID(),
                            ItsPlayerSet[CurrentPlayerIndex[1]]->RefID(), CurrentGameType);
  return k >= 0 ? ItsGameRecordArrey[k] : nullptr;
}

int GamePlayerEntryModel::RefCurrentWin0() {
  const auto r = CurrentRecord();
  return r ? r->RefWin0() : 0;
}

int GamePlayerEntryModel::RefCurrentWin1() {
  const auto r = CurrentRecord();
  return r ? r->RefWin1() : 0;
}

int GamePlayerEntryModel::RefCurrentDraw() {
  const auto r = CurrentRecord();
  return r ? r->RefDraw() : 0;
}

bool GamePlayerEntryModel::RefCurrentEnable() { return IsCurrentEnable; }

void GamePlayerEntryModel::ResetCurrentPlayers() { CurrentPlayerIndex = {0, 0}; }

// Computer players fill the end of the set, so the scan runs backwards and stops at the first
// human; index 0 is never taken. A type of 0 or less, or one that matches no player, leaves its
// side as it was.
void GamePlayerEntryModel::SelectStartPlayers(int type0, int type1) {
  for (int i = Last(ItsPlayerSet.size()); i >= 1; --i) {
    GamePlayerEntryObject& p = *ItsPlayerSet[i];
    if (!p.IsMacPlayer()) break;
    if (type0 > 0 && p.RefID() == -type0) CurrentPlayerIndex[0] = i;
    if (type1 > 0 && p.RefID() == -type1) CurrentPlayerIndex[1] = i;
  }
}

bool GamePlayerEntryModel::SelectPlayer(int turn, int index) {
  if (IsGameBusy) return false;
  if (turn != 0 && turn != 1) return false;
  if (index < 0 || index > Last(ItsPlayerSet.size())) return false;
  CurrentPlayerIndex[turn] = index;
  return true;
}

bool GamePlayerEntryModel::SwapPlayers() {
  if (IsGameBusy) return false;
  if (CurrentPlayerIndex[0] == CurrentPlayerIndex[1]) return false;
  std::swap(CurrentPlayerIndex[0], CurrentPlayerIndex[1]);
  return true;
}

// Row 0, the main player, can be renamed but not moved, deleted or given a level. Rows index the
// human list, not the set.
bool GamePlayerEntryModel::IsEditableRow(int row) const {
  return row >= 1 && row < static_cast<int>(ItsHumanPlayerArrey.size());
}

std::shared_ptr<GamePlayerEntryObject> GamePlayerEntryModel::NewEntry() {
  // IDs are never reused; once the last one is spent no further player can be registered.
  if (ItsLastID == INT_MAX) return nullptr;
  // The new player gets the next ID and no name; marking the change puts him in the next set.
  ++ItsLastID;
  auto player = std::make_shared<GamePlayerEntryObject>(ItsLastID);
  ItsHumanPlayerArrey.push_back(player);
  IsEntryChanged = true;
  return player;
}

void GamePlayerEntryModel::SetEntryName(int row, const std::string& name) {
  if (row < 0 || row >= static_cast<int>(ItsHumanPlayerArrey.size())) return;
  ItsHumanPlayerArrey[row]->SetName(GamePlayerEntryFile::CleanName(name));
  IsEntryChanged = true;
}

void GamePlayerEntryModel::SetEntryLevel(int row, int level) {
  if (!IsEditableRow(row)) return;
  ItsHumanPlayerArrey[row]->SetLevel(level);
  IsEntryChanged = true;
}

void GamePlayerEntryModel::MoveEntry(int row, int to) {
  if (!IsEditableRow(row) || !IsEditableRow(to)) return;
  std::swap(ItsHumanPlayerArrey[row], ItsHumanPlayerArrey[to]);
}

// The player's records stay in memory; Write leaves out records whose IDs name no player.
void GamePlayerEntryModel::DeleteEntry(int row) {
  if (!IsEditableRow(row)) return;
  ItsHumanPlayerArrey.erase(ItsHumanPlayerArrey.begin() + row);
  IsEntryChanged = true;
}

void GamePlayerEntryModel::SetEntryEnable(bool on) {
  IsEntryEnable = on;
  IsEntryChanged = true;
}

// Out of range does nothing. The set does not depend on records, so nothing is marked changed.
void GamePlayerEntryModel::DeleteRecord(int index) {
  if (index < 0 || index >= static_cast<int>(ItsGameRecordArrey.size())) return;
  ItsGameRecordArrey.erase(ItsGameRecordArrey.begin() + index);
}
