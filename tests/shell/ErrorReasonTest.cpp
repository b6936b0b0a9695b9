#include "shell/ErrorReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// The reasons a full or read-only preferences folder, or a lock file that cannot be used, gives are
// told in the interface's words; any other error is still told, by its number.
TEST(ErrorReason, EveryErrorHasAReason) {
  struct Case {
    int error;
    std::string reason;
  } cases[] = {
      {ENOSPC, "ディスクに空きがありません。"},
      {EROFS, "ディスクが読み出し専用です。"},
      {EPERM, "書き込みが許可されていません。"},
      {EACCES, "書き込みが許可されていません。"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorReason(c.error), c.reason) << c.error;
  const std::string other = ErrorReason(EBADF);
  EXPECT_NE(other.find(std::to_string(EBADF)), std::string::npos) << other;
  EXPECT_TRUE(other.ends_with("。")) << other;
}

}  // namespace
