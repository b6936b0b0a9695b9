/*
 * Tracks, per window, when it last entered the maximised state. Maximised records each entry and
 * gives up once kRounds fall within kSpanUs; NotMaximised ends the give-up and forgets a window
 * that has no recent times.
 */
#include "platform/MaximiseUndoGuard.h"

bool MaximiseUndoGuard::Maximised(std::uint32_t window, double nowUs) {
  Rounds& r = windows_[window];
  if (r.givenUp) return false;
  // Still maximised since the last call, so this is not a new round and no time is added.
  if (r.maximised) return true;
  r.maximised = true;
  std::erase_if(r.times, [&](double t) { return nowUs - t >= kSpanUs; });
  if (static_cast<int>(r.times.size()) >= kRounds) {
    r.givenUp = true;
    r.times.clear();
    return false;
  }
  r.times.push_back(nowUs);
  return true;
}

void MaximiseUndoGuard::NotMaximised(std::uint32_t window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.maximised = false;
  it->second.givenUp = false;
  if (it->second.times.empty()) windows_.erase(it);
}

bool MaximiseUndoGuard::GivenUp(std::uint32_t window) const {
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.givenUp;
}
