#pragma once
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/OwnFolder.h"
#include "platform/Picture.h"
#include "platform/Sound.h"

class FolderItem;
using FolderItemPtr = std::shared_ptr<FolderItem>;

// A file or folder by path. Whole-file reads and writes are byte-exact. The four-letter type and
// creator codes are kept as extended attributes, which copies and backups often drop: MacType and
// MacCreator return "" when the file carries no code, and nullopt on a file system without them.
class FolderItem {
 public:
  explicit FolderItem(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }
  std::string Name() const;  // UTF-8
  bool Exists() const;
  bool Directory() const;
  // True when the path leads (through links) to a device, a FIFO or a socket: something that is
  // neither a regular file nor a folder, which is never read or replaced as a file.
  bool Special() const;
  FolderItemPtr Child(const std::string& name) const;
  FolderItemPtr Parent() const;  // nullptr at the root
  // The item the path finally names, symbolic links followed; this item's path when it is no link.
  FolderItemPtr Resolved() const;

  std::optional<std::string> MacType() const;  // "" when the file has none
  std::optional<std::string> MacCreator() const;
  bool SetMacType(const std::string& code);
  bool SetMacCreator(const std::string& code);

  bool Delete();  // a file or an empty folder
  // Moves this file into folder under name; fails when something is there already (errno EEXIST).
  // After a move the item names the file at its new place.
  bool MoveTo(const FolderItem& folder, const std::string& name);
  bool CreateAsFolder();
  // Creates the file, empty; false when anything is there already or it cannot be created.
  bool CreateNew();
  // Gives this file the permission bits of other.
  bool CopyPermissionsFrom(const FolderItem& other);

  // The whole content; nullopt when the file cannot be opened or read, when it is not a regular
  // file (a device, FIFO, socket or folder; opening never blocks), or when it holds more than
  // maxBytes.
  std::optional<std::string> ReadAll(
      std::size_t maxBytes = std::numeric_limits<std::size_t>::max()) const;
  // A descriptor open for reading on the file as ReadAll opens it, for a reader that takes only
  // what it needs; none where ReadAll would give nullopt before reading.
  Descriptor OpenForReading(std::size_t maxBytes) const;
  // Creates or truncates the file and writes data, flushed and synced; false on any failure, with
  // errno at its cause (as CreateNew leaves it too).
  bool WriteAll(const std::string& data);

  PicturePtr OpenAsPicture() const;
  SoundPtr OpenAsSound() const;

 private:
  std::filesystem::path path_;
};

// The lock of a folder that only the user's own copies of the program take part in: `flock` on a
// folder of the program's own (OwnFolder.h), never on a folder that other programs and users may
// share and lock. Processes that ask for the same lock take turns; a process that dies lets go of
// its lock. Within one process the lock is shared: asking again while it is held gets it at once.
class FolderLock {
 public:
  // The program's own folder in a folder it saves in; older copies look for it by this name.
  static constexpr char FolderName[] = ".RuvakiSendoru-run";

  // Makes and locks FolderName in folder; nullptr when it is not had, with the system's reason in
  // *error (EWOULDBLOCK: another process holds it).
  static std::unique_ptr<FolderLock> LockRunFolderIn(const FolderItem& folder,
                                                     int* error = nullptr);
  // Makes and locks the folder of the program's own at place; nullptr, with the reason in
  // *failure, when it is not had.
  static std::unique_ptr<FolderLock> LockOwnFolder(const OwnPlace& place,
                                                   OwnFailure* failure = nullptr);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // The locked folder, open while the lock is held: a place of the user's alone.
  int Folder() const;

 private:
  using Key = std::pair<dev_t, ino_t>;
  explicit FolderLock(Key key) : key_(key) {}
  Key key_;
};

// The user's preferences folder: $XDG_CONFIG_HOME, else ~/.config; created (0700, as any folder
// above it that is missing) when missing.
FolderItemPtr PreferencesFolder();
// The user's folder for state that outlives a run: $XDG_STATE_HOME, else ~/.local/state; not
// created here. nullptr without a home.
FolderItemPtr StateFolder();
// Makes folder and whatever folders above it are missing, each 0700 as the XDG convention asks;
// folders already there keep their modes. 0, or the error number of what failed.
int MakeFolders(const std::filesystem::path& folder);
// A folder for temporary items on the same file system as target (beside it); created when
// missing; nullptr when it cannot be had there (a file holds its name, the folder is read-only).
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
void SetCodesFail(bool fails);  // a file system that refuses type and creator codes
void SetNoReplaceUnsupported(bool unsupported);  // a file system that cannot refuse to replace
}  // namespace FilesForTesting
