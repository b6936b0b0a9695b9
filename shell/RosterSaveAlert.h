#pragma once
#include <string>

// The alert on the way out when the roster file could not be saved: which file, why in the
// interface's words, and the choice between another try and quitting without it.
namespace RosterSaveAlert {

// Asks the player; true for another try.
bool AskRetry(const std::string& file, int error);

}  // namespace RosterSaveAlert
