#pragma once
#include <memory>

class Appl;

// Start-up, in this order: the file type, the application object with the menu bar, the
// application's menu handlers, then (once the application has opened) the main window.
void _InitFileTypes();
// The application object, registered with the framework; the caller keeps it for the run.
std::unique_ptr<Appl> _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _MakeDefaultView();

// Runs the start-up and the event loop until the application quits; returns the exit code. The
// application object is gone when it returns. While another copy runs with the same preferences
// folder it shows that copy instead and returns 0 at once.
int _Main();
