#include "roster/GamePlayerEntryStore.h"

#include <cerrno>

namespace {
constexpr int kMaxSetAsideNames = 1000;

// An empty file holds nothing to lose; anything else that is not ours would be overwritten. A
// device, FIFO or socket under the name is never written, so nothing needs to go aside.
bool Unreadable(const FolderItem& file, const std::optional<std::string>& content) {
  if (file.Special()) return false;
  return !content || (!content->empty() && content->rfind("00", 0) != 0);
}
}  // namespace

GamePlayerEntryStore::GamePlayerEntryStore(const std::string& fileName, const std::string& creator)
    : ApplPreferences(fileName, creator) {}

void GamePlayerEntryStore::Save() {
  // The roster is saved after every recorded game, so the file holds what was written last, not
  // what was read at the start: a roster brought back to that must still be written.
  SaveError = 0;
  if (ItsData != BaseData || SaveMode > 0) MacSave();
}

void GamePlayerEntryStore::Restore() {
  ApplPreferences::Restore();
  // Save compares with the base; a second copy of a big roster would only cost memory.
  SavedData = std::string();
}

std::optional<GamePlayerEntryFile::Merged> GamePlayerEntryStore::TakeMerged() {
  std::optional<GamePlayerEntryFile::Merged> taken = std::move(LastMerge);
  LastMerge.reset();
  return taken;
}

void GamePlayerEntryStore::MacRestore() {
  const FolderItemPtr file = MacFileMake(false);
  DiskCopy found = ReadDisk(file);
  IsUnreadable = file && found.present && Unreadable(*file, found.bytes);
  TakeRestored(std::move(found));
}

void GamePlayerEntryStore::MacSave() {
  LastMerge.reset();
  ApplPreferences::MacSave();
  if (SaveError == 0 && PlayersLeftOut) {
    SaveError = EOVERFLOW;
    PlayersLeftOut = false;
  }
}

int GamePlayerEntryStore::BeforeWrite(const FolderItemPtr& file, DiskCopy& found) {
  // What was put there since this copy read or wrote the file is judged anew.
  if (!IsBaseFile(found)) IsUnreadable = found.present && Unreadable(*file, found.bytes);
  if (!IsUnreadable) return 0;
  if (const int error = SetAside(file)) return error;
  IsUnreadable = false;
  found = {};
  return 0;
}

std::string GamePlayerEntryStore::MergeData(const std::string& disk) {
  GamePlayerEntryFile::Merged merged = GamePlayerEntryFile::Merge(
      GamePlayerEntryFile::Read(disk), GamePlayerEntryFile::Read(BaseData),
      GamePlayerEntryFile::Read(ItsData), MacPlayers);
  if (!merged.unsaved.empty()) PlayersLeftOut = true;
  std::string text = std::move(merged.text);
  merged.text = std::string();
  if (text != ItsData) LastMerge = std::move(merged);
  return text;
}

int GamePlayerEntryStore::SetAside(const FolderItemPtr& file) {
  if (!file || !file->Exists()) return 0;
  const FolderItemPtr folder = file->Parent();
  if (!folder) return ENOENT;
  const std::string base = file->Name() + ".unreadable";
  // Moved as an item of its own: a moved item names its new place, and the save goes on to write
  // under file's name.
  const FolderItemPtr moving = folder->Child(file->Name());
  for (int n = 1; n <= kMaxSetAsideNames; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (folder->Child(name)->Exists()) continue;
    if (moving->MoveTo(*folder, name)) return 0;
    return errno != 0 ? errno : EIO;
  }
  return EEXIST;
}
