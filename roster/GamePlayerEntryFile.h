#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GamePlayerEntryObject;
class GamePlayerEntryRecord;

// The text of the roster-and-records file, without the store's "00" header: lines of
// TAB-separated fields, each ending in CR.
//   0 TAB enable TAB lastID                          header ("1": the roster is on)
//   1 TAB id TAB name TAB level                      a human player, the main player as ID 0
//   2 TAB id0 TAB id1 TAB type TAB win0 TAB win1 TAB draw   a match record
//
// Reading knows nothing of windows or files so that it can be exercised on its own. It brings what
// a damaged or hand-edited file holds into the range the roster can use: levels outside 1..3 read
// as 欠, game types outside 0..MaxGameType are clamped, counters are clamped to 0..MaxCount, and
// the last ID is never negative and never below a loaded player's ID, so a new player's ID cannot
// be 0, a computer player's or that of a player already in the roster.
class GamePlayerEntryFile {
 public:
  struct PlayerLine {
    int ID = 0;
    std::string Name;
    int Level = 0;
  };
  struct RecordLine {
    int ID0 = 0;
    int ID1 = 0;
    int Type = 0;
    int Win0 = 0;
    int Win1 = 0;
    int Draw = 0;
  };

  static constexpr char DefaultText[] = "0\t0\t0\r";
  // The main player's name where the file names none.
  static constexpr char DefaultMainName[] = "権兵衛";
  static constexpr int MaxGameType = 999;

  // Parses text line by line. CR, LF and CR LF all end a line, so a file whose line ends an editor
  // converted reads the same.
  static GamePlayerEntryFile Read(std::string_view text);

  // The text for the roster: the header, every human player in list order (level as
  // RefSaveLevel gives it), then every record both of whose IDs name a player of humans or macs.
  static std::string Write(bool entryEnable, int lastID,
                           const std::vector<std::shared_ptr<GamePlayerEntryObject>>& humans,
                           const std::vector<std::shared_ptr<GamePlayerEntryObject>>& macs,
                           const std::vector<std::shared_ptr<GamePlayerEntryRecord>>& records);

  // The roster a save writes over a file this copy has not read (disk): the disk's roster with this
  // copy's changes since base (the file as it last read or wrote it) laid on it. Each text is read
  // once; the computer players are IDs -1..-macPlayers.
  //
  // Players are the same by ID, unless the disk's player of an ID that base knows bears another
  // name and the disk's records do not continue base's for that ID (a count lower, or a pairing
  // gone): a rename never lowers a count, so that is someone else (another machine's roster put
  // in place), and both stay, the disk's as it is and this copy's under a new ID with its own
  // records. Renames, level changes and deletions made here apply to the disk's player of the same
  // ID; players base and mine have that the disk lacks stay. Players added here keep their IDs
  // unless the disk uses them (a player or record with the ID, or a last ID at or above it); those
  // and this copy's players that are someone else on disk take IDs nobody uses, above the last IDs
  // or, once they are spent, above the largest ID in use. Where none is left the player is left
  // out, with his records, and named in unsaved: two players never share an ID or records.
  //
  // Each pairing's wins and draws get this copy's change since base added; counts the disk holds
  // below base's (an older copy put back) count as base's, so that no game this copy knew is lost,
  // and a record deleted here takes off only what base had. The players stand in this copy's order
  // where it changed since base, else in the disk's; a player only one side has comes after his
  // neighbour there. The switch and the main name are mine where this copy changed them, the last
  // ID the larger.
  struct Merged;
  static Merged Merge(GamePlayerEntryFile disk, GamePlayerEntryFile base, GamePlayerEntryFile mine,
                      int macPlayers);
  static Merged Merge(std::string_view disk, std::string_view base, std::string_view mine,
                      int macPlayers);

  // The text of this roster, laid out as Write lays out a roster with the computer players
  // -1..-macPlayers: records whose person is not a player of it are left out.
  std::string Text(int macPlayers) const;

  // A name with every TAB, CR and LF replaced by a space: those bytes would split the file's
  // fields and lines.
  static std::string CleanName(std::string name);

  // The leading decimal number of a field (leading spaces and a sign allowed, a fraction cut off),
  // saturated to the 32-bit range; 0 when the field does not start with a number.
  static int ReadNumber(std::string_view field);

  bool EntryEnable = false;  // some header line said "1"
  int LastID = 0;            // from the last header line, raised to the largest player ID
  bool HasMainName = false;
  std::string MainName;             // from the last player line with ID 0
  std::vector<PlayerLine> Players;  // ID > 0, in file order, duplicates kept
  std::vector<RecordLine> Records;  // in file order, repeated pairings not yet merged
};

struct GamePlayerEntryFile::Merged {
  GamePlayerEntryFile roster;     // as text reads back: each pairing once, records of nobody gone
  std::string text;               // roster's Text
  std::map<int, int> renumbered;  // a player of this copy under a new ID: its ID here, in roster
  std::vector<int> unsaved;       // players of this copy left out (IDs here)
};
