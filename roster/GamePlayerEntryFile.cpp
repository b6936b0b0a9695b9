#include "roster/GamePlayerEntryFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <set>
#include <tuple>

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

namespace {

// A record's pairing (ID0, ID1, type) as one key.
using Pairing = std::tuple<int, int, int>;
using Counts = std::array<std::int64_t, 3>;

// The records of a roster summed by pairing, as loading sums a repeated pairing, with the
// pairings in the order they first appear.
struct RecordTable {
  std::map<Pairing, Counts> counts;
  std::vector<Pairing> order;

  explicit RecordTable(const std::vector<GamePlayerEntryFile::RecordLine>& lines,
                       const std::map<int, int>& renumbered = {}) {
    const auto id = [&](int v) {
      const auto found = renumbered.find(v);
      return found == renumbered.end() ? v : found->second;
    };
    for (const GamePlayerEntryFile::RecordLine& r : lines) {
      const Pairing key{id(r.ID0), id(r.ID1), r.Type};
      const auto [at, added] = counts.try_emplace(key, Counts{0, 0, 0});
      if (added) order.push_back(key);
      at->second[0] += r.Win0;
      at->second[1] += r.Win1;
      at->second[2] += r.Draw;
    }
  }
  const Counts* Find(const Pairing& key) const {
    const auto found = counts.find(key);
    return found == counts.end() ? nullptr : &found->second;
  }
};

std::map<int, const GamePlayerEntryFile::PlayerLine*> PlayersByID(const GamePlayerEntryFile& f) {
  std::map<int, const GamePlayerEntryFile::PlayerLine*> byID;
  for (const GamePlayerEntryFile::PlayerLine& p : f.Players) byID[p.ID] = &p;
  return byID;
}

std::string MainNameOf(const GamePlayerEntryFile& f) {
  return f.HasMainName ? f.MainName : GamePlayerEntryFile::DefaultMainName;
}

}  // namespace

GamePlayerEntryFile::Merged GamePlayerEntryFile::Merge(const std::string& diskText,
                                                       const std::string& baseText,
                                                       const std::string& mineText) {
  const GamePlayerEntryFile disk = Read(diskText), base = Read(baseText), mine = Read(mineText);
  GamePlayerEntryFile result;
  result.EntryEnable = mine.EntryEnable != base.EntryEnable ? mine.EntryEnable : disk.EntryEnable;
  const bool renamed = MainNameOf(mine) != MainNameOf(base);
  result.HasMainName = true;
  result.MainName = renamed ? MainNameOf(mine) : MainNameOf(disk);

  const auto baseByID = PlayersByID(base), mineByID = PlayersByID(mine);
  std::set<int> diskPlayers;
  for (const PlayerLine& p : disk.Players) {
    diskPlayers.insert(p.ID);
    const auto inBase = baseByID.find(p.ID);
    const auto inMine = mineByID.find(p.ID);
    if (inBase != baseByID.end() && inMine == mineByID.end()) continue;  // deleted here
    PlayerLine merged = p;
    if (inBase != baseByID.end()) {
      if (inMine->second->Name != inBase->second->Name) merged.Name = inMine->second->Name;
      if (inMine->second->Level != inBase->second->Level) merged.Level = inMine->second->Level;
    }
    result.Players.push_back(merged);
  }
  std::set<int> diskUses = diskPlayers;
  for (const RecordLine& r : disk.Records) diskUses.insert({r.ID0, r.ID1});

  Merged out;
  int next = std::max(disk.LastID, mine.LastID);
  std::set<int> placed;
  for (const PlayerLine& p : mine.Players) {
    if (!placed.insert(p.ID).second) continue;
    if (baseByID.count(p.ID)) {
      // Known to both: merged above, or gone from an older file put back, and kept.
      if (!diskPlayers.count(p.ID)) result.Players.push_back(p);
      continue;
    }
    PlayerLine added = p;
    if ((diskUses.count(p.ID) || p.ID <= disk.LastID) && next < INT_MAX) {
      added.ID = ++next;
      out.renumbered[p.ID] = added.ID;
    }
    result.Players.push_back(added);
  }
  result.LastID = next;

  const RecordTable diskRecords(disk.Records), baseRecords(base.Records),
      mineRecords(mine.Records, out.renumbered);
  const auto add = [&](const Pairing& key) {
    const Counts* d = diskRecords.Find(key);
    const Counts* b = baseRecords.Find(key);
    const Counts* m = mineRecords.Find(key);
    Counts c{};
    for (std::size_t k = 0; k < c.size(); ++k) {
      const std::int64_t onDisk = d ? (*d)[k] : 0, before = b ? (*b)[k] : 0, now = m ? (*m)[k] : 0;
      c[k] = std::clamp<std::int64_t>(std::max(onDisk, before) + now - before, 0,
                                      GamePlayerEntryRecord::MaxCount);
    }
    // A record deleted here goes, unless games were recorded for it elsewhere since.
    if (!m && b && c == Counts{0, 0, 0}) return;
    result.Records.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key),
                              static_cast<int>(c[0]), static_cast<int>(c[1]),
                              static_cast<int>(c[2])});
  };
  for (const Pairing& key : diskRecords.order) add(key);
  for (const Pairing& key : mineRecords.order)
    if (!diskRecords.Find(key)) add(key);
  out.text = result.Text();
  return out;
}

std::string GamePlayerEntryFile::Text() const {
  std::set<int> ids;
  for (const PlayerLine& p : Players) ids.insert(p.ID);
  const auto exists = [&](int id) { return id <= 0 || ids.count(id) > 0; };
  std::string text =
      std::string("0\t") + (EntryEnable ? "1" : "0") + "\t" + std::to_string(LastID) + "\r";
  text += "1\t0\t" + CleanName(HasMainName ? MainName : DefaultMainName) + "\t0\r";
  // "出" is saved as "欠", as the roster saves it.
  for (const PlayerLine& p : Players)
    text += "1\t" + std::to_string(p.ID) + "\t" + CleanName(p.Name) + "\t" +
            std::to_string(p.Level == 2 ? 3 : p.Level) + "\r";
  for (const RecordLine& r : Records) {
    if (!exists(r.ID0) || !exists(r.ID1)) continue;
    text += "2\t" + std::to_string(r.ID0) + "\t" + std::to_string(r.ID1) + "\t" +
            std::to_string(r.Type) + "\t" + std::to_string(r.Win0) + "\t" + std::to_string(r.Win1) +
            "\t" + std::to_string(r.Draw) + "\r";
  }
  return text;
}
