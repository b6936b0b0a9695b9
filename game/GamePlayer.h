#pragma once
#include <memory>

class GameField;

// Decides the actions of one side. The board asks the player of the side to move for each action
// with Action; the player answers with exactly one GameField::GameOperate, at once or after relayed
// input (MouseClick, MenuReturn) or a pause (TimerReturn). GameOperate carries the game on before
// it returns, so every answer is the last thing its handler does.
//
// Built in two phases: the object is constructed, then Constructor binds the board and runs the
// Create hook of the subclass. Use the Make factory of a concrete class (MadePlayer).
class GamePlayer {
 public:
  virtual ~GamePlayer() = default;
  GamePlayer(const GamePlayer&) = delete;
  GamePlayer& operator=(const GamePlayer&) = delete;

  virtual void Action(int remain, int selfCell, int counterCell);
  virtual void Constructor(GameField* field);
  virtual void MouseClick(int cell);
  virtual void Reset();
  virtual void MenuReturn(int code);
  virtual void TimerReturn();
  // The set-up hook of the subclasses; Constructor calls it once, last.
  virtual void Create();

 protected:
  GamePlayer() = default;

  virtual void SubAction();

  GameField* theGameField = nullptr;  // not owned: the window owns the board
  int SelfPosition = 0;
  int CounterPosition = 0;
  int SelfRemain = 0;
};

using GamePlayerPtr = std::shared_ptr<GamePlayer>;

// Gives a concrete player class Self, derived through this from Base, its Make factory. Self keeps
// its constructor protected and befriends MadePlayer, so that Make is the only way to build one.
template <class Self, class Base>
class MadePlayer : public Base {
 public:
  static std::shared_ptr<Self> Make(GameField* field) {
    std::shared_ptr<Self> player(new Self);
    player->Constructor(field);
    return player;
  }

 protected:
  MadePlayer() = default;
};
