/*
 * Exercises the menu layer over Qt widgets: a model tree of MenuItem objects under a MenuBar,
 * mirrored lazily into QMenu and QAction objects that each document window's QMenuBar shows.
 * Before a menu opens or a shortcut fires, an enabling pass resets each item from its AutoEnable
 * flag and then calls the front window's EnableMenuItems handler, so the handler's choices are the
 * only ones that count. A chosen item is offered first to its own Action, then to the front
 * window's handler for its name, then to the application's. Texts are shown literally, with "&"
 * doubled, tabs turned to spaces and overlong names cut to a bounded width with an ellipsis.
 */
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <algorithm>

#include "tests/platform/GuiSupport.h"
#include "platform/AppleMenuItem.h"
#include "platform/ContextualMenu.h"
#include "platform/MenuBar.h"
#include "platform/MenuSeparator.h"
#include "platform/QuitMenuItem.h"

namespace {

// Builds a shared item with its lookup name, shown text and AutoEnable flag; the index defaults to
// -1, and the player items get 0 to 2 so that FindItem and the indexed handlers can tell them
// apart.
MenuItemPtr NewItem(const std::string& name, const std::string& text, bool autoEnable,
                    int index = -1) {
  auto item = std::make_shared<MenuItem>(text);
  item->Name = name;
  item->AutoEnable = autoEnable;
  item->Index = index;
  return item;
}

// An application with a bar "ゲーム" (start Cmd+T, a separator, a quick-kick item, a quit item and
// a submenu of three indexed players) and a front document window.
class MenuTest : public GuiTest {
 protected:
  // The bar is complete and set on the application before the window is constructed, so the
  // window's QMenuBar shows the game menu from the start. EnableMenuItems counts every pass and
  // forwards to onEnable, so each test can act inside the pass.
  void SetUp() override {
    bar = std::make_shared<MenuBar>();
    game = NewItem("GameMenu", "ゲーム", true);
    bar->Append(game);
    start = NewItem("GameMenuStart", "勝負", false);
    start->SetKeyboardShortcut("Cmd+T");
    game->Append(start);
    auto sep = std::make_shared<MenuSeparator>();
    sep->Name = "UntitledMenu6";
    game->Append(sep);
    single = NewItem("GameMenuSingle", "速蹴り", false);
    game->Append(single);
    quit = std::make_shared<QuitMenuItem>("終了");
    quit->Name = "FileQuit";
    quit->SetKeyboardShortcut("Cmd+Q");
    game->Append(quit);
    // Holding children makes this item show as a submenu; its three children share the name
    // "Player0" and differ only by index.
    players = NewItem("GameMenuTurn0", "先手", true);
    game->Append(players);
    for (int i = 0; i < 3; ++i)
      players->Append(NewItem("Player0", "P" + std::to_string(i), false, i));
    app.SetMenuBar(bar);
    app.RaiseOpen();
    app.Close = [this] { ++appClosed; };

    window = std::make_shared<Window>();
    window->Construct();
    window->EnableMenuItems = [this] {
      ++passes;
      if (onEnable) onEnable();
    };
  }

  // The event is sent synchronously to the window's widget, so any pass and handler the key
  // triggers have finished when this returns.
  void PressKey(Qt::Key key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(window->Widget(), &e);
  }

  Application app;
  MenuBarPtr bar;
  MenuItemPtr game, start, single, quit, players;
  std::shared_ptr<Window> window;
  int passes = 0;
  int appClosed = 0;
  std::function<void()> onEnable;
};

// start has AutoEnable false, so the pass disables it before the handler runs even though it was
// enabled beforehand. quit was disabled beforehand yet reads enabled inside the handler.
TEST_F(MenuTest, EnablingPassDisablesItemsWithoutAutoEnableBeforeTheWindowHandlerRuns) {
  start->SetEnabled(true);
  quit->SetEnabled(false);
  bool startSeen = true, quitSeen = false;
  onEnable = [&] {
    startSeen = start->Enabled();
    quitSeen = quit->Enabled();
    single->Enable();
  };
  RunMenuEnablingPass();
  EXPECT_EQ(passes, 1);
  EXPECT_FALSE(startSeen);
  EXPECT_TRUE(quitSeen);
  EXPECT_FALSE(start->Enabled());
  EXPECT_TRUE(single->Enabled());
  EXPECT_TRUE(single->QtAction()->isEnabled()) << "the shown state follows the model";
  // Player item 1 has AutoEnable false and the handler never enables it.
  EXPECT_FALSE(players->Item(1)->Enabled());

  onEnable = nullptr;
  RunMenuEnablingPass();
  EXPECT_FALSE(single->Enabled()) << "each pass starts again from AutoEnable";
}

TEST_F(MenuTest, OpeningAMenuOfTheBarRunsThePass) {
  // Emitting the signal directly runs the pass without showing a popup.
  emit game->QtMenu()->aboutToShow();
  EXPECT_EQ(passes, 1);
}

// Requests are only queued: three of them run nothing at once and make a single pass at the next
// turn of the event loop.
TEST_F(MenuTest, RequestsForAPassBeforeTheNextEventMakeOnePass) {
  RequestMenuEnablingPass();
  RequestMenuEnablingPass();
  RequestMenuEnablingPass();
  EXPECT_EQ(passes, 0);
  RunPendingEvents();
  EXPECT_EQ(passes, 1);
}

TEST_F(MenuTest, AShortcutRunsThePassFirstAndFiresOnlyWhenItsItemIsEnabled) {
  int started = 0;
  window->AddMenuHandler("GameMenuStart", [&] {
    ++started;
    return true;
  });
  bool enable = false;
  onEnable = [&] {
    if (enable) start->Enable();
  };
  start->SetEnabled(true);  // stale state from an earlier pass must not count
  // The pass runs before the enabled check, and start has AutoEnable false, so while the handler
  // leaves it alone the shortcut does nothing.
  PressKey(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(started, 0);

  enable = true;
  PressKey(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(started, 1);
  PressKey(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  PressKey(Qt::Key_T, Qt::NoModifier);
  PressKey(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(started, 1);
  // Only the two plain Ctrl+T presses matched a shortcut; Ctrl+Shift+T, bare T and Ctrl+Y match no
  // item, so they cause no pass.
  EXPECT_EQ(passes, 2) << "keys that no item carries run no pass";
}

TEST_F(MenuTest, TheQuitItemQuitsTheApplicationThroughItsShortcut) {
  // The quit item's shortcut closes the window and calls the application's Close hook exactly
  // once.
  PressKey(Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(appClosed, 1);
  EXPECT_TRUE(window->IsClosed());
}

// Packs modifiers and key into the single int form that MenuShortcutKey is compared against.
int Combined(Qt::KeyboardModifiers mods, Qt::Key key) {
  return QKeyCombination(mods, key).toCombined();
}

TEST(MenuShortcut, CommandMeansControl) {
  struct Case {
    const char* text;
    int key;
  };
  // "Cmd" maps to Control and "Option" to Alt, case does not matter, and function keys are
  // accepted; an empty text or an unknown modifier gives 0.
  const Case cases[] = {
      {"Cmd+T", Combined(Qt::ControlModifier, Qt::Key_T)},
      {"cmd+w", Combined(Qt::ControlModifier, Qt::Key_W)},
      {"Shift+Cmd+Z", Combined(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)},
      {"Option+Cmd+1", Combined(Qt::ControlModifier | Qt::AltModifier, Qt::Key_1)},
      {"Cmd+F5", Combined(Qt::ControlModifier, Qt::Key_F5)},
      {"", 0},
      {"Hyper+T", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuShortcutKey(c.text), c.key) << c.text;
}

// Each level answers true to stop the chain. With every answer false the choice reaches all three
// levels with index 2; once the window answers true the application is skipped, and once the item
// answers true only the item runs.
TEST_F(MenuTest, AChoiceGoesToTheItemThenTheFrontWindowThenTheApplication) {
  std::vector<std::string> calls;
  bool itemAnswer = false, windowAnswer = false;
  players->Item(2)->Action = [&] {
    calls.push_back("item");
    return itemAnswer;
  };
  window->AddMenuHandler("Player0", [&](int index) {
    calls.push_back("window " + std::to_string(index));
    return windowAnswer;
  });
  app.AddMenuHandler("Player0", [&](int index) {
    calls.push_back("app " + std::to_string(index));
    return true;
  });
  EXPECT_TRUE(DispatchMenuChoice(*players->Item(2)));
  EXPECT_EQ(calls, (std::vector<std::string>{"item", "window 2", "app 2"}));
  calls.clear();
  windowAnswer = true;
  EXPECT_TRUE(DispatchMenuChoice(*players->Item(2)));
  EXPECT_EQ(calls, (std::vector<std::string>{"item", "window 2"}));
  calls.clear();
  itemAnswer = true;
  EXPECT_TRUE(DispatchMenuChoice(*players->Item(2)));
  EXPECT_EQ(calls, (std::vector<std::string>{"item"}));

  calls.clear();
  // Once hidden, the window is no longer the front window, so the application receives index 0
  // directly. single has no Action and no handler at any level, so its dispatch answers false.
  window->Hide();  // no front window: the application answers
  EXPECT_TRUE(DispatchMenuChoice(*players->Item(0)));
  EXPECT_EQ(calls, (std::vector<std::string>{"app 0"}));
  EXPECT_FALSE(DispatchMenuChoice(*single));
}

TEST_F(MenuTest, ChoosingFromTheShownMenuDispatchesOnceTheMenuHasClosed) {
  int chosen = 0;
  window->AddMenuHandler("GameMenuSingle", [&] {
    ++chosen;
    return true;
  });
  // Triggering only queues the choice; the handler runs after pending events are processed, once
  // the menu has closed.
  single->QtAction()->trigger();
  EXPECT_EQ(chosen, 0);
  RunPendingEvents();
  EXPECT_EQ(chosen, 1);
}

TEST_F(MenuTest, TextsAreShownLiterally) {
  auto named = NewItem("GamePlayerEntryMenu0", "R&D - 1", false);
  players->Append(named);
  auto dash = NewItem("GamePlayerEntryMenu0", "-", false);
  players->Append(dash);
  // The model's single "&" is doubled in the Qt text so that Qt shows it rather than making a
  // mnemonic.
  EXPECT_EQ(named->QtAction()->text().toStdString(), "R&&D - 1");
  EXPECT_FALSE(dash->QtAction()->isSeparator()) << "a player named \"-\" is no separator";
  EXPECT_EQ(dash->QtAction()->text().toStdString(), "-");
  // Item 1 of the game menu is the MenuSeparator from SetUp, which does show as a separator.
  EXPECT_TRUE(game->Item(1)->QtAction()->isSeparator());
  // The shortcut appears after a tab, with Cmd written as Ctrl.
  EXPECT_EQ(start->QtAction()->text().toStdString(), "勝負\tCtrl+T");
  game->SetText("A&B");
  EXPECT_EQ(game->QtMenu()->menuAction()->text().toStdString(), "A&&B");
  named->SetText("x\ty");
  EXPECT_EQ(named->QtAction()->text().toStdString(), "x y")
      << "a tab would open the shortcut column";
}

// A name of thousands of characters is shown cut to forty characters' width (at most a third of
// the screen), so that its menu and the one beside it fit; the item keeps the name whole, and "&"
// stays literal after the cut.
TEST_F(MenuTest, ATextWiderThanFortyCharactersIsShownCut) {
  // The text begins with "R&D" to check that the escaping survives the cut; the loop stops once
  // the string holds at least 2000 bytes.
  std::string name = "R&D";
  while (name.size() < 2000) name += "鬼ごっこ";
  auto item = NewItem("GamePlayerEntryMenu0", name, false);
  players->Append(item);
  const QString shown = item->QtAction()->text();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("R&&D鬼"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
  const QFontMetricsF metrics(QApplication::font("QMenu"));
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  // The room is the smaller of forty average character widths and a third of the available screen
  // width.
  const qreal limit = std::min(40 * metrics.averageCharWidth(), screen / 3.0);
  // The width is measured with the doubled "&" undone, since the shown text draws one "&".
  const qreal width = metrics.horizontalAdvance(QString(shown).replace("&&", "&"));
  EXPECT_LE(width, limit);
  // The cut text must come within two line heights of the limit, so it does not give away much
  // more room than needed.
  EXPECT_GT(width, limit - 2 * metrics.height()) << "cut shorter than the room";
  EXPECT_EQ(item->Text(), name);
  EXPECT_LT(players->QtMenu()->sizeHint().width(), screen);
  // A short text that follows a cut one is shown whole.
  item->SetText("権兵衛");
  EXPECT_EQ(item->QtAction()->text().toStdString(), "権兵衛");
}

// A side's item keeps its frame whole and cuts the name inside it; Text() keeps the whole text.
TEST_F(MenuTest, AFramedNameIsCutInsideItsFrame) {
  std::string name;
  while (name.size() < 2000) name += "寿限無";
  // The three-part form keeps prefix and suffix intact and cuts only the middle, so the ellipsis
  // lands just before the closing bracket.
  players->SetText("後手：Sendoru（", name, "）");
  const QString shown = players->QtMenu()->menuAction()->text();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("後手：Sendoru（寿限無"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("…）"))) << shown.toStdString();
  const QFontMetricsF metrics(QApplication::font("QMenu"));
  const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
  EXPECT_LE(metrics.horizontalAdvance(shown),
            std::min(40 * metrics.averageCharWidth(), screen / 3.0));
  EXPECT_EQ(players->Text(), "後手：Sendoru（" + name + "）");
  players->SetText("後手：Sendoru（", "R&D", "）");
  EXPECT_EQ(players->QtMenu()->menuAction()->text().toStdString(), "後手：Sendoru（R&&D）");
  // The one-part form drops the frame, so the cut falls at the text's end again.
  players->SetText(name);
  EXPECT_TRUE(players->QtMenu()->menuAction()->text().endsWith(QStringLiteral("…")))
      << "a plain text is cut at its end again";
}

TEST_F(MenuTest, TheTreeIsBuiltAndSearchedByNameAndIndex) {
  EXPECT_EQ(bar->Child("GameMenu"), game);
  EXPECT_EQ(game->Child("GameMenuStart"), start);
  EXPECT_EQ(bar->Child("GameMenuStart"), nullptr) << "Child looks at direct children only";
  EXPECT_EQ(bar->FindItem("Player0", 1), players->Item(1));
  // Without an index, FindItem returns the first match, here the item with index 0; with an index
  // no item carries, it returns null.
  EXPECT_EQ(bar->FindItem("Player0"), players->Item(0));
  EXPECT_EQ(bar->FindItem("Player0", 7), nullptr);
  EXPECT_EQ(players->Count(), 3);
  // An index past the last child gives null rather than failing.
  EXPECT_EQ(players->Item(3), nullptr);
  EXPECT_EQ(players->Item(0)->Parent(), players.get());

  // Each menu shows its children's actions in their order, however it was built.
  auto showsItsChildren = [](MenuItem& m) {
    QList<QAction*> children;
    for (int i = 0; i < m.Count(); ++i) children << m.Item(i)->QtAction();
    return m.QtMenu()->actions() == children;
  };
  EXPECT_TRUE(showsItsChildren(*game));
  EXPECT_TRUE(showsItsChildren(*players));

  // An item with children shows as a submenu; emptied, as a plain item.
  QMenu* gameMenu = game->QtMenu();
  EXPECT_TRUE(gameMenu->actions().contains(players->QtMenu()->menuAction()));
  // Removes from the last index down so each index stays valid; the extra Remove(0) on the emptied
  // list must do nothing.
  for (int j = players->Count() - 1; j >= 0; --j) players->Remove(j);
  players->Remove(0);
  EXPECT_EQ(players->Count(), 0);
  EXPECT_FALSE(players->ShowsAsMenu());
  // Once empty, the parent menu holds the item's own QtAction in place of the submenu's
  // menuAction.
  EXPECT_TRUE(gameMenu->actions().contains(players->QtAction()));

  single->Append(game);  // an item cannot hold its own ancestor
  // The rejected append leaves single without children.
  EXPECT_EQ(single->Count(), 0);
  auto moved = NewItem("M", "m", true);
  players->Append(moved);
  // Appending an item that already has a parent moves it: players loses it.
  single->Append(moved);
  EXPECT_EQ(players->Count(), 0);
  EXPECT_EQ(moved->Parent(), single.get());
  single->Append(NewItem("N", "n", true));
  single->Append(players);
  // single holds moved, N, players before this line; appending moved again reorders it to N,
  // players, moved. game's check below confirms players also left game's Qt menu.
  single->Append(moved);  // moved to the end
  EXPECT_EQ(single->Item(2), moved);
  EXPECT_TRUE(showsItsChildren(*single));
  EXPECT_TRUE(showsItsChildren(*game));
}

TEST_F(MenuTest, DocumentWindowsShowTheApplicationBarAndFloatingWindowsNone) {
  QMenuBar* qbar = window->Widget()->findChild<QMenuBar*>();
  ASSERT_NE(qbar, nullptr);
  EXPECT_TRUE(qbar->actions().contains(game->QtMenu()->menuAction()));
  auto extra = NewItem("Help", "help", true);
  // Appending to the bar after the window exists also updates the window's QMenuBar.
  bar->Append(extra);
  EXPECT_EQ(qbar->actions().size(), 2);

  auto floating = std::make_shared<Window>();
  floating->SetFrame(Window::FloatingFrame);
  floating->Construct();
  QMenuBar* none = floating->Widget()->findChild<QMenuBar*>();
  // A floating window either has no QMenuBar or keeps it hidden.
  EXPECT_TRUE(none == nullptr || !none->isVisibleTo(floating->Widget()));
}

// What a shown menu holds, row by row.
struct Row {
  std::string text;  // with the shortcut column after a tab
  bool separator, enabled, checked, submenu;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{\"" << r.text << "\" sep " << r.separator << " en " << r.enabled << " chk "
            << r.checked << " sub " << r.submenu << "}";
}

// Reads each action of a Qt menu into a Row; a row counts as a submenu when its action carries a
// menu.
std::vector<Row> Rows(const QMenu& menu) {
  std::vector<Row> rows;
  for (QAction* a : menu.actions()) {
    rows.push_back({a->text().toStdString(), a->isSeparator(), a->isEnabled(), a->isChecked(),
                    a->menu() != nullptr});
  }
  return rows;
}

// Returns the i-th menu of the window's QMenuBar, or null when there is no bar or i is out of
// range.
QMenu* BarMenu(const Window& w, int i) {
  QMenuBar* qbar = w.Widget()->findChild<QMenuBar*>();
  return qbar && i < qbar->actions().size() ? qbar->actions()[i]->menu() : nullptr;
}

// Closes the active popup until none remains, so each nested menu opened by a test is closed.
void ClosePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

TEST_F(MenuTest, AMenuOfTheBarMakesItsItemsWhenAboutToShowAndThenFollowsTheModel) {
  QMenu* menu = BarMenu(*window, 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title().toStdString(), "ゲーム");
  EXPECT_TRUE(menu->menuAction()->isEnabled());
  EXPECT_TRUE(menu->actions().isEmpty()) << "no item is made before the menu opens";

  start->SetText("再勝負");
  single->SetChecked(true);
  players->Append(NewItem("Player0", "P3", false, 3));
  onEnable = [&] { quit->SetEnabled(false); };
  // Showing creates the items and runs the pass: start and single have AutoEnable false and are
  // disabled, the handler disables quit, the separator and the players submenu stay enabled, and
  // P3, appended before showing, is included.
  emit menu->aboutToShow();
  EXPECT_EQ(passes, 1);
  EXPECT_EQ(Rows(*menu), (std::vector<Row>{
                             {"再勝負\tCtrl+T", false, false, false, false},
                             {"", true, true, false, false},
                             {"速蹴り", false, false, true, false},
                             {"終了\tCtrl+Q", false, false, false, false},
                             {"先手", false, true, false, true},
                         }));

  // The submenu makes its own items when it is highlighted or shown, not with its parent.
  QMenu* sub = menu->actions()[4]->menu();
  EXPECT_TRUE(sub->actions().isEmpty());
  // Hovering the submenu's row creates its items; all four player items have AutoEnable false and
  // were disabled by the pass.
  menu->actions()[4]->hover();
  ASSERT_EQ(Rows(*sub), (std::vector<Row>{{"P0", false, false, false, false},
                                          {"P1", false, false, false, false},
                                          {"P2", false, false, false, false},
                                          {"P3", false, false, false, false}}));

  // Changes after the menu exists reach its rows at once without another pass: start becomes
  // enabled, the separator at index 1 goes, quit's shortcut column changes and the new checked
  // item is appended last.
  single->SetChecked(false);
  start->SetEnabled(true);
  quit->SetKeyboardShortcut("Shift+Cmd+Q");
  game->Remove(1);
  auto late = NewItem("GameMenuLate", "後から", true);
  late->SetChecked(true);
  game->Append(late);
  players->Item(2)->SetText("P2'");
  EXPECT_EQ(Rows(*menu), (std::vector<Row>{
                             {"再勝負\tCtrl+T", false, true, false, false},
                             {"速蹴り", false, false, false, false},
                             {"終了\tCtrl+Shift+Q", false, false, false, false},
                             {"先手", false, true, false, true},
                             {"後から", false, true, true, false},
                         }));
  EXPECT_EQ(sub->actions()[2]->text().toStdString(), "P2'");
}

// Opened as a player opens them, through the bar with the mouse and then the arrow keys: each menu
// is complete and sized to its items when it shows.
TEST_F(MenuTest, MenusOpenedThroughTheBarAreCompleteAndSizedToTheirItems) {
  auto help = NewItem("HelpMenu", "help", true);
  bar->Append(help);
  help->Append(NewItem("HelpApp", "説明...", true));
  window->Show();
  QMenuBar* qbar = window->Widget()->findChild<QMenuBar*>();
  ASSERT_NE(qbar, nullptr);
  QMenu* gameMenu = BarMenu(*window, 0);
  QMenu* helpMenu = BarMenu(*window, 1);
  ASSERT_TRUE(gameMenu && helpMenu);
  EXPECT_TRUE(helpMenu->actions().isEmpty());

  // Clicking the bar's first action opens the game menu; its size equal to its size hint shows the
  // items existed before the menu was sized.
  QTest::mouseClick(qbar, Qt::LeftButton, {}, qbar->actionGeometry(qbar->actions()[0]).center());
  ASSERT_TRUE(gameMenu->isVisible());
  EXPECT_EQ(gameMenu->actions().size(), game->Count());
  EXPECT_EQ(gameMenu->size(), gameMenu->sizeHint());
  EXPECT_EQ(passes, 1);

  // The right arrow moves to the help menu, which makes its items and runs the second pass as it
  // opens.
  QTest::keyClick(gameMenu, Qt::Key_Right);
  ASSERT_TRUE(helpMenu->isVisible());
  EXPECT_EQ(Rows(*helpMenu), (std::vector<Row>{{"説明...", false, true, false, false}}));
  EXPECT_EQ(helpMenu->size(), helpMenu->sizeHint());
  EXPECT_EQ(passes, 2);
  ClosePopups();
}

// A bar measures a menu before it opens it, to open it upwards when it does not fit below.
TEST_F(MenuTest, AMenuReachedByKeyOpensUpwardsWhenItDoesNotFitBelowTheBar) {
  auto help = NewItem("HelpMenu", "help", true);
  bar->Append(help);
  help->Append(NewItem("HelpApp", "説明...", true));
  window->Show();
  QWidget* top = window->Widget()->window();
  QRect screen = top->screen()->geometry();
  QMenuBar* qbar = window->Widget()->findChild<QMenuBar*>();
  ASSERT_NE(qbar, nullptr);
  // Moves the window so the bar's bottom edge sits 30 pixels above the screen's bottom, too little
  // room for the game menu below it.
  top->move(top->x(), screen.bottom() - qbar->mapTo(top, QPoint(0, qbar->height())).y() - 30);
  int barTop = qbar->mapToGlobal(QPoint(0, 0)).y();
  QMenu* gameMenu = BarMenu(*window, 0);
  QMenu* helpMenu = BarMenu(*window, 1);

  QTest::mouseClick(qbar, Qt::LeftButton, {}, qbar->actionGeometry(qbar->actions()[1]).center());
  ASSERT_TRUE(helpMenu->isVisible());
  QTest::keyClick(helpMenu, Qt::Key_Left);
  ASSERT_TRUE(gameMenu->isVisible());
  EXPECT_EQ(gameMenu->actions().size(), game->Count());
  // The game menu, reached by the left arrow from the help menu, must open upwards and end at or
  // above the bar's top.
  EXPECT_LE(gameMenu->geometry().bottom(), barTop) << "the menu would cover the bar";
  ClosePopups();
}

TEST_F(MenuTest, PopUpRunsThePassAndTheChosenItemActsThroughItsOwnAction) {
  std::vector<std::string> rows;
  int pick = 1;
  // The chooser receives the row texts and returns the index picked, or -1 for no choice.
  MenusForTesting::SetPopupChooser([&](const std::vector<std::string>& r) {
    rows = r;
    return pick;
  });
  int acted = -1;
  for (int i = 0; i < 3; ++i) {
    players->Item(i)->Action = [&acted, i] {
      acted = i;
      return true;
    };
  }
  onEnable = [&] { players->Item(1)->Enable(); };
  // The pass enables only item 1, so picking it runs its own Action and PopUp returns that item.
  EXPECT_EQ(players->PopUp(), players->Item(1));
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(rows, (std::vector<std::string>{"P0", "P1", "P2"}));
  EXPECT_EQ(passes, 1);

  acted = -1;
  pick = 2;  // disabled by the pass
  EXPECT_EQ(players->PopUp(), nullptr);
  // Picking nothing returns null and runs no Action.
  pick = -1;
  EXPECT_EQ(players->PopUp(), nullptr);
  EXPECT_EQ(acted, -1);
}

TEST_F(GuiTest, ContextualMenuReportsTheChosenRowsText) {
  ContextualMenu menu;
  menu.AddRow("踏む");
  menu.AddRow("蹴る");
  std::vector<std::string> chosen;
  // Action receives the chosen row's text; the second Open picks nothing, so only one text is
  // recorded and the rows stay in the menu.
  menu.Action = [&](const std::string& t) { chosen.push_back(t); };
  int pick = 1;
  MenusForTesting::SetPopupChooser([&](const std::vector<std::string>& rows) {
    EXPECT_EQ(rows.size(), 2u);
    return pick;
  });
  menu.Open();
  pick = -1;
  menu.Open();
  EXPECT_EQ(chosen, std::vector<std::string>{"蹴る"});
  EXPECT_EQ(menu.ListCount(), 2);
  EXPECT_EQ(menu.List(0), "踏む");
}

TEST(MenuItems, AppleItemIsAnOrdinaryItem) {
  auto about = std::make_shared<AppleMenuItem>("RuvakiSendoruについて...");
  int asked = 0;
  about->Action = [&] { return ++asked > 0; };
  // Event_Action runs the item's Action and returns its answer, as for any other item.
  EXPECT_TRUE(about->Event_Action());
  EXPECT_EQ(about->Text(), "RuvakiSendoruについて...");
}

}  // namespace
