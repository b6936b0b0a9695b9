#include "roster/GamePlayerEntryStore.h"

namespace {
constexpr int kMaxSetAsideNames = 1000;
}

GamePlayerEntryStore::GamePlayerEntryStore(const std::string& fileName, const std::string& creator)
    : ApplPreferences(fileName, creator) {}

void GamePlayerEntryStore::MacRestore() {
  ApplPreferences::MacRestore();
  IsUnreadable = false;
  const FolderItemPtr file = MacFileMake(false);
  if (!file) return;
  // An empty file holds nothing to lose; anything else that is not ours would be overwritten.
  const std::optional<std::string> content = file->ReadAll();
  IsUnreadable = !content || (!content->empty() && content->rfind("00", 0) != 0);
}

void GamePlayerEntryStore::MacSave() {
  if (IsUnreadable) {
    const FolderItemPtr file = MacFileMake(false);
    const FolderItemPtr folder = file ? file->Parent() : nullptr;
    if (file && folder) {
      const std::string base = file->Name() + ".unreadable";
      for (int n = 1; n <= kMaxSetAsideNames && IsUnreadable; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (folder->Child(name)->Exists()) continue;
        if (file->MoveTo(*folder, name)) {
          IsUnreadable = false;
          ItsSetAsideName = name;
        }
      }
    }
    // The file that is not ours stays where it was, untouched, when it could not be moved.
    if (IsUnreadable && file && file->Exists()) return;
    IsUnreadable = false;
  }
  ApplPreferences::MacSave();
}
