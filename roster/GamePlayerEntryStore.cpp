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

void GamePlayerEntryStore::MacRestore() {
  ApplPreferences::MacRestore();
  const FolderItemPtr file = MacFileMake(false);
  IsUnreadable = file && BaseFile.present && Unreadable(*file, BaseFile.bytes);
}

std::optional<GamePlayerEntryFile::Merged> GamePlayerEntryStore::TakeMerged() {
  std::optional<GamePlayerEntryFile::Merged> taken = std::move(LastMerge);
  LastMerge.reset();
  return taken;
}

void GamePlayerEntryStore::MacSave() {
  LastMerge.reset();
  const FolderItemPtr file = MacFileMake(true);
  int lockError = 0;
  // Held through the save below, which shares it.
  const std::unique_ptr<FolderLock> lock = file ? LockFolderOf(*file, &lockError) : nullptr;
  if (file && !lock && lockError == EWOULDBLOCK) {
    SavePath = file->Path().string();
    SaveError = EWOULDBLOCK;
    return;
  }
  if (file) {
    // What was put there since this copy read or wrote the file is judged anew.
    if (const DiskCopy onDisk = ReadDiskCopy(file); !(onDisk == BaseFile))
      IsUnreadable = onDisk.present && Unreadable(*file, onDisk.bytes);
  }
  if (IsUnreadable) {
    if (const int error = SetAside(file)) {
      SavePath = file->Path().string();
      SaveError = error;
      return;
    }
    IsUnreadable = false;
  }
  ApplPreferences::MacSave();
  // The roster is saved after every recorded game, so the file holds what was written last, not
  // what was read at the start: a roster brought back to that must still be written.
  if (SaveError == 0) SavedData = ItsData;
  if (SaveError == 0 && PlayersLeftOut) {
    SaveError = EOVERFLOW;
    PlayersLeftOut = false;
  }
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
  for (int n = 1; n <= kMaxSetAsideNames; ++n) {
    const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    if (folder->Child(name)->Exists()) continue;
    if (file->MoveTo(*folder, name)) return 0;
    return errno != 0 ? errno : EIO;
  }
  return EEXIST;
}
