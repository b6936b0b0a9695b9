#include "roster/GamePlayerEntryFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>

#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"

namespace {

// A record line has seven fields; any after them are never read.
constexpr std::size_t kFields = 7;

// The first kFields fields of a line, empty past its last.
std::array<std::string_view, kFields> Fields(std::string_view line) {
  std::array<std::string_view, kFields> fields;
  for (std::string_view& field : fields) {
    const std::size_t tab = line.find('\t');
    field = line.substr(0, tab);
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return fields;
}

int Count(int v) { return std::max(v, 0); }

void AppendNumber(std::string& text, int v) {
  char digits[16];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

void AppendPlayer(std::string& text, int id, const std::string& name, int level) {
  text += "1\t";
  AppendNumber(text, id);
  text += '\t';
  text += GamePlayerEntryFile::CleanName(name);
  text += '\t';
  AppendNumber(text, level);
  text += '\r';
}

void AppendRecord(std::string& text, int id0, int id1, int type, int win0, int win1, int draw) {
  text += '2';
  for (const int v : {id0, id1, type, win0, win1, draw}) {
    text += '\t';
    AppendNumber(text, v);
  }
  text += '\r';
}

std::string HeaderLine(bool entryEnable, int lastID) {
  std::string text = std::string("0\t") + (entryEnable ? "1" : "0") + "\t";
  AppendNumber(text, lastID);
  return text + "\r";
}

std::vector<int> SortedIDs(const std::vector<std::shared_ptr<GamePlayerEntryObject>>& players) {
  std::vector<int> ids;
  ids.reserve(players.size());
  for (const auto& p : players) ids.push_back(p->RefID());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

int GamePlayerEntryFile::ReadNumber(std::string_view field) {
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

GamePlayerEntryFile GamePlayerEntryFile::Read(std::string_view text) {
  GamePlayerEntryFile file;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;

    if (line.find('\t') == std::string_view::npos) continue;
    const auto f = Fields(line);
    if (f[0] == "0") {
      if (f[1] == "1") file.EntryEnable = true;
      file.LastID = std::max(ReadNumber(f[2]), 0);
    } else if (f[0] == "1") {
      const int id = ReadNumber(f[1]);
      if (id == 0) {
        file.HasMainName = true;
        file.MainName = f[2];
      } else if (id > 0) {
        int level = ReadNumber(f[3]);
        if (level < 1 || level > 3) level = 3;
        file.Players.push_back({id, std::string(f[2]), level});
      }
    } else if (f[0] == "2") {
      file.Records.push_back({ReadNumber(f[1]), ReadNumber(f[2]),
                              std::clamp(ReadNumber(f[3]), 0, MaxGameType), Count(ReadNumber(f[4])),
                              Count(ReadNumber(f[5])), Count(ReadNumber(f[6]))});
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
  std::string text = HeaderLine(entryEnable, lastID);
  for (const auto& p : humans) AppendPlayer(text, p->RefID(), p->RefName(), p->RefSaveLevel());
  for (const auto& r : records) {
    if (!exists(r->RefID0()) || !exists(r->RefID1())) continue;
    AppendRecord(text, r->RefID0(), r->RefID1(), r->RefType(), r->RefWin0(), r->RefWin1(),
                 r->RefDraw());
  }
  return text;
}

namespace {

using PlayerLine = GamePlayerEntryFile::PlayerLine;
using RecordLine = GamePlayerEntryFile::RecordLine;

// A record's pairing (ID0, ID1, type) as one key.
struct Pairing {
  int id0, id1, type;
  auto operator<=>(const Pairing&) const = default;
};
Pairing PairingOf(const RecordLine& r) { return {r.ID0, r.ID1, r.Type}; }

// Marks a record line whose games were added to an earlier one of its pairing. Types read are
// never negative.
constexpr int kGone = -1;

int Sum(int a, int b) {
  return static_cast<int>(
      std::min<std::int64_t>(std::int64_t{a} + b, GamePlayerEntryRecord::MaxCount));
}

// The record lines of a roster with each pairing's games summed into its first line, as loading
// sums a repeated pairing (the others marked kGone), found by pairing through an index sorted by
// pairing: no choice of IDs in a file makes a lookup slower than a logarithm. The index holds the
// pairings themselves, so that sorting it reads no line.
class RecordTable {
 public:
  struct Entry {
    Pairing key;
    std::uint32_t line;
    auto operator<=>(const Entry&) const = default;
  };

  explicit RecordTable(std::vector<RecordLine>& lines) : lines_(&lines) {
    index_.reserve(lines.size());
    for (std::uint32_t i = 0; i < lines.size(); ++i) index_.push_back({PairingOf(lines[i]), i});
    std::sort(index_.begin(), index_.end());
    std::size_t firsts = 0;
    for (std::size_t i = 0; i < index_.size();) {
      RecordLine& first = lines[index_[i].line];
      std::size_t j = i + 1;
      for (; j < index_.size() && index_[j].key == index_[i].key; ++j) {
        RecordLine& again = lines[index_[j].line];
        first.Win0 = Sum(first.Win0, again.Win0);
        first.Win1 = Sum(first.Win1, again.Win1);
        first.Draw = Sum(first.Draw, again.Draw);
        again.Type = kGone;
      }
      index_[firsts++] = index_[i];
      i = j;
    }
    index_.resize(firsts);
    index_.shrink_to_fit();
  }
  const RecordLine* Find(const Pairing& key) const {
    const auto at = std::lower_bound(index_.begin(), index_.end(), key,
                                     [](const Entry& e, const Pairing& k) { return e.key < k; });
    return at != index_.end() && at->key == key ? &(*lines_)[at->line] : nullptr;
  }
  const std::vector<Entry>& Index() const { return index_; }

 private:
  std::vector<RecordLine>* lines_;
  std::vector<Entry> index_;
};

// A roster's players by ID: the position of the first player of each ID.
class PlayerIndex {
 public:
  explicit PlayerIndex(const std::vector<PlayerLine>& players) : players_(&players) {
    byID_.reserve(players.size());
    for (int i = 0; i < static_cast<int>(players.size()); ++i) byID_.push_back({players[i].ID, i});
    std::sort(byID_.begin(), byID_.end());
  }
  // -1 when no player has the ID.
  int Position(int id) const {
    const auto at = std::lower_bound(byID_.begin(), byID_.end(), std::pair(id, INT_MIN));
    return at != byID_.end() && at->first == id ? at->second : -1;
  }
  const PlayerLine* Find(int id) const {
    const int at = Position(id);
    return at < 0 ? nullptr : &(*players_)[at];
  }

 private:
  const std::vector<PlayerLine>* players_;
  std::vector<std::pair<int, int>> byID_;
};

class IDSet {
 public:
  void Add(int id) { ids_.push_back(id); }
  void Done() {
    std::sort(ids_.begin(), ids_.end());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  }
  bool Has(std::int64_t id) const { return std::binary_search(ids_.begin(), ids_.end(), id); }
  int Largest() const { return ids_.empty() ? 0 : ids_.back(); }

 private:
  std::vector<int> ids_;
};

// The IDs the players and records of some rosters use, gathered at the first question: most merges
// give no player a new ID and never ask.
class UsedIDs {
 public:
  UsedIDs(std::initializer_list<const GamePlayerEntryFile*> files) : files_(files) {}
  bool Has(std::int64_t id) { return Gathered().Has(id); }
  int Largest() { return Gathered().Largest(); }

 private:
  const IDSet& Gathered() {
    if (!gathered_) {
      gathered_ = true;
      for (const GamePlayerEntryFile* f : files_) {
        for (const PlayerLine& p : f->Players) ids_.Add(p.ID);
        for (const RecordLine& r : f->Records) {
          ids_.Add(r.ID0);
          ids_.Add(r.ID1);
        }
      }
      ids_.Done();
    }
    return ids_;
  }
  std::vector<const GamePlayerEntryFile*> files_;
  bool gathered_ = false;
  IDSet ids_;
};

// Hands out IDs nobody uses: above the last IDs while they last, then above the largest in use.
class FreeIDs {
 public:
  FreeIDs(std::int64_t lastID, UsedIDs& used) : next_(lastID), used_(used) {}
  std::optional<int> Take() {
    if (aboveLast_) {
      while (++next_ <= INT_MAX)
        if (!used_.Has(next_)) return Given(next_);
      aboveLast_ = false;
      next_ = std::max<std::int64_t>(used_.Largest(), largest_);
    }
    if (next_ < INT_MAX) return Given(++next_);
    return std::nullopt;
  }
  std::int64_t Largest() const { return largest_; }

 private:
  int Given(std::int64_t id) {
    largest_ = std::max(largest_, id);
    return static_cast<int>(id);
  }
  std::int64_t next_;
  UsedIDs& used_;
  bool aboveLast_ = true;
  std::int64_t largest_ = 0;
};

// Applies an ID map to record lines: a line with an ID mapped to nobody goes, as do the lines whose
// games were summed into another.
constexpr int kNobody = INT_MIN;
void Renumber(std::vector<RecordLine>& lines, const std::map<int, int>& to) {
  if (to.empty()) return;
  const auto id = [&](int v) {
    const auto found = to.find(v);
    return found == to.end() ? v : found->second;
  };
  std::size_t kept = 0;
  for (RecordLine& r : lines) {
    r.ID0 = id(r.ID0);
    r.ID1 = id(r.ID1);
    if (r.ID0 != kNobody && r.ID1 != kNobody && r.Type != kGone) lines[kept++] = r;
  }
  lines.resize(kept);
}

// Whom a record may name, as Write has it: the main player, a computer player or a player of the
// roster.
class Persons {
 public:
  Persons(const GamePlayerEntryFile& f, int macPlayers) : macPlayers_(macPlayers) {
    ids_.reserve(f.Players.size());
    for (const PlayerLine& p : f.Players) ids_.push_back(p.ID);
    std::sort(ids_.begin(), ids_.end());
  }
  bool Has(int id) const {
    return id == 0 || (id < 0 && id >= -macPlayers_) ||
           std::binary_search(ids_.begin(), ids_.end(), id);
  }

 private:
  int macPlayers_;
  std::vector<int> ids_;
};

std::string MainNameOf(const GamePlayerEntryFile& f) {
  return f.HasMainName ? f.MainName : GamePlayerEntryFile::DefaultMainName;
}

// A player of the merge, with his places in the disk's and this copy's lists (-1: not there).
struct Placed {
  PlayerLine line;
  int diskAt = -1, mineAt = -1;
};

// The players in the order of one side (first: diskAt or mineAt), each player only the other side
// has placed after his neighbour there (the player before him on that side), and after the
// players that follow that neighbour and his side does not have.
std::vector<PlayerLine> Layout(std::vector<Placed>& players, int Placed::*first,
                               int Placed::*second) {
  const int n = static_cast<int>(players.size());
  const auto byPlace = [&](int Placed::*side) {
    std::vector<int> order;
    for (int i = 0; i < n; ++i)
      if (players[i].*side >= 0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return players[a].*side < players[b].*side; });
    return order;
  };
  const int head = n, end = -1;
  std::vector<int> next(n + 1, end);
  int last = head;
  for (int i : byPlace(first)) last = next[last] = i;
  int before = head;
  for (int i : byPlace(second)) {
    if (players[i].*first < 0) {
      int at = before;
      while (next[at] != end && players[next[at]].*second < 0) at = next[at];
      next[i] = next[at];
      next[at] = i;
    }
    before = i;
  }
  std::vector<PlayerLine> laid;
  laid.reserve(n);
  for (int i = next[head]; i != end; i = next[i]) laid.push_back(std::move(players[i].line));
  return laid;
}

}  // namespace

GamePlayerEntryFile::Merged GamePlayerEntryFile::Merge(std::string_view disk, std::string_view base,
                                                       std::string_view mine, int macPlayers) {
  return Merge(Read(disk), Read(base), Read(mine), macPlayers);
}

GamePlayerEntryFile::Merged GamePlayerEntryFile::Merge(GamePlayerEntryFile disk,
                                                       GamePlayerEntryFile base,
                                                       GamePlayerEntryFile mine, int macPlayers) {
  Merged out;
  GamePlayerEntryFile& result = out.roster;
  result.EntryEnable = mine.EntryEnable != base.EntryEnable ? mine.EntryEnable : disk.EntryEnable;
  const bool renamed = MainNameOf(mine) != MainNameOf(base);
  result.HasMainName = true;
  result.MainName = renamed ? MainNameOf(mine) : MainNameOf(disk);

  const PlayerIndex diskByID(disk.Players), baseByID(base.Players), mineByID(mine.Players);
  RecordTable diskRecords(disk.Records);
  std::optional<RecordTable> baseRecords(std::in_place, base.Records);

  // The IDs whose records on disk do not continue base's: a pairing of base gone or with a count
  // lower. A disk player of such an ID under another name than base's is someone else.
  IDSet broken;
  for (const RecordTable::Entry& e : baseRecords->Index()) {
    const RecordLine& b = base.Records[e.line];
    const RecordLine* d = diskRecords.Find(PairingOf(b));
    if (!d || d->Win0 < b.Win0 || d->Win1 < b.Win1 || d->Draw < b.Draw) {
      broken.Add(b.ID0);
      broken.Add(b.ID1);
    }
  }
  broken.Done();
  const auto someoneElse = [&](int id) {
    const PlayerLine* d = diskByID.Find(id);
    const PlayerLine* b = baseByID.Find(id);
    return d && b && d->Name != b->Name && broken.Has(id);
  };

  UsedIDs diskUses{&disk}, used{&disk, &mine};
  const std::int64_t lastID = std::max(disk.LastID, mine.LastID);
  FreeIDs freeIDs(lastID, used);

  // This copy's players: the disk's own (merged below), kept under their IDs, or given new ones.
  std::vector<Placed> players;
  players.reserve(disk.Players.size() + mine.Players.size());
  std::map<int, int> baseTo, mineTo;
  for (int j = 0; j < static_cast<int>(mine.Players.size()); ++j) {
    const PlayerLine& p = mine.Players[j];
    if (mineByID.Position(p.ID) != j) continue;  // a repeated ID: the first counts
    const bool inBase = baseByID.Find(p.ID) != nullptr;
    if (inBase && diskByID.Find(p.ID) && !someoneElse(p.ID)) continue;
    const bool taken =
        inBase ? diskByID.Find(p.ID) != nullptr : p.ID <= disk.LastID || diskUses.Has(p.ID);
    if (!taken) {
      players.push_back({p, -1, j});
      continue;
    }
    const std::optional<int> id = freeIDs.Take();
    if (!id) {
      out.unsaved.push_back(p.ID);
      mineTo[p.ID] = baseTo[p.ID] = kNobody;
      continue;
    }
    out.renumbered[p.ID] = mineTo[p.ID] = baseTo[p.ID] = *id;
    players.push_back({{*id, p.Name, p.Level}, -1, j});
  }
  // The records base holds for someone else's ID were this copy's player's.
  for (const PlayerLine& p : base.Players)
    if (someoneElse(p.ID)) baseTo.try_emplace(p.ID, kNobody);

  for (int i = 0; i < static_cast<int>(disk.Players.size()); ++i) {
    const PlayerLine& p = disk.Players[i];
    const PlayerLine* b = baseByID.Find(p.ID);
    if (!b || someoneElse(p.ID)) {
      players.push_back({p, i, -1});
      continue;
    }
    const int j = mineByID.Position(p.ID);
    if (j < 0) continue;  // deleted here
    PlayerLine merged = p;
    const PlayerLine& m = mine.Players[j];
    if (m.Name != b->Name) merged.Name = m.Name;
    if (m.Level != b->Level) merged.Level = m.Level;
    players.push_back({std::move(merged), i, j});
  }

  // This copy's order stands where it moved a player it shares with base.
  std::vector<int> mineOrder, baseOrder;
  for (int j = 0; j < static_cast<int>(mine.Players.size()); ++j)
    if (mineByID.Position(mine.Players[j].ID) == j && baseByID.Find(mine.Players[j].ID))
      mineOrder.push_back(mine.Players[j].ID);
  for (int i = 0; i < static_cast<int>(base.Players.size()); ++i)
    if (baseByID.Position(base.Players[i].ID) == i && mineByID.Find(base.Players[i].ID))
      baseOrder.push_back(base.Players[i].ID);
  result.Players = mineOrder != baseOrder ? Layout(players, &Placed::mineAt, &Placed::diskAt)
                                          : Layout(players, &Placed::diskAt, &Placed::mineAt);
  result.LastID = static_cast<int>(std::max(lastID, freeIDs.Largest()));

  Renumber(mine.Records, mineTo);
  const RecordTable mineRecords(mine.Records);
  if (!baseTo.empty()) {
    Renumber(base.Records, baseTo);
    baseRecords.emplace(base.Records);
  }
  result.Records.reserve(disk.Records.size() + mine.Records.size());
  const auto add = [&](const RecordLine* d, const RecordLine* m) {
    const RecordLine& key = d ? *d : *m;
    const RecordLine* b = baseRecords->Find(PairingOf(key));
    std::array<int, 3> c{};
    const auto count = [](const RecordLine* r, int k) {
      return r ? std::int64_t{k == 0 ? r->Win0 : k == 1 ? r->Win1 : r->Draw} : 0;
    };
    for (int k = 0; k < 3; ++k) {
      const std::int64_t before = count(b, k);
      c[k] = static_cast<int>(
          std::clamp<std::int64_t>(std::max(count(d, k), before) + count(m, k) - before, 0,
                                   GamePlayerEntryRecord::MaxCount));
    }
    // A record deleted here goes, unless games were recorded for it elsewhere since.
    if (!m && b && c == std::array<int, 3>{}) return;
    result.Records.push_back({key.ID0, key.ID1, key.Type, c[0], c[1], c[2]});
  };
  for (const RecordLine& d : disk.Records)
    if (d.Type != kGone) add(&d, mineRecords.Find(PairingOf(d)));
  for (const RecordLine& m : mine.Records)
    if (m.Type != kGone && !diskRecords.Find(PairingOf(m))) add(nullptr, &m);
  // The roster as its text reads back: records of nobody in it go.
  const Persons persons(result, macPlayers);
  std::erase_if(result.Records,
                [&](const RecordLine& r) { return !persons.Has(r.ID0) || !persons.Has(r.ID1); });
  out.text = result.Text(macPlayers);
  return out;
}

std::string GamePlayerEntryFile::Text(int macPlayers) const {
  const Persons persons(*this, macPlayers);
  std::string text = HeaderLine(EntryEnable, LastID);
  AppendPlayer(text, 0, HasMainName ? MainName : DefaultMainName, 0);
  // "出" is saved as "欠", as the roster saves it.
  for (const PlayerLine& p : Players) AppendPlayer(text, p.ID, p.Name, p.Level == 2 ? 3 : p.Level);
  for (const RecordLine& r : Records) {
    if (!persons.Has(r.ID0) || !persons.Has(r.ID1)) continue;
    AppendRecord(text, r.ID0, r.ID1, r.Type, r.Win0, r.Win1, r.Draw);
  }
  return text;
}
