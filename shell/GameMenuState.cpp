/*
 * Derives the Game menu's texts, enables and checks from one set of facts, with no other effect.
 */
#include "shell/GameMenuState.h"

GameMenuState GameMenuStateOf(const GameMenuFacts& facts) {
  GameMenuState s;
  s.turn0Text = {"先手：Ruvaki（", facts.name0, "）"};
  s.turn1Text = {"後手：Sendoru（", facts.name1, "）"};
  const bool startable = !facts.gameOnBoard && !facts.rosterBusy;
  s.startEnabled = startable;
  s.swapEnabled = startable && !facts.mirrorPlayers;
  s.entryEnabled = !facts.rosterBusy;
  // While the record window is open, the item is enabled only while the option key is down.
  s.recordEnabled = !facts.recordWindowOpen || facts.optionKey;
  s.singleChecked = facts.quickKick;
  for (int i = 0; i < 3; ++i) {
    s.arrangementChecked[i] = facts.arrangementItem == i;
    s.levelChecked[i] = facts.levelItem == i;
  }
  // Without a sound player the volume items would do nothing, so they stay disabled.
  for (int i = 0; i < 10; ++i) {
    s.volumeChecked[i] = facts.hasSoundPlayer && facts.volume == i;
    // Example: volume 4 checks item 4 and disables it, and the other nine items stay enabled.
    s.volumeEnabled[i] = facts.hasSoundPlayer && facts.volume != i;
  }
  return s;
}
