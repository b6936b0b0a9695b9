#pragma once
#include <array>
#include <string>

// What the Game menu shows is recomputed at every menu-enabling pass from these facts.
struct GameMenuFacts {
  bool gameOnBoard = false;
  bool rosterBusy = false;
  bool mirrorPlayers = false;  // both sides have the same roster entry
  bool recordWindowOpen = false;
  bool optionKey = false;
  bool quickKick = false;
  bool hasSoundPlayer = true;
  int volume = 0;            // the sound player's level, 0..9
  int arrangementItem = -1;  // from the settings string; -1 none
  int levelItem = -1;
  std::string name0 = "?";
  std::string name1 = "?";
};

// A side item's text: the side's player between a frame that the menu never cuts.
struct SideItemText {
  std::string before;
  std::string name;
  std::string after;
};

struct GameMenuState {
  SideItemText turn0Text;
  SideItemText turn1Text;
  bool startEnabled = false;
  bool swapEnabled = false;
  bool entryEnabled = false;
  bool recordEnabled = false;
  bool singleChecked = false;
  std::array<bool, 3> arrangementChecked{};
  std::array<bool, 3> levelChecked{};
  std::array<bool, 10> volumeEnabled{};
  std::array<bool, 10> volumeChecked{};
};

// The start-up items ("人間が先手" .. "強Mac") and "速蹴り" are always enabled and not listed.
GameMenuState GameMenuStateOf(const GameMenuFacts& facts);
