#pragma once
#include <string>

// A modal alert of the application: a warning sign, a message with its explanation below, and two
// buttons, the first the default (or the action button alone, where CancelButton is empty). It
// stays in front of every window of the application until the player answers; the texts are shown
// as they are, never read as markup.
class MessageDialog {
 public:
  std::string Title;
  std::string Message;
  std::string Explanation;
  std::string ActionButton;
  std::string CancelButton;

  // Shows the alert and waits for the player; true when the action button was pressed. Escape, the
  // window's close box (both the action itself where it is the only button), and a quit that may
  // not wait for the player (Application::QuitForced) answer false; so does a call while such a
  // quit is under way, which shows nothing.
  bool ShowModal();
};
