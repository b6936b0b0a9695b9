#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Assets.h"
#include "game/GameField.h"
#include "game/GamePlayer.h"
#include "game/GamePointDisplay.h"
#include "tests/support/TestSupport.h"

// The board with its state open to the tests; MakePicture counts the rebuilds of the back buffer.
class TestField : public GameField {
 public:
  using GameField::BackPicture;
  using GameField::FitBannerName;
  using GameField::GameAvail;
  using GameField::GamePoint;
  using GameField::IsGameEnding;
  using GameField::IsGameStarting;
  using GameField::ItsGamePlayer;
  using GameField::MoveRemain;
  using GameField::OperationAvail;
  using GameField::PlayerIndex;
  using GameField::PositionIndex;
  using GameField::PositionPrior;

  int makes = 0;

 protected:
  void MakePicture() override {
    ++makes;
    GameField::MakePicture();
  }
};

class RecordingDisplay : public GamePointDisplay {
 public:
  std::vector<int> values;
  void SetValue(int value) override {
    values.push_back(value);
    GamePointDisplay::SetValue(value);
  }
};

// A player that writes what the board asks of it into a shared log and answers with the
// operations it is given: at once, or (as a computer side does) after the owner's pause.
class ScriptedPlayer : public GamePlayer {
 public:
  static std::shared_ptr<ScriptedPlayer> Make(GameField* field, std::string name,
                                              std::vector<std::string>* log, bool paused) {
    std::shared_ptr<ScriptedPlayer> p(new ScriptedPlayer);
    p->Constructor(field);
    p->name_ = std::move(name);
    p->log_ = log;
    p->paused_ = paused;
    return p;
  }

  std::deque<int> ops;  // operations still to play; none left: the player stays silent
  int resets = 0;
  std::vector<int> clicks;
  std::vector<int> menus;

  void Reset() override {
    ++resets;
    GamePlayer::Reset();
  }
  void Action(int remain, int selfCell, int counterCell) override {
    Log("Action " + name_ + " " + std::to_string(remain) + " " + std::to_string(selfCell) + " " +
        std::to_string(counterCell));
    GamePlayer::Action(remain, selfCell, counterCell);
  }
  void MouseClick(int cell) override { clicks.push_back(cell); }
  void MenuReturn(int code) override { menus.push_back(code); }
  void TimerReturn() override {
    Log("TimerReturn " + name_);
    Answer();
  }

 protected:
  void SubAction() override {
    if (paused_) {
      theGameField->RequestTimer();
    } else {
      Answer();
    }
  }

 private:
  ScriptedPlayer() = default;
  void Log(const std::string& s) {
    if (log_) log_->push_back(s);
  }
  void Answer() {
    if (ops.empty()) return;
    const int op = ops.front();
    ops.pop_front();
    theGameField->GameOperate(op);
  }
  std::string name_;
  std::vector<std::string>* log_ = nullptr;
  bool paused_ = false;
};

// Stands in for the main window: logs every event, answers the pauses and the die by queuing the
// board's callbacks as the one-shot timers would, and runs them when drained.
class TestOwner {
 public:
  explicit TestOwner(TestField& field) : field_(field) {
    field.ThrowDice = [this] {
      log.push_back("ThrowDice " + std::to_string(field_.RefPlayerIndex()));
      const int face = faces.empty() ? 1 : faces.front();
      if (!faces.empty()) faces.pop_front();
      queue_.push_back([this, face] { field_.DiceResult(face); });
    };
    field.PopMenu = [this] { log.push_back("PopMenu"); };
    field.StartTimer = [this] {
      log.push_back("StartTimer");
      queue_.push_back([this] { field_.TimerAction(); });
    };
    field.OperationEnable = [this] { log.push_back("OperationEnable"); };
    field.OperationDisable = [this] { log.push_back("OperationDisable"); };
    field.GameStarted = [this] {
      log.push_back("GameStarted");
      queue_.push_back([this] { field_.GameFirstStep(); });
    };
    field.GameEnded = [this](int winner) {
      log.push_back("GameEnded " + std::to_string(winner));
      winners.push_back(winner);
      if (resetAfterEnd) queue_.push_back([this] { field_.GameReset(); });
    };
    field.SoundEffect = [this](const SoundPtr& s) { log.push_back("Sound " + SoundName(s)); };
  }

  static std::string SoundName(const SoundPtr& s) {
    if (s && s == MoveSnd()) return "Move";
    if (s && s == StepSnd()) return "Step";
    if (s && s == KickSnd()) return "Kick";
    return "?";
  }

  // Runs the queued callbacks in order, the ones they queue included; stops after limit.
  int Drain(int limit = 10000) {
    int n = 0;
    while (!queue_.empty() && n < limit) {
      auto job = std::move(queue_.front());
      queue_.pop_front();
      job();
      ++n;
    }
    return n;
  }
  // Runs one queued callback; false when none is waiting.
  bool Step() {
    if (queue_.empty()) return false;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    job();
    return true;
  }
  size_t Pending() const { return queue_.size(); }

  std::vector<std::string> log;
  std::deque<int> faces;
  std::vector<int> winners;
  bool resetAfterEnd = true;

 private:
  TestField& field_;
  std::deque<std::function<void()>> queue_;
};

// A board set up as the main window sets it up: sized, with its point bar, Create called.
struct Board {
  TestField field;
  RecordingDisplay display;
  Board() {
    field.SetBounds(0, 0, GameField::kBoardSize, GameField::kBoardSize);
    display.SetBounds(0, 0, 251, 20);
    display.Create();
    field.Create(&display);
    display.values.clear();
  }
};
