#include "tests/shell/ShellFixture.h"

#include "foundation/Assets.h"
#include "foundation/PeriodicTimer.h"
#include "foundation/PictureButton.h"
#include "game/GameDice.h"
#include "game/GameField.h"
#include "game/PlayerHolder.h"
#include "platform/ContextualMenu.h"
#include "roster/GamePlayerEntryInterface.h"
#include "shell/BoardCursor.h"

namespace {

using GameFlowTest = ShellTest;

TEST_F(GameFlowTest, StartPauseDoesNothingThenSoundsThenThrows) {
  Start(kPersonsBoth);
  W().GameStart();
  EXPECT_TRUE(W().TheGameField().IsGameAvail());
  EXPECT_EQ(W().GameResult, -1);
  EXPECT_FALSE(W().StartButton().RefButtonEnable());
  EXPECT_FALSE(W().QuitButton().RefButtonEnable());
  EXPECT_EQ(W().ThePlayerHolder(0).CurrentMouseCursor(), nullptr);
  EXPECT_EQ(W().ThePlayerHolder(1).CurrentMouseCursor(), nullptr);
  EXPECT_TRUE(W().TheGamePlayerEntry().IsGameBusy());
  EXPECT_NE(W().StartingWait().RefStatus(), 0);

  // Polled every 50 ms, the actions come at the first polls past 500, 1000 and 1500 ms.
  AdvanceMs(520);
  EXPECT_EQ(W().StartingCounter, 0);
  AdvanceMs(40);
  EXPECT_EQ(W().StartingCounter, 1);
  EXPECT_EQ(PlaysOf("StartSnd"), 0) << "the first action does nothing";
  AdvanceMs(500);
  EXPECT_EQ(W().StartingCounter, 2);
  EXPECT_EQ(PlaysOf("StartSnd"), 1);
  EXPECT_EQ(W().DiceHeltz().RefStatus(), 0);
  AdvanceMs(500);
  EXPECT_EQ(W().StartingCounter, 3);
  EXPECT_EQ(W().StartingWait().RefStatus(), 0);
  EXPECT_NE(W().DiceHeltz().RefStatus(), 0) << "the first throw follows the third action";
  AdvanceMs(2000);
  EXPECT_EQ(PlaysOf("StartSnd"), 1);
}

TEST_F(GameFlowTest, SecondStartIsIgnoredWhileAGameRuns) {
  Start(kPersonsBoth);
  W().GameStart();
  AdvanceMs(700);
  W().GameStart();
  W()._GameMenuStart_Action();
  W().StartButton().DeliverMouseDown(15, 15);
  W().StartButton().DeliverMouseUp(15, 15);
  // The start pause keeps the schedule of the first start.
  AdvanceMs(360);
  EXPECT_EQ(PlaysOf("StartSnd"), 1);
  EXPECT_EQ(W().StartingCounter, 2);
}

// Each die frame and each computer step restarts its timer from inside that timer's own action:
// a game between two computers only runs to its end when every restart is taken.
TEST_F(GameFlowTest, ComputerGameRunsToItsEndAndHandsTheResultOnAfterTheEndPause) {
  Start(kComputersStrongNormal);
  ASSERT_EQ(W().ThePlayerHolder(0).RefPlayer(), 3);
  ASSERT_EQ(W().ThePlayerHolder(1).RefPlayer(), 2);
  RunMenuEnablingPass();
  ASSERT_TRUE(W().GameMenuStart()->Enabled());
  ASSERT_TRUE(DispatchMenuChoice(*W().GameMenuStart()));
  ASSERT_TRUE(RunUntil([this] { return W().GameResult != -1; }, 3'000'000));
  EXPECT_TRUE(W().GameResult == 0 || W().GameResult == 1);
  EXPECT_GT(PlaysOf("MoveSnd") + PlaysOf("StepSnd") + PlaysOf("KickSnd"), 0);
  EXPECT_EQ(PlaysOf("EndSnd"), 1);

  // The end pause: the board still shows the winner and the roster still counts the game.
  AdvanceMs(1499);
  EXPECT_TRUE(W().TheGameField().IsGameAvail());
  EXPECT_TRUE(W().TheGamePlayerEntry().IsGameBusy());
  EXPECT_FALSE(W().StartButton().RefButtonEnable());
  AdvanceMs(150);
  EXPECT_FALSE(W().TheGameField().IsGameAvail());
  EXPECT_FALSE(W().TheGamePlayerEntry().IsGameBusy());
  EXPECT_TRUE(W().StartButton().RefButtonEnable());
  EXPECT_TRUE(W().QuitButton().RefButtonEnable());
  EXPECT_EQ(W().ThePlayerHolder(0).CurrentMouseCursor(), ButtonCursor());
  EXPECT_EQ(W().ThePlayerHolder(1).CurrentMouseCursor(), ButtonCursor());
  for (PeriodicTimer* t : {&W().StartingWait(), &W().EndingWait(), &W().DiceHeltz(),
                           &W().GameHeltz()}) {
    EXPECT_EQ(t->RefStatus(), 0);
  }

  // "勝負" during the end pause did nothing; afterwards it starts the next game.
  W().GameStart();
  EXPECT_TRUE(W().TheGameField().IsGameAvail());
  EXPECT_EQ(W().GameResult, -1);
}

TEST_F(GameFlowTest, PersonsCursorFollowsActionsLeftAndQuickKick) {
  Start(kPersonsBoth);
  W().GameStart();
  ASSERT_TRUE(RunUntil([this] { return W().TheGameField().RefOperationAvail(); }, 20'000));
  GameField& field = W().TheGameField();
  const int left = field.RefMoveRemain();
  ASSERT_GE(left, 1);
  ASSERT_LE(left, 6);
  EXPECT_EQ(field.CurrentMouseCursor(), BoardCursorFor(left, false)());

  W()._GameMenuSingle_Action();
  EXPECT_TRUE(field.RefSingleAction());
  EXPECT_EQ(field.CurrentMouseCursor(), BoardCursorFor(left, true)());
  EXPECT_EQ(Settings().substr(0, 1), "1");
  W()._GameMenuSingle_Action();
  EXPECT_EQ(field.CurrentMouseCursor(), BoardCursorFor(left, false)());
  EXPECT_EQ(Settings().substr(0, 1), "0");
}

TEST_F(GameFlowTest, PersonsClickMovesTheOni) {
  Start(kPersonsBoth);
  W().GameStart();
  GameField& field = W().TheGameField();
  ASSERT_TRUE(RunUntil([&] { return field.RefOperationAvail(); }, 20'000));
  ASSERT_EQ(field.RefPlayerIndex(), 0);
  const int left = field.RefMoveRemain();
  // Ruvaki starts on the top-left cell; the cell to its right is free.
  field.DeliverMouseDown(36 + 18, 18);
  field.DeliverMouseUp(36 + 18, 18);
  EXPECT_EQ(PlaysOf("MoveSnd"), 1);
  if (left > 1) {
    EXPECT_EQ(field.RefMoveRemain(), left - 1);
    EXPECT_TRUE(field.RefOperationAvail());
    EXPECT_EQ(field.CurrentMouseCursor(), BoardCursorFor(left - 1, false)());
  } else {
    EXPECT_EQ(field.CurrentMouseCursor(), Move0cursor()) << "the turn passed to the other side";
  }
}

TEST_F(GameFlowTest, StepOrKickMenuRowsReachTheBoard) {
  Start(kPersonsBoth);
  std::vector<std::string> rows;
  MenusForTesting::SetPopupChooser([&](const std::vector<std::string>& r) {
    rows = r;
    return -1;
  });
  W().TheGameField_PopMenu(W().TheGameField());
  MenusForTesting::SetPopupChooser({});
  EXPECT_EQ(rows, (std::vector<std::string>{"踏む", "蹴る"}));
  EXPECT_EQ(W().MoveMenu().ListCount(), 2);
}

}  // namespace
