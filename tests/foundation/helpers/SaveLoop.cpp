// Saves the settings file over and over, alternating two contents, until it is killed. The test
// that starts it kills it at random moments and then checks that the file is whole.
#include <unistd.h>

#include <string>

#include "foundation/ApplPreferences.h"
#include "platform/Thread.h"

int main() {
  Thread::SetYieldHook([] {});
  ApplPreferences prefs("RuvakiSendoruの設定", "RvSd");
  prefs.Restore();
  prefs.SetSaveMode(1);
  const std::string contents[2] = {std::string(20000, 'a'), std::string(30001, 'b')};
  // One byte before the first save and one after each, so the test can time its kills.
  const char mark = 'S';
  if (::write(STDOUT_FILENO, &mark, 1) != 1) return 1;
  for (unsigned n = 0;; ++n) {
    prefs.SetData(contents[n % 2]);
    prefs.Save();
    if (::write(STDOUT_FILENO, &mark, 1) != 1) return 1;
  }
}
