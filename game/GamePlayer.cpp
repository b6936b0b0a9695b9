/*
 * Holds the defaults for every player. Action stores the snapshot of the request and hands on to
 * SubAction, and the input hooks do nothing unless a subclass overrides them.
 */
#include "game/GamePlayer.h"

void GamePlayer::Action(int remain, int selfCell, int counterCell) {
  SelfRemain = remain;
  SelfPosition = selfCell;
  CounterPosition = counterCell;
  SubAction();
}

void GamePlayer::Constructor(GameField* field) {
  theGameField = field;
  SelfRemain = 0;
  SelfPosition = -1;
  CounterPosition = -1;
  Create();
}

void GamePlayer::MouseClick(int) {}

// The board binding is kept, so the same object can play the next game.
void GamePlayer::Reset() {
  SelfRemain = 0;
  SelfPosition = -1;
  CounterPosition = -1;
}

void GamePlayer::MenuReturn(int) {}

void GamePlayer::TimerReturn() {}

void GamePlayer::Create() {}

void GamePlayer::SubAction() {}
