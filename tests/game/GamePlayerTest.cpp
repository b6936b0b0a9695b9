/*
 * Checks the player protocol the board relies on, using a RecordingField that records each call a
 * player makes on it. ProbePlayer copies the base class's snapshot (field, remaining actions, own
 * and opposing cell) whenever its Create or SubAction hook runs. This shows when Constructor,
 * Action and Reset set that snapshot. A table checks HumanPlayer's replies to clicks and menu
 * answers. The three computer levels are checked for their timer handshake and for how they step
 * off a shared cell.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GamePlayer.h"
#include "game/HumanPlayer.h"
#include "game/MacPlayer1.h"
#include "game/MacPlayer2.h"
#include "game/MacPlayer3.h"
#include "tests/game/PlayersFixture.h"

using Calls = std::vector<std::string>;
using namespace players_test;

namespace {

// Records the snapshot as the hooks see it.
class ProbePlayer : public GamePlayer {
 public:
  // Construction takes two steps: the object is made first, and Constructor(field) then attaches
  // it to the field and runs the Create hook.
  static std::shared_ptr<ProbePlayer> Make(GameField* field) {
    std::shared_ptr<ProbePlayer> p(new ProbePlayer);
    p->Constructor(field);
    return p;
  }
  struct Seen {
    GameField* field;
    int remain, self, counter;
  };
  std::vector<Seen> Created, SubActions;
  // Reads the protected snapshot fields so the tests can check them from outside.
  Seen Now() const { return {theGameField, SelfRemain, SelfPosition, CounterPosition}; }

 protected:
  void Create() override { Created.push_back(Now()); }
  void SubAction() override { SubActions.push_back(Now()); }
};

// Before any Action the snapshot holds 0 remaining actions and -1 for both cells, and Create
// already sees the field attached.
TEST(GamePlayerProtocol, ConstructorSetsSnapshotThenRunsCreateOnce) {
  RecordingField field;
  auto p = ProbePlayer::Make(&field);
  ASSERT_EQ(p->Created.size(), 1u);
  EXPECT_EQ(p->Created[0].field, &field);
  EXPECT_EQ(p->Created[0].remain, 0);
  EXPECT_EQ(p->Created[0].self, -1);
  EXPECT_EQ(p->Created[0].counter, -1);
}

TEST(GamePlayerProtocol, ActionStoresSnapshotBeforeSubActionAndResetClearsIt) {
  RecordingField field;
  auto p = ProbePlayer::Make(&field);
  p->Action(3, 10, 17);
  ASSERT_EQ(p->SubActions.size(), 1u);
  EXPECT_EQ(p->SubActions[0].remain, 3);
  EXPECT_EQ(p->SubActions[0].self, 10);
  EXPECT_EQ(p->SubActions[0].counter, 17);
  // Reset returns the numbers to their start values but keeps the field pointer.
  p->Reset();
  auto now = p->Now();
  EXPECT_EQ(now.remain, 0);
  EXPECT_EQ(now.self, -1);
  EXPECT_EQ(now.counter, -1);
  EXPECT_EQ(now.field, &field);
}

TEST(GamePlayerProtocol, DefaultsDoNothing) {
  RecordingField field;
  auto p = ProbePlayer::Make(&field);
  p->Action(2, 10, 11);
  // Calling through the base reference reaches GamePlayer's own handlers, none of which makes a
  // call on the field.
  GamePlayer& base = *p;
  base.MouseClick(11);
  base.MenuReturn(0);
  base.TimerReturn();
  EXPECT_TRUE(field.Calls.empty());
}

struct HumanCase {
  const char* what;
  int self, counter;
  std::function<void(HumanPlayer&)> input;
  Calls expected;
};

void PrintTo(const HumanCase& c, std::ostream* os) { *os << c.what; }

class HumanPlayerInput : public ::testing::TestWithParam<HumanCase> {};

TEST_P(HumanPlayerInput, AnswersOnlyNeighbouringCells) {
  const HumanCase& c = GetParam();
  RecordingField field;
  auto person = HumanPlayer::Make(&field);
  // Action opens input first ("accept 1"). The record is cleared so each case sees only its own
  // reply.
  person->Action(2, c.self, c.counter);
  EXPECT_EQ(field.Calls, Calls{"accept 1"});
  field.Calls.clear();
  c.input(*person);
  EXPECT_EQ(field.Calls, c.expected) << c.what;
}

auto Click(int cell) {
  return [cell](HumanPlayer& p) { p.MouseClick(cell); };
}
auto Choose(int code) {
  return [code](HumanPlayer& p) { p.MenuReturn(code); };
}

// A click on a free orthogonal neighbour closes input and sends that direction. A click on the
// opponent's neighbouring cell only asks for the menu and leaves input open. Menu answer 0 steps
// toward the opponent and answer 1 kicks with -1. Other codes and every non-neighbouring cell,
// including one shared with the opponent, get no reply.
INSTANTIATE_TEST_SUITE_P(
    Clicks, HumanPlayerInput,
    ::testing::Values(
        HumanCase{"free cell below", 10, 40, Click(17), {"accept 0", "op 2"}},
        HumanCase{"free cell above", 10, 40, Click(3), {"accept 0", "op 0"}},
        HumanCase{"free cell left", 10, 40, Click(9), {"accept 0", "op 3"}},
        HumanCase{"diagonal", 10, 40, Click(18), {}}, HumanCase{"two away", 10, 40, Click(24), {}},
        HumanCase{"own cell", 10, 40, Click(10), {}},
        HumanCase{"next row, not a neighbour", 6, 40, Click(7), {}},
        HumanCase{
            "opponent alongside asks for the menu, input stays on", 10, 11, Click(11), {"menu"}},
        HumanCase{"step on", 10, 11, Choose(0), {"accept 0", "op 1"}},
        HumanCase{"step on from below", 17, 10, Choose(0), {"accept 0", "op 0"}},
        HumanCase{"kick", 10, 11, Choose(1), {"accept 0", "op -1"}},
        HumanCase{"other code", 10, 11, Choose(2), {}},
        HumanCase{"negative code", 10, 11, Choose(-1), {}},
        HumanCase{"shared cell is no neighbour", 10, 10, Click(10), {}},
        HumanCase{"stepping off is a plain move", 10, 10, Click(3), {"accept 0", "op 0"}}),
    [](const auto& c) { return CaseName(c.param.what, c.index); });

// Each level answers Action with a single timer request and ignores relayed clicks and menu
// answers. Only on TimerReturn does it send one operation, whose text must start with "op ".
TEST(MacPlayerProtocol, AsksForOnePauseThenSendsExactlyOneOperation) {
  RecordingField field;
  std::vector<std::shared_ptr<GamePlayer>> levels = {
      MacPlayer1::Make(&field), MacPlayer2::Make(&field), MacPlayer3::Make(&field)};
  for (auto& level : levels) {
    field.Calls.clear();
    level->Action(4, Cell(2, 2), Cell(5, 5));
    EXPECT_EQ(field.Calls, Calls{"timer"});
    field.Calls.clear();
    level->MouseClick(Cell(2, 3));
    level->MenuReturn(0);
    EXPECT_TRUE(field.Calls.empty()) << "computer players ignore relayed input";
    level->TimerReturn();
    ASSERT_EQ(field.Calls.size(), 1u);
    EXPECT_EQ(field.Calls[0].rfind("op ", 0), 0u) << field.Calls[0];
  }
}

// Standing on the opponent, every level steps off toward the centre the same way.
TEST(MacPlayerStepOff, TowardTheCentreForEveryLevel) {
  struct Case {
    int x, y, expected;
  };
  // The expected codes fit a single rule: move along the axis farther from the centre (3, 3),
  // horizontally on a tie, and right from the centre itself. For example, (5, 1) is 2 off on both
  // axes, so it goes left (3).
  const Case cases[] = {{5, 1, 3}, {3, 3, 1}, {3, 0, 2}, {1, 4, 1}, {2, 6, 0},
                        {6, 6, 3}, {4, 6, 0}, {0, 3, 1}, {3, 6, 0}, {6, 2, 3}};
  RecordingField field;
  field.OwnPoints = 23;  // the strong level's finishing check must not matter here
  auto l1 = MacPlayer1::Make(&field);
  auto l2 = MacPlayer2::Make(&field);
  auto l3 = MacPlayer3::Make(&field);
  std::vector<GamePlayer*> players = {l1.get(), l2.get(), l3.get()};
  // Each case is checked for all three levels with both 1 and 6 actions remaining, so neither the
  // level nor the remaining count may change the choice.
  for (const Case& c : cases)
    for (int level = 0; level < 3; ++level)
      for (int remain : {1, 6})
        EXPECT_EQ(Decide(field, *players[level], remain, Cell(c.x, c.y), Cell(c.x, c.y)),
                  Calls{Op(c.expected)})
            << "level " << level + 1 << " at (" << c.x << ", " << c.y << ") remain " << remain;
}

}  // namespace
