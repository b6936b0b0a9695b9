#pragma once
#include <cstdint>
#include <map>
#include <vector>

// How often a fixed-size window is asked out of the maximised state a window manager put it in. A
// manager that maximises it again at once would go on as long as the program asks: after kRounds
// times within kSpanUs the window is left as the manager wants it, until it is seen out of the
// state again (the manager's or the player's doing, as the program asks no more). A time is a
// change from not maximised to maximised; the state may change more than once meanwhile. No X
// here, so that the bound is tested without a manager.
class MaximiseUndoGuard {
 public:
  static constexpr int kRounds = 6;
  static constexpr double kSpanUs = 2'000'000;

  // The window is maximised now: true when it is to be asked to leave the state.
  bool Maximised(std::uint32_t window, double nowUs);
  // The window is not maximised now.
  void NotMaximised(std::uint32_t window);
  bool GivenUp(std::uint32_t window) const;

 private:
  struct Rounds {
    std::vector<double> times;  // when it was maximised within the last span, oldest first
    bool maximised = false;
    bool givenUp = false;
  };
  std::map<std::uint32_t, Rounds> windows_;
};
