// Takes arbitrary bytes as the settings file and runs it through what the main window does with
// it: restore, completion with the defaults, the readers, a sequence of the writers the menus and
// the record window call (arguments in and out of their ranges), then save and restore as a quit
// and the next start do. Nothing may crash or overflow, no writer may change the string's length,
// every reader stays in its range, and what is saved restores to the same string.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/ApplPreferences.h"
#include "foundation/SoundPlayer.h"
#include "platform/FolderItem.h"
#include "shell/SettingsString.h"

namespace {

const char kFileName[] = "RuvakiSendoruの設定";
const char kCreator[] = "RvSd";

void Check(bool ok) {
  if (!ok) std::abort();
}

void ReadAll(ApplPreferences& prefs) {
  SettingsString::QuickKick(prefs);
  for (int side = 0; side < 2; ++side) {
    const int type = SettingsString::StartupPlayerType(prefs, side);
    Check(type >= 0 && type <= 9);
  }
  const int arrangement = SettingsString::ArrangementItem(prefs);
  Check(arrangement >= -1 && arrangement <= 2);
  const int level = SettingsString::MacLevelItem(prefs);
  Check(level >= -1 && level <= 2);
  Check(SettingsString::SoundLevel(prefs).size() <= 1);
  SettingsString::RecordWindowOpen(prefs);
  for (double offset :
       {SettingsString::RecordLeftOffset(prefs), SettingsString::RecordTopOffset(prefs)})
    Check(offset >= -SettingsString::kOffsetBias && offset <= 9999 - SettingsString::kOffsetBias);
}

void CheckSavedAsHeld(ApplPreferences& prefs) {
  prefs.Save();
  ApplPreferences again(kFileName, kCreator);
  again.Restore();
  Check(again.GetData() == prefs.GetData());
}

}  // namespace

// The preferences folder lives in a fresh folder on a memory file system for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::string folder = [] {
    char pattern[] = "/dev/shm/rs-settings-fuzz-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string stored = in.ConsumeRandomLengthString(64);
  const FolderItemPtr file = PreferencesFolder()->Child(kFileName);
  Check(file->WriteAll(stored));
  file->SetMacType("PREF");
  file->SetMacCreator(kCreator);

  ApplPreferences prefs(kFileName, kCreator);
  prefs.Restore();
  const bool ours = stored.size() >= 3 && stored.compare(0, 2, "00") == 0;
  Check(prefs.GetData() == (ours ? stored.substr(2) : std::string()));

  const std::string restored = prefs.GetData();
  SettingsString::Complete(prefs);
  const std::string completed = prefs.GetData();
  const std::size_t length = completed.size();
  Check(length >= sizeof SettingsString::kDefaults - 1);
  Check(completed.compare(0, restored.size(), restored) == 0);
  ReadAll(prefs);

  SoundPlayer player;
  player.RestoreData(SettingsString::SoundLevel(prefs));
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 0: SettingsString::SetQuickKick(prefs, in.ConsumeBool()); break;
      case 1: SettingsString::SetArrangement(prefs, in.ConsumeIntegralInRange(-2, 4)); break;
      case 2: SettingsString::SetMacLevel(prefs, in.ConsumeIntegralInRange(-2, 4)); break;
      case 3:
        player.SetVolume(in.ConsumeIntegralInRange(-2, 11));
        SettingsString::SetSoundLevel(prefs, player.SaveData());
        break;
      case 4: SettingsString::SetSoundLevel(prefs, in.ConsumeRandomLengthString(3)); break;
      case 5: SettingsString::SetRecordWindowOpen(prefs, in.ConsumeBool()); break;
      case 6: {
        const int left = in.ConsumeIntegral<int>();
        SettingsString::SetRecordOffsets(prefs, left, in.ConsumeIntegral<int>());
        break;
      }
      default: SettingsString::ResetRecordOffsets(prefs); break;
    }
    Check(prefs.GetData().size() == length);
    ReadAll(prefs);
  }
  CheckSavedAsHeld(prefs);
  return 0;
}
