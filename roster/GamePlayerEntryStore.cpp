#include "roster/GamePlayerEntryStore.h"

#include <cerrno>

namespace {
constexpr int kMaxSetAsideNames = 1000;
}

GamePlayerEntryStore::GamePlayerEntryStore(const std::string& fileName, const std::string& creator)
    : ApplPreferences(fileName, creator) {}

void GamePlayerEntryStore::MacRestore() {
  ApplPreferences::MacRestore();
  IsUnreadable = false;
  const FolderItemPtr file = MacFileMake(false);
  // A device, FIFO or socket under the name is never written, so nothing needs to go aside.
  if (!file || file->Special()) return;
  // An empty file holds nothing to lose; anything else that is not ours would be overwritten.
  const std::optional<std::string> content = file->ReadAll(MaxFileBytes);
  IsUnreadable = !content || (!content->empty() && content->rfind("00", 0) != 0);
}

void GamePlayerEntryStore::MacSave() {
  if (IsUnreadable) {
    const FolderItemPtr file = MacFileMake(false);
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
