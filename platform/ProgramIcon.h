#pragma once

// Platform-internal: the icon every window of the program shows (title bars, task bars, window
// switchers), set once for the application once the first window has been painted (later calls
// do nothing); the windows on screen take it then, later ones as they are made.
void SetProgramIconAfterFirstPaint();
// Sets the icon at once, for a window that comes before any other (a message box at start).
void SetProgramIconNow();
