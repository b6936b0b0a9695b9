#pragma once

// Loads the system's font configuration on the calling thread, unless it is loaded already. The
// toolkit loads it on the main thread the first time it lays out text, and that takes several
// milliseconds; loaded ahead on another thread, it is ready by then. The configuration is the one
// the toolkit would load. It must be finished before the toolkit first lays out text: the font
// library, loading it on two threads at once, keeps one and leaks part of the other.
void LoadFontConfiguration();
