#include "roster/GamePlayerEntryFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::string FieldAt(const std::vector<std::string>& fields, std::size_t n) {
  return n < fields.size() ? fields[n] : std::string();
}

int NumberAt(const std::vector<std::string>& fields, std::size_t n) {
  return GamePlayerEntryFile::ReadNumber(FieldAt(fields, n));
}

int Count(int v) { return std::max(v, 0); }

std::vector<int> SortedIDs(const std::vector<std::shared_ptr<GamePlayerEntryObject>>& players) {
  std::vector<int> ids;
  ids.reserve(players.size());
  for (const auto& p : players) ids.push_back(p->RefID());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

int GamePlayerEntryFile::ReadNumber(const std::string& field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
    negative = field[i] == '-';
    ++i;
  }
  // Accumulated as a magnitude and capped once it leaves the 32-bit range.
  constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = std::min(value * 10 + (field[i] - '0'), kCap);
  if (negative) value = -value;
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max()));
}

std::string GamePlayerEntryFile::CleanName(std::string name) {
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return name;
}

GamePlayerEntryFile GamePlayerEntryFile::Read(const std::string& text) {
  GamePlayerEntryFile file;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;

    if (line.find('\t') == std::string::npos) continue;
    const std::vector<std::string> f = Fields(line);
    if (f[0] == "0") {
      if (FieldAt(f, 1) == "1") file.EntryEnable = true;
      file.LastID = std::max(NumberAt(f, 2), 0);
    } else if (f[0] == "1") {
      const int id = NumberAt(f, 1);
      if (id == 0) {
        file.HasMainName = true;
        file.MainName = FieldAt(f, 2);
      } else if (id > 0) {
        int level = NumberAt(f, 3);
        if (level < 1 || level > 3) level = 3;
        file.Players.push_back({id, FieldAt(f, 2), level});
      }
    } else if (f[0] == "2") {
      file.Records.push_back({NumberAt(f, 1), NumberAt(f, 2),
                              std::clamp(NumberAt(f, 3), 0, MaxGameType), Count(NumberAt(f, 4)),
                              Count(NumberAt(f, 5)), Count(NumberAt(f, 6))});
    }
  }
  // A header that lags behind its players would let "新規" hand out an ID a player already has,
  // and the two would share their records.
  for (const PlayerLine& p : file.Players) file.LastID = std::max(file.LastID, p.ID);
  return file;
}

std::string GamePlayerEntryFile::Write(
    bool entryEnable, int lastID, const std::vector<std::shared_ptr<GamePlayerEntryObject>>& humans,
    const std::vector<std::shared_ptr<GamePlayerEntryObject>>& macs,
    const std::vector<std::shared_ptr<GamePlayerEntryRecord>>& records) {
  // Every record's players are looked up by ID in sorted lists made once for this text, so that
  // no choice of IDs in a file makes a lookup slower than a logarithm.
  const std::vector<int> humanIDs = SortedIDs(humans), macIDs = SortedIDs(macs);
  auto exists = [&](int id) {
    const std::vector<int>& ids = id < 0 ? macIDs : humanIDs;
    return std::binary_search(ids.begin(), ids.end(), id);
  };
  std::string text =
      std::string("0\t") + (entryEnable ? "1" : "0") + "\t" + std::to_string(lastID) + "\r";
  for (const auto& p : humans)
    text += "1\t" + std::to_string(p->RefID()) + "\t" + CleanName(p->RefName()) + "\t" +
            std::to_string(p->RefSaveLevel()) + "\r";
  for (const auto& r : records) {
    if (!exists(r->RefID0()) || !exists(r->RefID1())) continue;
    text += "2\t" + std::to_string(r->RefID0()) + "\t" + std::to_string(r->RefID1()) + "\t" +
            std::to_string(r->RefType()) + "\t" + std::to_string(r->RefWin0()) + "\t" +
            std::to_string(r->RefWin1()) + "\t" + std::to_string(r->RefDraw()) + "\r";
  }
  return text;
}
