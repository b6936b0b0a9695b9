#pragma once
#include <string>

// Which window system the toolkit talks to. A floating window kept beside its owner needs to know
// and set where windows are, which X11 allows and Wayland does not; so X11 is preferred wherever
// an X server is at hand (also in a Wayland session with Xwayland), and Wayland is the fallback. A
// choice the user made in QT_QPA_PLATFORM stands.

// The value for QT_QPA_PLATFORM, given the user's own value and DISPLAY (either may be null):
// empty to leave the toolkit's choice alone.
std::string PreferredWindowSystem(const char* userChoice, const char* x11Display);

// Applies that choice to this process; call before the toolkit starts.
void PreferX11WindowSystem();
