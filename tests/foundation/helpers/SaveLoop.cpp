// Saves the settings file over and over, alternating two contents, until it is killed. The test
// that starts it kills it at random moments and then checks that the file is whole. With
// "exchange-fails" every commit takes the rename that follows a failed exchange.
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/ApplPreferences.h"
#include "platform/FolderItem.h"
#include "platform/Thread.h"

int main(int argc, char** argv) {
  Thread::SetYieldHook([] {});
  if (argc > 1 && std::strcmp(argv[1], "exchange-fails") == 0)
    FilesForTesting::SetExchangeFails(true);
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
