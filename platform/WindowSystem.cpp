/*
 * Sets QT_QPA_PLATFORM to prefer xcb when DISPLAY is set and the user chose no platform.
 */
#include "platform/WindowSystem.h"

#include <cstdlib>

std::string PreferredWindowSystem(const char* userChoice, const char* x11Display) {
  if (userChoice && *userChoice) return {};
  if (!x11Display || !*x11Display) return {};
  // The toolkit tries xcb first and falls back to wayland.
  return "xcb;wayland";
}

void PreferX11WindowSystem() {
  const std::string choice =
      PreferredWindowSystem(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"));
  if (!choice.empty()) ::setenv("QT_QPA_PLATFORM", choice.c_str(), 1);
}
