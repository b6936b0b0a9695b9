/*
 * Checks how the board turns mouse clicks, menu answers and timer callbacks into calls on the
 * player whose side is to move. Relay sets up a running game with two scripted players and open
 * input, so a test can see which player each relayed event reaches. PersonGame starts a real game
 * with a HumanPlayer on side 0 against a paused scripted side 1, rolls side 0's first die and then
 * drives it with press-and-release pairs at cell centres. The owner's log then shows the order of
 * input closing, sound, input reopening and the next die throw.
 */
#include <gtest/gtest.h>

#include "game/HumanPlayer.h"
#include "tests/game/GameFieldFixture.h"

namespace {

using Log = std::vector<std::string>;

// The pixel in the middle of a cell.
int CellX(int cell) { return 36 * (cell % 7) + 18; }
int CellY(int cell) { return 36 * (cell / 7) + 18; }

// A board in the middle of a game, side 0 to move, input open, scripted players recording what
// the board relays.
struct Relay : Board {
  // Neither player logs or is paused; the tests read their recorded clicks and menu choices
  // directly.
  std::shared_ptr<ScriptedPlayer> p0 = ScriptedPlayer::Make(&field, "0", nullptr, false);
  std::shared_ptr<ScriptedPlayer> p1 = ScriptedPlayer::Make(&field, "1", nullptr, false);
  Relay() {
    field.ItsGamePlayer = {p0, p1};
    field.GameAvail = true;
    field.PlayerIndex = 0;
    field.PositionIndex = {10, 11};
    // With a running game, side 0 to move and input open, clicks and menu answers reach p0 at
    // once.
    field.AcceptOperation(true);
  }
};

// The lines at multiples of 36 pixels, from 0 to 252, separate the cells and map to no cell. The
// pixels between them give column x / 36 and row y / 36, so (71, 1) lies in column 1, row 0, which
// is cell 1.
TEST(BoardInput, ClicksMapToCellsOffTheGridLines) {
  struct Case {
    int x, y, cell;
  };
  const Case cases[] = {
      {37, 37, 8},
      {251, 251, 48},
      {1, 1, 0},
      {35, 35, 0},
      {71, 1, 1},
      {1, 249, 42},
      {250, 2, 6},
      {0, 10, -1},
      {10, 0, -1},
      {36, 10, -1},
      {72, 40, -1},
      {108, 40, -1},
      {144, 40, -1},
      {180, 40, -1},
      {216, 40, -1},
      {252, 40, -1},
      {40, 252, -1},
      {40, 216, -1},
      // outside the board: no cell, however the arithmetic would fold it
      {-1, 10, -1},
      {10, -1, -1},
      {-35, -35, -1},
      {253, 10, -1},
      {10, 253, -1},
      {300, 300, -1},
      {287, 10, -1},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh board, so clicks from earlier cases do not pile up in p0's record.
    Relay r;
    // Event_MouseDown reports false for every one of these clicks, on or off the grid.
    EXPECT_FALSE(r.field.Event_MouseDown(c.x, c.y));
    // An empty want means the click was not relayed at all.
    const std::vector<int> want = c.cell < 0 ? std::vector<int>{} : std::vector<int>{c.cell};
    EXPECT_EQ(r.p0->clicks, want) << "(" << c.x << ", " << c.y << ")";
    EXPECT_TRUE(r.p1->clicks.empty());
  }
}

TEST(BoardInput, ClicksAndMenuChoicesNeedAGameAndOpenInput) {
  struct Case {
    bool game, input;
    int side;
    bool relayed;
  };
  // Only the first case has everything in place, and it asks side 1. Each other case takes away
  // one of the running game, open input or a valid side, so nothing is relayed.
  for (const Case c : {Case{true, true, 1, true}, Case{false, true, 0, false},
                       Case{true, false, 0, false}, Case{true, true, -1, false}}) {
    Relay r;
    r.field.GameAvail = c.game;
    r.field.OperationAvail = c.input;
    r.field.PlayerIndex = c.side;
    r.field.DeliverMouseDown(CellX(17), CellY(17));
    r.field.MenuAction(1);
    // With side -1 the check falls on p0, which must then have received nothing.
    auto& asked = c.side == 1 ? r.p1 : r.p0;
    EXPECT_EQ(asked->clicks.size(), c.relayed ? 1u : 0u);
    EXPECT_EQ(asked->menus.size(), c.relayed ? 1u : 0u);
    EXPECT_TRUE((c.side == 1 ? r.p0 : r.p1)->clicks.empty());
  }
}

TEST(BoardInput, TimerActionGoesToTheSideToMoveWhileAGameRuns) {
  std::vector<std::string> log;
  Relay r;
  // This player logs into log, so the timer callback it receives shows up as TimerReturn 1.
  auto p1 = ScriptedPlayer::Make(&r.field, "1", &log, true);
  r.field.ItsGamePlayer[1] = p1;
  r.field.PlayerIndex = 1;
  r.field.TimerAction();
  EXPECT_EQ(log, (Log{"TimerReturn 1"}));
  // Neither a stopped game nor a missing side to move passes the timer on, so the log stays at one
  // entry.
  r.field.GameAvail = false;
  r.field.TimerAction();
  r.field.GameAvail = true;
  r.field.PlayerIndex = -1;
  r.field.TimerAction();
  EXPECT_EQ(log.size(), 1u);
}

// A person on side 0 against a silent computer side, driven from the first roll.
struct PersonGame : Board {
  TestOwner owner{field};
  std::shared_ptr<HumanPlayer> person = HumanPlayer::Make(&field);
  std::shared_ptr<ScriptedPlayer> other = ScriptedPlayer::Make(&field, "1", &owner.log, true);
  BeepCounter beeps;
  // Positions are set after GameStart, which puts the players on 0 and 48, and before DiceResult,
  // so side 0's turn begins from the chosen cells. Clearing the log leaves only what the test
  // itself causes.
  PersonGame(int face, int own, int counter, bool quickKick) {
    field.SetSingleAction(quickKick);
    field.GameStart(person, "", other, "");
    field.GameFirstStep();
    field.PositionIndex = {own, counter};
    field.DiceResult(face);
    owner.log.clear();
  }
  // A full click is a press and a release at the cell's centre; contextual is passed only with the
  // press.
  void Click(int cell, bool contextual = false) {
    field.DeliverMouseDown(CellX(cell), CellY(cell), contextual);
    field.DeliverMouseUp(CellX(cell), CellY(cell));
  }
};

TEST(BoardInput, APersonMovesByClickingAFreeNeighbour) {
  // Face 2 gives side 0 two actions from corner 0, with side 1 in corner 48.
  PersonGame g(2, 0, 48, false);
  EXPECT_TRUE(g.field.RefOperationAvail());
  EXPECT_EQ(g.field.RefMoveRemain(), 2);

  g.Click(1);
  EXPECT_EQ(g.owner.log, (Log{"OperationDisable", "Sound Move", "OperationEnable"}));
  EXPECT_EQ(g.field.RefMoveRemain(), 1);

  g.owner.log.clear();
  // The second move uses the last action, so input is not reopened and the die is thrown for side
  // 1 instead.
  g.Click(8);
  EXPECT_EQ(g.owner.log, (Log{"OperationDisable", "Sound Move", "ThrowDice 1"}));
  EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{8, 48}));

  // The computer side's turn: clicks go nowhere.
  g.owner.log.clear();
  // Side 1 is paused and waits for its timer, so the person's clicks next to either side change
  // nothing and cause no beep.
  g.field.DiceResult(1);
  g.owner.log.clear();
  g.Click(47);
  g.Click(9);
  EXPECT_TRUE(g.owner.log.empty());
  EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{8, 48}));
  EXPECT_EQ(g.beeps.Count(), 0);
}

TEST(BoardInput, QuickKickStepsOnWithAPlainClickAndKicksWithAContextualOne) {
  // Face 3, with side 1 already alongside on cell 11. With quick kick set, a plain click on 11
  // steps onto it without a menu.
  PersonGame g(3, 10, 11, true);
  g.Click(11);
  EXPECT_EQ(g.owner.log, (Log{"OperationDisable", "Sound Step", "OperationEnable"}));
  EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{11, 11}));

  g.Click(18);  // step off downward
  g.owner.log.clear();
  // From 18 the opponent on 11 is directly above, so the contextual click kicks it one cell
  // further up, to 4, and uses the third action.
  g.Click(11, true);
  EXPECT_EQ(g.owner.log, (Log{"OperationDisable", "Sound Kick", "ThrowDice 1"}));
  EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{18, 4}));
  // The score is 2 for stepping on plus 1 for the kick.
  EXPECT_EQ(g.field.GamePoint, 3);
  EXPECT_EQ(g.beeps.Count(), 0);
}

TEST(BoardInput, WithoutQuickKickTheOpponentsCellPopsTheMenu) {
  for (int code : {0, 1}) {
    // With quick kick off, a plain click and a contextual click on the opponent both pop the menu;
    // code is then used as the menu answer.
    PersonGame g(2, 10, 11, false);
    g.Click(11, code == 1);
    EXPECT_EQ(g.owner.log, (Log{"PopMenu"}));
    EXPECT_TRUE(g.field.RefOperationAvail());  // a dismissed menu leaves the person free

    g.owner.log.clear();
    g.field.MenuAction(code);
    EXPECT_EQ(g.owner.log, (Log{"OperationDisable", code == 0 ? "Sound Step" : "Sound Kick",
                                "OperationEnable"}));
    // Answer 0 steps onto 11. Answer 1 kicks the opponent from 11 one cell right, to 12, since the
    // kicker on 10 is to its left.
    EXPECT_EQ(g.field.PositionIndex,
              code == 0 ? (std::array<int, 2>{11, 11}) : (std::array<int, 2>{10, 12}));
  }
}

// A menu that returns its choice at once answers while the click and RequestMenu are still on the
// stack; the last action of the turn then passes it with input closed.
TEST(BoardInput, AMenuAnsweredAtOnceActsWithinTheClick) {
  for (int code : {0, 1}) {
    // Face 1 makes the menu answer the turn's only action.
    PersonGame g(1, 10, 11, false);
    g.field.PopMenu = [&g, code] {
      g.owner.log.push_back("PopMenu");
      g.field.MenuAction(code);
    };
    g.Click(11);
    // Stepping on keeps the turn for side 0 (ThrowDice 0), while a kick passes it to side 1
    // (ThrowDice 1).
    EXPECT_EQ(g.owner.log,
              (Log{"PopMenu", "OperationDisable", code == 0 ? "Sound Step" : "Sound Kick",
                   code == 0 ? "ThrowDice 0" : "ThrowDice 1"}));
    EXPECT_FALSE(g.field.RefOperationAvail());
    // The score is 2 for a step-on and 1 for a kick.
    EXPECT_EQ(g.field.GamePoint, code == 0 ? 2 : 1);
    EXPECT_EQ(g.beeps.Count(), 0);
  }
}

TEST(BoardInput, ALateMenuAnswerIsDroppedAndInputStaysOpen) {
  for (int code : {0, 1}) {
    PersonGame g(3, 10, 11, false);
    g.Click(11);  // the menu pops up
    g.Click(17);  // but the person moves away before answering it
    ASSERT_EQ(g.field.PositionIndex, (std::array<int, 2>{17, 11}));
    g.owner.log.clear();

    // The answer arrives after a move to 17, from where 11 is only diagonal. It is dropped without
    // a beep, and the two remaining actions are kept.
    g.field.MenuAction(code);
    EXPECT_TRUE(g.owner.log.empty());
    EXPECT_EQ(g.beeps.Count(), 0);
    EXPECT_TRUE(g.field.RefOperationAvail());
    EXPECT_EQ(g.field.RefMoveRemain(), 2);
    EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{17, 11}));

    // The game goes on from the next click.
    g.Click(24);
    EXPECT_EQ(g.owner.log, (Log{"OperationDisable", "Sound Move", "OperationEnable"}));
  }
}

TEST(BoardInput, AMenuAnswerAfterTheGameEndedDoesNothing) {
  PersonGame g(2, 10, 11, false);
  // 11 points plus 2 for stepping on make 13, past the end of the game, so the first answer ends
  // it with side 0 the winner.
  g.field.GamePoint = 11;
  g.Click(11);
  g.field.MenuAction(0);  // steps on: 13, the game ends
  ASSERT_EQ(g.owner.winners, std::vector<int>{0});
  g.owner.log.clear();
  // Further answers, both before and after GameReset, leave the log, the final position and the
  // beeper untouched.
  g.field.MenuAction(1);
  g.field.GameReset();
  g.field.MenuAction(1);
  EXPECT_EQ(g.owner.log, Log{});
  EXPECT_EQ(g.field.PositionIndex, (std::array<int, 2>{11, 11}));
  EXPECT_EQ(g.beeps.Count(), 0);
}

}  // namespace
