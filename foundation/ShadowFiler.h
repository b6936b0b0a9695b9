#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/FolderItem.h"

// A fixed-size record of raw bytes.
using MemoryBlock = std::array<std::uint8_t, 70>;

// Rewrites a file without putting the old one at risk: the caller writes the new content into a
// shadow file in the temporary-items folder of the target's file system, and CleanUp puts it in
// the target's place by exchanging the two files (or, failing that, renaming the shadow over the
// target). Without a shadow the caller is handed the target itself.
//
// Status (RefStatus): 1 shadow ready, -1 shadow ready without exchange records, 0 target is a
// folder, -2 no temporary-items folder, -3 no free shadow name, 2 committed, 3 abandoned.
class ShadowFiler {
 public:
  ShadowFiler() = default;
  explicit ShadowFiler(FolderItemPtr target);
  virtual ~ShadowFiler() = default;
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
};
