#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/Picture.h"
#include "platform/Sound.h"

class FolderItem;
using FolderItemPtr = std::shared_ptr<FolderItem>;

// A file or folder by path. Whole-file reads and writes are byte-exact. The four-letter type and
// creator codes are kept as extended attributes; on a file system without them every file counts
// as ours (MacType/MacCreator return nullopt).
class FolderItem {
 public:
  explicit FolderItem(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }
  std::string Name() const;  // UTF-8
  bool Exists() const;
  bool Directory() const;
  FolderItemPtr Child(const std::string& name) const;
  FolderItemPtr Parent() const;  // nullptr at the root

  std::optional<std::string> MacType() const;     // "" when the file has none
  std::optional<std::string> MacCreator() const;
  bool SetMacType(const std::string& code);
  bool SetMacCreator(const std::string& code);

  bool Delete();  // a file or an empty folder
  // Moves this file into folder under name; fails when something is there already. After a move
  // the item names the file at its new place.
  bool MoveTo(const FolderItem& folder, const std::string& name);
  bool CreateAsFolder();

  // The whole content; nullopt when the file cannot be opened or read.
  std::optional<std::string> ReadAll() const;
  // Creates or truncates the file and writes data, flushed and synced; false on any failure.
  bool WriteAll(const std::string& data);

  PicturePtr OpenAsPicture() const;
  SoundPtr OpenAsSound() const;

 private:
  std::filesystem::path path_;
};

// The user's preferences folder: $XDG_CONFIG_HOME, else ~/.config; created when missing.
FolderItemPtr PreferencesFolder();
// A folder for temporary items on the same file system as target (beside it); created when
// missing; nullptr when it cannot be had.
FolderItemPtr TemporaryItemsFolderFor(const FolderItem& target);
// Exchanges the contents of two files of one file system atomically; false when the system
// cannot (the files are left as they were).
bool ExchangeFileContents(const FolderItem& a, const FolderItem& b);
// The running executable.
FolderItemPtr ExecutableFile();

namespace FilesForTesting {
void SetExecutablePath(std::optional<std::filesystem::path> path);
void SetExchangeFails(bool fails);
void SetWriteFailsAfter(std::optional<std::size_t> bytes);  // simulates a full disk
}  // namespace FilesForTesting
