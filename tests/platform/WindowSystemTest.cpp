#include <gtest/gtest.h>

#include "platform/WindowSystem.h"

namespace {

TEST(WindowSystemTest, X11FirstWhenAnXServerIsAtHandUnlessTheUserChose) {
  struct Case {
    const char* userChoice;
    const char* display;
    const char* expected;
  };
  const Case cases[] = {
      {nullptr, ":0", "xcb;wayland"},  // also in a Wayland session with Xwayland
      {"", ":1", "xcb;wayland"},       // set but empty: the toolkit takes it as unset too
      {nullptr, nullptr, ""},          // Wayland alone: the toolkit's own choice
      {nullptr, "", ""},
      {"wayland", ":0", ""},
      {"offscreen", nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PreferredWindowSystem(c.userChoice, c.display), c.expected)
        << (c.userChoice ? c.userChoice : "(unset)") << " / "
        << (c.display ? c.display : "(unset)");
  }
}

}  // namespace
