#pragma once
// Games recorded in a roster file on disk, read with the program's own reader of the file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "roster/GamePlayerEntryFile.h"

// The wins and draws of every record of the roster file at path; 0 when there is none.
inline int RecordedGamesIn(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  if (text.size() < 2) return 0;
  int games = 0;
  for (const auto& r : GamePlayerEntryFile::Read(text.substr(2)).Records)
    games += r.Win0 + r.Win1 + r.Draw;
  return games;
}
