/*
 * Animates a roll. DiceStart puts the face near one end, and each DiceStep shows a random face 10
 * pixels nearer the centre at 125. Each step then asks the owner for the next frame. Once the face
 * is within 25 of the centre, the face shown is reported to the field. MakePicture composes frames
 * off screen and RefreshPicture copies them to the control.
 */
#include "game/GameDice.h"

#include <cmath>
#include <cstdint>

#include "foundation/Assets.h"
#include "game/GameField.h"
#include "platform/Graphics.h"
#include "platform/Random.h"

namespace {

std::int32_t DrawR() { return static_cast<std::int32_t>(std::floor(Rnd() * 10000.0)); }

}  // namespace

void GameDice::Event_Paint(::Graphics&) { RefreshPicture(); }

void GameDice::Create(GameField* field) {
  ItsGameField = field;
  BackPicture = std::make_shared<Picture>(Width(), Height(), 32);
  BackPicture->Graphics().UseOldRenderer = true;
  ItsValue = 0;
  DicePosition = 125;
  MakePicture();
}

void GameDice::DiceStart(int side) {
  const std::int32_t r = DrawR();
  // The start jitters by r % 11 - 5; with side 0 and r = 1234, 1234 % 11 = 2, giving 25.
  DicePosition = (side == 0 ? 28 : 234) + (r % 11) - 5;
  if (StartTimer) StartTimer(*this);
}

void GameDice::DiceStep() {
  // From 28, the face moves 28, 38 and on to 108, where |108 - 125| = 17 stops the roll; from 234,
  // it stops at 144.
  if (std::fabs(static_cast<double>(DicePosition) - 125.0) < 25.0) {
    if (ItsGameField) ItsGameField->DiceResult(ItsValue);
    return;
  }
  ItsValue = DrawR() % 6 + 1;
  DicePosition += DicePosition > 125 ? -10 : 10;
  MakePicture();
  RefreshPicture();
  if (StartTimer) StartTimer(*this);
}

void GameDice::DiceClear() {
  ItsValue = 0;
  MakePicture();
  RefreshPicture();
}

void GameDice::MakePicture() {
  if (!BackPicture) return;
  ::Graphics& g = BackPicture->Graphics();
  g.DrawPicture(DiceBackPict(), 0, 0);
  if (ItsValue > 0) {
    // The faces sit side by side in a strip, 19 pixels each; face 3 is taken from x = 38.
    g.DrawPicture(DicePict(), DicePosition - 10, 4, 19, 22, (ItsValue - 1) * 19, 0, 19, 22);
  }
}

void GameDice::RefreshPicture() { Graphics().DrawPicture(BackPicture, 0, 0); }
