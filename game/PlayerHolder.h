#pragma once
#include <array>
#include <functional>
#include <memory>

#include "platform/Canvas.h"
#include "platform/Picture.h"

class GameField;
class GamePlayer;

// One side's player selector: keeps a ready player object of each kind (0 person, 1..3 the
// computer levels) for its side and shows which one is selected.
class PlayerHolder : public Canvas {
 public:
  PlayerHolder() = default;

  bool Event_MouseDown(int x, int y) override;
  void Event_Paint(::Graphics& g) override;
  // side 0 or 1; field is not owned and is handed to the four player objects.
  virtual void Create(int side, GameField* field);
  virtual void RefreshPicture();
  // The selected player object; the same object every time for the same type.
  virtual std::shared_ptr<GamePlayer> GetPlyer();
  virtual void ArrowSelect(bool enable);
  // Takes effect only while selectable, and only for a type of 0..3.
  virtual void SetPlayer(int type);
  virtual int RefPlayer();

  // Raised by a click while selectable: the owner offers the side's player menu.
  std::function<void(PlayerHolder& sender)> RequestMenu;

 protected:
  virtual void MakePicture();
  virtual void MouseClick();

  std::array<std::shared_ptr<GamePlayer>, 4> ItsPlayerArrey;
  int ItsTurn = 0;
  int CurrentPlayer = 0;
  PicturePtr BackPicture;
  bool SelectEnable = false;
};
