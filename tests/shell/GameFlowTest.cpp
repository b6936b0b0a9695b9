#include "tests/support/AppFixture.h"

#include <array>
#include <string>
#include <vector>

#include "foundation/Assets.h"
#include "foundation/PeriodicTimer.h"
#include "foundation/PictureButton.h"
#include "game/GameDice.h"
#include "game/GameField.h"
#include "game/PlayerHolder.h"
#include "platform/CheckBox.h"
#include "platform/ContextualMenu.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerEntryWindow.h"
#include "shell/BoardCursor.h"

namespace {

using GameFlowTest = AppTest;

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
  // With the roster on, the result the roster is handed shows in the pairing's record.
  GamePlayerEntryInterface& entry = W().TheGamePlayerEntry();
  ASSERT_TRUE(entry.ItsGamePlayerEntryWindow);
  entry.ItsGamePlayerEntryWindow->EntryEnableCheck().SetValue(true);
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
  EXPECT_EQ(entry.CurrentPlayerWin(0) + entry.CurrentPlayerWin(1), 0) << "not handed on yet";
  AdvanceMs(150);
  EXPECT_FALSE(W().TheGameField().IsGameAvail());
  EXPECT_FALSE(W().TheGamePlayerEntry().IsGameBusy());
  EXPECT_EQ(entry.CurrentPlayerWin(W().GameResult), 1) << "the winner is " << W().GameResult;
  EXPECT_EQ(entry.CurrentPlayerWin(1 - W().GameResult), 0);
  EXPECT_TRUE(W().StartButton().RefButtonEnable());
  EXPECT_TRUE(W().QuitButton().RefButtonEnable());
  EXPECT_EQ(W().ThePlayerHolder(0).CurrentMouseCursor(), ButtonCursor());
  EXPECT_EQ(W().ThePlayerHolder(1).CurrentMouseCursor(), ButtonCursor());
  for (PeriodicTimer* t :
       {&W().StartingWait(), &W().EndingWait(), &W().DiceHeltz(), &W().GameHeltz()}) {
    EXPECT_EQ(t->RefStatus(), 0);
  }

  // "勝負" during the end pause did nothing; afterwards it starts the next game.
  W().GameStart();
  EXPECT_TRUE(W().TheGameField().IsGameAvail());
  EXPECT_EQ(W().GameResult, -1);
}

TEST_F(GameFlowTest, AComputerActsAPauseOfThreeHundredMsAfterItsRequest) {
  Start(kComputersStrongNormal);
  W().GameStart();
  GameField& field = W().TheGameField();
  // Each action of a turn asks for the next pause from inside the previous one's callback.
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(RunUntil([this] { return W().GameHeltz().RefStatus() != 0; }, 20'000));
    const int left = field.RefMoveRemain();
    ASSERT_GE(left, 1);
    AdvanceMs(299);
    EXPECT_EQ(field.RefMoveRemain(), left) << "step " << step;
    // The interval is checked at the polls, 50 ms apart; the action asks for the next pause.
    EXPECT_TRUE(RunUntil([&] { return field.RefMoveRemain() != left; }, 52)) << "step " << step;
    EXPECT_EQ(field.RefMoveRemain(), left - 1) << "step " << step;
  }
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

// The cursor is left alone for a count of actions outside 1..6 and while no person is asked.
TEST_F(GameFlowTest, CursorStaysWhileNoPersonIsAsked) {
  Start(kPersonsBoth);
  GameField& field = W().TheGameField();
  ASSERT_EQ(field.RefMoveRemain(), 0);
  W().AdjustMenuCursor();
  EXPECT_EQ(field.CurrentMouseCursor(), Move0cursor());
  W()._GameMenuSingle_Action();
  EXPECT_TRUE(field.RefSingleAction());
  EXPECT_EQ(field.CurrentMouseCursor(), Move0cursor());
}

TEST_F(GameFlowTest, StepOrKickMenuHasItsTwoRows) {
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

// Two persons walk towards each other until the side to move stands next to the other oni with
// an action left; then that side clicks the other oni.
struct ClickOnTheOther {
  const char* what;
  bool quickKick;
  bool contextual;
  int row;  // the pop-up row chosen, -1 none
  bool popsUp;
  const char* sound;  // nullptr: nothing is done
  int pointsAfter;    // the clicking side's points
};

void PrintTo(const ClickOnTheOther& c, std::ostream* os) { *os << c.what; }

class StepOrKickTest : public AppTest, public ::testing::WithParamInterface<ClickOnTheOther> {
 protected:
  void ClickCell(int cell, bool contextual = false) {
    GameField& field = W().TheGameField();
    const int x = cell % 7 * 36 + 18, y = cell / 7 * 36 + 18;
    field.DeliverMouseDown(x, y, contextual);
    field.DeliverMouseUp(x, y);
  }

  // Returns the side to move once it stands next to the other; -1 when that never comes.
  int WalkSideBySide() {
    GameField& field = W().TheGameField();
    for (int step = 0; step < 200; ++step) {
      if (!RunUntil([&] { return field.RefOperationAvail(); }, 20'000)) return -1;
      const int side = field.RefPlayerIndex();
      const int me = cells_[side], other = cells_[1 - side];
      if (field.PositionCheck(me, other) >= 0) return side;
      const int dx = other % 7 - me % 7, dy = other / 7 - me / 7;
      const int next = dx != 0 ? me + (dx > 0 ? 1 : -1) : me + (dy > 0 ? 7 : -7);
      ClickCell(next);
      cells_[static_cast<std::size_t>(side)] = next;
    }
    return -1;
  }

  // The points of side, whichever side is to move now.
  int PointsOf(int side) {
    GameField& field = W().TheGameField();
    return field.RefPlayerIndex() == side ? field.RefPointRemain() : 24 - field.RefPointRemain();
  }

  std::array<int, 2> cells_{0, 48};
};

TEST_P(StepOrKickTest, ClickOnTheOtherOniStepsOnOrKicks) {
  const ClickOnTheOther& c = GetParam();
  Start(kPersonsBoth);
  W().GameStart();
  const int side = WalkSideBySide();
  ASSERT_GE(side, 0);
  GameField& field = W().TheGameField();
  if (c.quickKick) W()._GameMenuSingle_Action();
  const int left = field.RefMoveRemain();
  ASSERT_EQ(PlaysOf("StepSnd") + PlaysOf("KickSnd"), 0);

  std::vector<std::vector<std::string>> popped;
  MenusForTesting::SetPopupChooser([&](const std::vector<std::string>& rows) {
    popped.push_back(rows);
    return c.row;
  });
  ClickCell(cells_[static_cast<std::size_t>(1 - side)], c.contextual);
  MenusForTesting::SetPopupChooser({});

  if (c.popsUp) {
    ASSERT_EQ(popped.size(), 1u);
    EXPECT_EQ(popped[0], (std::vector<std::string>{"踏む", "蹴る"}));
  } else {
    EXPECT_TRUE(popped.empty());
  }
  EXPECT_EQ(PlaysOf("StepSnd"), c.sound && std::string(c.sound) == "StepSnd" ? 1 : 0);
  EXPECT_EQ(PlaysOf("KickSnd"), c.sound && std::string(c.sound) == "KickSnd" ? 1 : 0);
  EXPECT_EQ(PointsOf(side), c.pointsAfter);
  if (!c.sound) {
    EXPECT_TRUE(field.RefOperationAvail()) << "the board still waits for the person";
    EXPECT_EQ(field.RefPlayerIndex(), side);
    EXPECT_EQ(field.RefMoveRemain(), left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, StepOrKickTest,
    ::testing::Values(ClickOnTheOther{"step chosen", false, false, 0, true, "StepSnd", 14},
                      ClickOnTheOther{"kick chosen", false, false, 1, true, "KickSnd", 13},
                      ClickOnTheOther{"menu left", false, false, -1, true, nullptr, 12},
                      ClickOnTheOther{"quick kick click", true, false, -1, false, "StepSnd", 14},
                      ClickOnTheOther{"quick kick contextual click", true, true, -1, false,
                                      "KickSnd", 13}),
    [](const ::testing::TestParamInfo<ClickOnTheOther>& param) {
      std::string name = param.param.what;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

}  // namespace
