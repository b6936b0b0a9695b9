/*
 * Reads and writes single fields of the settings string held by ApplPreferences, each at a fixed
 * position. The fields are the quick-kick flag, one player-type digit per side, the Mac level, the
 * sound level letter, and the record window's open flag and offsets. Menu item indexes are turned
 * into stored digits here, and stored digits back into item indexes.
 */
#include "shell/SettingsString.h"

#include <algorithm>

#include "foundation/ApplPreferences.h"
#include "platform/Text.h"

namespace SettingsString {

// Fills in missing data from kDefaults.
void Complete(ApplPreferences& prefs) { prefs.DefaultData(kDefaults); }

bool QuickKick(ApplPreferences& prefs) { return prefs.GetPartData(kQuickKickPos, 1) == "1"; }

void SetQuickKick(ApplPreferences& prefs, bool on) {
  prefs.SetPartData(on ? "1" : "0", kQuickKickPos);
}

int StartupPlayerType(ApplPreferences& prefs, int side) {
  // Side 0 reads kFirstPlayerPos and side 1 the position after it.
  return prefs.GetPartInteger(kFirstPlayerPos + side, 1);
}

int ArrangementItem(ApplPreferences& prefs) {
  // One digit per side: "0" is a human, and 1 to 3 a Mac at that level. "02" gives item 0 and "20"
  // gives item 1; a pair such as "22" matches no item and gives -1.
  std::string pair = prefs.GetPartData(kFirstPlayerPos, 2);
  if (pair == "01" || pair == "02" || pair == "03") return 0;
  if (pair == "10" || pair == "20" || pair == "30") return 1;
  if (pair == "00") return 2;
  return -1;
}

void SetArrangement(ApplPreferences& prefs, int item) {
  // The Mac side takes the current level digit, so changing the arrangement keeps the chosen
  // level.
  std::string level = prefs.GetPartData(kMacLevelPos, 1);
  switch (item) {
    case 0: prefs.SetPartData("0" + level, kFirstPlayerPos); break;
    case 1: prefs.SetPartData(level + "0", kFirstPlayerPos); break;
    case 2: prefs.SetPartData("00", kFirstPlayerPos); break;
    default: break;
  }
}

int MacLevelItem(ApplPreferences& prefs) {
  std::string level = prefs.GetPartData(kMacLevelPos, 1);
  if (level == "1") return 0;
  if (level == "2") return 1;
  if (level == "3") return 2;
  return -1;
}

void SetMacLevel(ApplPreferences& prefs, int item) {
  // The menu has three level items; another index would need two digits.
  if (item < 0 || item > 2) return;
  // Example: item 1 becomes "2", which is written to the level field and to every side whose digit
  // is not "0".
  std::string digit = Format(item + 1, "0");
  prefs.SetPartData(digit, kMacLevelPos);
  for (int pos = kFirstPlayerPos; pos <= kFirstPlayerPos + 1; ++pos) {
    if (prefs.GetPartData(pos, 1) != "0") prefs.SetPartData(digit, pos);
  }
}

std::string SoundLevel(ApplPreferences& prefs) { return prefs.GetPartData(kSoundLevelPos, 1); }

void SetSoundLevel(ApplPreferences& prefs, const std::string& letter) {
  if (LenB(letter) == 1) prefs.SetPartData(letter, kSoundLevelPos);
}

bool RecordWindowOpen(ApplPreferences& prefs) { return prefs.GetPartBoolean(kRecordOpenPos); }

void SetRecordWindowOpen(ApplPreferences& prefs, bool open) {
  prefs.SetPartData(open ? "1" : "0", kRecordOpenPos);
}

namespace {

// Only 0000..9999 is ever written; a damaged field ("9e99") must not place the window beyond
// any coordinate.
double StoredOffset(ApplPreferences& prefs, int pos) {
  // A field that cannot be read is clamped into 0 to 9999 before the bias is taken off.
  return std::clamp(Val(prefs.GetPartData(pos, 4)), 0.0, 9999.0) - kOffsetBias;
}

}  // namespace

double RecordLeftOffset(ApplPreferences& prefs) { return StoredOffset(prefs, kRecordLeftPos); }

double RecordTopOffset(ApplPreferences& prefs) { return StoredOffset(prefs, kRecordTopPos); }

std::string FormatOffset(int offset) {
  // Adding the bias in long long cannot overflow even for offsets near the int limits. The sum is
  // then clamped to 0 to 9999 and written as four digits.
  long long stored = static_cast<long long>(offset) + kOffsetBias;
  return Format(static_cast<double>(std::clamp<long long>(stored, 0, 9999)), "0000");
}

void SetRecordOffsets(ApplPreferences& prefs, int left, int top) {
  prefs.SetPartData(FormatOffset(left), kRecordLeftPos);
  prefs.SetPartData(FormatOffset(top), kRecordTopPos);
}

void ResetRecordOffsets(ApplPreferences& prefs) {
  // Both offset fields get kResetOffset.
  prefs.SetPartData(kResetOffset, kRecordLeftPos);
  prefs.SetPartData(kResetOffset, kRecordTopPos);
}

}  // namespace SettingsString
