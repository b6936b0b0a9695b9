#include "foundation/ShadowFiler.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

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
  if (const FolderItemPtr parent = item.Parent(); parent && ::stat(parent->Path().c_str(), &st) == 0) {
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

}  // namespace

ShadowFiler::ShadowFiler(FolderItemPtr target) { ShadowFiler::Constructor(std::move(target)); }

void ShadowFiler::Constructor(FolderItemPtr target) {
  IsShadowAvail = false;
  IsFsspAvail = false;
  ItsShadowFile = nullptr;
  ItsBaseFile = nullptr;
  ItsStatus = 0;
  if (!target || target->Directory()) return;
  ItsBaseFile = target;
  const FolderItemPtr temporary = TemporaryItemsFolderFor(*target);
  if (!temporary) {
    ItsStatus = -2;
    return;
  }
  std::string base = target->Name();
  while (LenB(base) > kBaseNameBytes) {
    RemoveLastCharacter(base);
    Thread::Yield();
  }
  // Up to 900,001 names may be tried: each candidate is built in place, and only the one chosen
  // becomes a shared item.
  const std::filesystem::path folder = temporary->Path();
  std::string name = base + "000000";
  const std::size_t digits = base.size();
  for (int n = 1; n <= kLastCounter; ++n) {
    name.replace(digits, std::string::npos, Format(n, "000000"));
    const FolderItem candidate(folder / name);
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

FolderItemPtr ShadowFiler::RefShadowFile() { return IsShadowAvail ? ItsShadowFile : ItsBaseFile; }

bool ShadowFiler::RefShadowAvail() { return IsShadowAvail; }

void ShadowFiler::CleanUp() {
  if (IsShadowAvail && ItsShadowFile && ItsBaseFile && ItsShadowFile->Exists()) {
    bool inPlace = false;
    if (!ItsBaseFile->Exists()) {
      const FolderItemPtr folder = ItsBaseFile->Parent();
      inPlace = folder && ItsShadowFile->MoveTo(*folder, ItsBaseFile->Name());
    } else if (IsFsspAvail && TbExchangeFiles(ItsBaseFile, ItsShadowFile)) {
      ItsShadowFile->Delete();
      inPlace = true;
    }
    // Renaming over the target replaces it in one step, so the old content stays until the new
    // is in place. Should even that fail, the new content is left in the shadow.
    if (!inPlace) {
      std::error_code ec;
      std::filesystem::rename(ItsShadowFile->Path(), ItsBaseFile->Path(), ec);
    }
  }
  ItsBaseFile = nullptr;
  ItsShadowFile = nullptr;
  IsShadowAvail = false;
  ItsStatus = 2;
}

bool ShadowFiler::TbExchangeFiles(const FolderItemPtr& first, const FolderItemPtr& second) {
  if (!first || !second || !TheFSSP1 || !TheFSSP2) return false;
  FillRecord(*TheFSSP1, *first);
  FillRecord(*TheFSSP2, *second);
  return ExchangeFileContents(*first, *second);
}

void ShadowFiler::Abort() {
  if (IsShadowAvail && ItsShadowFile && ItsShadowFile->Exists()) ItsShadowFile->Delete();
  ItsBaseFile = nullptr;
  ItsShadowFile = nullptr;
  IsShadowAvail = false;
  ItsStatus = 3;
}

int ShadowFiler::RefStatus() { return ItsStatus; }

bool ShadowFiler::ShadowNameTaken(const FolderItem& candidate) { return candidate.Exists(); }
