#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FolderItem.h"

// A fixed-size record of raw bytes.
using MemoryBlock = std::array<std::uint8_t, 70>;

// Rewrites a file without putting the old one at risk: the caller creates and writes the new
// content into a shadow file on the target's own file system, in its folder's temporary-items
// folder or, when that cannot be had, hidden beside the target. CleanUp puts the shadow in the
// target's place by exchanging the two files (or, failing that, renaming the shadow over the
// target); a commit that fails throws the shadow away and leaves the target as it was. The target
// is never written in place: without a shadow the caller gets nothing to write. A target that is a
// symbolic link is replaced where the link points, and the replacement keeps the target's
// permission bits.
//
// The caller holds the lock of the folder it saves in (FolderLock) from RemoveLeftShadows to
// CleanUp or Abort, so that no other save takes its shadow for a leftover; the filer takes none
// itself, which would leave a folder of the program's own wherever a linked file leads. At the end
// the temporary-items folder goes when it is empty. Shadows that killed saves left behind are
// removed by RemoveLeftShadows, which a save calls first.
//
// Status (RefStatus): 1 shadow ready, -1 shadow ready without exchange records, 0 target is a
// folder or leads to a device, FIFO or socket (nothing to write, nothing touched), -2 no folder for
// the target, -3 no free shadow name, 2 committed, 3 abandoned (also a commit that failed, which
// leaves its cause in errno). A filer that never had a shadow keeps its status through CleanUp, so
// a save that wrote nothing does not read as committed.
class ShadowFiler {
 public:
  ShadowFiler() = default;
  explicit ShadowFiler(FolderItemPtr target);
  virtual ~ShadowFiler();
  ShadowFiler(const ShadowFiler&) = delete;
  ShadowFiler& operator=(const ShadowFiler&) = delete;

  virtual void Constructor(FolderItemPtr target);
  virtual std::string VersionInfo();
  virtual FolderItemPtr RefShadowFile();
  virtual bool RefShadowAvail();
  virtual void CleanUp();

 protected:
  virtual bool TbExchangeFiles(const FolderItemPtr& first, const FolderItemPtr& second);

 public:
  virtual void Abort();
  virtual int RefStatus();

  // Longest base name of a shadow, in bytes, before its six-digit counter.
  static constexpr int kBaseNameBytes = 25;
  static constexpr int kLastCounter = 900001;

  // Removes the target's shadows that saves killed before their end left behind, in both places a
  // shadow may live.
  static void RemoveLeftShadows(const FolderItemPtr& target);

 protected:
  // Whether a candidate shadow name is already taken; tests stand in for a crowded folder here.
  virtual bool ShadowNameTaken(const FolderItem& candidate);

  FolderItemPtr ItsBaseFile;
  FolderItemPtr ItsShadowFile;
  bool IsShadowAvail = false;
  int ItsStatus = 0;
  std::unique_ptr<MemoryBlock> TheFSSP1;
  std::unique_ptr<MemoryBlock> TheFSSP2;
  bool IsFsspAvail = false;

 private:
  // Lets go of the files and the lock; the temporary-items folder goes when nothing is left in it.
  void Release();

  FolderItemPtr ItsTemporaryFolder;
};
