/*
 * Loads the font library's configuration ahead, so the toolkit finds it ready.
 */
#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>

void LoadFontConfiguration() { FcInit(); }
