#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "roster/GamePlayerEntryFile.h"

class ApplPreferences;
class GamePlayerEntryObject;
class GamePlayerEntryRecord;

// The roster: the human and computer players, the player set that both side menus offer, each
// side's current player and the match records, loaded from the roster-and-records file and saved
// back to it after every recorded game and on the way out. The roster window owns it for the run,
// shows it and edits it; it knows nothing of windows or menus.
//
// Human players are addressed by row: their index in RefHumanPlayerArrey, which is also their row
// in the roster window's player list. Row 0 is always the main player (ID 0); it is never moved,
// deleted or given a level.
class GamePlayerEntryModel {
 public:
  using PlayerList = std::vector<std::shared_ptr<GamePlayerEntryObject>>;
  using RecordList = std::vector<std::shared_ptr<GamePlayerEntryRecord>>;

  // Starts as Initialize leaves it.
  GamePlayerEntryModel();
  virtual ~GamePlayerEntryModel();
  GamePlayerEntryModel(const GamePlayerEntryModel&) = delete;
  GamePlayerEntryModel& operator=(const GamePlayerEntryModel&) = delete;

  // Opens the record store for fileName and creator and loads the file into the roster; false,
  // with nothing opened or loaded, for an empty file name or a creator that is not 4 bytes.
  virtual bool SetupData(const std::string& fileName, const std::string& creator);
  // Saves the roster. A file that changed on disk since this roster last read or wrote it is read
  // first and this roster's changes merged onto it; the roster then shows the merge (games
  // recorded elsewhere appear), the sides staying on their players and the players set 出 in
  // this session staying so.
  virtual void SavePrefs();
  // What kept the last SavePrefs from reaching the disk, as the system's error number (0 when it
  // did, or had nothing to write), and the file it meant to write.
  int RefSaveError() const;
  std::string RefSavePath() const;
  // Whether the last SavePrefs took in a file changed on disk, so that the roster changed.
  bool RefMerged() const { return IsMerged; }
  virtual void Initialize();
  virtual bool MakePlayerSet();
  virtual void DefineMacPlayer(const std::string& names);
  virtual void DefineGameType(const std::string& types);

  virtual int RefCurrentPlayerIndex(int side);
  // The names of the player set and of the sides' players, as windows and menus show them.
  virtual std::string RefPlayerName(int index);
  virtual void ChangeGameType(int type);
  virtual void GameStart();
  // Counts the finished game for the current pairing and saves the roster file; true when it was
  // recorded.
  virtual bool GameEnd(int result);
  virtual std::string RefCurrentPlayerName(int side);  // as RefPlayerName
  virtual int RefCurrentPlayerType(int side);
  virtual int RefPlayerCount();
  virtual bool RefGameBusy();
  virtual int SarchRecord(int id0, int id1, int type);
  virtual std::shared_ptr<GamePlayerEntryObject> SarchPlayerEntry(int id);
  // A player's place in the record table's order: the human players by row, then the computer
  // players; -1 for an ID that names nobody.
  virtual int GetEntryOrder(int id);
  virtual std::shared_ptr<GamePlayerEntryObject> EntryOrderToEntry(int order);
  virtual bool RefEntryEnable();
  virtual int RefCurrentWin0();
  virtual int RefCurrentWin1();
  virtual int RefCurrentDraw();
  virtual bool RefCurrentEnable();

  // The side players. Both sides back on entry 0 of the player set.
  void ResetCurrentPlayers();
  // Each side whose start-up type is a computer level (1..3) takes that computer player.
  void SelectStartPlayers(int type0, int type1);
  // Puts side turn on entry index of the player set; false, changing nothing, while a game runs
  // or for a side or entry that does not exist.
  bool SelectPlayer(int turn, int index);
  // Exchanges the two sides' players; false while a game runs or when both sides have the same.
  bool SwapPlayers();

  // Editing the human players. Each marks the roster changed, except moving.
  // A new player with the next ID, named after it, 欠, after the others; nullptr once the last ID
  // has been handed out.
  std::shared_ptr<GamePlayerEntryObject> NewEntry();
  // TAB, CR and LF become spaces: they would split the file's fields and lines.
  void SetEntryName(int row, const std::string& name);
  void SetEntryLevel(int row, int level);  // rows from 1
  void MoveEntry(int row, int to);         // exchanges the two rows; rows from 1
  void DeleteEntry(int row);               // rows from 1; the player's records stay
  void SetEntryEnable(bool on);
  void DeleteRecord(int index);

  const PlayerList& RefHumanPlayerArrey() const { return ItsHumanPlayerArrey; }
  const PlayerList& RefMacPlayerArrey() const { return ItsMacPlayerArrey; }
  const PlayerList& RefPlayerSet() const { return ItsPlayerSet; }
  const RecordList& RefGameRecordArrey() const { return ItsGameRecordArrey; }
  const std::vector<std::string>& RefGameTypeArrey() const { return ItsGameTypeArrey; }
  const std::shared_ptr<GamePlayerEntryObject>& RefDefaultPlayer() const { return DefaultPlayer; }
  int RefLastID() const { return ItsLastID; }
  bool RefEntryChanged() const { return IsEntryChanged; }
  bool RefEnvironmentAvail() const { return IsEnvironmentAvail; }

 protected:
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
  RecordList ItsGameRecordArrey;
  bool IsCurrentEnable = false;

 private:
  // Adds the players and records of file to the roster; pairingsOnce where file has each pairing
  // once (a merge), so that nothing needs finding.
  void Load(const GamePlayerEntryFile& file, bool pairingsOnce = false);
  // Takes the roster a save merged, this copy's sides and "出" kept.
  void Reload(const GamePlayerEntryFile::Merged& merged);
  // Builds the player set, each side on the player of its ID (entry 0 when it is not there).
  void MakePlayerSetFor(const std::array<int, 2>& ids);
  bool IsMerged = false;
  // The current pairing's record, nullptr while games are not recorded or it has none yet.
  std::shared_ptr<GamePlayerEntryRecord> CurrentRecord();
  bool IsEditableRow(int row) const;
};
