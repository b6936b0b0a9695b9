#pragma once

// Platform-internal: the icon every window of the program shows (title bars, task bars, window
// switchers). Set once for the application; windows made later take it too.
void SetProgramIcon();
