/*
 * Creates the preference file type at start-up, with no extensions and fixed type codes.
 */
#include "shell/FileTypes.h"

namespace FileTypes {

std::unique_ptr<FileType> pPrefsData;

void _Initialize() {
  pPrefsData = std::make_unique<FileType>();
  pPrefsData->Name = "PrefsData";
  pPrefsData->Extensions = "";
  pPrefsData->MacType = "PREF";
  pPrefsData->MacCreator = "RvSd";
}

}  // namespace FileTypes
