#pragma once
#include <memory>
#include <string>

// A file type the program declares: name, file-name extensions and the Mac type and creator
// codes. The platform keeps no registry of file types, so declaring the values is all it takes.
struct FileType {
  std::string Name;
  std::string Extensions;
  std::string MacType;
  std::string MacCreator;
};

namespace FileTypes {
// The type of the preference files, declared once at start-up and kept for the run.
extern std::unique_ptr<FileType> pPrefsData;
void _Initialize();
}  // namespace FileTypes
