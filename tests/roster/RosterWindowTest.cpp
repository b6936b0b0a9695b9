#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>

#include "platform/Rectangle.h"
#include "tests/roster/RosterFixture.h"
#include "tests/support/CpuTime.h"
#include "tests/support/Layout.h"

namespace {

using Rows = std::vector<std::string>;
using Table = std::vector<std::vector<std::string>>;

TEST_F(RosterTest, BuildsTheSixteenControlsHidden) {
  Open();
  EXPECT_EQ(w->Title(), "対戦設定");
  EXPECT_EQ(w->Width(), 500);
  EXPECT_EQ(w->Height(), 320);
  EXPECT_FALSE(w->Visible());
  struct Built {
    const char* name;
    const char* container;  // "" for the window
    const char* caption;    // of a button or check box
  };
  const Built built[] = {
      {"Rectangle2", "", ""},
      {"DelRecordButton", "Rectangle2", "削除"},
      {"DelAllRecordButton", "Rectangle2", "全削除"},
      {"Rectangle1", "", ""},
      {"EntryDnButton", "Rectangle1", "↓"},
      {"EntryUpButton", "Rectangle1", "↑"},
      {"NewEntryButton", "Rectangle1", "新規"},
      {"DelEntryButton", "Rectangle1", "削除"},
      {"UpdateNameButton", "Rectangle1", "変更"},
      {"EntryLevelPopup", "Rectangle1", ""},
      {"EntryNameField", "Rectangle1", ""},
      {"CloseButton", "", "閉じる"},
      {"EntryEnableCheck", "", "有効"},
      {"PlayerEntryBox", "", ""},
      {"AllowDeleteCheck", "", "削除可"},
      {"GameRecordBox", "", ""},
  };
  ASSERT_EQ(w->ControlCount(), 16);
  for (int i = 0; i < 16; ++i) {
    const Built& b = built[i];
    Control* c = w->ControlAt(i);
    EXPECT_EQ(c->Name, b.name);
    EXPECT_EQ(c->Container() ? c->Container()->Name : "", b.container) << b.name;
    EXPECT_EQ(c->Enabled(), i != 1 && i != 2) << b.name;
    if (auto* button = dynamic_cast<PushButton*>(c)) {
      EXPECT_EQ(button->Caption(), b.caption) << b.name;
    }
    if (auto* k = dynamic_cast<CheckBox*>(c)) {
      EXPECT_EQ(k->Caption(), b.caption) << b.name;
    }
    if (auto* t = dynamic_cast<TextControl*>(c)) {
      EXPECT_EQ(t->TextSize(), 12) << b.name;
      EXPECT_EQ(t->Bold(), i == 4 || i == 5) << b.name;
    }
  }
  PopupMenu& level = w->EntryLevelPopup();
  EXPECT_EQ(level.ListCount(), 3);
  EXPECT_EQ((std::array{level.List(0), level.List(1), level.List(2)}),
            (std::array<std::string, 3>{"常", "出", "欠"}));
  EXPECT_EQ(level.Text(), "常");
  EXPECT_EQ(w->PlayerEntryBox().ColumnCount(), 2);
  EXPECT_EQ(w->PlayerEntryBox().ColumnWidths(), "150");
  EXPECT_FALSE(w->PlayerEntryBox().HasHeading());
  Listbox& table = w->GameRecordBox();
  EXPECT_EQ(table.ColumnCount(), 7);
  EXPECT_EQ(table.ColumnWidths(), "40,155,80,40,55,55");
  EXPECT_TRUE(table.HasHeading());
  const char* const headings[] = {"No.", "対戦相手", "ゲーム", "手番", "勝", "負", "引分"};
  const TextAlign right = TextAlign::Right;
  const TextAlign left = table.ColumnAlignment(1);  // the default
  const TextAlign aligns[] = {right, left, left, TextAlign::Center, right, right, right};
  const int offsets[] = {-3, 3, 3, 0, -3, -3, -3};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(table.Heading(c), headings[c]);
    EXPECT_EQ(table.ColumnAlignment(c), aligns[c]) << c;
    EXPECT_EQ(table.ColumnAlignmentOffset(c), offsets[c]) << c;
  }
  EXPECT_NE(left, right);
  EXPECT_NE(left, TextAlign::Center);
  EXPECT_FALSE(w->AllowDeleteCheck().Value());
  EXPECT_FALSE(w->EntryEnableCheck().Value());
}

// Across the top, from left to right: the player list, the editing group, and the column of
// "閉じる", "有効" and "削除可"; the record-deletion group under the editing group; the record
// table across the bottom. In the editing group the name field with "変更", then the level pop-up,
// then "↑", "↓", "新規" and "削除" in a row, "↑" to the left although "↓" is built first.
TEST_F(RosterTest, TheControlsLieWhereAPlayerLooksForThem) {
  Open();
  EXPECT_EQ(LayoutFaults(*w), std::vector<std::string>{});
  auto box = [&](const std::string& name) { return InnerBoxOf(*w->FindControl(name)); };
  auto leftOf = [&](const std::string& a, const std::string& b) {
    EXPECT_LE(box(a).right, box(b).left) << a << " is not left of " << b;
  };
  auto above = [&](const std::string& a, const std::string& b) {
    EXPECT_LE(box(a).bottom, box(b).top) << a << " is not above " << b;
  };
  leftOf("PlayerEntryBox", "Rectangle1");
  for (const char* c : {"CloseButton", "EntryEnableCheck", "AllowDeleteCheck"}) {
    leftOf("Rectangle1", c);
    EXPECT_EQ(box(c).left, box("CloseButton").left) << c << " is out of the column";
  }
  above("CloseButton", "EntryEnableCheck");
  above("EntryEnableCheck", "AllowDeleteCheck");
  above("Rectangle1", "Rectangle2");
  leftOf("DelRecordButton", "DelAllRecordButton");
  leftOf("EntryNameField", "UpdateNameButton");
  above("EntryNameField", "EntryLevelPopup");
  above("UpdateNameButton", "EntryLevelPopup");
  for (const char* b : {"EntryUpButton", "EntryDnButton", "NewEntryButton", "DelEntryButton"})
    above("EntryLevelPopup", b);
  leftOf("EntryUpButton", "EntryDnButton");
  leftOf("EntryDnButton", "NewEntryButton");
  leftOf("NewEntryButton", "DelEntryButton");
  for (int i = 0; i < w->ControlCount(); ++i) {
    if (w->ControlAt(i)->Name != "GameRecordBox") above(w->ControlAt(i)->Name, "GameRecordBox");
  }
}

TEST_F(RosterTest, TabVisitsTheNameFieldCloseAndBothCheckBoxesOnly) {
  Open();
  auto name = [&](QWidget* widget) {
    for (int i = 0; i < w->ControlCount(); ++i) {
      if (w->ControlAt(i)->Widget() == widget) return w->ControlAt(i)->Name;
    }
    return std::string("?");
  };
  std::vector<std::string> order;
  QWidget* first = w->EntryNameField().Widget();
  QWidget* at = first;
  do {
    if (at->focusPolicy() & Qt::TabFocus) order.push_back(name(at));
    at = at->nextInFocusChain();
  } while (at != first && order.size() < 20);
  EXPECT_EQ(order, (std::vector<std::string>{"EntryNameField", "CloseButton", "EntryEnableCheck",
                                             "AllowDeleteCheck"}));
  // Off the tab stops, the buttons and lists still take the focus when clicked.
  for (const char* off : {"NewEntryButton", "EntryLevelPopup", "PlayerEntryBox"}) {
    EXPECT_TRUE(w->FindControl(off)->Widget()->focusPolicy() & Qt::ClickFocus) << off;
  }
}

TEST_F(RosterTest, SelectionStatesOfTheEditingControls) {
  WriteFile("000\t1\t2\r1\t1\tA\t1\r1\t2\tB\t3\r");
  Open();
  struct State {
    int row;
    std::string name;
    bool nameOn, levelOn, newOn, upOn, downOn;
    int level;
  };
  for (const State& s : {State{0, "権兵衛", true, false, false, false, false, 0},
                         State{1, "A", true, true, false, false, true, 0},
                         State{2, "B", true, true, false, true, false, 2},
                         State{-1, "", false, false, true, false, false, -1}}) {
    Tick(true);  // every change of the selection disarms the guard again
    Select(s.row);
    EXPECT_EQ(w->EntryNameField().Text(), s.name) << s.row;
    EXPECT_EQ(w->EntryNameField().Enabled(), s.nameOn) << s.row;
    EXPECT_EQ(w->UpdateNameButton().Enabled(), s.nameOn) << s.row;
    EXPECT_EQ(w->EntryLevelPopup().ListIndex(), s.level) << s.row;
    EXPECT_EQ(w->EntryLevelPopup().Enabled(), s.levelOn) << s.row;
    EXPECT_EQ(w->NewEntryButton().Enabled(), s.newOn) << s.row;
    EXPECT_EQ(w->EntryUpButton().Enabled(), s.upOn) << s.row;
    EXPECT_EQ(w->EntryDnButton().Enabled(), s.downOn) << s.row;
    EXPECT_FALSE(w->DelEntryButton().Enabled()) << s.row;
    EXPECT_FALSE(w->AllowDeleteCheck().Value()) << s.row;
  }
  Select(0);
  Tick(true);
  EXPECT_FALSE(w->DelEntryButton().Enabled());  // the main player is never deleted
}

TEST_F(RosterTest, NewPlayersTakeFreshIDsAndStartAbsent) {
  Open();
  ASSERT_TRUE(Press(w->NewEntryButton()));
  EXPECT_EQ(ListRows(), (Rows{"権兵衛|", "1|欠"}));
  EXPECT_EQ(w->PlayerEntryBox().ListIndex(), 1);
  EXPECT_EQ(w->EntryNameField().Text(), "1");
  EXPECT_FALSE(Press(w->NewEntryButton()));
  w->Event_Deactivate();  // losing the focus clears the selection
  ASSERT_TRUE(Press(w->NewEntryButton()));
  EXPECT_EQ(M().RefHumanPlayerArrey().back()->RefID(), 2);

  // Deleting the player with the highest ID does not hand its ID out again.
  Select(2);
  Tick(true);
  ASSERT_TRUE(Press(w->DelEntryButton()));
  Select(-1);
  ASSERT_TRUE(Press(w->NewEntryButton()));
  EXPECT_EQ(M().RefHumanPlayerArrey().back()->RefID(), 3);
  EXPECT_EQ(ListRows(), ArrayRows());
}

TEST_F(RosterTest, NewNeverTakesTheIDOfALoadedPlayer) {
  // The header's last ID lags behind player 5, who has a record against the main player.
  WriteFile("000\t1\t4\r1\t5\tA\t1\r2\t5\t0\t0\t2\t0\t0\r");
  Open();
  ASSERT_TRUE(Press(w->NewEntryButton()));
  EXPECT_EQ(M().RefHumanPlayerArrey().back()->RefID(), 6);
  // The newcomer starts without A's record.
  EXPECT_TRUE(TableRows().empty());
}

TEST_F(RosterTest, TheLastIDCannotOverflow) {
  WriteFile("000\t0\t2147483647\r");
  Open();
  Press(w->NewEntryButton());
  EXPECT_EQ(Players().size(), 1u);
  EXPECT_EQ(M().RefLastID(), INT_MAX);
}

TEST_F(RosterTest, DeleteActsOnlyAfterSelectThenTick) {
  WriteFile("000\t1\t2\r1\t1\tA\t1\r1\t2\tB\t1\r");
  Open();
  Tick(true);
  Select(1);  // ticking first is undone by the selection
  EXPECT_FALSE(Press(w->DelEntryButton()));
  w->DelEntryButton_Action(w->DelEntryButton());  // the handler checks the guard itself
  EXPECT_EQ(ListRows(), (Rows{"権兵衛|", "A|常", "B|常"}));

  Tick(true);
  EXPECT_TRUE(w->DelEntryButton().Enabled());
  M().MakePlayerSet();  // the menus are up to date
  ASSERT_TRUE(Press(w->DelEntryButton()));
  EXPECT_EQ(ListRows(), (Rows{"権兵衛|", "B|常"}));
  EXPECT_EQ(ListRows(), ArrayRows());
  EXPECT_EQ(w->PlayerEntryBox().ListIndex(), -1);
  EXPECT_FALSE(w->AllowDeleteCheck().Value());
  EXPECT_FALSE(w->DelEntryButton().Enabled());
  EXPECT_TRUE(M().RefEntryChanged());
}

TEST_F(RosterTest, EditingKeepsTheListAndTheArrayInStep) {
  Open();
  Register("A", 1);
  Register("B", 2);
  Register("C", 3);
  EXPECT_EQ(ListRows(), (Rows{"権兵衛|", "A|常", "B|出", "C|欠"}));
  EXPECT_EQ(ListRows(), ArrayRows());

  Select(2);
  M().MakePlayerSet();  // the menus are up to date
  ASSERT_TRUE(Press(w->EntryUpButton()));
  EXPECT_EQ(ListRows(), (Rows{"権兵衛|", "B|出", "A|常", "C|欠"}));
  EXPECT_EQ(w->PlayerEntryBox().ListIndex(), 1);
  EXPECT_FALSE(M().RefEntryChanged());  // the order reaches the menus with the next change
  EXPECT_FALSE(Press(w->EntryUpButton()));
  w->EntryUpButton_Action(w->EntryUpButton());  // never into row 0
  ASSERT_TRUE(Press(w->EntryDnButton()));
  ASSERT_TRUE(Press(w->EntryDnButton()));
  EXPECT_FALSE(Press(w->EntryDnButton()));
  w->EntryDnButton_Action(w->EntryDnButton());
  EXPECT_EQ(ListRows(), (Rows{"権兵衛|", "A|常", "C|欠", "B|出"}));
  EXPECT_EQ(ListRows(), ArrayRows());

  Select(0);  // the main player: rename only, level and place fixed
  w->EntryLevelPopup().SetListIndex(2);
  w->EntryDnButton_Action(w->EntryDnButton());
  w->EntryNameField().SetText("");
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  EXPECT_EQ(ListRows(), (Rows{"|", "A|常", "C|欠", "B|出"}));
  EXPECT_EQ(ListRows(), ArrayRows());
  EXPECT_EQ(Players()[0], (PlayerRow{0, "", 0}));

  Select(-1);
  w->UpdateNameButton_Action(w->UpdateNameButton());
  w->EntryLevelPopup_Change(w->EntryLevelPopup());
  EXPECT_EQ(ListRows(), ArrayRows());
}

TEST_F(RosterTest, NamesLoseTabsAndLineBreaks) {
  Open();
  Select(0);
  w->EntryNameField().SetText("a\tb\rc\nd\r\n");
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  EXPECT_EQ(Players()[0].name, "a b c d  ");
  EXPECT_EQ(w->PlayerEntryBox().Cell(0, 0), "a b c d  ");
}

// A name longer than a window can show (a file may hold megabytes) is shown cut in the player list,
// the name field (from its start), the side menus and the record table; the roster and the file
// keep it whole, also through "変更", until the player edits the field.
TEST_F(RosterTest, ALongNameIsShownCutAndKeptWholeUntilEdited) {
  const std::string name(3 * GamePlayerEntryObject::kShownNameBytes, 'n');
  const std::string shown = name.substr(0, GamePlayerEntryObject::kShownNameBytes) + "…";
  const std::string rest = "\t1\r1\t2\tB\t1\r2\t2\t1\t0\t1\t0\t0\r";
  WriteFile("000\t1\t2\r1\t0\t権兵衛\t0\r1\t1\t" + name + rest);
  Open();
  EXPECT_EQ(w->PlayerEntryBox().Cell(1, 0), shown);
  EXPECT_EQ(MenuTexts(0)[1], shown);
  EXPECT_EQ(MenuTexts(1)[1], shown);
  ASSERT_TRUE(M().SelectPlayer(0, 1));
  EXPECT_EQ(M().RefCurrentPlayerName(0), shown);
  Select(2);
  ASSERT_EQ(TableRows().size(), 1u);
  EXPECT_EQ(TableRows()[0][1], shown);

  Select(1);
  EXPECT_EQ(w->EntryNameField().Text(), shown);
  EXPECT_EQ(static_cast<QLineEdit*>(w->EntryNameField().Widget())->cursorPosition(), 0)
      << "the field shows the name's start";
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  EXPECT_EQ(Players()[1].name, name);
  EXPECT_EQ(w->PlayerEntryBox().Cell(1, 0), shown);
  CloseWindow();
  EXPECT_EQ(ReadFile(), "000\t1\t2\r1\t0\t権兵衛\t0\r1\t1\t" + name + rest);

  Open();
  Select(1);
  w->EntryNameField().SetText(shown + "!");
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  EXPECT_EQ(Players()[1].name, shown + "!");
  w->EntryNameField().SetText(shown);  // typed back as it was first shown: taken as typed
  ASSERT_TRUE(Press(w->UpdateNameButton()));
  EXPECT_EQ(Players()[1].name, shown);
}

// 10,000 players of 2,000-byte names once made a side's submenu take seconds and hundreds of
// megabytes to open, and wider than the screen. Each name is now laid out only as far as it shows:
// the submenu opens about as fast as one of names as wide as what shows of the long ones, which
// show whole, and either fits the screen: in the processor time of the thread that lays it out.
TEST_F(RosterTest, ASideMenuOfLongNamesOpensAboutAsFastAsOneOfNamesThatFitAndFitsTheScreen) {
  constexpr int kPlayers = 10000;
  std::string fits;
  for (int i = 0; i < 4; ++i) fits += "鬼ごっこ";  // nearly as wide as a long name shows
  std::string longName;
  while (longName.size() < 1800) longName += "鬼ごっこ";
  longName.resize(2000, 'n');
  const auto roster = [&](bool longNames) {
    std::string text = "000\t1\t" + std::to_string(kPlayers) + "\r1\t0\t権兵衛\t0\r";
    for (int id = 1; id <= kPlayers; ++id)
      text += "1\t" + std::to_string(id) + "\t" + (longNames ? longName : fits) +
              std::to_string(id % 10) + "\t1\r";
    return text;
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const auto opening = [&](bool longNames) {
    return [&, longNames] {
      SCOPED_TRACE(longNames ? "long names" : "names that fit");
      WriteFile(roster(longNames));
      menu0_ = std::make_shared<MenuItem>("先手：Ruvaki");  // a menu never shown yet
      Open();
      EXPECT_GT(menu0_->Count(), kPlayers);
      const auto start = ThreadCpuTime();
      QMenu* menu = menu0_->QtMenu();
      menu->popup(screen.topLeft());
      const auto took = ThreadCpuTime() - start;
      // The menu lays so many items out in columns; each is far narrower than the screen.
      QAction* first = menu->actions().at(1);
      EXPECT_LE(menu->actionGeometry(first).width(), screen.width() / 2);
      const QString shown = first->text();
      EXPECT_EQ(shown.endsWith(QStringLiteral("…")), longNames) << shown.toStdString();
      menu->hide();
      CloseWindow();
      return took;
    };
  };
  const CpuRatio r = LowestCpuRatio(3, opening(false), opening(true));
  std::printf("opening the side menu, long names against names that fit: %s\n",
              r.Figures().c_str());
  EXPECT_LT(r.ratio, 2) << "long names against names that fit: " << r.Figures();
}

TEST_F(RosterTest, CloseAppliesTheEditsToTheMenusAndHides) {
  WriteFile("000\t1\t1\r1\t1\tA\t1\r");
  Open();
  w->Show();
  w->EntryEnableCheck().SetValue(false);
  ASSERT_TRUE(Press(w->CloseButton()));
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(MenuTexts(0), (std::vector<std::string>{"人間", "弱Mac", "並Mac", "強Mac"}));
}

// The mouse on widget's point at, as the window system delivers it: through the window that holds
// the widget.
QWindow* WindowAt(QWidget* widget, QPoint& at) {
  at = widget->mapTo(widget->window(), at);
  return widget->window()->windowHandle();
}

void MouseMove(QWidget* widget, QPoint at) {
  QWindow* window = WindowAt(widget, at);
  QTest::mouseMove(window, at);
}

void MouseClick(QWidget* widget, QPoint at) {
  QWindow* window = WindowAt(widget, at);
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

// Chosen in the real pop-up with the mouse, as a player chooses: only the level and the list's
// mark change; the selection, the name field and the buttons stay as they were.
TEST_F(RosterTest, ALevelChosenInThePopUpKeepsThePlayerSelected) {
  WriteFile("000\t1\t2\r1\t1\tA\t1\r1\t2\tB\t3\r");
  Open();
  w->Show();
  QWidget* top = w->Widget();
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  auto* list = static_cast<QTreeWidget*>(w->PlayerEntryBox().Widget());
  MouseClick(list->viewport(), list->visualItemRect(list->topLevelItem(1)).center());
  ASSERT_EQ(w->PlayerEntryBox().ListIndex(), 1);

  auto* popup = static_cast<QComboBox*>(w->EntryLevelPopup().Widget());
  QAbstractItemView* view = popup->view();
  auto itemAt = [&](int item) {
    return QPoint(view->viewport()->width() / 2,
                  view->visualRect(view->model()->index(item, 0)).center().y());
  };
  for (const int item : {1, 2, 0}) {  // 出, 欠, 常
    MouseClick(popup, popup->rect().center());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // The pointer goes over another item to the one chosen, as a hand moves it.
    MouseMove(view->viewport(), itemAt((item + 1) % 3));
    MouseMove(view->viewport(), itemAt(item));
    MouseClick(view->viewport(), itemAt(item));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->window()->isVisible(); })) << item;
    EXPECT_EQ(M().RefHumanPlayerArrey()[1]->RefLevel(), item + 1) << item;
    EXPECT_EQ(w->PlayerEntryBox().Cell(1, 1), w->EntryLevelPopup().List(item)) << item;
    EXPECT_EQ(w->PlayerEntryBox().ListIndex(), 1) << item;
    EXPECT_EQ(list->selectedItems().size(), 1) << item;
    EXPECT_EQ(w->EntryNameField().Text(), "A") << item;
    EXPECT_TRUE(w->EntryNameField().Enabled()) << item;
    EXPECT_TRUE(w->UpdateNameButton().Enabled()) << item;
    EXPECT_FALSE(w->NewEntryButton().Enabled()) << item;
  }
  // Escape closes the pop-up and changes nothing.
  MouseClick(popup, popup->rect().center());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
  QTest::keyClick(view->window()->windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->window()->isVisible(); }));
  EXPECT_EQ(w->PlayerEntryBox().ListIndex(), 1);
  EXPECT_EQ(M().RefHumanPlayerArrey()[1]->RefLevel(), 1);
}

TEST_F(RosterTest, DeactivationResetsSelectionTableAndGuard) {
  WriteFile("000\t1\t1\r1\t1\tA\t1\r2\t1\t0\t0\t1\t0\t0\r");
  Open();
  Select(1);
  w->GameRecordBox().SetListIndex(0);
  Tick(true);
  w->Event_Deactivate();
  EXPECT_EQ(w->PlayerEntryBox().ListIndex(), -1);
  EXPECT_EQ(w->GameRecordBox().ListCount(), 0);
  EXPECT_FALSE(w->AllowDeleteCheck().Value());
  EXPECT_FALSE(w->EntryNameField().Enabled());
}

TEST_F(RosterTest, AWindowActivatedDuringAGameHidesAgain) {
  Open();
  w->Show();
  w->GameStart();
  EXPECT_FALSE(w->Visible());
  w->Show();
  w->Event_Activate();
  EXPECT_FALSE(w->Visible());
  w->GameEnd(0);
  w->Show();
  w->Event_Activate();
  EXPECT_TRUE(w->Visible());
}

// --- record table ---

// Players: main (0), A (1), B (2), C (3); records in a scrambled order.
const std::string kRecords =
    "000\t1\t3\r1\t1\tA\t1\r1\t2\tB\t1\r1\t3\tC\t3\r"
    "2\t1\t-1\t0\t0\t4\t0\r"  // A first against 弱Mac
    "2\t2\t1\t0\t1\t3\t2\r"   // B first against A: A second won 3
    "2\t1\t1\t0\t9\t9\t9\r"   // A against itself
    "2\t1\t7\t0\t5\t5\t5\r"   // A against a player no longer in the roster
    "2\t1\t2\t0\t3\t1\t2\r"   // A first against B
    "2\t0\t1\t0\t6\t0\t0\r"   // the main player first against A
    "2\t1\t3\t0\t0\t0\t1\r";  // A first against C (absent, still in the roster)

TEST_F(RosterTest, RecordTableListsTheSelectedPlayersRecordsInEntryOrder) {
  WriteFile(kRecords);
  Open();
  Select(1);
  EXPECT_EQ(TableRows(), (Table{{"1", "権兵衛", "", "＿後", "0", "6", "0"},
                                {"2", "B", "", "先＿", "3", "1", "2"},
                                {"3", "B", "", "＿後", "3", "1", "2"},
                                {"4", "C", "", "先＿", "0", "0", "1"},
                                {"5", "弱Mac", "", "先＿", "0", "4", "0"}}));
  Select(2);
  EXPECT_EQ(TableRows(),
            (Table{{"1", "A", "", "先＿", "1", "3", "2"}, {"2", "A", "", "＿後", "1", "3", "2"}}));
  EXPECT_TRUE(w->GameRecordBox_SortColumn(w->GameRecordBox(), 4));
  Select(0);
  EXPECT_EQ(TableRows().size(), 1u);
  Select(-1);
  EXPECT_TRUE(TableRows().empty());
}

TEST_F(RosterTest, GameTypeNamesShowWhenDefined) {
  WriteFile(
      "000\t1\t1\r1\t1\tA\t1\r2\t1\t0\t1\t1\t0\t0\r2\t1\t0\t0\t1\t0\t0\r2\t1\t0\t7\t1\t0\t0\r");
  Open();
  M().DefineGameType("基本\r上級");
  Select(1);
  Table rows = TableRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ((std::array{rows[0][2], rows[1][2], rows[2][2]}),
            (std::array<std::string, 3>{"基本", "上級", ""}));
}

TEST_F(RosterTest, DeletingOneRecordFollowsTheGuardAndRenumbers) {
  WriteFile(kRecords);
  Open();
  Select(1);
  Tick(true);
  EXPECT_TRUE(w->DelAllRecordButton().Enabled());
  EXPECT_FALSE(w->DelRecordButton().Enabled());  // no row selected yet
  w->GameRecordBox().SetListIndex(1);            // selecting after ticking disarms
  EXPECT_FALSE(w->AllowDeleteCheck().Value());
  EXPECT_FALSE(Press(w->DelRecordButton()));
  w->DelRecordButton_Action(w->DelRecordButton());  // nor does the handler act unarmed
  EXPECT_EQ(TableRows().size(), 5u);

  Tick(true);
  ASSERT_TRUE(Press(w->DelRecordButton()));
  EXPECT_EQ(TableRows(), (Table{{"1", "権兵衛", "", "＿後", "0", "6", "0"},
                                {"2", "B", "", "＿後", "3", "1", "2"},
                                {"3", "C", "", "先＿", "0", "0", "1"},
                                {"4", "弱Mac", "", "先＿", "0", "4", "0"}}));
  EXPECT_EQ(M().SarchRecord(1, 2, 0), -1);
  EXPECT_EQ(w->GameRecordBox().ListIndex(), -1);
  EXPECT_FALSE(w->AllowDeleteCheck().Value());
  EXPECT_FALSE(w->DelRecordButton().Enabled());
  EXPECT_FALSE(w->DelAllRecordButton().Enabled());
}

TEST_F(RosterTest, DeletingAllRecordsKeepsUnlistedOnesAndDisarms) {
  WriteFile(kRecords);
  Open();
  Select(1);
  w->DelAllRecordButton_Action(w->DelAllRecordButton());  // unarmed: nothing
  EXPECT_EQ(Records().size(), 7u);

  Tick(true);
  ASSERT_TRUE(Press(w->DelAllRecordButton()));
  EXPECT_TRUE(TableRows().empty());
  EXPECT_EQ(Records(), (std::vector<RecordRow>{{1, 1, 0, 9, 9, 9}, {1, 7, 0, 5, 5, 5}}));
  // The guard is disarmed after the deletion, also with no row selected.
  EXPECT_FALSE(w->AllowDeleteCheck().Value());
  EXPECT_FALSE(w->DelAllRecordButton().Enabled());
  EXPECT_FALSE(w->DelRecordButton().Enabled());
}

TEST_F(RosterTest, DeletingAPlayerHidesItsRecordsAndTheSaveDropsThem) {
  WriteFile(kRecords);
  Open();
  Select(2);  // B
  Tick(true);
  ASSERT_TRUE(Press(w->DelEntryButton()));
  Select(1);
  EXPECT_EQ(TableRows().size(), 3u);
  EXPECT_EQ(Records().size(), 7u);
  EXPECT_EQ(M().SarchPlayerEntry(2), nullptr);
  CloseWindow();
  EXPECT_EQ(ReadFile()->find("2\t2\t1\t"), std::string::npos);
  EXPECT_EQ(ReadFile()->find("2\t1\t7\t"), std::string::npos);
  EXPECT_NE(ReadFile()->find("2\t1\t1\t0\t9\t9\t9\r"), std::string::npos);
}

TEST_F(RosterTest, ARecordedGameShowsInTheTableAtOnce) {
  WriteFile("000\t1\t1\r1\t1\tA\t1\r");
  Open();
  Select(1);
  w->SelectedMenu(0, 1);
  w->SelectedMenu(1, 3);  // 並Mac
  w->GameStart();
  w->GameEnd(1);
  EXPECT_EQ(TableRows(), (Table{{"1", "並Mac", "", "先＿", "0", "1", "0"}}));
}

// The roster window is closed on the way out while the main window may still report to it.
TEST_F(RosterTest, TheRosterAnswersAfterItsWindowHasClosed) {
  WriteFile("000\t1\t1\r1\t1\tA\t1\r");
  Open();
  Select(1);
  CloseWindow();
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  w->SelectedMenu(0, 1);
  w->GameStart();
  w->GameEnd(0);
  w->EnableMenus();
  EXPECT_EQ(Records(), (std::vector<RecordRow>{{1, 0, 0, 1, 0, 0}}));
  EXPECT_EQ(M().RefCurrentWin0(), 1);
}

}  // namespace
