/*
 * Loads the program's pictures and sounds from the folder that _GetApplicationBundleResources
 * finds, and its cursors by number from the application's resource fork. Each asset has a slot in
 * a file-scope table indexed by an enum. The public accessors only choose a slot, and LoadPicture,
 * LoadSound and LoadCursor fill it on first use. A picture or cursor slot counts as loaded only
 * once it holds an object. A sound slot carries a flag that is set before the first try.
 * ReleaseAssets and AssetsForTesting::Reset are the only code that empties the slots.
 */
#include "foundation/Assets.h"

#include "platform/Application.h"

namespace {

// file names a file in the resources folder. pic stays null until OpenAsPicture gives a picture.
// transparent is applied once, at load, before the picture is cached.
struct PictureCache {
  const char* file;
  bool transparent;
  PicturePtr pic;
};

// loaded is set before the first try, so permaSound stays null for the rest of the run when that
// try fails.
struct SoundCache {
  const char* file;
  SoundPtr permaSound;
  bool loaded = false;
};

// id is the number the cursor is fetched by from the application's resource fork.
struct CursorCache {
  int id;
  MouseCursorPtr _permacursor;
};

// The three enums index the three tables below, so an entry added to an enum must go in at the
// same position in its table. The last member of each enum sizes its table.
enum PictureId {
  kIconPict,
  kQuillbytePict,
  kTargetSystemPict,
  kBackPict,
  kFieldPict,
  kCellPict,
  kPointBarPict,
  kPointDispPict,
  kDicePict,
  kDiceBackPict,
  kPlayerDispPict,
  kPlayerPict,
  kStartButtonPictN,
  kStartButtonPictR,
  kStartButtonPictD,
  kQuitButtonPictN,
  kQuitButtonPictR,
  kQuitButtonPictD,
  kWinner0Pict,
  kWinner1Pict,
  kPictureCount
};

enum SoundId {
  kSoundVolSnd,
  kSilenceSnd,
  kMoveSnd,
  kKickSnd,
  kStepSnd,
  kEndSnd,
  kStartSnd,
  kSoundCount
};

enum CursorId {
  kMove0cursor,
  kMove1cursor,
  kMove2cursor,
  kMove3cursor,
  kMove4cursor,
  kMove5cursor,
  kMove6cursor,
  kButtonCursor,
  kMove1Scursor,
  kMove2Scursor,
  kMove3Scursor,
  kMove4Scursor,
  kMove5Scursor,
  kMove6Scursor,
  kCursorCount
};

// Only the sprites drawn over a background leave their white pixels undrawn.
PictureCache gPictures[kPictureCount] = {
    {"IconPict.png", false, nullptr},         {"QuillbytePict.png", false, nullptr},
    {"TargetSystemPict.png", false, nullptr}, {"BackPict.png", false, nullptr},
    {"FieldPict.png", false, nullptr},        {"CellPict.png", true, nullptr},
    {"PointBarPict.png", false, nullptr},     {"PointDispPict.png", true, nullptr},
    {"DicePict.png", true, nullptr},          {"DiceBackPict.png", false, nullptr},
    {"PlayerDispPict.png", false, nullptr},   {"PlayerPict.png", true, nullptr},
    {"StartButtonPictN.png", false, nullptr}, {"StartButtonPictR.png", false, nullptr},
    {"StartButtonPictD.png", false, nullptr}, {"QuitButtonPictN.png", false, nullptr},
    {"QuitButtonPictR.png", false, nullptr},  {"QuitButtonPictD.png", false, nullptr},
    {"Winner0Pict.png", false, nullptr},      {"Winner1Pict.png", false, nullptr},
};

SoundCache gSounds[kSoundCount] = {
    {"SoundVolSnd.wav", nullptr}, {"SilenceSnd.wav", nullptr}, {"MoveSnd.wav", nullptr},
    {"KickSnd.wav", nullptr},     {"StepSnd.wav", nullptr},    {"EndSnd.wav", nullptr},
    {"StartSnd.wav", nullptr},
};

// The numbers follow the CursorId order one apart, from 168 for kMove0cursor to 181 for
// kMove6Scursor.
CursorCache gCursors[kCursorCount] = {
    {168, nullptr}, {169, nullptr}, {170, nullptr}, {171, nullptr}, {172, nullptr},
    {173, nullptr}, {174, nullptr}, {175, nullptr}, {176, nullptr}, {177, nullptr},
    {178, nullptr}, {179, nullptr}, {180, nullptr}, {181, nullptr},
};

// A hit returns the held picture. A miss looks the folder and file up anew and caches whatever
// OpenAsPicture gave, so a null result leaves the slot empty for the next call to try again.
PicturePtr LoadPicture(PictureId id) {
  PictureCache& c = gPictures[id];
  if (c.pic) return c.pic;
  const FolderItemPtr folder = _GetApplicationBundleResources();
  if (!folder) return nullptr;
  const FolderItemPtr file = folder->Child(c.file);
  c.pic = file ? file->OpenAsPicture() : nullptr;
  if (c.pic && c.transparent) c.pic->SetTransparent(1);
  return c.pic;
}

SoundPtr LoadSound(SoundId id) {
  SoundCache& c = gSounds[id];
  if (!c.loaded) {
    // The flag is set before the folder is looked up, so a missing folder or file also uses up the
    // one try.
    c.loaded = true;
    if (const FolderItemPtr folder = _GetApplicationBundleResources()) {
      const FolderItemPtr file = folder->Child(c.file);
      c.permaSound = file ? file->OpenAsSound() : nullptr;
    }
  }
  return c.permaSound;
}

MouseCursorPtr LoadCursor(CursorId id) {
  CursorCache& c = gCursors[id];
  if (!c._permacursor) {
    // Without an application or a resource fork the slot stays empty, and the next call asks
    // again.
    Application* app = App();
    const ::ResourceFork* fork = app ? app->ResourceFork() : nullptr;
    c._permacursor = fork ? fork->getCursor(c.id) : nullptr;
  }
  return c._permacursor;
}

}  // namespace

// Each candidate is taken relative to the executable's folder and normalized lexically, without
// resolving links, and the first that is a directory wins. Example: an executable at
// /a/build/bin/prog gives the first candidate /a/build/Resources.
FolderItemPtr _GetApplicationBundleResources() {
  const FolderItemPtr exe = ExecutableFile();
  if (!exe) return nullptr;
  const FolderItemPtr binFolder = exe->Parent();
  if (!binFolder || !binFolder->Directory()) return nullptr;
  // Built, the program runs beside its Resources; installed, from the installation's bin folder,
  // with its pictures and sounds in its data folder, as far from the bin folder as the install
  // folders were set apart.
  for (const char* relative : {"../Resources", RS_DATA_FROM_BIN}) {
    auto resources =
        std::make_shared<FolderItem>((binFolder->Path() / relative).lexically_normal());
    if (resources->Directory()) return resources;
  }
  return nullptr;
}

SoundPtr SoundVolSnd() { return LoadSound(kSoundVolSnd); }
SoundPtr SilenceSnd() { return LoadSound(kSilenceSnd); }
PicturePtr IconPict() { return LoadPicture(kIconPict); }
PicturePtr QuillbytePict() { return LoadPicture(kQuillbytePict); }
PicturePtr TargetSystemPict() { return LoadPicture(kTargetSystemPict); }
PicturePtr BackPict() { return LoadPicture(kBackPict); }
PicturePtr FieldPict() { return LoadPicture(kFieldPict); }
PicturePtr CellPict() { return LoadPicture(kCellPict); }
PicturePtr PointBarPict() { return LoadPicture(kPointBarPict); }
PicturePtr PointDispPict() { return LoadPicture(kPointDispPict); }
PicturePtr DicePict() { return LoadPicture(kDicePict); }
PicturePtr DiceBackPict() { return LoadPicture(kDiceBackPict); }
PicturePtr PlayerDispPict() { return LoadPicture(kPlayerDispPict); }
PicturePtr PlayerPict() { return LoadPicture(kPlayerPict); }
PicturePtr StartButtonPictN() { return LoadPicture(kStartButtonPictN); }
PicturePtr StartButtonPictR() { return LoadPicture(kStartButtonPictR); }
PicturePtr StartButtonPictD() { return LoadPicture(kStartButtonPictD); }
PicturePtr QuitButtonPictN() { return LoadPicture(kQuitButtonPictN); }
PicturePtr QuitButtonPictR() { return LoadPicture(kQuitButtonPictR); }
PicturePtr QuitButtonPictD() { return LoadPicture(kQuitButtonPictD); }
PicturePtr Winner0Pict() { return LoadPicture(kWinner0Pict); }
PicturePtr Winner1Pict() { return LoadPicture(kWinner1Pict); }
SoundPtr MoveSnd() { return LoadSound(kMoveSnd); }
SoundPtr KickSnd() { return LoadSound(kKickSnd); }
SoundPtr StepSnd() { return LoadSound(kStepSnd); }
SoundPtr EndSnd() { return LoadSound(kEndSnd); }
SoundPtr StartSnd() { return LoadSound(kStartSnd); }
MouseCursorPtr Move0cursor() { return LoadCursor(kMove0cursor); }
MouseCursorPtr Move1cursor() { return LoadCursor(kMove1cursor); }
MouseCursorPtr Move2cursor() { return LoadCursor(kMove2cursor); }
MouseCursorPtr Move3cursor() { return LoadCursor(kMove3cursor); }
MouseCursorPtr Move4cursor() { return LoadCursor(kMove4cursor); }
MouseCursorPtr Move5cursor() { return LoadCursor(kMove5cursor); }
MouseCursorPtr Move6cursor() { return LoadCursor(kMove6cursor); }
MouseCursorPtr ButtonCursor() { return LoadCursor(kButtonCursor); }
MouseCursorPtr Move1Scursor() { return LoadCursor(kMove1Scursor); }
MouseCursorPtr Move2Scursor() { return LoadCursor(kMove2Scursor); }
MouseCursorPtr Move3Scursor() { return LoadCursor(kMove3Scursor); }
MouseCursorPtr Move4Scursor() { return LoadCursor(kMove4Scursor); }
MouseCursorPtr Move5Scursor() { return LoadCursor(kMove5Scursor); }
MouseCursorPtr Move6Scursor() { return LoadCursor(kMove6Scursor); }

// Pictures stay cached. Because the sound flags stay set, a sound accessor called after this
// returns null without loading, while a cursor accessor fetches its cursor anew.
void ReleaseAssets() {
  for (SoundCache& c : gSounds) c.permaSound = nullptr;
  for (CursorCache& c : gCursors) c._permacursor = nullptr;
}

namespace AssetsForTesting {
// Clearing the flags as well lets a test load sounds again after a failure or after ReleaseAssets.
void Reset() {
  for (PictureCache& c : gPictures) c.pic = nullptr;
  for (SoundCache& c : gSounds) {
    c.permaSound = nullptr;
    c.loaded = false;
  }
  for (CursorCache& c : gCursors) c._permacursor = nullptr;
}
}  // namespace AssetsForTesting
