#pragma once
#include <functional>

#include "platform/Canvas.h"
#include "platform/Picture.h"

class GameField;

// The die strip above the board. It does no timing itself: each frame asks the owner for a pause
// by StartTimer, and the owner answers with DiceStep. The last face goes to the board.
class GameDice : public Canvas {
 public:
  GameDice() = default;

  void Event_Paint(::Graphics& g) override;
  // field is not owned; call once the control has its size (251 x 30 in the main window).
  virtual void Create(GameField* field);
  virtual void DiceStart(int side);
  virtual void DiceStep();
  virtual void DiceClear();

  // Raised for every frame of a roll; the owner calls DiceStep after its pause.
  std::function<void(GameDice& sender)> StartTimer;

 protected:
  virtual void MakePicture();
  virtual void RefreshPicture();

  PicturePtr BackPicture;
  int ItsValue = 0;      // face shown, 1..6; 0 none
  int DicePosition = 0;  // the face's left edge is at DicePosition - 10
  GameField* ItsGameField = nullptr;
};
