/*
 * Redraws the badge on each paint by copying one region of the asset at the same size.
 */
#include "foundation/TargetSystemDisplay.h"

#include "foundation/Assets.h"

void TargetSystemDisplay::Event_Paint(::Graphics& g) {
  g.DrawPicture(TargetSystemPict(), 0, 0, 16, 8, 0, 32, 16, 8);
}

std::string TargetSystemDisplay::VersionInfo() { return "2011-12-22,1"; }
