/*
 * Every command and query first checks for the roster window, so nothing happens until MakeWindow
 * has run. Queries read the window's model, and commands go to the window or to its model. The
 * interface and the window point at each other: MakeWindow links them before the Created handler
 * runs, and the destructor clears the window's pointer so the window is not left pointing at a
 * destroyed interface.
 */
#include "roster/GamePlayerEntryInterface.h"

#include "roster/GamePlayerEntryWindow.h"

GamePlayerEntryInterface::~GamePlayerEntryInterface() {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->SetGamePlayerEntryInterface(nullptr);
}

// If no PlayerChanged handler is set, the notice is dropped; typeChanged is passed on as given.
void GamePlayerEntryInterface::PlayerChange(bool typeChanged) {
  if (PlayerChanged) PlayerChanged(*this, typeChanged);
}

// Building the window runs its Open handler, which sets up the empty roster; the owner's Created
// handler then loads and configures it.
void GamePlayerEntryInterface::MakeWindow() {
  auto window = std::make_shared<GamePlayerEntryWindow>();
  window->Construct();
  ItsGamePlayerEntryWindow = window;
  window->SetGamePlayerEntryInterface(this);
  if (Created) Created(*this, *window);
  // Runs after the owner has loaded and configured the window, so listeners hear about the first
  // players, with typeChanged true.
  PlayerChange(true);
}

void GamePlayerEntryInterface::GameStart() {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->GameStart();
}

void GamePlayerEntryInterface::GameEnd(int result) {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->GameEnd(result);
}

void GamePlayerEntryInterface::ShowWindow() {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->Show();
}

void GamePlayerEntryInterface::SwapTurns() {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->SwapTurns();
}

// True when both sides hold the same place in the player set, so one player plays both sides.
// False without a window.
bool GamePlayerEntryInterface::IsMirrorPlayer() {
  return ItsGamePlayerEntryWindow && ItsGamePlayerEntryWindow->Model().RefCurrentPlayerIndex(0) ==
                                         ItsGamePlayerEntryWindow->Model().RefCurrentPlayerIndex(1);
}

std::string GamePlayerEntryInterface::CurrentPlayerName(int side) {
  return ItsGamePlayerEntryWindow ? ItsGamePlayerEntryWindow->Model().RefCurrentPlayerName(side)
                                  : "?";
}

void GamePlayerEntryInterface::EnableMenu() {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->EnableMenus();
}

int GamePlayerEntryInterface::CurrentPlayerType(int side) {
  return ItsGamePlayerEntryWindow ? ItsGamePlayerEntryWindow->Model().RefCurrentPlayerType(side)
                                  : 0;
}

// A side other than 0 or 1 counts 0. So does a missing window, or a pairing that has no record yet
// in the model.
int GamePlayerEntryInterface::CurrentPlayerWin(int side) {
  if (!ItsGamePlayerEntryWindow) return 0;
  if (side == 0) return ItsGamePlayerEntryWindow->Model().RefCurrentWin0();
  if (side == 1) return ItsGamePlayerEntryWindow->Model().RefCurrentWin1();
  return 0;
}

int GamePlayerEntryInterface::CurrentPlayerDraw() {
  return ItsGamePlayerEntryWindow ? ItsGamePlayerEntryWindow->Model().RefCurrentDraw() : 0;
}

bool GamePlayerEntryInterface::IsGameBusy() {
  return ItsGamePlayerEntryWindow && ItsGamePlayerEntryWindow->Model().RefGameBusy();
}

bool GamePlayerEntryInterface::IsEntryEnable() {
  return ItsGamePlayerEntryWindow && ItsGamePlayerEntryWindow->Model().RefEntryEnable();
}

void GamePlayerEntryInterface::ChangeGameType(int type) {
  if (ItsGamePlayerEntryWindow) ItsGamePlayerEntryWindow->Model().ChangeGameType(type);
}
