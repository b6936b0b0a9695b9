#pragma once

// Modifier state at the time of the call.
namespace Keyboard {
bool OptionKey();  // Alt
bool ControlKey();
bool ShiftKey();
bool CommandKey();                          // Ctrl here: the menu shortcuts' modifier
void SetOverrideForTesting(int optionKey);  // -1 real state, 0 up, 1 down
}  // namespace Keyboard
