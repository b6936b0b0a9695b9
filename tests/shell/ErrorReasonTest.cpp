#include "shell/ErrorReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

// The program's own name aside, which a reason may give.
bool HasAsciiLetter(std::string s) {
  for (std::size_t at; (at = s.find("RuvakiSendoru")) != std::string::npos;) s.erase(at, 13);
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

std::string NumberNote(int error) { return "（エラー " + std::to_string(error) + "）"; }

// The errors a save, a read or the lock can meet have a reason of their own: a Japanese sentence
// without the system's English text or the number.
TEST(ErrorReason, ErrorsThatCanOccurHaveAJapaneseReasonOfTheirOwn) {
  const int errors[] = {ENOENT,    EACCES,  EPERM,  EROFS,   ENOSPC, EDQUOT,       EIO,
                        ENOTEMPTY, EEXIST,  EISDIR, ENOTDIR, ELOOP,  ENAMETOOLONG, EBUSY,
                        EMFILE,    ENFILE,  ENOMEM, EXDEV,   EINVAL, EAGAIN,       ENOTSUP,
                        EFBIG,     ETXTBSY, ESTALE, ENXIO,   ENODEV, EINTR,        EOVERFLOW};
  for (int error : errors) {
    const std::string reason = ErrorReason(error);
    EXPECT_FALSE(HasAsciiLetter(reason)) << error << ": " << reason;
    EXPECT_EQ(reason.find(NumberNote(error)), std::string::npos) << error << ": " << reason;
    EXPECT_TRUE(reason.ends_with("。")) << error << ": " << reason;
  }
  // A non-empty folder under the file's name once showed "Directory not empty、39".
  EXPECT_EQ(ErrorReason(ENOTEMPTY).find(std::strerror(ENOTEMPTY)), std::string::npos);
  EXPECT_NE(ErrorReason(ENOTEMPTY), ErrorReason(EISDIR));
  // Causes the player mends differently (free space, make the disk writable, give permission)
  // read differently.
  const std::set<std::string> mended{ErrorReason(ENOSPC), ErrorReason(EROFS), ErrorReason(EACCES)};
  EXPECT_EQ(mended.size(), 3u) << "two causes mended differently read the same";
}

// Any other error, even one the system has no text for, is told in Japanese with its number after
// the general text.
TEST(ErrorReason, AnyOtherErrorIsToldInJapaneseWithItsNumber) {
  for (int error : {EBADF, ECONNREFUSED, EPROTO, 0, -1, 4096}) {
    const std::string reason = ErrorReason(error);
    EXPECT_FALSE(HasAsciiLetter(reason)) << error << ": " << reason;
    EXPECT_NE(reason.find(NumberNote(error)), std::string::npos) << error << ": " << reason;
    EXPECT_TRUE(reason.ends_with("。")) << error << ": " << reason;
  }
}

}  // namespace
