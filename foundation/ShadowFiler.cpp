#include "foundation/ShadowFiler.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "platform/Text.h"
#include "platform/Thread.h"

namespace {

void RemoveLastCharacter(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

// The record of a file: the device and directory that hold it (cut to the record's 16 and 32
// bits) and its name as a length byte and at most 63 bytes. Names stay UTF-8 here.
void FillRecord(MemoryBlock& record, const FolderItem& item) {
  record.fill(0);
  std::int16_t volume = 0;
  std::int32_t directory = 0;
  struct stat st {};
  if (const FolderItemPtr parent = item.Parent();
      parent && ::stat(parent->Path().c_str(), &st) == 0) {
    volume = static_cast<std::int16_t>(st.st_dev & 0xFFFF);
    directory = static_cast<std::int32_t>(st.st_ino & 0xFFFFFFFF);
  }
  std::memcpy(record.data(), &volume, sizeof volume);
  std::memcpy(record.data() + 2, &directory, sizeof directory);
  const std::string name = item.Name();
  const std::size_t length = name.size() < 63 ? name.size() : 63;
  record[6] = static_cast<std::uint8_t>(length);
  std::memcpy(record.data() + 7, name.data(), length);
}

FolderItemPtr FolderOf(const FolderItem& item) {
  if (FolderItemPtr parent = item.Parent()) return parent;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(item.Path(), ec);
  if (ec || !absolute.has_parent_path()) return nullptr;
  return std::make_shared<FolderItem>(absolute.parent_path());
}

// Removes the files in folder named prefix + base + six digits: shadows of that base.
void RemoveShadowsIn(const FolderItem& folder, const std::string& prefix, const std::string& base) {
  const std::string start = prefix + base;
  std::error_code ec;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder.Path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
    if (!std::all_of(name.end() - 6, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == std::filesystem::file_type::regular) {
      found.push_back(it->path());
    }
  }
  for (const std::filesystem::path& path : found) std::filesystem::remove(path, ec);
}

}  // namespace

ShadowFiler::ShadowFiler(FolderItemPtr target) { ShadowFiler::Constructor(std::move(target)); }

ShadowFiler::~ShadowFiler() { Release(); }

void ShadowFiler::Constructor(FolderItemPtr target) {
  Release();
  IsFsspAvail = false;
  ItsStatus = 0;
  // A device, FIFO or socket is no file to replace: linked to /dev/null, the name keeps nothing.
  if (!target || target->Directory() || target->Special()) return;
  ItsBaseFile = target->Resolved();
  const FolderItemPtr folder = FolderOf(*ItsBaseFile);
  if (!folder) {
    ItsStatus = -2;
    return;
  }
  std::string base = ItsBaseFile->Name();
  while (LenB(base) > kBaseNameBytes) {
    RemoveLastCharacter(base);
    Thread::Yield();
  }
  ItsTemporaryFolder = TemporaryItemsFolderFor(*ItsBaseFile);
  // Without the temporary-items folder the shadow hides beside the target: still on its file
  // system, so the commit stays a rename.
  const FolderItemPtr shadowFolder = ItsTemporaryFolder ? ItsTemporaryFolder : folder;
  const std::string prefix = ItsTemporaryFolder ? "" : ".";
  // Up to 900,001 names may be tried: each candidate is built in place, and only the one chosen
  // becomes a shared item.
  std::string name = prefix + base + "000000";
  const std::size_t digits = prefix.size() + base.size();
  for (int n = 1; n <= kLastCounter; ++n) {
    name.replace(digits, std::string::npos, Format(n, "000000"));
    const FolderItem candidate(shadowFolder->Path() / name);
    Thread::Yield();
    if (!ShadowNameTaken(candidate)) {
      ItsShadowFile = std::make_shared<FolderItem>(candidate);
      break;
    }
  }
  if (!ItsShadowFile) {
    ItsStatus = -3;
    return;
  }
  IsShadowAvail = true;
  ItsStatus = 1;
  TheFSSP1.reset(new (std::nothrow) MemoryBlock{});
  TheFSSP2.reset(new (std::nothrow) MemoryBlock{});
  IsFsspAvail = TheFSSP1 && TheFSSP2;
  if (!IsFsspAvail) ItsStatus = -1;
}

std::string ShadowFiler::VersionInfo() { return "2011-11-25,1"; }

FolderItemPtr ShadowFiler::RefShadowFile() { return IsShadowAvail ? ItsShadowFile : nullptr; }

bool ShadowFiler::RefShadowAvail() { return IsShadowAvail; }

void ShadowFiler::CleanUp() {
  if (ItsStatus == -2 || ItsStatus == -3) {
    Release();
    return;
  }
  int status = 2;
  int error = 0;
  if (IsShadowAvail && ItsShadowFile && ItsBaseFile && ItsShadowFile->Exists()) {
    bool committed = false;
    if (!ItsBaseFile->Exists()) {
      const FolderItemPtr folder = ItsBaseFile->Parent();
      committed = folder && ItsShadowFile->MoveTo(*folder, ItsBaseFile->Name());
    } else {
      ItsShadowFile->CopyPermissionsFrom(*ItsBaseFile);
      if (IsFsspAvail && TbExchangeFiles(ItsBaseFile, ItsShadowFile)) {
        ItsShadowFile->Delete();  // it holds the old content now
        committed = true;
      }
    }
    // Renaming over the target replaces it in one step, so the old content stays until the new
    // is in place.
    if (!committed) {
      std::error_code ec;
      std::filesystem::rename(ItsShadowFile->Path(), ItsBaseFile->Path(), ec);
      committed = !ec;
      error = ec.value();
    }
    if (!committed) {
      ItsShadowFile->Delete();
      status = 3;
    }
  }
  ItsStatus = status;
  Release();
  if (status == 3) errno = error != 0 ? error : EIO;
}

bool ShadowFiler::TbExchangeFiles(const FolderItemPtr& first, const FolderItemPtr& second) {
  if (!first || !second || !TheFSSP1 || !TheFSSP2) return false;
  FillRecord(*TheFSSP1, *first);
  FillRecord(*TheFSSP2, *second);
  return ExchangeFileContents(*first, *second);
}

void ShadowFiler::Abort() {
  if (IsShadowAvail && ItsShadowFile && ItsShadowFile->Exists()) ItsShadowFile->Delete();
  ItsStatus = 3;
  Release();
}

int ShadowFiler::RefStatus() { return ItsStatus; }

bool ShadowFiler::ShadowNameTaken(const FolderItem& candidate) { return candidate.Exists(); }

void ShadowFiler::RemoveLeftShadows(const FolderItemPtr& target) {
  if (!target || target->Directory() || target->Special()) return;
  const FolderItemPtr base = target->Resolved();
  const FolderItemPtr folder = FolderOf(*base);
  if (!folder) return;
  std::string name = base->Name();
  while (LenB(name) > kBaseNameBytes) RemoveLastCharacter(name);
  if (const FolderItemPtr temporary = TemporaryItemsFolderFor(*base)) {
    RemoveShadowsIn(*temporary, "", name);
    temporary->Delete();  // only when nothing else is left in it
  }
  RemoveShadowsIn(*folder, ".", name);
}

void ShadowFiler::Release() {
  ItsBaseFile = nullptr;
  ItsShadowFile = nullptr;
  IsShadowAvail = false;
  if (ItsTemporaryFolder) ItsTemporaryFolder->Delete();  // only an empty folder goes
  ItsTemporaryFolder = nullptr;
}
