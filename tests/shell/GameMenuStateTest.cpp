/*
 * Checks GameMenuStateOf, which turns a GameMenuFacts record into the enabled, checked and title
 * values of the game menu's items without touching any real menu. Each test fills only the facts
 * it varies and leaves the rest at the struct's defaults, then compares the resulting
 * GameMenuState fields. The four tests cover the item enabling table, the check marks and side
 * texts, the volume items, and the case where no sound player exists yet.
 */
#include "shell/GameMenuState.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(GameMenuStateTest, EnablingOverPhasesRosterMirrorAndRecordWindow) {
  // One row of the enabling table: the five facts fed in, then the four enabled flags expected
  // back, in the order the initialiser rows list them.
  struct Case {
    std::string what;
    bool game, busy, mirror, record, option;
    bool start, swap, entry, recordItem;
  };
  // Reading a row, for example "idle, same player on both sides" sets only mirror and expects
  // start, entry and record enabled but swap disabled. The "record window open" rows show that the
  // record item is disabled while the window is open, unless the Option key is held.
  const std::vector<Case> cases = {
      {"idle, different players", false, false, false, false, false, true, true, true, true},
      {"idle, same player on both sides", false, false, true, false, false, true, false, true,
       true},
      {"start pause or playing", true, true, false, false, false, false, false, false, true},
      {"end pause over on the board, roster still busy", false, true, false, false, false, false,
       false, false, true},
      {"board playing, roster not busy", true, false, false, false, false, false, false, true,
       true},
      {"record window open", false, false, false, true, false, true, true, true, false},
      {"record window open, Option held", false, false, false, true, true, true, true, true, true},
      {"Option held without a record window", false, false, false, false, true, true, true, true,
       true},
  };
  for (const Case& c : cases) {
    // Names the row in any failure message, since every row runs inside the same test.
    SCOPED_TRACE(c.what);
    GameMenuFacts f;
    f.gameOnBoard = c.game;
    f.rosterBusy = c.busy;
    f.mirrorPlayers = c.mirror;
    f.recordWindowOpen = c.record;
    f.optionKey = c.option;
    // Each row gets a fresh GameMenuFacts, so facts set by one row never leak into the next.
    const GameMenuState s = GameMenuStateOf(f);
    EXPECT_EQ(s.startEnabled, c.start);
    EXPECT_EQ(s.swapEnabled, c.swap);
    EXPECT_EQ(s.entryEnabled, c.entry);
    EXPECT_EQ(s.recordEnabled, c.recordItem);
  }
}

TEST(GameMenuStateTest, ChecksAndSideTexts) {
  GameMenuFacts f;
  f.name0 = "強Mac";
  f.name1 = "A&B -";
  f.quickKick = true;
  f.arrangementItem = 1;
  f.levelItem = 2;
  GameMenuState s = GameMenuStateOf(f);
  // Joining with "|" checks where the text is split, not just the whole title: the fixed stem and
  // opening bracket, the player name left exactly as given (including "&" and "-"), then the
  // closing bracket.
  EXPECT_EQ(s.turn0Text.before + "|" + s.turn0Text.name + "|" + s.turn0Text.after,
            "先手：Ruvaki（|強Mac|）");
  EXPECT_EQ(s.turn1Text.before + "|" + s.turn1Text.name + "|" + s.turn1Text.after,
            "後手：Sendoru（|A&B -|）");
  EXPECT_TRUE(s.singleChecked);
  // An item number picks the single checked entry of its group, so arrangementItem 1 checks only
  // index 1 and levelItem 2 checks only index 2.
  EXPECT_EQ(s.arrangementChecked, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(s.levelChecked, (std::array<bool, 3>{false, false, true}));

  f.quickKick = false;
  // The value -1 selects no item, so every entry of both groups comes back unchecked.
  f.arrangementItem = -1;
  f.levelItem = -1;
  s = GameMenuStateOf(f);
  EXPECT_FALSE(s.singleChecked);
  EXPECT_EQ(s.arrangementChecked, (std::array<bool, 3>{}));
  EXPECT_EQ(s.levelChecked, (std::array<bool, 3>{}));
}

TEST(GameMenuStateTest, VolumeItemsCheckTheLevelAndEnableTheOthers) {
  // The lowest level, a middle level and the highest level: at each one, the current item is
  // checked and disabled and the other nine are enabled and unchecked.
  for (int volume : {0, 4, 9}) {
    GameMenuFacts f;
    f.volume = volume;
    const GameMenuState s = GameMenuStateOf(f);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(s.volumeChecked[i], i == volume) << "volume " << volume << " item " << i;
      EXPECT_EQ(s.volumeEnabled[i], i != volume) << "volume " << volume << " item " << i;
    }
  }
  // After SetEnable(false) the level reads 99: no item is the current one.
  GameMenuFacts off;
  // A level outside 0 to 9 matches no item, so nothing is checked and all ten items stay enabled.
  off.volume = 99;
  const GameMenuState s = GameMenuStateOf(off);
  EXPECT_EQ(s.volumeChecked, (std::array<bool, 10>{}));
  for (bool enabled : s.volumeEnabled) EXPECT_TRUE(enabled);
}

TEST(GameMenuStateTest, NoSoundPlayerYetLeavesVolumeItemsInert) {
  GameMenuFacts f;
  // Without a sound player, the volume items are neither checked nor enabled, whatever the level
  // reads.
  f.hasSoundPlayer = false;
  f.volume = -1;
  const GameMenuState s = GameMenuStateOf(f);
  EXPECT_EQ(s.volumeChecked, (std::array<bool, 10>{}));
  EXPECT_EQ(s.volumeEnabled, (std::array<bool, 10>{}));
}

}  // namespace
