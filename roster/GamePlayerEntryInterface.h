#pragma once
#include <functional>
#include <memory>
#include <string>

class GamePlayerEntryWindow;

// The one way into the roster: forwards the game's events and the queries about the current
// players to the roster window, and answers neutral values (name "?", type 0, counts 0, false)
// while there is no roster window; its commands then do nothing.
class GamePlayerEntryInterface {
 public:
  GamePlayerEntryInterface() = default;
  virtual ~GamePlayerEntryInterface();
  GamePlayerEntryInterface(const GamePlayerEntryInterface&) = delete;
  GamePlayerEntryInterface& operator=(const GamePlayerEntryInterface&) = delete;

  virtual void PlayerChange(bool typeChanged);
  virtual void MakeWindow();
  virtual void GameStart();
  virtual void GameEnd(int result);
  virtual void ShowWindow();
  virtual void SwapTurns();
  virtual bool IsMirrorPlayer();
  virtual std::string CurrentPlayerName(int side);
  virtual void EnableMenu();
  virtual int CurrentPlayerType(int side);
  virtual int CurrentPlayerWin(int side);
  virtual int CurrentPlayerDraw();
  virtual bool IsGameBusy();
  virtual bool IsEntryEnable();
  virtual void ChangeGameType(int type);

  std::function<void(GamePlayerEntryInterface& sender, bool typeChanged)> PlayerChanged;
  std::function<void(GamePlayerEntryInterface& sender, GamePlayerEntryWindow& window)> Created;

  // The roster window, nullptr until MakeWindow. Held here as well as in the application's list
  // of windows, so that the roster outlives the closing of its window on the way out.
  std::shared_ptr<GamePlayerEntryWindow> ItsGamePlayerEntryWindow;
};
