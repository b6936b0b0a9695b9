/*
 * Plays the toolkit's alert sound, unless a hook is set, in which case only the hook runs.
 */
#include "platform/Beep.h"

#include <QApplication>

namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void Beep() {
  if (Hook()) {
    Hook()();
    return;
  }
  QApplication::beep();
}

void SetBeepHook(std::function<void()> hook) { Hook() = std::move(hook); }
