/*
 * Checks the menu bar that the shell builds. A fresh bar is flattened depth first into rows of
 * parent name, item name, array index, text, shortcut, auto-enable flag and separator flag, and
 * compared row by row with the expected table. Further tests check that Menu returns one shared
 * bar, that the quit and about items use their own item classes, and that separators reach the
 * toolkit as bare lines without text.
 */
#include "shell/Menu.h"

#include <string>
#include <vector>

#include <QAction>
#include <gtest/gtest.h>

#include "platform/AppleMenuItem.h"
#include "platform/QuitMenuItem.h"

namespace {

// One flattened menu item together with the name of its parent. The bar's own children have an
// empty parent name.
struct Row {
  std::string parent, name;
  int index;
  std::string text, shortcut;
  bool autoEnable, separator;
};

// Each item's row comes before the rows of its children, so a submenu's items follow straight
// after the submenu's own row.
void Flatten(const MenuItem& parent, std::vector<Row>& rows) {
  for (int i = 0; i < parent.Count(); ++i) {
    MenuItemPtr item = parent.Item(i);
    rows.push_back({parent.Name, item->Name, item->Index, item->Text(), item->KeyboardShortcut(),
                    item->AutoEnable, item->IsSeparator()});
    Flatten(*item, rows);
  }
}

const std::string kBar;  // the bar itself has no name

TEST(MenuBarTest, EveryItemInOrderWithTextShortcutIndexAndAutoEnable) {
  // Non-array items have index -1. Array items share one name and are numbered from 0, as
  // GameMenuPlayerD, GameMenuMacLevel and GameMenuSoundVol are. The volume items run from nine
  // squares at index 0 down to the silence item at 9.
  const std::vector<Row> expected = {
      {kBar, "UntitledMenu9", -1, "ファイル", "", true, false},
      {"UntitledMenu9", "FileClose", -1, "閉じる", "Cmd+W", false, false},
      {"UntitledMenu9", "UntitledMenu10", -1, "-", "", true, true},
      {"UntitledMenu9", "FileQuit", -1, "終了", "Cmd+Q", true, false},
      {kBar, "UntitledMenu7", -1, "編集", "", true, false},
      {"UntitledMenu7", "EditUndo", -1, "取り消し", "Cmd+Z", false, false},
      {"UntitledMenu7", "UntitledMenu8", -1, "-", "", true, true},
      {"UntitledMenu7", "EditCut", -1, "カット", "Cmd+X", false, false},
      {"UntitledMenu7", "EditCopy", -1, "コピー", "Cmd+C", false, false},
      {"UntitledMenu7", "EditPaste", -1, "ペースト", "Cmd+V", false, false},
      {"UntitledMenu7", "EditClear", -1, "消去", "", false, false},
      {kBar, "UntitledMenu1", -1, "ゲーム", "", true, false},
      {"UntitledMenu1", "GameMenuStart", -1, "勝負", "Cmd+T", false, false},
      {"UntitledMenu1", "UntitledMenu6", -1, "-", "", true, true},
      {"UntitledMenu1", "GameMenuSingle", -1, "速蹴り", "", false, false},
      {"UntitledMenu1", "UntitledMenu5", -1, "-", "", true, true},
      {"UntitledMenu1", "GameMenuTurn0", -1, "先手：Ruvaki", "", true, false},
      {"UntitledMenu1", "GameMenuTurn1", -1, "後手：Sendoru", "", true, false},
      {"UntitledMenu1", "GameMenuTurnX", -1, "交替", "", false, false},
      {"UntitledMenu1", "GameMenuTurnD", -1, "起動時", "", true, false},
      {"GameMenuTurnD", "GameMenuPlayerD", 0, "人間が先手", "", false, false},
      {"GameMenuTurnD", "GameMenuPlayerD", 1, "Macが先手", "", false, false},
      {"GameMenuTurnD", "GameMenuPlayerD", 2, "人間対人間", "", false, false},
      {"GameMenuTurnD", "UntitledMenu4", -1, "-", "", true, true},
      {"GameMenuTurnD", "GameMenuMacLevel", 0, "弱Mac", "", false, false},
      {"GameMenuTurnD", "GameMenuMacLevel", 1, "並Mac", "", false, false},
      {"GameMenuTurnD", "GameMenuMacLevel", 2, "強Mac", "", false, false},
      {"UntitledMenu1", "UntitledMenu3", -1, "-", "", true, true},
      {"UntitledMenu1", "GameMenuPlayerEntry", -1, "対戦設定...", "", false, false},
      {"UntitledMenu1", "GameMenuPlayerRecord", -1, "対戦成績...", "", false, false},
      {"UntitledMenu1", "UntitledMenu2", -1, "-", "", true, true},
      {"UntitledMenu1", "GameMenuSound", -1, "効果音", "", true, false},
      {"GameMenuSound", "GameMenuSoundVol", 0, "■■■■■■■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 1, "■■■■■■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 2, "■■■■■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 3, "■■■■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 4, "■■■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 5, "■■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 6, "■■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 7, "■■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 8, "■", "", false, false},
      {"GameMenuSound", "GameMenuSoundVol", 9, "消音", "", false, false},
      {kBar, "UntitledMenu0", -1, "help", "", true, false},
      {"UntitledMenu0", "AppleAbout", -1, "RuvakiSendoruについて...", "", true, false},
      {"UntitledMenu0", "HelpApp", -1, "RuvakiSendoruの説明...", "", true, false},
  };
  // A bar of its own: the program's one bar changes as the program runs.
  auto bar = std::make_shared<class Menu>();
  // Constructor fills the new bar with all its menus and items. Before that call, the bar has no
  // items to flatten.
  bar->Constructor();
  std::vector<Row> rows;
  Flatten(*bar, rows);
  // The counts must match first, so that indexing expected[i] inside the loop stays in range.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Names the row number and the expected item in any failure, because all rows are compared in
    // one loop.
    SCOPED_TRACE("row " + std::to_string(i) + " " + expected[i].name);
    EXPECT_EQ(rows[i].parent, expected[i].parent);
    EXPECT_EQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].index, expected[i].index);
    EXPECT_EQ(rows[i].text, expected[i].text);
    EXPECT_EQ(rows[i].shortcut, expected[i].shortcut);
    EXPECT_EQ(rows[i].autoEnable, expected[i].autoEnable);
    EXPECT_EQ(rows[i].separator, expected[i].separator);
  }
}

TEST(MenuBarTest, OneInstanceWithQuitAndAboutItemClasses) {
  // Each call returns the same shared bar object.
  EXPECT_EQ(Menu(), Menu());
  EXPECT_TRUE(std::dynamic_pointer_cast<QuitMenuItem>(Menu()->FindItem("FileQuit")));
  EXPECT_TRUE(std::dynamic_pointer_cast<AppleMenuItem>(Menu()->FindItem("AppleAbout")));
  // A name that no item in the bar carries makes FindItem return an empty pointer.
  EXPECT_FALSE(Menu()->FindItem("UntitledMenu11"));
}

// A separator that carried its "-" into the toolkit would show it as a section title.
TEST(MenuBarTest, SeparatorsShowAsBareLines) {
  // Every separator in the bar, named one by one.
  for (const char* name : {"UntitledMenu10", "UntitledMenu8", "UntitledMenu6", "UntitledMenu5",
                           "UntitledMenu4", "UntitledMenu3", "UntitledMenu2"}) {
    MenuItemPtr item = Menu()->FindItem(name);
    ASSERT_TRUE(item) << name;
    EXPECT_TRUE(item->QtAction()->isSeparator()) << name;
    // isSeparator alone would not catch a separator that still carried its "-" as text, so the
    // text is checked too.
    EXPECT_TRUE(item->QtAction()->text().isEmpty()) << name;
  }
}

}  // namespace
