/*
 * Picks one side's player. Create builds one object of each kind, bound to the board, and GetPlyer
 * hands out the selected one. A click raises RequestMenu while selection is enabled, and the
 * owner's answer comes back through SetPlayer.
 */
#include "game/PlayerHolder.h"

#include "foundation/Assets.h"
#include "game/HumanPlayer.h"
#include "game/MacPlayer1.h"
#include "game/MacPlayer2.h"
#include "game/MacPlayer3.h"
#include "platform/Graphics.h"

bool PlayerHolder::Event_MouseDown(int, int) {
  MouseClick();
  return false;
}

void PlayerHolder::Event_Paint(::Graphics&) { RefreshPicture(); }

void PlayerHolder::Create(int side, GameField* field) {
  // The array index is the type code and also the icon row in PlayerPict.
  ItsPlayerArrey[0] = HumanPlayer::Make(field);
  ItsPlayerArrey[1] = MacPlayer1::Make(field);
  ItsPlayerArrey[2] = MacPlayer2::Make(field);
  ItsPlayerArrey[3] = MacPlayer3::Make(field);
  ItsTurn = side;
  // Side 0 starts as the strong computer level and side 1 as a person.
  CurrentPlayer = side == 0 ? 3 : 0;
  SelectEnable = true;
  BackPicture = std::make_shared<Picture>(Width(), Height(), 32);
  BackPicture->Graphics().UseOldRenderer = true;
  MakePicture();
}

void PlayerHolder::RefreshPicture() { Graphics().DrawPicture(BackPicture, 0, 0); }

// The object persists across games; GameStart clears its snapshot with Reset.
std::shared_ptr<GamePlayer> PlayerHolder::GetPlyer() { return ItsPlayerArrey[CurrentPlayer]; }

void PlayerHolder::ArrowSelect(bool enable) { SelectEnable = enable; }

void PlayerHolder::SetPlayer(int type) {
  // The array and the icon strip have one entry per type code 0..3; anything else would read
  // past both.
  if (!SelectEnable || type < 0 || type >= static_cast<int>(ItsPlayerArrey.size())) return;
  CurrentPlayer = type;
  MakePicture();
  RefreshPicture();
}

int PlayerHolder::RefPlayer() { return CurrentPlayer; }

void PlayerHolder::MakePicture() {
  if (!BackPicture) return;
  ::Graphics& g = BackPicture->Graphics();
  // The frame is the side's 30-pixel column; type 2, for example, takes its icon from y 40.
  g.DrawPicture(PlayerDispPict(), 0, 0, 30, 60, 30 * ItsTurn, 0, 30, 60);
  g.DrawPicture(PlayerPict(), 5, 39, 20, 20, 0, 20 * CurrentPlayer, 20, 20);
}

void PlayerHolder::MouseClick() {
  if (SelectEnable && RequestMenu) RequestMenu(*this);
}
