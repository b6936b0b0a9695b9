#pragma once
// The program's two files in its preferences folder, written as the program keeps them, for tests
// to start from.
#include <filesystem>
#include <string>

inline constexpr char kSettingsFileName[] = "RuvakiSendoruの設定";
inline constexpr char kRosterFileName[] = "RuvakiSendoruの記録";

// A file's type and creator codes; an empty code is none at all, as a copy without extended
// attributes leaves it.
struct FileCodes {
  std::string type = "PREF";
  std::string creator = "RvSd";
};

// Writes file with exactly these bytes and codes, which are kept in extended attributes where the
// file system has them. False when the file cannot be written.
[[nodiscard]] bool WriteFileWithCodes(const std::filesystem::path& file, const std::string& bytes,
                                      const FileCodes& codes = {});

// A preferences file as the program saves it: the header "00", then data; typed and created as
// the program's own.
[[nodiscard]] inline bool WritePreferencesFile(const std::filesystem::path& file,
                                               const std::string& data) {
  return WriteFileWithCodes(file, "00" + data);
}
