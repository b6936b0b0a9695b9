#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/GameDice.h"
#include "game/GamePointDisplay.h"
#include "game/HumanPlayer.h"
#include "game/PlayerHolder.h"
#include "tests/game/GameFieldFixture.h"
#include "tests/support/TestSupport.h"

namespace {

void Click(Canvas& c, int x, int y, bool contextual = false) {
  c.DeliverMouseDown(x, y, contextual);
  c.DeliverMouseUp(x, y);
}

// The main window's share of a game, with its pauses as a queue of callbacks run in order, and a
// scripted person for each side that a person plays: it clicks neighbouring cells (now and then
// a cell the board must ignore), answers or dismisses the step-or-kick menu, or in quick-kick mode
// clicks plainly or contextually.
class Table {
 public:
  explicit Table(unsigned seed) : clicker_(seed) {
    bar.SetBounds(0, 0, 251, 20);
    bar.Create();
    board.Create(&bar);
    dice.SetBounds(0, 0, 251, 30);
    dice.Create(&board);
    for (int side = 0; side < 2; ++side) {
      holder[side].SetBounds(0, 0, 30, 60);
      holder[side].Create(side, &board);
    }

    board.GameStarted = [this] {
      for (auto& h : holder) h.ArrowSelect(false);
      Later([this] { board.GameFirstStep(); });
    };
    board.ThrowDice = [this] { dice.DiceStart(board.RefPlayerIndex()); };
    dice.StartTimer = [this](GameDice&) { Later([this] { dice.DiceStep(); }); };
    board.StartTimer = [this] { Later([this] { board.TimerAction(); }); };
    board.OperationEnable = [this] { Later([this] { PersonActs(); }); };
    board.PopMenu = [this] { Later([this] { AnswerMenu(); }); };
    board.SoundEffect = [this](const SoundPtr&) {
      ++actions;
      Check("after an action");
    };
    board.GameEnded = [this](int winner) {
      winners.push_back(winner);
      const int balance = board.GamePoint;
      if (std::abs(balance) != 12 && std::abs(balance) != 13)
        Fail("game ended at balance " + std::to_string(balance));
      if (winner != (balance > 0 ? 0 : 1))
        Fail("winner " + std::to_string(winner) + " at balance " + std::to_string(balance));
      dice.DiceClear();
      Later([this] {
        board.GameReset();
        for (auto& h : holder) h.ArrowSelect(true);
      });
    };
  }

  // Plays one game to its reset; false when it failed an invariant or stalled.
  bool Play(int type0, int type1, bool quickKick) {
    holder[0].SetPlayer(type0);
    holder[1].SetPlayer(type1);
    board.SetSingleAction(quickKick);
    quick_ = quickKick;
    const size_t games = winners.size();
    board.GameStart(holder[0].GetPlyer(), "Ruvaki", holder[1].GetPlyer(), "Sendoru");
    for (int step = 0; step < 100000 && !failed && !queue_.empty(); ++step) {
      auto job = std::move(queue_.front());
      queue_.pop_front();
      job();
      Check("after a callback");
    }
    if (failed) return false;
    if (!queue_.empty() || winners.size() != games + 1 || board.IsGameAvail()) {
      Fail("the game did not run to its end");
      return false;
    }
    return true;
  }

  TestField board;
  GamePointDisplay bar;
  GameDice dice;
  std::array<PlayerHolder, 2> holder;
  BeepCounter beeps;
  std::vector<int> winners;
  int actions = 0;
  bool failed = false;
  std::string context;

 private:
  void Later(std::function<void()> job) { queue_.push_back(std::move(job)); }

  void Fail(const std::string& what) {
    if (!failed) ADD_FAILURE() << context << ": " << what;
    failed = true;
  }

  void Check(const char* when) {
    if (failed) return;
    if (beeps.Count() != 0) return Fail(std::string("beep ") + when);
    for (int cell : board.PositionIndex)
      if (cell < 0 || cell > 48) return Fail("cell " + std::to_string(cell));
    const int side = board.PlayerIndex;
    if (side < -1 || side > 1) return Fail("side " + std::to_string(side));
    if (side >= 0 && board.PositionPrior != -1 && board.PositionPrior != side)
      return Fail("PositionPrior " + std::to_string(board.PositionPrior) + " with side " +
                  std::to_string(side) + " to move");
    if (std::abs(board.GamePoint) > 13) return Fail("balance " + std::to_string(board.GamePoint));
  }

  int Roll(int n) { return static_cast<int>(clicker_() % static_cast<unsigned>(n)); }

  void ClickCell(int cell, bool contextual) {
    const int x = 36 * (cell % 7) + 1 + Roll(35);
    const int y = 36 * (cell / 7) + 1 + Roll(35);
    Click(board, x, y, contextual);
  }

  void PersonActs() {
    if (!board.RefOperationAvail()) return;
    const int self = board.PositionIndex[board.PlayerIndex];
    const int other = board.PositionIndex[1 - board.PlayerIndex];
    if (Roll(8) == 0) {
      // Clicks the board passes over: a grid line, the own cell, a diagonal cell.
      const int x = 36 * (self % 7), y = 36 * (self / 7);
      switch (Roll(3)) {
        case 0: Click(board, x, y + 10); break;
        case 1: ClickCell(self, false); break;
        default: ClickCell(self <= 40 ? (self % 7 < 6 ? self + 8 : self + 6) : self - 8, false);
      }
      Later([this] { PersonActs(); });
      return;
    }
    std::vector<int> free, closer;
    bool besideOther = false;
    for (int d = 0; d < 4; ++d) {
      const int cell = board.MoveCheck(self, d);
      if (cell < 0) continue;
      if (cell == other) {
        besideOther = true;
        continue;
      }
      free.push_back(cell);
      auto dist = [](int a, int b) { return std::abs(a % 7 - b % 7) + std::abs(a / 7 - b / 7); };
      if (dist(cell, other) < dist(self, other)) closer.push_back(cell);
    }
    if (besideOther && Roll(4) != 0) {
      ClickCell(other, quick_ && Roll(2) == 0);
      return;
    }
    const std::vector<int>& from = !closer.empty() && Roll(4) != 0 ? closer : free;
    ClickCell(from[Roll(static_cast<int>(from.size()))], false);
  }

  void AnswerMenu() {
    if (Roll(6) == 0) {
      Later([this] { PersonActs(); });  // dismissed: the person clicks again
      return;
    }
    board.MenuAction(Roll(2));
  }

  std::mt19937 clicker_;
  bool quick_ = false;
  std::deque<std::function<void()>> queue_;
};

const char* const kKinds[] = {"person", "weak", "normal", "strong"};

// Every pairing of the four kinds plays seeded games to their end; every step keeps the board's
// invariants, nothing beeps, and a game ends only at a balance of 12 or 13 either way.
TEST(WholeGames, AllPairingsPlayToTheEnd) {
  constexpr int kGamesPerPairing = 6;
  for (int type0 = 0; type0 < 4; ++type0)
    for (int type1 = 0; type1 < 4; ++type1) {
      const unsigned seed = 1000u + static_cast<unsigned>(type0 * 4 + type1);
      SeededRandom random(seed);
      Table table(seed);
      for (int game = 0; game < kGamesPerPairing; ++game) {
        table.context = std::string(kKinds[type0]) + " vs " + kKinds[type1] + ", seed " +
                        std::to_string(seed) + ", game " + std::to_string(game);
        if (!table.Play(type0, type1, game % 2 == 1)) break;
      }
      EXPECT_EQ(table.winners.size(), static_cast<size_t>(kGamesPerPairing)) << table.context;
      EXPECT_GT(table.actions, 0);
    }
}

// A step-or-kick answer that comes after the person has moved on, or a second answer to one menu,
// finds the oni no longer neighbours: it is dropped, nothing beeps and the person is still asked.
TEST(WholeGames, LateMenuAnswerKeepsThePersonAsked) {
  Board b;
  TestField& f = b.field;
  BeepCounter beeps;
  int menus = 0;
  f.PopMenu = [&] { ++menus; };
  auto p0 = HumanPlayer::Make(&f);
  auto p1 = HumanPlayer::Make(&f);
  auto clickCell = [&](int cell) { Click(f, 36 * (cell % 7) + 18, 36 * (cell / 7) + 18); };

  f.GameStart(p0, "", p1, "");
  f.GameFirstStep();
  f.PositionIndex = {10, 11};
  f.DiceResult(3);
  clickCell(11);
  EXPECT_EQ(menus, 1);
  clickCell(3);  // the person moves away while the menu is up
  ASSERT_EQ(f.PositionIndex[0], 3);
  for (int code : {0, 1}) {
    f.MenuAction(code);
    EXPECT_EQ(f.PositionIndex[0], 3);
    EXPECT_EQ(f.PositionIndex[1], 11);
    EXPECT_EQ(f.GamePoint, 0);
    EXPECT_TRUE(f.RefOperationAvail());
    EXPECT_EQ(f.RefMoveRemain(), 2);
  }
  clickCell(4);
  clickCell(11);
  f.MenuAction(0);  // steps on: both on cell 11, the turn is over and stays with side 0
  EXPECT_EQ(f.PositionIndex[0], 11);
  EXPECT_EQ(f.GamePoint, 2);

  f.DiceResult(3);
  clickCell(4);   // steps off
  clickCell(11);  // and back beside the opponent: the menu again
  f.MenuAction(0);
  ASSERT_EQ(f.PositionIndex[0], 11);
  ASSERT_TRUE(f.RefOperationAvail());
  f.MenuAction(0);  // a second answer to the same menu: the oni share a cell now
  EXPECT_EQ(f.GamePoint, 4);
  EXPECT_EQ(f.RefMoveRemain(), 1);
  EXPECT_TRUE(f.RefOperationAvail());
  clickCell(4);
  EXPECT_EQ(f.PositionIndex[0], 4);
  EXPECT_EQ(beeps.Count(), 0);
}

}  // namespace
