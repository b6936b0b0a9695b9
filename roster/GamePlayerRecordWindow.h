#pragma once
#include <functional>
#include <memory>

#include "platform/Window.h"

class GamePlayerEntryInterface;
class Label;

// The floating record window "対戦成績": the current pairing's two names and, while the roster is
// switched on, each side's wins with its share of all the pairing's games and the draws. The main
// window builds it hidden, places, shows and hides it, and asks it to refresh. It reports to
// whoever opened it by events: Moved after the user moved it, ClosedByUser as the user closes it
// (never as the application quits); it never cancels its close.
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
  bool Event_CancelClose(bool quitting) override;
  virtual void SetPlayerEntry(GamePlayerEntryInterface* entry);
  virtual void UpdateData();

  std::function<void()> ClosedByUser;

 protected:
  GamePlayerEntryInterface* ItsGamePlayerEntry = nullptr;  // not owned: the main window's
};
