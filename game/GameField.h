#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "game/GameBoard.h"
#include "platform/Canvas.h"
#include "platform/Picture.h"
#include "platform/Sound.h"

class GamePlayer;
class GamePointDisplay;

// The board control: owns the state of a game on the 7x7 board, applies the rules, runs the turn
// cycle and draws itself into a back buffer. The owner relays the die, the pauses and the
// step-or-kick menu; the players answer each Action with one GameOperate.
class GameField : public Canvas {
 public:
  // The board is 7 cells at a 36-pixel pitch plus the closing grid line.
  static constexpr int kBoardSize = 253;

  GameField();
  ~GameField() override;

  bool Event_MouseDown(int x, int y) override;
  void Event_Paint(::Graphics& g) override;
  // display is not owned: the point bar belongs to the window, as the board does.
  virtual void Create(GamePointDisplay* display);
  virtual void RefreshPicture();

  // The players are held from GameStart to GameEnd; their holders own them for the whole run.
  virtual void GameStart(std::shared_ptr<GamePlayer> first, const std::string& firstName,
                         std::shared_ptr<GamePlayer> second, const std::string& secondName);
  // operation: 0..3 a move (onto the opponent: a step-on), negative a kick.
  virtual void GameOperate(int operation);
  virtual void NextPlayer();
  virtual void DiceResult(int face);
  virtual int indexToX(int cell);
  virtual int IndexToY(int cell);
  virtual int IndexFromXY(int x, int y);
  virtual void RequestTimer();
  virtual void RequestMenu();
  virtual void TimerAction();
  // A step-or-kick answer is passed on only while the two oni are still orthogonal neighbours,
  // so a menu answered late (after the position changed) is dropped here and input stays on;
  // the players need not check it again.
  virtual void MenuAction(int code);
  virtual int PositionCheck(int from, int to);
  virtual int MoveCheck(int cell, int direction);
  virtual void AcceptOperation(bool accept);
  virtual bool IsGameAvail();
  virtual int RefPlayerIndex();
  virtual int RefMoveRemain();
  virtual void SetSingleAction(bool on);
  virtual bool RefSingleAction();
  virtual bool RefOperationAvail();
  virtual void GameReset();
  virtual int RefPointRemain();
  virtual void GameFirstStep();

  std::function<void()> ThrowDice;
  std::function<void()> PopMenu;
  std::function<void()> StartTimer;
  std::function<void()> OperationEnable;
  std::function<void()> OperationDisable;
  std::function<void()> GameStarted;
  std::function<void(int winner)> GameEnded;
  std::function<void(const SoundPtr& sound)> SoundEffect;

 protected:
  virtual void MakePicture();
  virtual void GameEnd();
  virtual void GameStep();
  virtual void MouseClick(int x, int y);

  // The banner text of a side's name: cut by whole characters, ending in "..", so that text
  // and arrow fit 210 pixels as measured by width.
  static std::string FitBannerName(const std::string& name, int side,
                                   const std::function<double(const std::string&)>& width);

  PicturePtr BackPicture;
  std::array<int, 2> PositionIndex = GameBoard::kRestCells;
  int PositionPrior = -1;
  bool GameAvail = false;
  int PlayerIndex = -1;
  std::array<std::shared_ptr<GamePlayer>, 2> ItsGamePlayer;
  int GamePoint = 0;
  int MoveRemain = 0;
  bool OperationAvail = false;
  GamePointDisplay* ItsPointDisplay = nullptr;
  bool SingleActionMode = false;
  bool IsGameEnding = false;
  bool IsGameStarting = false;
  std::array<std::string, 2> ItsPlayerName;

 private:
  // The player of the side to move, or nullptr when no side is to move.
  GamePlayer* CurrentPlayer() const;
  // Moves or kicks for the side to move (positions, score, sound); false when the rules refuse.
  bool ApplyOperation(int operation);
};
