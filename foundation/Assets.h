#pragma once
#include "platform/FolderItem.h"
#include "platform/MouseCursor.h"
#include "platform/Picture.h"
#include "platform/Sound.h"

// The program's pictures, sounds and cursors. Each accessor loads its asset on first use and then
// hands out the same shared object; nil means the asset is not available. Pictures that failed to
// load are tried again at every call, sounds only once per run, cursors until they are found.

// The bundle's resources folder (the executable's folder's parent's "Resources"), or where there
// is none, the installed program's data folder (its "RuvakiSendoru" folder of the installation's
// data folder, reached from the bin folder by the path between the two folders as installed);
// computed anew at every call, nil when the executable's folder or both of these are missing.
FolderItemPtr _GetApplicationBundleResources();

SoundPtr SoundVolSnd();
SoundPtr SilenceSnd();
PicturePtr IconPict();
PicturePtr QuillbytePict();
PicturePtr TargetSystemPict();
PicturePtr BackPict();
PicturePtr FieldPict();
PicturePtr CellPict();
PicturePtr PointBarPict();
PicturePtr PointDispPict();
PicturePtr DicePict();
PicturePtr DiceBackPict();
PicturePtr PlayerDispPict();
PicturePtr PlayerPict();
PicturePtr StartButtonPictN();
PicturePtr StartButtonPictR();
PicturePtr StartButtonPictD();
PicturePtr QuitButtonPictN();
PicturePtr QuitButtonPictR();
PicturePtr QuitButtonPictD();
PicturePtr Winner0Pict();
PicturePtr Winner1Pict();
SoundPtr MoveSnd();
SoundPtr KickSnd();
SoundPtr StepSnd();
SoundPtr EndSnd();
SoundPtr StartSnd();
MouseCursorPtr Move0cursor();
MouseCursorPtr Move1cursor();
MouseCursorPtr Move2cursor();
MouseCursorPtr Move3cursor();
MouseCursorPtr Move4cursor();
MouseCursorPtr Move5cursor();
MouseCursorPtr Move6cursor();
MouseCursorPtr ButtonCursor();
MouseCursorPtr Move1Scursor();
MouseCursorPtr Move2Scursor();
MouseCursorPtr Move3Scursor();
MouseCursorPtr Move4Scursor();
MouseCursorPtr Move5Scursor();
MouseCursorPtr Move6Scursor();

// Drops the seven sound caches, then the fourteen cursor caches (the sounds' load flags stay set).
// The shell calls it at program end, before the toolkit shuts down, so that no sound or cursor
// outlives the toolkit.
void ReleaseAssets();

namespace AssetsForTesting {
// Empties every cache and load flag, as at program start.
void Reset();
}  // namespace AssetsForTesting
