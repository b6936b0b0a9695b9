/*
 * Runs one game on the board and draws it. GameStart places both pieces and draws the name banner,
 * and GameFirstStep clears the banner and asks the owner for a die. DiceResult sets the action
 * count, and GameStep asks the side to move for each action. That player answers through
 * GameOperate, which applies the action with ApplyOperation and then either ends the game or asks
 * for the next action. When the actions run out, NextPlayer passes the turn, and every change is
 * drawn into BackPicture by MakePicture and copied to the control by RefreshPicture.
 */
#include "game/GameField.h"

#include <cstdlib>

#include "foundation/Assets.h"
#include "game/GamePlayer.h"
#include "game/GamePointDisplay.h"
#include "platform/Beep.h"
#include "platform/Color.h"
#include "platform/Graphics.h"
#include "platform/Text.h"

namespace {
// The distance in pixels from one cell to the next, one grid line included.
constexpr int kCellPitch = 36;
// The edge of a piece sprite; the cell sheet holds one column for idle and one for to-move, and
// one row per side.
constexpr int kSpriteSize = 29;
// The pixel width that a banner name and its arrow must fit.
constexpr double kBannerWidth = 210.0;
}  // namespace

// With kBoardSize at 253, this holds only for a board of 7 cells: 7 * 36 + 1.
static_assert(GameField::kBoardSize == GameBoard::kSize * kCellPitch + 1);

// The control is exactly the board square.
GameField::GameField() { SetBounds(0, 0, kBoardSize, kBoardSize); }

GameField::~GameField() = default;

bool GameField::Event_MouseDown(int x, int y) {
  MouseClick(x, y);
  return false;
}

// Painting only copies the back buffer; the picture is rebuilt only where the state changes.
void GameField::Event_Paint(::Graphics&) { RefreshPicture(); }

// Width and Height size the back buffer, so this must run once the control has its size. The
// pieces rest on kRestCells with no side to move and input off.
void GameField::Create(GamePointDisplay* display) {
  ItsPointDisplay = display;
  BackPicture = std::make_shared<Picture>(Width(), Height(), 32);
  BackPicture->Graphics().UseOldRenderer = true;
  ItsGamePlayer = {nullptr, nullptr};
  ItsPlayerName = {"", ""};
  PositionIndex = GameBoard::kRestCells;
  PositionPrior = -1;
  GamePoint = 0;
  MoveRemain = 0;
  PlayerIndex = -1;
  SingleActionMode = false;
  GameAvail = false;
  IsGameStarting = false;
  IsGameEnding = false;
  MakePicture();
  AcceptOperation(false);
}

void GameField::RefreshPicture() { Graphics().DrawPicture(BackPicture, 0, 0); }

// Layers are drawn in order, each over the last: the field, the two pieces, the name banner while
// starting and the winner picture while ending.
void GameField::MakePicture() {
  if (!BackPicture) return;
  ::Graphics& g = BackPicture->Graphics();

  g.DrawPicture(FieldPict(), 0, 0);

  const PicturePtr cells = CellPict();
  // The source column picks the sprite's look and the row picks its side; for example, side 1 to
  // move reads from (29, 29).
  auto sprite = [&](int side, bool toMove, int x, int y) {
    g.DrawPicture(cells, x, y, kSpriteSize, kSpriteSize, toMove ? kSpriteSize : 0,
                  side * kSpriteSize, kSpriteSize, kSpriteSize);
  };
  std::array<int, 2> xs{}, ys{};
  for (int s = 0; s < 2; ++s) {
    // A piece in column 2 is drawn at x = 36 * 2 + 4 = 76, inside the cell's grid lines.
    xs[s] = kCellPitch * indexToX(PositionIndex[s]) + 4;
    ys[s] = kCellPitch * IndexToY(PositionIndex[s]) + 4;
  }
  const bool running = PlayerIndex >= 0;
  // After a step-on both pieces share a cell. The covered one is drawn first, 2 px lower, and the
  // mover on top, 1 px higher, marked as to move while a game runs.
  if (PositionPrior == 0 || PositionPrior == 1) {
    const int top = PositionPrior;
    const int under = 1 - top;
    sprite(under, false, xs[under], ys[under] + 2);
    sprite(top, running, xs[top], ys[top] - 1);
  } else {
    sprite(0, PlayerIndex == 0, xs[0], ys[0]);
    sprite(1, PlayerIndex == 1, xs[1], ys[1]);
  }

  if (IsGameStarting) {
    g.TextSize = 12;
    g.Bold = true;
    // Kanji at 12 px bold are blots without anti-aliasing; the names are measured and drawn with
    // the smooth renderer, the rest of the board keeps the old one.
    const bool oldRenderer = g.UseOldRenderer;
    g.UseOldRenderer = false;
    auto width = [&g](const std::string& s) { return g.StringWidth(s); };
    // FitBannerName returns the name without its arrow, so the arrow is added here on the side it
    // was measured with.
    const std::string text0 = "←" + FitBannerName(ItsPlayerName[0], 0, width);
    const std::string text1 = FitBannerName(ItsPlayerName[1], 1, width) + "→";
    g.ForeColor = RGB(255, 204, 204);
    g.FillRect(37, 1, 215, 35);
    g.ForeColor = RGB(204, 204, 255);
    g.FillRect(1, 217, 215, 35);
    g.ForeColor = RGB(0, 0, 0);
    g.DrawString(text0, 40, 24);
    // Side 1's text is right-aligned so that it ends at x 214.
    g.DrawString(text1, 214 - static_cast<int>(g.StringWidth(text1)), 240);
    g.UseOldRenderer = oldRenderer;
  }

  if (IsGameEnding) {
    // A score of 0 shows side 0's winner picture; the picture is centred on the board.
    const PicturePtr winner = GamePoint < 0 ? Winner1Pict() : Winner0Pict();
    if (winner) {
      g.DrawPicture(winner, (Width() - winner->Width()) / 2, (Height() - winner->Height()) / 2);
    }
  }
}

// If the name fits whole, it is returned unchanged. Otherwise fits is always a length that fits
// and over one that does not, starting from 1 and the full length. For example, if starts of up to
// 6 characters fit a 10-character name, k runs 5 (fits), 7 (over), 6 (fits), and the first 6
// characters plus ".." come back.
std::string GameField::FitBannerName(const std::string& name, int side,
                                     const std::function<double(const std::string&)>& width) {
  const std::string arrow = side == 0 ? "←" : "→";
  // Side 0's arrow leads its text, side 1's trails it; the cut text is measured with its "..".
  auto withArrow = [&](const std::string& t) { return t + arrow; };
  auto cutWithArrow = [&](const std::string& t) {
    return side == 0 ? t + arrow + ".." : t + ".." + arrow;
  };
  if (width(withArrow(name)) <= kBannerWidth) return name;
  // The most characters that fit with "..", at least one, found by halving: a name can be long,
  // and a longer start of it is never narrower.
  int fits = 1, over = Len(name);
  while (over - fits > 1) {
    const int k = fits + (over - fits) / 2;
    if (width(cutWithArrow(::Left(name, k))) > kBannerWidth) {
      over = k;
    } else {
      fits = k;
    }
  }
  return ::Left(name, fits) + "..";
}

// Side 0 moves first. The banner stays drawn until GameFirstStep, and input stays off until a
// player's action opens it.
void GameField::GameStart(std::shared_ptr<GamePlayer> first, const std::string& firstName,
                          std::shared_ptr<GamePlayer> second, const std::string& secondName) {
  IsGameStarting = true;
  ItsGamePlayer[0] = std::move(first);
  // Each player's stored snapshot is cleared, since the holders reuse the same objects across
  // games.
  if (ItsGamePlayer[0]) ItsGamePlayer[0]->Reset();
  ItsGamePlayer[1] = std::move(second);
  if (ItsGamePlayer[1]) ItsGamePlayer[1]->Reset();
  ItsPlayerName = {firstName, secondName};
  PositionIndex = GameBoard::kStartCells;
  PositionPrior = -1;
  GamePoint = 0;
  GameAvail = true;
  AcceptOperation(false);
  PlayerIndex = 0;
  MakePicture();
  RefreshPicture();
  if (ItsPointDisplay) ItsPointDisplay->SetValue(0);
  if (GameStarted) GameStarted();
}

// This takes the banner off and asks for the first roll of side 0.
void GameField::GameFirstStep() {
  IsGameStarting = false;
  MakePicture();
  RefreshPicture();
  if (ThrowDice) ThrowDice();
}

void GameField::DiceResult(int face) {
  // A roll that ends after the game did (or before any) has no side to hand its actions to.
  if (PlayerIndex < 0) return;
  // GameStep decrements before it asks, so face is the number of actions: a face of 3 gives
  // actions with 3, 2 and 1 left, and then the turn passes. A face of 0 passes it at once.
  MoveRemain = face + 1;
  GameStep();
}

void GameField::GameStep() {
  MoveRemain -= 1;
  if (MoveRemain < 1) {
    NextPlayer();
    return;
  }
  if (GamePlayer* p = CurrentPlayer()) {
    // The player is given its own cell first and the opponent's second.
    p->Action(MoveRemain, PositionIndex[PlayerIndex], PositionIndex[(PlayerIndex + 1) % 2]);
  }
}

void GameField::NextPlayer() {
  // A side whose last action stepped onto the other keeps the turn and rolls again; only a real
  // change of side is redrawn.
  if (PositionPrior != PlayerIndex) {
    PlayerIndex = (PlayerIndex + 1) % 2;
    MakePicture();
    RefreshPicture();
  }
  if (ThrowDice) ThrowDice();
}

// Input goes off and no side is to move, so late timer, menu or dice answers find no player. The
// winner is 0 for a positive score, else 1; here the score has reached kStartPoints in size.
void GameField::GameEnd() {
  AcceptOperation(false);
  IsGameEnding = true;
  PlayerIndex = -1;
  ItsGamePlayer = {nullptr, nullptr};
  MakePicture();
  RefreshPicture();
  if (GameEnded) GameEnded(GamePoint >= 1 ? 0 : 1);
}

// The pieces stay where the game left them until the next GameStart.
void GameField::GameReset() {
  GameAvail = false;
  IsGameEnding = false;
  MakePicture();
  RefreshPicture();
}

void GameField::GameOperate(int operation) {
  // The board is redrawn whether or not the rules accepted the action.
  const bool done = ApplyOperation(operation);
  MakePicture();
  RefreshPicture();
  // On a refusal no next action is requested.
  if (!done) {
    Beep();
    return;
  }
  // The game ends once either side has gained kStartPoints, for example GamePoint reaching
  // -kStartPoints for side 1; otherwise the next action of the same turn is asked for.
  if (std::abs(GamePoint) >= GameBoard::kStartPoints) {
    GameEnd();
  } else {
    GameStep();
  }
}

bool GameField::ApplyOperation(int operation) {
  const int s = PlayerIndex;
  // The rules act for the side to move; with none there is nobody to act for.
  if (s != 0 && s != 1) return false;
  const int o = 1 - s;
  // The first side scores upwards, the second downwards.
  auto score = [this, s](int points) {
    GamePoint += s == 0 ? points : -points;
    if (ItsPointDisplay) ItsPointDisplay->SetValue(GamePoint);
  };
  // A kick needs the opponent on an orthogonal neighbour, and PositionCheck gives -1 otherwise.
  // The opponent is pushed one cell that way only if that cell is on the board, but the kick
  // scores 1 either way.
  if (operation < 0) {
    const int d = PositionCheck(PositionIndex[s], PositionIndex[o]);
    if (d == -1) return false;
    const int c = MoveCheck(PositionIndex[o], d);
    if (c >= 0) PositionIndex[o] = c;
    if (SoundEffect) SoundEffect(KickSnd());
    score(1);
    return true;
  }
  // MoveCheck gives -1 for a step off the board, which refuses the move.
  const int c = MoveCheck(PositionIndex[s], operation);
  if (c == -1) return false;
  PositionIndex[s] = c;
  // Landing on the opponent scores 2 and puts the mover on top, which is what lets NextPlayer keep
  // the turn.
  if (PositionIndex[0] == PositionIndex[1]) {
    if (SoundEffect) SoundEffect(StepSnd());
    score(2);
    PositionPrior = s;
  } else {
    if (SoundEffect) SoundEffect(MoveSnd());
    PositionPrior = -1;
  }
  return true;
}

void GameField::MouseClick(int x, int y) {
  if (!GameAvail || !OperationAvail) return;
  // Only presses on the board itself map to a cell; the grid lines belong to no cell.
  if (x < 0 || y < 0 || x >= kBoardSize || y >= kBoardSize) return;
  // Pixel 80 lies in column 2 (80 / 36, remainder 8), while 72 falls on a grid line and is
  // ignored.
  if (x % kCellPitch == 0 || y % kCellPitch == 0) return;
  const int cell = GameBoard::CellAt(x / kCellPitch, y / kCellPitch);
  if (GamePlayer* p = CurrentPlayer()) p->MouseClick(cell);
}

int GameField::indexToX(int cell) { return GameBoard::Column(cell); }

int GameField::IndexToY(int cell) { return GameBoard::Row(cell); }

int GameField::IndexFromXY(int x, int y) { return GameBoard::CellAt(x, y); }

// The pause is for the owner to run; it comes back through TimerAction.
void GameField::RequestTimer() {
  if (StartTimer) StartTimer();
}

void GameField::RequestMenu() {
  // Without single-action mode the owner shows the step-or-kick menu. With it, the player is
  // answered at once: 1 (kick) when IsContextualClick reports true, else 0 (step on).
  if (!SingleActionMode) {
    if (PopMenu) PopMenu();
  } else if (GamePlayer* p = CurrentPlayer()) {
    p->MenuReturn(IsContextualClick() ? 1 : 0);
  }
}

void GameField::TimerAction() {
  // Only GameAvail is checked, since a computer player waits on the timer without opening input.
  if (!GameAvail) return;
  if (GamePlayer* p = CurrentPlayer()) p->TimerReturn();
}

void GameField::MenuAction(int code) {
  if (!GameAvail || !OperationAvail) return;
  GamePlayer* p = CurrentPlayer();
  if (!p) return;
  if (PositionCheck(PositionIndex[PlayerIndex], PositionIndex[(PlayerIndex + 1) % 2]) < 0) return;
  p->MenuReturn(code);
}

int GameField::PositionCheck(int from, int to) { return GameBoard::DirectionTo(from, to); }

int GameField::MoveCheck(int cell, int direction) { return GameBoard::Neighbour(cell, direction); }

// The owner is told on every call, even when the flag does not change.
void GameField::AcceptOperation(bool accept) {
  OperationAvail = accept;
  if (accept) {
    if (OperationEnable) OperationEnable();
  } else {
    if (OperationDisable) OperationDisable();
  }
}

bool GameField::IsGameAvail() { return GameAvail; }

int GameField::RefPlayerIndex() { return PlayerIndex; }

int GameField::RefMoveRemain() { return MoveRemain; }

void GameField::SetSingleAction(bool on) { SingleActionMode = on; }

bool GameField::RefSingleAction() { return SingleActionMode; }

bool GameField::RefOperationAvail() { return OperationAvail; }

int GameField::RefPointRemain() {
  // Side 0 holds kStartPoints + GamePoint and side 1 kStartPoints - GamePoint; with no side to
  // move, side 1's count is given.
  return PlayerIndex == 0 ? GameBoard::kStartPoints + GamePoint
                          : GameBoard::kStartPoints - GamePoint;
}

GamePlayer* GameField::CurrentPlayer() const {
  if (PlayerIndex != 0 && PlayerIndex != 1) return nullptr;
  return ItsGamePlayer[PlayerIndex].get();
}
