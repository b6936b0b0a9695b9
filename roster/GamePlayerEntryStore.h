#pragma once
#include <optional>
#include <string>

#include "foundation/ApplPreferences.h"
#include "roster/GamePlayerEntryFile.h"

// The record store of the roster-and-records file. Beyond the preference store it keeps a file
// it cannot read as its own (unreadable, too big, or without the "00" header) from being
// overwritten: before its first write such a file is moved aside, beside it, under the name
// followed by ".unreadable" (then ".unreadable-2", ...); so is such a file found at a save in place
// of the one this copy last read or wrote. When the file cannot be moved aside nothing is written,
// and the save counts as failed. Save compares the data with the file as this copy last read or
// wrote it (the preference store compares with what it read at the start), and keeps no other
// copy of it. A file that changed since this copy last read or wrote it is merged as a roster
// (GamePlayerEntryFile::Merge); a player of this copy the merge had to leave out (no ID left)
// makes the save report EOVERFLOW once the rest is on disk.
class GamePlayerEntryStore : public ApplPreferences {
 public:
  GamePlayerEntryStore(const std::string& fileName, const std::string& creator);

  void Save() override;
  void Restore() override;
  // The computer players that records may name besides the roster's players: IDs -1..-count.
  void SetMacPlayers(int count) { MacPlayers = count; }
  // The roster the last Save's merge made where it differs from the data saved, taken once.
  std::optional<GamePlayerEntryFile::Merged> TakeMerged();

 protected:
  void MacRestore() override;
  void MacSave() override;
  int BeforeWrite(const FolderItemPtr& file, DiskCopy& found) override;
  std::string MergeData(const std::string& disk) override;

  bool IsUnreadable = false;

 private:
  // 0 when file is out of the way (moved aside, or no longer there), else the system's error
  // number of what kept it there.
  int SetAside(const FolderItemPtr& file);

  int MacPlayers = 0;
  std::optional<GamePlayerEntryFile::Merged> LastMerge;
  bool PlayersLeftOut = false;
};
