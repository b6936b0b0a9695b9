#pragma once
#include "platform/Canvas.h"
#include "platform/Picture.h"

// The bar of 24 pips under the board: the first side's points from the left, the second side's
// from the right, a gap between them that slides toward the losing side. The board sets the value.
class GamePointDisplay : public Canvas {
 public:
  GamePointDisplay() = default;

  void Event_Paint(::Graphics& g) override;
  // Call once the control has its size (251 x 20 in the main window).
  virtual void Create();
  // The signed balance: the first side holds 12 + value points. Redraws at once, even unchanged.
  virtual void SetValue(int value);

 protected:
  virtual void MakePicture();
  virtual void RefreshPicture();

  PicturePtr BackPicture;
  int ItsValue = 0;
};
