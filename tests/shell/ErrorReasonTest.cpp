#include "shell/ErrorReason.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

namespace {

bool HasLatinLetters(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// What the player reads when a save or the lock file fails: the causes a player meets are told in
// the interface's words, a sentence each, and the ones the player mends differently (free space,
// make the disk writable, give permission) differ; any other error is still told, by its number.
TEST(ErrorReason, ThePlayerReadsEachCauseInTheInterfacesWords) {
  std::set<std::string> mended;
  for (const int error : {ENOSPC, EROFS, EACCES}) {
    const std::string reason = ErrorReason(error);
    EXPECT_FALSE(reason.empty()) << error;
    EXPECT_FALSE(HasLatinLetters(reason)) << error << ": " << reason;
    EXPECT_TRUE(reason.ends_with("。")) << error << ": " << reason;
    EXPECT_EQ(reason.find(std::to_string(error)), std::string::npos) << reason;
    mended.insert(reason);
  }
  EXPECT_EQ(mended.size(), 3u) << "two causes mended differently read the same";
  EXPECT_FALSE(HasLatinLetters(ErrorReason(EPERM))) << ErrorReason(EPERM);
  const std::string other = ErrorReason(EBADF);
  EXPECT_NE(other.find(std::to_string(EBADF)), std::string::npos) << other;
  EXPECT_TRUE(other.ends_with("。")) << other;
}

}  // namespace
