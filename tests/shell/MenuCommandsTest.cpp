/*
 * Runs the main window's game menu commands on a started application. It covers item enabling
 * before and during a game, swapping the players, and how the startup items and volume items
 * change the settings string and the check marks. The last test shows that the handlers and the
 * enabling pass carry on when the sound player and the settings store have been removed.
 */
#include <string>

#include "tests/support/AppFixture.h"

#include "foundation/Assets.h"
#include "foundation/SoundPlayer.h"
#include "game/GameField.h"
#include "game/PlayerHolder.h"
#include "platform/Keyboard.h"
#include "platform/MenuBar.h"
#include "shell/Menu.h"
#include "roster/GamePlayerEntryInterface.h"

namespace {

using MenuCommandsTest = AppTest;

TEST_F(MenuCommandsTest, EnablingBeforeDuringAndAfterAGame) {
  Start(kPersonsBoth);
  // Both sides begin with the roster's first entry: the same player.
  RunMenuEnablingPass();
  // Start, entry and record stay enabled, but swap is disabled because both sides hold the same
  // player.
  EXPECT_TRUE(W().GameMenuStart()->Enabled());
  EXPECT_FALSE(W().GameMenuTurnX()->Enabled());
  EXPECT_TRUE(W().GameMenuPlayerEntry()->Enabled());
  EXPECT_TRUE(W().GameMenuPlayerRecord()->Enabled());
  // No window of the program offers closing or editing, so all of these items are disabled.
  for (const char* name :
       {"FileClose", "EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"}) {
    EXPECT_FALSE(Menu()->FindItem(name)->Enabled()) << name;
  }
  EXPECT_TRUE(W().FileQuit()->Enabled());
  EXPECT_TRUE(W().HelpApp()->Enabled());
  EXPECT_EQ(W().GameMenuTurn0()->Text(),
            "先手：Ruvaki（" + W().TheGamePlayerEntry().CurrentPlayerName(0) + "）");

  W().GameStart();
  RunMenuEnablingPass();
  // During a game, start, swap and entry are disabled, while the single, startup and volume items
  // stay enabled.
  EXPECT_FALSE(W().GameMenuStart()->Enabled());
  EXPECT_FALSE(W().GameMenuTurnX()->Enabled());
  EXPECT_FALSE(W().GameMenuPlayerEntry()->Enabled());
  EXPECT_TRUE(W().GameMenuSingle()->Enabled());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(W().GameMenuPlayerD(i)->Enabled());
    EXPECT_TRUE(W().GameMenuMacLevel(i)->Enabled());
  }
  EXPECT_TRUE(W().GameMenuSoundVol(3)->Enabled());
}

TEST_F(MenuCommandsTest, DifferentPlayersCanSwap) {
  Start();
  RunMenuEnablingPass();
  // The default settings put players 3 and 0 on the two sides, so swapping is allowed, and it
  // exchanges them.
  EXPECT_TRUE(W().GameMenuTurnX()->Enabled());
  W()._GameMenuTurnX_Action();
  EXPECT_EQ(W().ThePlayerHolder(0).RefPlayer(), 0);
  EXPECT_EQ(W().ThePlayerHolder(1).RefPlayer(), 3);
}

TEST_F(MenuCommandsTest, StartupItemsEditTheSettingsAndTheirMarks) {
  Start("03021050305030");
  // The enabling pass runs before the dispatch, so the item's state is current when it is chosen.
  // It runs again afterwards, so the check marks show the new settings. The dispatch must report
  // the choice as handled.
  auto choose = [this](const MenuItemPtr& item) {
    ASSERT_TRUE(item);
    RunMenuEnablingPass();
    EXPECT_TRUE(DispatchMenuChoice(*item));
    RunMenuEnablingPass();
  };
  // Starting from "302", each choice rewrites characters 1 to 3: PlayerD(2) gives "002",
  // MacLevel(2) gives "003", PlayerD(1) gives "303", and MacLevel(0) gives "101".
  choose(W().GameMenuPlayerD(2));
  EXPECT_EQ(Settings().substr(1, 3), "002");
  EXPECT_TRUE(W().GameMenuPlayerD(2)->Checked());
  choose(W().GameMenuMacLevel(2));
  EXPECT_EQ(Settings().substr(1, 3), "003");
  EXPECT_TRUE(W().GameMenuMacLevel(2)->Checked());
  // A level choice leaves the player choice's check mark in place.
  EXPECT_TRUE(W().GameMenuPlayerD(2)->Checked());
  choose(W().GameMenuPlayerD(1));
  EXPECT_EQ(Settings().substr(1, 3), "303");
  EXPECT_TRUE(W().GameMenuPlayerD(1)->Checked());
  EXPECT_FALSE(W().GameMenuPlayerD(2)->Checked());
  choose(W().GameMenuMacLevel(0));
  EXPECT_EQ(Settings().substr(1, 3), "101");
  // The players of this run stay as they were.
  EXPECT_EQ(W().ThePlayerHolder(0).RefPlayer(), 3);
}

TEST_F(MenuCommandsTest, VolumeItemsSetLevelPlaySampleAndStoreTheLetter) {
  Start();
  // Clearing the recorded plays makes the counts below start from zero.
  sounds_.Clear();
  // Level 9 is silence. It stores "0" at position 4 and plays no sample.
  EXPECT_TRUE(W()._GameMenuSoundVol_Action(9));
  EXPECT_EQ(sounds_.Count(), 0u) << "silence plays no sample";
  EXPECT_EQ(Settings().substr(4, 1), "0");
  RunMenuEnablingPass();
  EXPECT_TRUE(W().GameMenuSoundVol(9)->Checked());
  EXPECT_FALSE(W().GameMenuSoundVol(9)->Enabled());
  for (int i = 0; i < 9; ++i) {
    EXPECT_FALSE(W().GameMenuSoundVol(i)->Checked());
    EXPECT_TRUE(W().GameMenuSoundVol(i)->Enabled());
  }
  W()._GameMenuSoundVol_Action(0);
  ASSERT_EQ(PlaysOf("SoundVolSnd"), 1);
  // Level 0 plays the sample once at volume 100 and stores "A". Level 8 stores "I". The string
  // stays fourteen characters long.
  EXPECT_EQ(sounds_.Plays().back().volume, 100);
  EXPECT_EQ(Settings().substr(4, 1), "A");
  W()._GameMenuSoundVol_Action(8);
  EXPECT_EQ(Settings().substr(4, 1), "I");
  EXPECT_EQ(Settings().size(), 14u);
}

// Nothing in the menu pass or in a handler may reach for the sound player or the settings store
// while they are missing.
TEST_F(MenuCommandsTest, MissingSoundPlayerOrSettingsStoreIsHarmless) {
  Start();
  W().ItsSoundPlayer.reset();
  app_->ItsPrefs.reset();
  RunMenuEnablingPass();
  // With the sound player gone, the enabling pass disables all ten volume items.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(W().GameMenuSoundVol(i)->Enabled());
  EXPECT_TRUE(W()._GameMenuSoundVol_Action(3));
  EXPECT_TRUE(W()._GameMenuSingle_Action());
  EXPECT_TRUE(W()._GameMenuPlayerD_Action(1));
  EXPECT_TRUE(W()._GameMenuMacLevel_Action(1));
  // The same record handler runs twice with the keyboard override set to 1. Like every other
  // handler here, it must still report the choice as handled.
  Keyboard::SetOverrideForTesting(1);
  EXPECT_TRUE(W()._GameMenuPlayerRecord_Action());
  EXPECT_TRUE(W()._GameMenuPlayerRecord_Action());
  W().PlayerRecordWindowSave();
  W().PlayerRecordWindowClosed();
  W().TheGameField_SoundEffect(W().TheGameField(), MoveSnd());
  // The sound effect call plays nothing once the sound player is gone.
  EXPECT_EQ(sounds_.Count(), 0u);
}

}  // namespace
