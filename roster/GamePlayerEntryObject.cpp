/*
 * Keeps one player's ID, name, level and a display copy of the name, which SetName keeps in step
 * with the name. A new player is named after its ID; players with IDs from 1 start at level 3, all
 * others at 0.
 */
#include "roster/GamePlayerEntryObject.h"

#include "platform/Text.h"

namespace {
std::string Shown(const std::string& name) {
  // A name of at most kShownNameBytes bytes is shown whole. A longer one is cut at a whole
  // grapheme within that byte count, and then an ellipsis is added.
  if (LenB(name) <= GamePlayerEntryObject::kShownNameBytes) return name;
  return LeftWholeGraphemesB(name, GamePlayerEntryObject::kShownNameBytes) + "…";
}
}  // namespace

// The qualified call always runs this class's Constructor, so an override is never reached from
// here.
GamePlayerEntryObject::GamePlayerEntryObject(int id) { GamePlayerEntryObject::Constructor(id); }

void GamePlayerEntryObject::Constructor(int id) {
  ItsID = id;
  ItsName = std::to_string(id);
  ItsShownName = ItsName;
  ItsLevel = id >= 1 ? 3 : 0;
}

bool GamePlayerEntryObject::IsMacPlayer() { return ItsID < 0; }

void GamePlayerEntryObject::SetName(const std::string& name) {
  ItsName = name;
  ItsShownName = Shown(name);
}

std::string GamePlayerEntryObject::RefName() { return ItsName; }

int GamePlayerEntryObject::RefID() { return ItsID; }

void GamePlayerEntryObject::SetLevel(int level) { ItsLevel = level; }

int GamePlayerEntryObject::RefLevel() { return ItsLevel; }

// Levels 0, 1 and 2 are offered; only level 3 is not.
bool GamePlayerEntryObject::IsPresent() { return ItsLevel < 3; }

// Level 2 is written as 3, so it lasts only for the session; every other level is saved as it
// stands.
int GamePlayerEntryObject::RefSaveLevel() { return ItsLevel == 2 ? 3 : ItsLevel; }
