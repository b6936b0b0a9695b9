#pragma once
#include <memory>

#include "platform/Window.h"

class GamePlayerEntryInterface;
class Label;

// The floating record window "対戦成績": the current pairing's two names and, while the roster is
// switched on, each side's wins with its share of all the pairing's games and the draws. The main
// window builds it hidden, places, shows and hides it, and asks it to refresh; it tells the main
// window when the user moves or closes it.
class GamePlayerRecordWindow : public Window {
 public:
  GamePlayerRecordWindow() = default;

  void Layout() override;
  void CreateControls() override;
  virtual void _CreateControls0();
  Label& PlayerName0();
  Label& PlayerName1();
  Label& RecordWin0();
  Label& RecordDraw();
  Label& RecordWin1();
  Label& StaticText1();
  void Event_Moved() override;
  bool Event_CancelClose(bool quitting) override;
  virtual void SetPlayerEntry(GamePlayerEntryInterface* entry);
  virtual void UpdateData();

 protected:
  GamePlayerEntryInterface* ItsGamePlayerEntry = nullptr;  // not owned: the main window's
};
