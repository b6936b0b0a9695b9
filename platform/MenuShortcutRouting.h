#pragma once

// Platform-internal: a key combination with Control or Alt that an item of the focused window's
// menu bar (its own, then the application's) carries chooses that item, after the menus' enabling
// pass, before the focused widget sees the key. Modal windows and plain boxes take their keys
// themselves. Installed once, when the first window makes its widgets.
void EnsureMenuShortcutRouting();
