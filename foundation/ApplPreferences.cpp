#include "foundation/ApplPreferences.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/ShadowFiler.h"
#include "platform/Text.h"
#include "platform/Thread.h"

namespace {

const char kFileType[] = "PREF";
const char kHeader[] = "00";

int ToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<int>(v);
}

// The cause of a failed call, never 0: a failure is reported as one.
int LastError() { return errno != 0 ? errno : EIO; }

}  // namespace

ApplPreferences::ApplPreferences(const std::string& fileName, const std::string& creator) {
  ApplPreferences::Constructor(fileName, creator);
}

void ApplPreferences::Constructor(const std::string& fileName, const std::string& creator) {
  FileName = fileName;
  FileCreator = creator;
  ItsData.clear();
  SavedData.clear();
  BaseFile = {};
  BaseFileInData = std::string::npos;
  BaseData.clear();
  SetRanges.clear();
}

void ApplPreferences::Save() {
  SaveError = 0;
  if (StrComp(ItsData, SavedData, 0) != 0 || SaveMode > 0) MacSave();
}

void ApplPreferences::Restore() {
  ItsData.clear();
  MacRestore();
  SavedData = ItsData;
  SetRanges.clear();
}

void ApplPreferences::MacRestore() { TakeRestored(ReadDisk(MacFileMake(false))); }

void ApplPreferences::TakeRestored(DiskCopy found) {
  ItsData = DataIn(found).value_or(std::string());
  BaseData = ItsData;
  SetBaseFile(std::move(found));
}

void ApplPreferences::SetBaseFile(DiskCopy found) {
  BaseFileInData = std::string::npos;
  if (found.bytes && found.bytes->size() >= 2 && found.bytes->compare(0, 2, kHeader) == 0 &&
      found.bytes->size() - 2 <= BaseData.size() &&
      BaseData.compare(0, found.bytes->size() - 2, *found.bytes, 2) == 0) {
    BaseFileInData = found.bytes->size() - 2;
    found.bytes.reset();
  }
  BaseFile = std::move(found);
}

bool ApplPreferences::IsBaseFile(const DiskCopy& found) const {
  if (BaseFileInData == std::string::npos) return found == BaseFile;
  return found.present == BaseFile.present && found.bytes &&
         found.bytes->size() == BaseFileInData + 2 && found.bytes->compare(0, 2, kHeader) == 0 &&
         found.bytes->compare(2, std::string::npos, BaseData, 0, BaseFileInData) == 0;
}

ApplPreferences::DiskCopy ApplPreferences::ReadDisk(const FolderItemPtr& file) {
  return ReadDiskCopy(file);
}

int ApplPreferences::BeforeWrite(const FolderItemPtr&, DiskCopy&) { return 0; }

ApplPreferences::DiskCopy ApplPreferences::ReadDiskCopy(const FolderItemPtr& file) {
  DiskCopy copy;
  if (!file || !file->Exists()) return copy;
  copy.present = true;
  copy.bytes = file->ReadAll(MaxFileBytes);
  return copy;
}

std::optional<std::string> ApplPreferences::DataIn(const DiskCopy& copy) {
  if (!copy.present) return std::string();
  if (!copy.bytes) return std::nullopt;
  if (copy.bytes->size() < 3) return std::string();
  if (copy.bytes->compare(0, 2, kHeader) != 0) return std::nullopt;
  return copy.bytes->substr(2);
}

std::unique_ptr<FolderLock> ApplPreferences::LockFolderOf(const FolderItem& file, int* error) {
  *error = 0;
  const FolderItemPtr folder = file.Parent();
  return folder ? FolderLock::LockRunFolderIn(*folder, error) : nullptr;
}

std::string ApplPreferences::MergeData(const std::string& disk) {
  return MergeParts(disk, BaseData, ItsData, SetRanges);
}

std::string ApplPreferences::MergeParts(const std::string& disk, const std::string& base,
                                        const std::string& mine, const Ranges& set) {
  std::string merged = disk;
  if (merged.size() < mine.size()) merged += mine.substr(merged.size());
  for (const auto& [first, last] : set) {
    if (first > mine.size()) continue;
    const std::size_t length = std::min(last, mine.size()) - first;
    const std::string ours = mine.substr(first, length);
    const bool tail = last == std::string::npos;
    const std::string before =
        first > base.size() ? std::string() : base.substr(first, tail ? std::string::npos : length);
    if (ours == before) continue;
    // Whole ranges, so that a field is never made of digits from two writers.
    if (tail)
      merged = merged.substr(0, first) + ours;
    else
      merged.replace(first, length, ours);
  }
  return merged;
}

void ApplPreferences::MacSave() {
  const FolderItemPtr file = MacFileMake(true);
  if (!file) {
    SaveError = ENOENT;
    return;
  }
  SavePath = file->Path().string();
  // Another copy of the program holds the folder: its files are that copy's to write.
  int lockError = 0;
  std::unique_ptr<FolderLock> lock = LockFolderOf(*file, &lockError);
  if (!lock && lockError == EWOULDBLOCK) {
    SaveError = EWOULDBLOCK;
    return;
  }
  // Kept once the save is done: the copy holds the folder it writes to for as long as it runs,
  // whatever folder is at that path now (one made again, put back or linked anew).
  if (lock) HeldFolderLock = std::move(lock);
  // One read serves whatever the store judges by and the merge, so that both see the same file.
  DiskCopy onDisk = ReadDisk(file);
  if (const int error = BeforeWrite(file, onDisk)) {
    SaveError = error;
    return;
  }
  // A file this copy has not read (changed since, or new) is read first and this copy's changes go
  // onto it; one that is not ours to read is written over as before, and where there is nothing
  // (no file, or an empty one) this copy's data is written whole.
  if (!IsBaseFile(onDisk)) {
    if (onDisk.bytes && onDisk.bytes->size() > 2 && onDisk.bytes->compare(0, 2, kHeader) == 0) {
      std::string disk = std::move(*onDisk.bytes);
      disk.erase(0, 2);
      ItsData = MergeData(disk);
      BaseData = std::move(disk);
      onDisk = {true, std::nullopt};
      BaseFile = onDisk;
      BaseFileInData = BaseData.size();
    } else {
      SetBaseFile(std::move(onDisk));
    }
  }
  ShadowFiler::RemoveLeftShadows(file);
  ShadowFiler filer(file);
  const FolderItemPtr out = filer.RefShadowFile();
  if (!out) {
    // Status 0 is a name that takes no file, which is left alone on purpose.
    if (filer.RefStatus() != 0) SaveError = filer.RefStatus() == -3 ? EEXIST : ENOENT;
    return;
  }
  if (!out->CreateNew()) {
    SaveError = LastError();
    // Nothing of ours is there to throw away; a file someone else put under the name stays.
    if (!out->Exists()) filer.Abort();
    return;
  }
  // A write that fails (full disk, short write, failed close) must not reach the target: the
  // shadow is thrown away and the old file stays as it was.
  if (!out->WriteAll(kHeader + ItsData)) {
    SaveError = LastError();
    filer.Abort();
    return;
  }
  // Codes that cannot be set do not stop the commit: the shadow is new, so it carries no codes
  // but these, and a file without codes still reads as ours.
  out->SetMacCreator(FileCreator);
  out->SetMacType(kFileType);
  filer.CleanUp();
  if (filer.RefStatus() != 2) {
    SaveError = LastError();
    return;
  }
  BaseData = ItsData;
  BaseFile = {true, std::nullopt};
  BaseFileInData = BaseData.size();
  SetRanges.clear();
}

void ApplPreferences::SetRange(std::size_t first, std::size_t end) {
  SetRanges.insert({first, end});
}

void ApplPreferences::SetData(const std::string& data) {
  ItsData = data;
  SetRange(0, std::string::npos);
}

std::string ApplPreferences::GetData() { return ItsData; }

FolderItemPtr ApplPreferences::MacFileMake(bool forWriting) {
  const FolderItemPtr folder = PreferencesFolder();
  if (!folder) return nullptr;
  for (std::uint64_t n = 0;; ++n) {
    const FolderItemPtr candidate =
        folder->Child(n == 0 ? FileName : FileName + "_" + std::to_string(n));
    if (!candidate->Exists()) return forWriting ? candidate : nullptr;
    // Only codes other than ours make a file someone else's: copies and backups often drop them,
    // and a file system may keep none. A folder is nobody's preference file.
    const auto foreign = [](const std::optional<std::string>& code, const std::string& ours) {
      return code && !code->empty() && !EqualsIgnoreCase(*code, ours);
    };
    if (!candidate->Directory() && !foreign(candidate->MacCreator(), FileCreator) &&
        !foreign(candidate->MacType(), kFileType))
      return candidate;
    Thread::Yield();
  }
}

std::string ApplPreferences::VersionInfo() { return "2011-12-04,1"; }

FolderItemPtr ApplPreferences::WinFileMake(bool) { return nullptr; }

void ApplPreferences::WinSave() {}

void ApplPreferences::WinRestore() {}

// Positions below 1 read as nothing and write nothing (MidB alone would start them at byte 1).
std::string ApplPreferences::GetPartData(int pos, int len) {
  return pos < 1 ? std::string() : MidB(ItsData, pos, len);
}

void ApplPreferences::SetPartData(const std::string& part, int pos) {
  if (pos < 1) return;
  const std::int64_t end = std::int64_t{pos} - 1 + static_cast<std::int64_t>(part.size());
  if (end > static_cast<std::int64_t>(ItsData.size())) return;
  ItsData.replace(static_cast<std::size_t>(pos - 1), part.size(), part);
  SetRange(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(end));
}

bool ApplPreferences::DefaultData(const std::string& defaults) {
  if (defaults.size() <= ItsData.size()) return false;
  ItsData += defaults.substr(ItsData.size());
  // Defaults are no change of this copy's: a file that has the fields keeps its own.
  if (BaseData.size() < defaults.size()) BaseData += defaults.substr(BaseData.size());
  return true;
}

void ApplPreferences::SetPartInteger(int value, int pos, int len) {
  SetPartData(RightB(Format(value, "0000000000"), len), pos);
}

int ApplPreferences::GetPartInteger(int pos, int len) {
  return ToInt32(Val(GetPartData(pos, len)));
}

void ApplPreferences::SetPartBoolean(bool value, int pos) { SetPartData(value ? "1" : "0", pos); }

bool ApplPreferences::GetPartBoolean(int pos) { return GetPartData(pos, 1) != "0"; }

std::string ApplPreferences::GetTailData(int pos) {
  return pos < 1 ? std::string() : MidB(ItsData, pos);
}

void ApplPreferences::SetTailData(const std::string& part, int pos) {
  if (pos < 1 || static_cast<std::size_t>(pos - 1) > ItsData.size()) return;
  ItsData = ItsData.substr(0, static_cast<std::size_t>(pos - 1)) + part;
  SetRange(static_cast<std::size_t>(pos - 1), std::string::npos);
}

Color ApplPreferences::GetPartColor(int pos) {
  const std::string s = GetPartData(pos, 6);
  if (s.size() < 6) return Color(0, 0, 0);
  auto component = [&s](std::size_t at) { return ToInt32(Val("&H" + s.substr(at, 2))); };
  return Color(component(0), component(2), component(4));
}

void ApplPreferences::SetPartColor(Color c, int pos) {
  const std::uint32_t v = c.value();
  auto twoDigits = [](std::uint32_t component) { return RightB("00" + Hex(component & 0xFF), 2); };
  SetPartData(twoDigits(v >> 16) + twoDigits(v >> 8) + twoDigits(v), pos);
}

void ApplPreferences::SetSaveMode(int mode) { SaveMode = mode; }
