#include "platform/MaximiseUndoGuard.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kMain = 0x400001, kOther = 0x400010;
constexpr double kMs = 1000;

// The manager maximises the window again as soon as it has left the state, every millisecond.
int AskedWhileTheManagerMaximisesAgainAtOnce(MaximiseUndoGuard& guard, double& now, int times) {
  int asked = 0;
  for (int i = 0; i < times; ++i, now += kMs) {
    if (!guard.Maximised(kMain, now)) continue;
    ++asked;
    guard.NotMaximised(kMain);
  }
  return asked;
}

TEST(MaximiseUndoGuard, AManagerThatMaximisesAgainAtOnceIsLeftItsWayAfterAFewRounds) {
  MaximiseUndoGuard guard;
  double now = 1'000'000;
  EXPECT_EQ(AskedWhileTheManagerMaximisesAgainAtOnce(guard, now, 100), MaximiseUndoGuard::kRounds);
  EXPECT_TRUE(guard.GivenUp(kMain));
  // Given up, the window stays maximised; later changes of its state ask nothing, however late.
  now += 60'000 * kMs;
  EXPECT_FALSE(guard.Maximised(kMain, now));
  EXPECT_FALSE(guard.Maximised(kMain, now + kMs));
  EXPECT_TRUE(guard.GivenUp(kMain));
}

TEST(MaximiseUndoGuard, OnceOutOfTheStateByAnotherHandAMaximiseIsUndoneAgain) {
  MaximiseUndoGuard guard;
  double now = 1'000'000;
  AskedWhileTheManagerMaximisesAgainAtOnce(guard, now, 100);
  ASSERT_TRUE(guard.GivenUp(kMain));
  guard.NotMaximised(kMain);  // the player restored it through the manager
  EXPECT_FALSE(guard.GivenUp(kMain));
  now += 10 * kMs;
  EXPECT_EQ(AskedWhileTheManagerMaximisesAgainAtOnce(guard, now, 100), MaximiseUndoGuard::kRounds);
}

TEST(MaximiseUndoGuard, MaximisesApartInTimeAreEachUndone) {
  struct Case {
    double apartMs;
    int times;
  };
  // A player's requests, one after the other as fast as a test sends them, or now and then.
  for (const Case c : {Case{2000, 50}, Case{400, 50}, Case{1, MaximiseUndoGuard::kRounds}}) {
    MaximiseUndoGuard guard;
    double now = 1'000'000;
    for (int i = 0; i < c.times; ++i, now += c.apartMs * kMs) {
      EXPECT_TRUE(guard.Maximised(kMain, now)) << c.apartMs << " ms apart, time " << i;
      guard.NotMaximised(kMain);
    }
    EXPECT_FALSE(guard.GivenUp(kMain)) << c.apartMs << " ms apart";
  }
}

// The manager may change the state more than once in one maximise (both directions one by one,
// or another state beside it); each change is asked about again, and the maximise counts once.
TEST(MaximiseUndoGuard, ChangesWithinOneMaximiseCountOnce) {
  MaximiseUndoGuard guard;
  double now = 1'000'000;
  for (int round = 0; round < MaximiseUndoGuard::kRounds; ++round) {
    for (int change = 0; change < 5; ++change, now += kMs)
      EXPECT_TRUE(guard.Maximised(kMain, now)) << "round " << round << ", change " << change;
    guard.NotMaximised(kMain);
  }
  EXPECT_FALSE(guard.GivenUp(kMain));
}

TEST(MaximiseUndoGuard, EachWindowHasItsOwnRounds) {
  MaximiseUndoGuard guard;
  double now = 1'000'000;
  AskedWhileTheManagerMaximisesAgainAtOnce(guard, now, 100);
  ASSERT_TRUE(guard.GivenUp(kMain));
  EXPECT_FALSE(guard.GivenUp(kOther));
  EXPECT_TRUE(guard.Maximised(kOther, now));
  guard.NotMaximised(kOther);
  EXPECT_FALSE(guard.Maximised(kMain, now));
}

TEST(MaximiseUndoGuard, AWindowNeverMaximisedIsNotGivenUp) {
  MaximiseUndoGuard guard;
  guard.NotMaximised(kMain);
  EXPECT_FALSE(guard.GivenUp(kMain));
  EXPECT_TRUE(guard.Maximised(kMain, 0));
}

}  // namespace
