#pragma once

// Loads the system's font configuration on the calling thread, unless it is loaded already. The
// toolkit loads it on the main thread the first time it lays out text, and that takes several
// milliseconds; loaded ahead on another thread, it is ready by then. Safe on any thread: the
// configuration is the one the toolkit would load, and loading it twice keeps one of them.
void LoadFontConfiguration();
