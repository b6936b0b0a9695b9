#pragma once

// The match record of one ordered pairing: the player of the first side (ID0) against the player
// of the second side (ID1) under one game type. (A, B) and (B, A) are two records.
//
// Counters never go below 0 or past MaxCount: adding saturates, so a record loaded from a damaged
// file cannot overflow.
class GamePlayerEntryRecord {
 public:
  static constexpr int MaxCount = 2147483647;

  GamePlayerEntryRecord(int id0, int id1, int type);
  virtual ~GamePlayerEntryRecord() = default;
  GamePlayerEntryRecord(const GamePlayerEntryRecord&) = delete;
  GamePlayerEntryRecord& operator=(const GamePlayerEntryRecord&) = delete;

  virtual void Constructor(int id0, int id1, int type);
  // 0 the first side won, 1 the second side won, anything else a draw.
  virtual void ResistRecord(int result);
  virtual int RefID0();
  virtual int RefID1();
  virtual int RefType();
  virtual int RefWin0();
  virtual int RefWin1();
  virtual int RefDraw();
  virtual void SetRecord(int win0, int win1, int draw);
  virtual void MergeRecord(int win0, int win1, int draw);

 protected:
  int ItsID0 = 0;
  int ItsID1 = 0;
  int ItsType = 0;
  int RecordWin0 = 0;
  int RecordWin1 = 0;
  int RecordDraw = 0;
};
