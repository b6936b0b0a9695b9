/*
 * Plays for a person. SubAction opens input, and the board then relays cell clicks and the menu
 * answer. A click on a free neighbouring cell moves there, and a click on the opponent beside it
 * asks for the step-or-kick menu.
 */
#include "game/HumanPlayer.h"

#include "game/GameField.h"

void HumanPlayer::SubAction() { theGameField->AcceptOperation(true); }

void HumanPlayer::MouseClick(int cell) {
  // Cells that are not orthogonal neighbours of the piece give -1 and are ignored.
  const int d = theGameField->PositionCheck(SelfPosition, cell);
  if (d < 0) return;
  if (cell == CounterPosition) {
    // Input stays open: a dismissed menu leaves the person free to click again.
    theGameField->RequestMenu();
    return;
  }
  theGameField->AcceptOperation(false);
  theGameField->GameOperate(d);
}

void HumanPlayer::MenuReturn(int code) {
  // Code 0 steps onto the opponent and 1 kicks. Any other code does nothing and leaves input open.
  if (code == 0) {
    theGameField->AcceptOperation(false);
    theGameField->GameOperate(theGameField->PositionCheck(SelfPosition, CounterPosition));
  } else if (code == 1) {
    theGameField->AcceptOperation(false);
    theGameField->GameOperate(-1);
  }
}
