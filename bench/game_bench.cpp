/*
 * Benchmarks the computer players' decisions, the board's redraw and whole
 * computer-against-computer games under Google Benchmark. A QApplication is created before any
 * benchmark runs. Randomness comes from a seeded source that each benchmark installs and removes,
 * so runs repeat. In whole games, the field's and dice's hooks queue the calls their timers would
 * make, and InstantOwner drains that queue in order, so a game plays without waiting.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/GameBoard.h"
#include "game/GameDice.h"
#include "game/GameField.h"
#include "game/GamePlayer.h"
#include "game/GamePointDisplay.h"
#include "game/MacPlayer1.h"
#include "game/MacPlayer2.h"
#include "game/MacPlayer3.h"
#include "platform/Beep.h"
#include "platform/Random.h"

namespace {

// A seeded source, so that every run plays the same games.
class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) { Seed(seed); }
  // The added 1 gives seed 0 the state 1 rather than 0; a xorshift state of zero would stay zero
  // forever.
  void Seed(std::uint64_t seed) { state_ = seed * 0x9E3779B97F4A7C15ull + 1; }
  double Next() override {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // The top 53 bits scaled by 2^-53 give a value in [0, 1); the largest, 2^53-1, lands just
    // below 1.
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_ = 1;
};

// Only 1 and 2 pick the weaker players; any other level, 3 included, gives MacPlayer3.
std::shared_ptr<GamePlayer> MakeLevel(int level, GameField* field) {
  switch (level) {
    case 1: return MacPlayer1::Make(field);
    case 2: return MacPlayer2::Make(field);
    default: return MacPlayer3::Make(field);
  }
}

// The board as a decision sees it, minus the carrying out: the operation is only kept, so the
// figure is the level's thinking alone.
class DecisionField : public GameField {
 public:
  // The operation is kept only so DoNotOptimize below has a result to hold, and RequestTimer
  // starts nothing.
  void GameOperate(int operation) override { last = operation; }
  void RequestTimer() override {}
  int last = 0;
};

struct Position {
  int remain, self, counter;
};

// Every pair of cells, stacked pairs included, with the actions left varying across them.
const std::vector<Position>& Positions() {
  // Built once, on the first call, and shared by every level's run.
  static const std::vector<Position> positions = [] {
    std::vector<Position> v;
    for (int self = 0; self < GameBoard::kCells; ++self)
      for (int counter = 0; counter < GameBoard::kCells; ++counter)
        v.push_back({1 + (self * 5 + counter) % 6, self, counter});
    return v;
  }();
  return positions;
}

void BM_Decision(benchmark::State& state) {
  SeededRandom random(1);
  SetRandomSource(&random);
  DecisionField field;
  const auto player = MakeLevel(static_cast<int>(state.range(0)), &field);
  const auto& positions = Positions();
  std::size_t i = 0;
  for (auto _ : state) {
    const Position& p = positions[i];
    player->Action(p.remain, p.self, p.counter);
    // Each iteration makes one decision on one position, then moves to the next, wrapping to the
    // first after the last.
    player->TimerReturn();
    benchmark::DoNotOptimize(field.last);
    if (++i == positions.size()) i = 0;
  }
  SetRandomSource(nullptr);
}
BENCHMARK(BM_Decision)->ArgName("level")->DenseRange(1, 3);

// MakePicture is the board's own; the benchmark reaches it as a subclass would.
class RedrawField : public GameField {
 public:
  using GameField::MakePicture;
};

void BM_BoardRedraw(benchmark::State& state) {
  GamePointDisplay bar;
  bar.SetBounds(0, 0, 251, 20);
  bar.Create();
  RedrawField field;
  field.Create(&bar);
  field.GameStart(MacPlayer1::Make(&field), "弱Mac", MacPlayer3::Make(&field), "強Mac");
  // Set-up is untimed; the loop measures only building and refreshing the picture.
  field.GameFirstStep();
  for (auto _ : state) {
    field.MakePicture();
    field.RefreshPicture();
  }
}
BENCHMARK(BM_BoardRedraw);

// The main window's part in a game, with every pause over at once: the events queue the calls
// the timers would make, and the queue is drained in order.
class InstantOwner {
 public:
  InstantOwner() {
    bar.SetBounds(0, 0, 251, 20);
    bar.Create();
    dice.SetBounds(0, 0, 251, 30);
    field.Create(&bar);
    dice.Create(&field);
    // No hook waits: each pushes the call its timer would make, and Play runs it later in order.
    field.GameStarted = [this] { queue.push_back(kFirstStep); };
    field.ThrowDice = [this] { dice.DiceStart(field.RefPlayerIndex()); };
    field.StartTimer = [this] { queue.push_back(kTimer); };
    field.SoundEffect = [this](const SoundPtr&) { ++actions; };
    field.GameEnded = [this](int) {
      dice.DiceClear();
      queue.push_back(kReset);
    };
    dice.StartTimer = [this](GameDice&) { queue.push_back(kDice); };
  }

  // Plays one game; false if it did not end.
  bool Play(const std::shared_ptr<GamePlayer>& first, const std::shared_ptr<GamePlayer>& second) {
    queue.clear();
    field.GameStart(first, "first", second, "second");
    // Indexed, since handlers append while the loop runs and a push_back may move the elements.
    for (std::size_t i = 0; i < queue.size(); ++i) {
      // A game needing more than 200,000 calls is counted as one that never ends.
      if (i > 200000) return false;
      switch (queue[i]) {
        case kFirstStep: field.GameFirstStep(); break;
        case kDice: dice.DiceStep(); break;
        case kTimer: field.TimerAction(); break;
        case kReset: field.GameReset(); break;
      }
    }
    // A game that finished leaves the field with no game available.
    return !field.IsGameAvail();
  }

  enum Call : std::uint8_t { kFirstStep, kDice, kTimer, kReset };
  GamePointDisplay bar;
  GameDice dice;
  GameField field;
  std::vector<Call> queue;
  std::int64_t actions = 0;
};

void BM_WholeGame(benchmark::State& state) {
  SeededRandom random(0);
  SetRandomSource(&random);
  int beeps = 0;
  SetBeepHook([&beeps] { ++beeps; });
  InstantOwner owner;
  const auto first = MakeLevel(static_cast<int>(state.range(0)), &owner.field);
  const auto second = MakeLevel(static_cast<int>(state.range(1)), &owner.field);
  std::uint64_t game = 0;
  for (auto _ : state) {
    // Seeds cycle through 0 to 63, so the same 64 games repeat.
    random.Seed(game++ % 64);
    // Any beep marks the game as not ending cleanly, as does a game that never ends.
    if (!owner.Play(first, second) || beeps > 0) {
      state.SkipWithError("a game did not end cleanly");
      break;
    }
  }
  // The sound-effect hook counts actions across all games played.
  state.counters["actions/game"] =
      benchmark::Counter(static_cast<double>(owner.actions) / static_cast<double>(game));
  SetBeepHook({});
  SetRandomSource(nullptr);
}
BENCHMARK(BM_WholeGame)
    ->ArgNames({"first", "second"})
    ->ArgsProduct({{1, 2, 3}, {1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Without a display, the offscreen platform lets QApplication start; a platform the caller set
  // is kept.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // An argument the library does not know ends the run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
