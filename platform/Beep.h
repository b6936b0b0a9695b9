#pragma once
#include <functional>

// The system alert sound that answers an invalid move. Tests count beeps through the hook.
void Beep();
void SetBeepHook(std::function<void()> hook);  // empty restores the real beep
