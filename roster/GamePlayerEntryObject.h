#pragma once
#include <string>

// One player that can take a side: the main player (ID 0), the default person "人間" (ID 0), a
// registered person (ID 1, 2, ...) or a computer player (ID -1, -2, -3).
//
// Levels: 0 fixed (always offered), 1 常, 2 出 (offered, but saved as 欠), 3 欠 (not offered).
class GamePlayerEntryObject {
 public:
  explicit GamePlayerEntryObject(int id);
  virtual ~GamePlayerEntryObject() = default;
  GamePlayerEntryObject(const GamePlayerEntryObject&) = delete;
  GamePlayerEntryObject& operator=(const GamePlayerEntryObject&) = delete;

  virtual void Constructor(int id);
  virtual bool IsMacPlayer();
  virtual void SetName(const std::string& name);
  virtual std::string RefName();
  // The name as windows and menus show it: a name longer than any of them can show (a file may
  // hold megabytes) is cut after kShownNameBytes, at a character's end, and ends in "…".
  const std::string& RefShownName() const { return ItsShownName; }
  virtual int RefID();
  virtual void SetLevel(int level);
  virtual int RefLevel();
  virtual bool IsPresent();
  virtual int RefSaveLevel();

  static constexpr int kShownNameBytes = 2048;

 protected:
  int ItsID = 0;
  std::string ItsName;
  int ItsLevel = 0;
  std::string ItsShownName;
};
