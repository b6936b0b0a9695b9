/*
 * Answers modifier queries from the application's live keyboard state, and false when no
 * application object exists yet; only the Option query can be pinned by a test override.
 */
#include "platform/Keyboard.h"

#include <QGuiApplication>

namespace {
// -1 means no override; otherwise 0 or 1 is the pinned Option state.
int g_optionOverride = -1;

bool Held(Qt::KeyboardModifier m) {
  if (!QGuiApplication::instance()) return false;
  return QGuiApplication::queryKeyboardModifiers().testFlag(m);
}
}  // namespace

namespace Keyboard {
bool OptionKey() {
  if (g_optionOverride >= 0) return g_optionOverride != 0;
  return Held(Qt::AltModifier);
}
bool ControlKey() { return Held(Qt::ControlModifier); }
bool ShiftKey() { return Held(Qt::ShiftModifier); }
bool CommandKey() { return Held(Qt::ControlModifier); }
void SetOverrideForTesting(int optionKey) {
  g_optionOverride = optionKey < 0 ? -1 : (optionKey != 0 ? 1 : 0);
}
}  // namespace Keyboard
