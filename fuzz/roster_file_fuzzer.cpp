// Feeds arbitrary bytes to the roster-and-records reader, builds a roster from what it read the
// way loading does, writes it back and reads that again: nothing may crash, overflow or leave the
// ranges the roster relies on, and the written text must read back to the same roster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "roster/GamePlayerEntryFile.h"
#include "roster/GamePlayerEntryObject.h"
#include "roster/GamePlayerEntryRecord.h"

namespace {

using Players = std::vector<std::shared_ptr<GamePlayerEntryObject>>;
using Records = std::vector<std::shared_ptr<GamePlayerEntryRecord>>;

// libFuzzer counts the abort as a crash and keeps the input that caused it.
void Check(bool ok) {
  if (!ok) std::abort();
}

// Rebuilds the roster the way loading does: slot 0 is the human with ID 0, which carries the main
// name. File players follow it, and records with the same ID0, ID1 and type merge into one entry
// through MergeRecord.
void Build(const GamePlayerEntryFile& file, Players& humans, Records& records) {
  humans.clear();
  records.clear();
  humans.push_back(std::make_shared<GamePlayerEntryObject>(0));
  if (file.HasMainName) humans[0]->SetName(file.MainName);
  for (const auto& p : file.Players) {
    // These checks are on the reader's output, so Read itself must keep every ID within 1..LastID
    // and every level within 1..3.
    Check(p.ID > 0 && p.ID <= file.LastID && p.Level >= 1 && p.Level <= 3);
    auto player = std::make_shared<GamePlayerEntryObject>(p.ID);
    player->SetName(GamePlayerEntryFile::CleanName(p.Name));
    player->SetLevel(p.Level);
    humans.push_back(player);
  }
  for (const auto& r : file.Records) {
    Check(r.Type >= 0 && r.Type <= GamePlayerEntryFile::MaxGameType);
    Check(r.Win0 >= 0 && r.Win1 >= 0 && r.Draw >= 0);
    std::shared_ptr<GamePlayerEntryRecord> found;
    for (const auto& existing : records)
      if (existing->RefID0() == r.ID0 && existing->RefID1() == r.ID1 &&
          existing->RefType() == r.Type)
        found = existing;
    // A duplicate line in the file merges into the earlier record instead of adding a second one.
    if (found) {
      found->MergeRecord(r.Win0, r.Win1, r.Draw);
    } else {
      records.push_back(std::make_shared<GamePlayerEntryRecord>(r.ID0, r.ID1, r.Type));
      records.back()->SetRecord(r.Win0, r.Win1, r.Draw);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const GamePlayerEntryFile file = GamePlayerEntryFile::Read(text);
  Check(file.LastID >= 0);

  Players macs;
  // Three computer players with IDs -1 to -3; the same list goes to both writes, so only the
  // file's content can make them differ.
  for (int k = 1; k <= 3; ++k) macs.push_back(std::make_shared<GamePlayerEntryObject>(-k));
  Players humans;
  Records records;
  Build(file, humans, records);

  const std::string written =
      GamePlayerEntryFile::Write(file.EntryEnable, file.LastID, humans, macs, records);
  const GamePlayerEntryFile again = GamePlayerEntryFile::Read(written);
  Check(again.EntryEnable == file.EntryEnable && again.LastID == file.LastID);
  Check(again.Players.size() == file.Players.size());

  Players humans2;
  Records records2;
  Build(again, humans2, records2);
  // The second write must match the first byte for byte: text written once must read back to the
  // same roster.
  Check(GamePlayerEntryFile::Write(again.EntryEnable, again.LastID, humans2, macs, records2) ==
        written);
  return 0;
}
