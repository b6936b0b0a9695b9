#include <gtest/gtest.h>

#include "tests/game/GameFieldFixture.h"

namespace {

using Log = std::vector<std::string>;

// A board with an owner and two scripted players; paused players wait for the owner's timer.
struct Game : Board {
  TestOwner owner{field};
  std::shared_ptr<ScriptedPlayer> p0, p1;
  explicit Game(bool paused = true)
      : p0(ScriptedPlayer::Make(&field, "0", &owner.log, paused)),
        p1(ScriptedPlayer::Make(&field, "1", &owner.log, paused)) {}
  void Start() { field.GameStart(p0, "A", p1, "B"); }
  // Everything logged from now on.
  Log Since(size_t mark) const { return Log(owner.log.begin() + mark, owner.log.end()); }
};

TEST(BoardTurn, CreateLeavesTheBoardIdleAndClosedToInput) {
  TestField f;
  int disables = 0;
  f.OperationDisable = [&] { ++disables; };
  f.SetSingleAction(true);
  f.Create(nullptr);
  EXPECT_EQ(disables, 1);
  EXPECT_FALSE(f.IsGameAvail());
  EXPECT_FALSE(f.RefOperationAvail());
  EXPECT_FALSE(f.RefSingleAction());
  EXPECT_EQ(f.RefPlayerIndex(), -1);
  EXPECT_EQ(f.RefMoveRemain(), 0);
  EXPECT_EQ(f.PositionIndex, (std::array<int, 2>{22, 26}));
  EXPECT_EQ(f.PositionPrior, -1);
  EXPECT_EQ(f.GamePoint, 0);
  EXPECT_EQ(f.makes, 1);
}

TEST(BoardTurn, GameStartSetsUpTheStartPosition) {
  Game g;
  TestField& f = g.field;
  // Left over from an earlier game.
  f.PositionIndex = {24, 24};
  f.PositionPrior = 1;
  f.GamePoint = -13;
  f.MoveRemain = 4;

  g.Start();

  EXPECT_EQ(g.owner.log, (Log{"OperationDisable", "GameStarted"}));
  EXPECT_EQ(g.p0->resets, 1);
  EXPECT_EQ(g.p1->resets, 1);
  EXPECT_EQ(f.PositionIndex, (std::array<int, 2>{0, 48}));
  EXPECT_EQ(f.PositionPrior, -1);
  EXPECT_EQ(f.GamePoint, 0);
  EXPECT_EQ(g.display.values, std::vector<int>{0});
  EXPECT_EQ(f.RefPlayerIndex(), 0);
  EXPECT_TRUE(f.IsGameAvail());
  EXPECT_TRUE(f.IsGameStarting);
  EXPECT_FALSE(f.RefOperationAvail());
  EXPECT_EQ(f.RefMoveRemain(), 4);  // kept until the first roll
  EXPECT_EQ(f.makes, 2);            // Create, then the start position
}

TEST(BoardTurn, TurnsRunThroughDieTimerAndPlayersInOrder) {
  Game g;
  g.owner.faces = {2, 1};
  g.p0->ops = {1, 2};  // 0 -> 1 -> 8
  g.p1->ops = {3};     // 48 -> 47
  g.Start();
  g.owner.Drain();

  EXPECT_EQ(
      g.owner.log,
      (Log{
          "OperationDisable", "GameStarted", "ThrowDice 0",     "Action 0 2 0 48", "StartTimer",
          "TimerReturn 0",    "Sound Move",  "Action 0 1 1 48", "StartTimer",      "TimerReturn 0",
          "Sound Move",       "ThrowDice 1", "Action 1 1 48 8", "StartTimer",      "TimerReturn 1",
          "Sound Move",       "ThrowDice 0", "Action 0 1 8 47", "StartTimer",      "TimerReturn 0",
      }));
  EXPECT_FALSE(g.field.IsGameStarting);
  EXPECT_EQ(g.field.RefPlayerIndex(), 0);
}

TEST(BoardTurn, TheFaceGivesThatManyActions) {
  struct Case {
    int face, actions;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{6, 6}, Case{0, 0}, Case{-2, 0}}) {
    Game g(false);
    g.p0->ops = {1, 3, 1, 3, 1, 3, 1, 3};
    g.Start();
    const size_t mark = g.owner.log.size();
    g.field.DiceResult(c.face);
    const Log log = g.Since(mark);
    int actions = 0;
    for (const std::string& s : log) actions += s.rfind("Action 0", 0) == 0;
    EXPECT_EQ(actions, c.actions) << "face " << c.face;
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "ThrowDice 1") << "face " << c.face;
    EXPECT_EQ(g.field.RefPlayerIndex(), 1);
  }
}

TEST(BoardTurn, TheSideStoodOnPassesUntilTheOtherStepsOff) {
  Game g(false);
  TestField& f = g.field;
  g.Start();
  f.PositionIndex = {23, 24};
  auto turn = [&](int face, std::deque<int> ops) {
    g.p0->ops = std::move(ops);
    const size_t mark = g.owner.log.size();
    f.makes = 0;
    f.DiceResult(face);
    return g.Since(mark);
  };

  // Stepping on with the last action keeps the turn: no redraw for the change of turn.
  Log log = turn(1, {1});
  EXPECT_EQ(log, (Log{"Action 0 1 23 24", "Sound Step", "ThrowDice 0"}));
  EXPECT_EQ(f.RefPlayerIndex(), 0);
  EXPECT_EQ(f.makes, 1);

  // Off and on again within a turn: the other side passes again.
  log = turn(2, {1, 3});
  EXPECT_EQ(log.back(), "ThrowDice 0");
  EXPECT_EQ(f.PositionPrior, 0);
  EXPECT_EQ(f.GamePoint, 4);

  // On in the middle of a turn and off before its end: the turn passes normally.
  f.PositionIndex = {23, 24};
  f.PositionPrior = -1;
  log = turn(2, {1, 0});
  EXPECT_EQ(log, (Log{"Action 0 2 23 24", "Sound Step", "Action 0 1 24 24", "Sound Move",
                      "ThrowDice 1"}));
  EXPECT_EQ(f.RefPlayerIndex(), 1);
  EXPECT_EQ(f.PositionIndex, (std::array<int, 2>{17, 24}));
  EXPECT_EQ(f.makes, 3);  // two actions and the new side's highlight
}

TEST(BoardTurn, RunningOutOfPointsEndsTheGameAtOnce) {
  Game g(false);
  TestField& f = g.field;
  g.owner.resetAfterEnd = false;
  g.Start();
  f.GamePoint = 11;
  f.PositionIndex = {23, 24};
  g.p0->ops = {1, 1, 1};
  const size_t mark = g.owner.log.size();

  f.DiceResult(3);

  EXPECT_EQ(g.Since(mark),
            (Log{"Action 0 3 23 24", "Sound Step", "OperationDisable", "GameEnded 0"}));
  EXPECT_EQ(g.p0->ops.size(), 2u);  // the rest of the turn is never asked for
  EXPECT_EQ(f.RefPlayerIndex(), -1);
  EXPECT_TRUE(f.IsGameAvail());
  EXPECT_TRUE(f.IsGameEnding);
  EXPECT_FALSE(f.RefOperationAvail());
  // The board lets go of the players; their holder keeps them.
  EXPECT_EQ(f.ItsGamePlayer[0], nullptr);
  EXPECT_EQ(f.ItsGamePlayer[1], nullptr);
  EXPECT_EQ(g.p0.use_count(), 1);

  // Late callbacks in the end pause find no side to move and do nothing.
  const size_t after = g.owner.log.size();
  BeepCounter beeps;
  const int remain = f.RefMoveRemain();
  f.DiceResult(4);
  f.DiceResult(0);
  f.TimerAction();
  f.MenuAction(0);
  g.field.DeliverMouseDown(30, 30);
  EXPECT_EQ(g.owner.log.size(), after);
  EXPECT_EQ(beeps.Count(), 0);
  EXPECT_EQ(f.GamePoint, 13);
  EXPECT_EQ(f.RefMoveRemain(), remain);
  EXPECT_EQ(f.RefPlayerIndex(), -1);

  // Reset keeps the final position on view.
  f.GameReset();
  EXPECT_FALSE(f.IsGameAvail());
  EXPECT_FALSE(f.IsGameEnding);
  EXPECT_EQ(f.PositionIndex, (std::array<int, 2>{24, 24}));
  EXPECT_EQ(f.PositionPrior, 0);
  EXPECT_EQ(f.GamePoint, 13);
  EXPECT_EQ(f.RefPlayerIndex(), -1);

  // And a new game starts afresh.
  g.Start();
  EXPECT_EQ(f.PositionIndex, (std::array<int, 2>{0, 48}));
  EXPECT_EQ(f.GamePoint, 0);
  EXPECT_EQ(f.RefPlayerIndex(), 0);
}

TEST(BoardTurn, AWholeGameEndsAndResetsThroughTheOwner) {
  Game g;
  BeepCounter beeps;
  // Side 1 never rolls above 0; side 0 walks above side 1's corner and kicks it against the edge
  // until its points run out.
  g.owner.faces = {6, 0, 6, 0, 6, 0, 6};
  g.p0->ops = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  for (int i = 0; i < 13; ++i) g.p0->ops.push_back(-1);
  g.Start();
  g.owner.Drain();

  EXPECT_EQ(g.owner.winners, std::vector<int>{0});
  EXPECT_EQ(beeps.Count(), 0);
  EXPECT_FALSE(g.field.IsGameAvail());
  EXPECT_EQ(g.field.GamePoint, 12);
  EXPECT_EQ(g.display.values.back(), 12);
  EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{41, 48}));
  EXPECT_EQ(g.p0->ops.size(), 1u);
  EXPECT_EQ(g.owner.Pending(), 0u);
}

}  // namespace
