/*
 * Draws the point bar into a back buffer. Create builds the buffer at the control's size, and each
 * SetValue redraws every pip from the value and copies the bar to the screen.
 */
#include "game/GamePointDisplay.h"

#include "foundation/Assets.h"
#include "game/GameBoard.h"
#include "platform/Graphics.h"

void GamePointDisplay::Event_Paint(::Graphics&) { RefreshPicture(); }

void GamePointDisplay::Create() {
  BackPicture = std::make_shared<Picture>(Width(), Height(), 32);
  BackPicture->Graphics().UseOldRenderer = true;
  ItsValue = 0;
  MakePicture();
}

void GamePointDisplay::SetValue(int value) {
  ItsValue = value;
  MakePicture();
  RefreshPicture();
}

void GamePointDisplay::MakePicture() {
  if (!BackPicture) return;
  ::Graphics& g = BackPicture->Graphics();
  g.DrawPicture(PointBarPict(), 0, 0);
  const PicturePtr pip = PointDispPict();
  // The first 12 + ItsValue pips belong to the first side; the rest sit past a 45 px gap.
  for (int i = 0; i < GameBoard::kAllPoints; ++i) {
    // Pip i goes to x 8i + 7 while it is one of the first side's, so pip 0 sits at 7. Past that it
    // moves 45 px further right, to 8i + 52.
    const int x = i < ItsValue + GameBoard::kStartPoints ? 8 * i + 7 : 8 * i + 52;
    g.DrawPicture(pip, x, 6, 8, 8, 0, 0, 8, 8);
  }
}

void GamePointDisplay::RefreshPicture() { Graphics().DrawPicture(BackPicture, 0, 0); }
