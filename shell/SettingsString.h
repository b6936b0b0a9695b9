#pragma once
#include <string>

class ApplPreferences;

// The main window's settings, kept as one string of fixed byte positions in the application's
// store. Every reader tolerates a short or odd string; every writer writes exactly the width of its
// position, so the string never changes length.
namespace SettingsString {

inline constexpr char kDefaults[] = "03031050305030";

inline constexpr int kQuickKickPos = 1;
inline constexpr int kFirstPlayerPos = 2;  // side 1 at kFirstPlayerPos + 1
inline constexpr int kMacLevelPos = 4;
inline constexpr int kSoundLevelPos = 5;
inline constexpr int kRecordOpenPos = 6;
inline constexpr int kRecordLeftPos = 7;
inline constexpr int kRecordTopPos = 11;

// The record window's offsets are stored as offset + 5000 in four digits.
inline constexpr int kOffsetBias = 5000;
inline constexpr char kResetOffset[] = "5030";

void Complete(ApplPreferences& prefs);

bool QuickKick(ApplPreferences& prefs);
void SetQuickKick(ApplPreferences& prefs, bool on);

// The start-up player type of a side (0 a person, 1..3 a computer level); non-digits read 0.
int StartupPlayerType(ApplPreferences& prefs, int side);

// Which "起動時" item carries the check mark: 0 "人間が先手", 1 "Macが先手", 2 "人間対人間",
// -1 none.
int ArrangementItem(ApplPreferences& prefs);
void SetArrangement(ApplPreferences& prefs, int item);

// Which level item carries the check mark: 0 "弱Mac", 1 "並Mac", 2 "強Mac", -1 none.
int MacLevelItem(ApplPreferences& prefs);
void SetMacLevel(ApplPreferences& prefs, int item);

std::string SoundLevel(ApplPreferences& prefs);
void SetSoundLevel(ApplPreferences& prefs, const std::string& letter);

bool RecordWindowOpen(ApplPreferences& prefs);
void SetRecordWindowOpen(ApplPreferences& prefs, bool open);

// The record window's stored offset from the main window, -5000..4999; text that is no number
// reads as -5000.
double RecordLeftOffset(ApplPreferences& prefs);
double RecordTopOffset(ApplPreferences& prefs);
void SetRecordOffsets(ApplPreferences& prefs, int left, int top);
void ResetRecordOffsets(ApplPreferences& prefs);

// Four digits for an offset; offsets beyond -5000..4999 are clamped so the field keeps its width.
std::string FormatOffset(int offset);

}  // namespace SettingsString
