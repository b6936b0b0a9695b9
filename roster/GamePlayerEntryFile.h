#pragma once
#include <map>
#include <memory>
#include <string>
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
  static GamePlayerEntryFile Read(const std::string& text);

  // The text for the roster: the header, every human player in list order (level as
  // RefSaveLevel gives it), then every record both of whose IDs name a player of humans or macs.
  static std::string Write(bool entryEnable, int lastID,
                           const std::vector<std::shared_ptr<GamePlayerEntryObject>>& humans,
                           const std::vector<std::shared_ptr<GamePlayerEntryObject>>& macs,
                           const std::vector<std::shared_ptr<GamePlayerEntryRecord>>& records);

  // The roster a save writes over a file this copy has not read (disk): the disk's roster with this
  // copy's changes since base (the file as it last read or wrote it) laid on it. Each pairing's
  // wins and draws get this copy's change since base added; counts the disk holds below base's
  // (an older copy put back) count as base's, so that no game this copy knew is lost, and a record
  // deleted here takes off only what base had. Players added here keep their IDs unless the disk
  // uses them (a player or record with the ID, or a last ID at or above it): then they, and their
  // records, take fresh IDs. Renames, level changes and deletions made here apply to the disk's
  // player of the same ID; players base and mine have that the disk lacks stay. The switch and the
  // main name are mine where this copy changed them, the last ID the larger.
  struct Merged {
    std::string text;
    std::map<int, int> renumbered;  // a player added here: its ID here, its ID in text
  };
  static Merged Merge(const std::string& disk, const std::string& base, const std::string& mine);

  // The text of this roster, laid out as Write lays out a roster: records whose person is not a
  // player of it are left out.
  std::string Text() const;

  // A name with every TAB, CR and LF replaced by a space: those bytes would split the file's
  // fields and lines.
  static std::string CleanName(std::string name);

  // The leading decimal number of a field (leading spaces and a sign allowed, a fraction cut off),
  // saturated to the 32-bit range; 0 when the field does not start with a number.
  static int ReadNumber(const std::string& field);

  bool EntryEnable = false;  // some header line said "1"
  int LastID = 0;            // from the last header line, raised to the largest player ID
  bool HasMainName = false;
  std::string MainName;             // from the last player line with ID 0
  std::vector<PlayerLine> Players;  // ID > 0, in file order, duplicates kept
  std::vector<RecordLine> Records;  // in file order, repeated pairings not yet merged
};
