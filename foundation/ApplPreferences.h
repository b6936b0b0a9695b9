#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/Color.h"
#include "platform/FolderItem.h"

// A preference store: one string of bytes, read and written whole or in parts addressed by 1-based
// byte position and length, kept in a file of the user's preferences folder (type "PREF", the
// given creator, content "00" followed by the data). The file is the first of FileName,
// FileName_1, FileName_2 ... that is missing or is ours. A file is ours unless it carries another
// program's codes (a file copied without its codes is ours); other programs' files and folders are
// passed over. Save writes only when the data differs from what Restore read, unless SaveMode is
// above 0, and writes through a ShadowFiler so the old file stays whole until the new one is
// complete.
//
// Only a regular file of at most MaxFileBytes is read; anything else under the name reads as no
// data. A name that leads to a device, FIFO or socket (a file linked to /dev/null, say) is left
// alone: Save writes nothing there.
//
// A save never writes over a file this copy has not read: the store keeps the file as this copy
// last read or wrote it, and when the file on disk differs from that (another writer, a backup put
// back, a file that appeared after the start) this copy's changes are merged onto what is on disk
// (MergeData); the merge is written and becomes the store's data. While another process holds the
// lock of the file's folder (another copy of the program) Save writes nothing and reports
// EWOULDBLOCK.
//
// Save reports nothing itself; RefSaveError tells afterwards what stopped it, RefSavePath where it
// wrote or meant to.
class ApplPreferences {
 public:
  ApplPreferences() = default;
  ApplPreferences(const std::string& fileName, const std::string& creator);
  virtual ~ApplPreferences() = default;
  ApplPreferences(const ApplPreferences&) = delete;
  ApplPreferences& operator=(const ApplPreferences&) = delete;

  virtual void Constructor(const std::string& fileName, const std::string& creator);
  virtual void Save();
  virtual void Restore();

 protected:
  virtual void MacRestore();
  virtual void MacSave();

 public:
  virtual void SetData(const std::string& data);
  virtual std::string GetData();

 protected:
  virtual FolderItemPtr MacFileMake(bool forWriting);

 public:
  virtual std::string VersionInfo();

 protected:
  virtual FolderItemPtr WinFileMake(bool forWriting);
  virtual void WinSave();
  virtual void WinRestore();

 public:
  virtual std::string GetPartData(int pos, int len);
  virtual void SetPartData(const std::string& part, int pos);
  virtual bool DefaultData(const std::string& defaults);
  virtual void SetPartInteger(int value, int pos, int len);
  virtual int GetPartInteger(int pos, int len);
  virtual void SetPartBoolean(bool value, int pos);
  virtual bool GetPartBoolean(int pos);
  virtual std::string GetTailData(int pos);
  virtual void SetTailData(const std::string& part, int pos);
  virtual Color GetPartColor(int pos);
  virtual void SetPartColor(Color c, int pos);
  virtual void SetSaveMode(int mode);

  // Far above any real store; a bigger file is taken for something else.
  static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20;

  // The byte ranges of the data this copy set, as [first, end); end npos for a tail.
  using Ranges = std::set<std::pair<std::size_t, std::size_t>>;

  // The settings' merge: this copy's set ranges whose bytes differ from base are laid whole over
  // the disk's data; everything else is the disk's, and where the disk's data is shorter than
  // mine the rest is mine (fields the other file lacks).
  static std::string MergeParts(const std::string& disk, const std::string& base,
                                const std::string& mine, const Ranges& set);

  // The system's error number of what kept the last Save from reaching the disk; 0 when it
  // reached it or had nothing to write (no change, or a device, FIFO or socket under the name).
  int RefSaveError() const { return SaveError; }
  // The file the last Save wrote or meant to write; empty before the first or without a
  // preferences folder.
  const std::string& RefSavePath() const { return SavePath; }

 protected:
  // A file as it was found: whether anything was under the name, and its bytes when they could be
  // read (a regular file within MaxFileBytes).
  struct DiskCopy {
    bool present = false;
    std::optional<std::string> bytes;
    bool operator==(const DiskCopy&) const = default;
  };
  static DiskCopy ReadDiskCopy(const FolderItemPtr& file);
  // The one read of the file that a restore, or a save, judges and merges by.
  virtual DiskCopy ReadDisk(const FolderItemPtr& file);
  // The store's data in a file's bytes; nullopt when they are not ours to read (no "00" header).
  static std::optional<std::string> DataIn(const DiskCopy& copy);
  // Takes what a restore read: the data, and the file as this copy's base.
  void TakeRestored(DiskCopy found);
  // Whether found is the file as this copy last read or wrote it.
  bool IsBaseFile(const DiskCopy& found) const;
  // What a save found under the file's name, before it merges and writes: a store that keeps such
  // a file from being written over moves it aside here, and found then holds nothing. 0 to go on,
  // else the error that stops the save.
  virtual int BeforeWrite(const FolderItemPtr& file, DiskCopy& found);
  // The lock of the folder that holds file, when it can be had at once; EWOULDBLOCK in *error while
  // another process holds it.
  static std::unique_ptr<FolderLock> LockFolderOf(const FolderItem& file, int* error);

  // This copy's data merged onto disk, the data of a file that changed since this copy last read
  // or wrote it. The settings' merge by default (MergeParts).
  virtual std::string MergeData(const std::string& disk);

  std::string FileName;
  std::string FileCreator;
  std::string ItsData;
  std::string SavedData;
  int SaveMode = 0;
  int SaveError = 0;
  std::string SavePath;
  // The data as of the file this copy last read or wrote (with the defaults appended since, which
  // are no change), and the ranges this copy has set since.
  std::string BaseData;
  Ranges SetRanges;
  // The lock of the folder the last save wrote to, held from then on.
  std::unique_ptr<FolderLock> HeldFolderLock;

 private:
  void SetRange(std::size_t first, std::size_t end);
  void SetBaseFile(DiskCopy found);

  // The file as this copy last read or wrote it, kept once: where it is the header and the first
  // BaseFileInData bytes of BaseData, as that, else as BaseFile's own bytes.
  DiskCopy BaseFile;
  std::size_t BaseFileInData = std::string::npos;
};
