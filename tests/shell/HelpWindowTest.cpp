/*
 * Drives the help window through the real toolkit: it opens the window through its accessor,
 * switches tabs, closes it with the menu item, the Ctrl+W key and the close handler, and checks
 * its read-only texts against their layout rules. The HelpTest fixture installs the program's menu
 * bar so that the close item exists. Small helpers map an edit field number to its text area,
 * deliver keys the way the toolkit routes them, and split the CR-separated texts into lines. The
 * last two tests compare the texts against the About box's version and the game menu's item titles
 * and shortcuts.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <regex>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Label.h"
#include "platform/MenuBar.h"
#include "platform/MenuItem.h"
#include "platform/TabPanel.h"
#include "platform/TextArea.h"
#include "shell/AboutWindow.h"
#include "shell/HelpWindow.h"
#include "shell/Menu.h"
#include "tests/platform/GuiSupport.h"

namespace {

const std::string kIdeographicSpace = "\u3000";

// The application with the program's menu bar, so that "閉じる" and its Ctrl+W exist.
class HelpTest : public GuiTest {
 protected:
  // The menu bar must be set before each test opens a window, or the close item and its shortcut
  // would not be there.
  void SetUp() override { app.SetMenuBar(Menu()); }
  // Looked up by name on the shared bar, so the item is always the one that the enabling pass and
  // the dispatch work on.
  MenuItemPtr CloseItem() { return Menu()->FindItem("FileClose"); }

  Application app;
};

// Maps a field number to its text area: 1 to 5 select their own field, and any other value falls
// through to field 6.
TextArea& Area(class HelpWindow& w, int n) {
  switch (n) {
    case 1: return w.EditField1();
    case 2: return w.EditField2();
    case 3: return w.EditField3();
    case 4: return w.EditField4();
    case 5: return w.EditField5();
    default: return w.EditField6();
  }
}

// Delivers the key where the toolkit would: to the focused widget of the window, else the window.
void PressKey(Window& w, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text = {}) {
  QWidget* target = QApplication::focusWidget();
  // A focus widget that belongs to another window is ignored, so the key goes to the target window
  // and never to a different one.
  if (!target || target->window() != w.Widget()) target = w.Widget();
  QKeyEvent e(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &e);
}

// Splits on CR alone. "a\rb" yields {"a", "b"}, a text without CR yields one line, and a trailing
// CR yields a final empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\r', start);
    // On the last piece, end is npos, so the count passed to substr is huge and substr takes the
    // rest of the text.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(HelpTest, OneWindowAtATimeShownAgainAsTheUserLeftIt) {
  auto w = HelpWindow();
  // Choosing the third tab leaves a state that can be checked once the window is fetched again.
  w->TabPanel1().SetValue(2);
  auto other = std::make_shared<Window>();
  other->Construct();
  ASSERT_EQ(FrontWindow(), other.get());

  // While the window is open, the accessor returns the same object, and Show brings it to the
  // front again over the other window.
  auto again = HelpWindow();
  again->Show();
  EXPECT_EQ(again, w);
  EXPECT_EQ(FrontWindow(), w.get());
  EXPECT_EQ(w->TabPanel1().Value(), 2) << "shown again as the user left it";
  int helpWindows = 0;
  // Counts every open window that is a HelpWindow, to prove that the second request did not add a
  // second one.
  for (int i = 0; i < WindowCount(); ++i)
    helpWindows += dynamic_cast<class HelpWindow*>(WindowAt(i)) != nullptr;
  EXPECT_EQ(helpWindows, 1);
}

TEST_F(HelpTest, EachTabShowsItsOwnTextAndAReopenedWindowStartsOnTheFirstTab) {
  auto w = HelpWindow();
  const std::vector<std::string> captions = {"目的", "操作", "解説", "履歴", "使用条件", "感謝"};
  ASSERT_EQ(w->TabPanel1().TabCount(), 6);
  for (int tab = 0; tab < 6; ++tab) {
    EXPECT_EQ(w->TabPanel1().Caption(tab), captions[static_cast<std::size_t>(tab)]);
    w->TabPanel1().SetValue(tab);
    for (int n = 1; n <= 6; ++n) {
      // Only the area belonging to the selected tab is visible: tab t shows EditField t+1 and
      // hides the other five.
      EXPECT_EQ(Area(*w, n).Widget()->isVisible(), n == tab + 1)
          << "tab " << tab << ", EditField" << n;
    }
  }
  w->TabPanel1().SetValue(3);
  w->Close();
  // The close takes effect only once pending events have run. After that, the accessor builds a
  // new window rather than returning the old one.
  RunPendingEvents();

  auto fresh = HelpWindow();
  EXPECT_NE(fresh, w);
  EXPECT_EQ(fresh->TabPanel1().Value(), 0);
  EXPECT_TRUE(fresh->EditField1().Widget()->isVisible());
  auto* edit = static_cast<QPlainTextEdit*>(fresh->EditField1().Widget());
  EXPECT_TRUE(edit->textCursor().atStart()) << "the text starts at its beginning";
}

TEST_F(HelpTest, CloseClosesTheWindowOnlyWhileItIsInFront) {
  auto w = HelpWindow();
  auto other = std::make_shared<Window>();
  other->Construct();
  ASSERT_EQ(FrontWindow(), other.get());

  RunMenuEnablingPass();
  // The enabling pass disables the close item while a window other than the help window is in
  // front.
  EXPECT_FALSE(CloseItem()->Enabled()) << "another window is in front";
  PressKey(*other, Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(w->IsClosed());
  // Dispatching the item by hand, with the other window in front, reaches no close handler and so
  // leaves both windows open.
  DispatchMenuChoice(*CloseItem());
  EXPECT_FALSE(w->IsClosed()) << "the front window has no handler of its own";
  EXPECT_FALSE(other->IsClosed());

  w->Show();
  ASSERT_EQ(FrontWindow(), w.get());
  RunMenuEnablingPass();
  EXPECT_TRUE(CloseItem()->Enabled());
  PressKey(*w, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(w->IsClosed());
  EXPECT_FALSE(other->IsClosed());
  // Lets the close finish, so that the next HelpWindow call opens a new window.
  RunPendingEvents();

  auto chosen = HelpWindow();
  // The handler closes the window but returns false, so the dispatch reports the choice as not
  // handled. Calling the handler directly gives the same result.
  EXPECT_FALSE(DispatchMenuChoice(*CloseItem())) << "the close is reported as not handled";
  EXPECT_TRUE(chosen->IsClosed());
  auto direct = HelpWindow();
  EXPECT_FALSE(direct->_FileClose_Action());
  EXPECT_TRUE(direct->IsClosed());
}

TEST_F(HelpTest, TheTextsAreReadOnlyAndScrollOnlyVertically) {
  auto w = HelpWindow();
  for (int n = 1; n <= 6; ++n) {
    w->TabPanel1().SetValue(n - 1);
    TextArea& area = Area(*w, n);
    auto* edit = static_cast<QPlainTextEdit*>(area.Widget());
    const QString before = edit->toPlainText();
    // Focus and key events go straight to the edit widget, so only its read-only setting can stop
    // the typed "x" and the Backspace from changing the text.
    edit->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(edit, &key);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &del);
    EXPECT_EQ(edit->toPlainText(), before) << "EditField" << n;
    EXPECT_TRUE(area.ReadOnly());
    EXPECT_EQ(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  }
}

TEST_F(HelpTest, TheTextsFollowTheLayoutRules) {
  auto w = HelpWindow();
  for (int n = 1; n <= 6; ++n) {
    const std::string& text = Area(*w, n).Text();
    SCOPED_TRACE("EditField" + std::to_string(n));
    EXPECT_FALSE(text.empty());
    // Any LF in the text fails this check, including one inside a CR LF pair.
    EXPECT_FALSE(Contains(text, "\n")) << "lines break with CR only";
    int indented = 0;
    // rfind with start position 0 only tests for a prefix, so this counts the lines that begin
    // with an ideographic space.
    for (const std::string& line : Lines(text)) indented += line.rfind(kIdeographicSpace, 0) == 0;
    EXPECT_GT(indented, 0) << "paragraphs begin with an ideographic space";
  }

  // The history: a date-and-version line per release, newest first, each change indented by five
  // ideographic spaces; the newest release is the version the About box names.
  const std::vector<std::string> history = Lines(w->EditField4().Text());
  // Matches a whole line only: a date of four, two and two digits separated by dots, one
  // ideographic space, then a version of three dot-separated numbers. Group 4 captures the
  // version.
  const std::regex release("(\\d{4})\\.(\\d{2})\\.(\\d{2})\u3000(\\d+\\.\\d+\\.\\d+)");
  const std::string indent = kIdeographicSpace + kIdeographicSpace + kIdeographicSpace +
                             kIdeographicSpace + kIdeographicSpace;
  std::vector<std::string> versions;
  // The sentinel is larger than any real date, so the first release line passes the strictly-less
  // check. Plain string comparison orders these dates correctly because each field has a fixed
  // width.
  std::string lastDate = "9999.99.99";
  for (const std::string& line : history) {
    std::smatch m;
    if (std::regex_match(line, m, release)) {
      EXPECT_LT(line.substr(0, 10), lastDate) << "newest first";
      lastDate = line.substr(0, 10);
      versions.push_back(m[4]);
    } else {
      // Any other line must start with five ideographic spaces and have text after them. A
      // trailing CR in the history would produce an empty last line and fail this check.
      EXPECT_TRUE(line.rfind(indent, 0) == 0 && line.size() > indent.size())
          << "change line: " << line;
      EXPECT_FALSE(versions.empty()) << "a change before its release line";
    }
  }
  ASSERT_FALSE(versions.empty());
  auto about = AboutWindow();
  // versions.front() is the first release line, which is the newest one because of the ordering
  // checked above.
  EXPECT_EQ("RuvakiSendoru " + versions.front(), about->AppName().Text());
}

TEST_F(HelpTest, TheOperationTextNamesTheMenusAsTheyStand) {
  auto w = HelpWindow();
  const std::string& text = w->EditField2().Text();
  MenuItemPtr game = Menu()->Child("UntitledMenu1");
  ASSERT_NE(game, nullptr);
  for (int i = 0; i < game->Count(); ++i) {
    MenuItemPtr item = game->Item(i);
    if (item->IsSeparator()) continue;
    // The side items are retitled with the players' names; their stem stays.
    std::string name = item->Text().substr(0, item->Text().find("："));
    EXPECT_TRUE(Contains(text, "「" + name)) << name;
    std::string shortcut = item->KeyboardShortcut();
    if (!shortcut.empty()) {
      // Only the key after the "+" is kept. The menu lists shortcuts as "Cmd+T" and so on, while
      // the text must name them as "Ctrl+T".
      EXPECT_TRUE(Contains(text, "Ctrl+" + shortcut.substr(shortcut.find('+') + 1))) << shortcut;
    }
  }
  // Fixed terms that the operation text must contain, apart from the menu item names.
  for (const char* part : {"「踏む」", "「蹴る」", "Ctrlキー", "右クリック", "「有効」",
                           "「削除可」", "「常・出・欠」"}) {
    EXPECT_TRUE(Contains(text, part)) << part;
  }
}

}  // namespace
