#pragma once

// Gives the application the toolkit's own style, unchanged but for one picture: the arrow a menu
// bar shows when its titles do not fit is read when it is first drawn. The toolkit reads it as
// each menu bar is made, and to read it, it loads the plugin of every picture format it has; a
// menu bar whose titles fit never shows the arrow. Call once, after the application is made and
// before the first window.
void UseDeferredStyle();
