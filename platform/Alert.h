#pragma once
#include <string>

// A message the player must read before the program goes on (why it cannot start, say): a modal
// box under the application's name with the text and one button; returns when it is closed.
void ShowAlert(const std::string& text);
