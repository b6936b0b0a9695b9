/*
 * Checks each platform control against the Qt widget it makes: state set on the control must show
 * in the widget, and change events must fire once for each real change. ControlsTest and
 * ListboxTest run every test twice through a bool parameter. With true the window is visible when
 * built, so each widget exists as soon as its control is added. With false a widget is made only
 * when Widget() is first asked for, and it must then show everything set before. HiddenWindowTest
 * covers a hidden window: nothing is made until Show() or a Widget() call, and then the widgets
 * come with the earlier state and raise no events. Each test casts Widget() to the Qt class it
 * expects for that control.
 */
#include <QCheckBox>
#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include "tests/platform/GuiSupport.h"
#include "platform/CheckBox.h"
#include "platform/Label.h"
#include "platform/Listbox.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/Rectangle.h"
#include "platform/TabPanel.h"
#include "platform/TextArea.h"
#include "platform/TextField.h"

namespace {

// A window holding the controls under test, as the roster window holds its own. Shown, it makes
// each control's widget as the control is added; built hidden, the controls go without widgets
// until a test asks for one, which then shows what was set before.
class ControlsTest : public GuiTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The parameter is handed to SetVisibleWhenBuilt before Construct, so the built window starts in
  // the chosen mode.
  void SetUp() override {
    window = std::make_shared<Window>();
    window->SetSize(300, 200);
    window->SetVisibleWhenBuilt(GetParam());
    window->Construct();
  }
  // AddControl comes before SetBounds, so in the visible mode the bounds reach a live widget and
  // in the other mode they wait in the control. Every control gets the same 200 by 120 box, so
  // controls in one test overlap unless a test moves them.
  template <class T>
  std::shared_ptr<T> Add(const std::string& name) {
    auto c = std::make_shared<T>();
    window->AddControl(c, name);
    c->SetBounds(10, 10, 200, 120);
    return c;
  }
  // Controls are handed to the window as shared pointers and stay in it for the rest of the test.
  std::shared_ptr<Window> window;
};

// Gives each test a two-column list of four rows, each with its second cell filled. A Change
// handler records the selection each time the event is raised, so a test can compare the whole
// sequence of reported changes.
class ListboxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    list = Add<Listbox>("PlayerEntryBox");
    list->SetColumnCount(2);
    // The handler is attached only after filling, so changes starts empty whatever filling might
    // raise.
    for (const char* name : {"権兵衛", "A", "B", "C"}) {
      list->AddRow(name);
      // LastIndex() is the row just added, 0 through 3 in turn.
      list->SetCell(list->LastIndex(), 1, "欠");
    }
    // ListIndex() is read inside the handler, so each entry is the selection after that change.
    list->Change = [this] { changes.push_back(list->ListIndex()); };
  }
  std::shared_ptr<Listbox> list;
  std::vector<int> changes;
};

// The list's widget (made now if it has none) shows its rows, cells and selection.
void ExpectWidgetShows(const Listbox& list) {
  // In the on-demand mode this call makes the widget, so the check also covers a widget built from
  // stored rows and selection.
  auto* tree = static_cast<QTreeWidget*>(list.Widget());
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), list.ListCount());
  ASSERT_EQ(tree->columnCount(), list.ColumnCount());
  for (int r = 0; r < list.ListCount(); ++r) {
    for (int c = 0; c < list.ColumnCount(); ++c) {
      EXPECT_EQ(tree->topLevelItem(r)->text(c).toStdString(), list.Cell(r, c)) << r << "," << c;
    }
  }
  // The selection is compared through the tree's own selected items: no selection in the control
  // must mean none in the tree, and a selection exactly one item at the same row.
  const QList<QTreeWidgetItem*> selected = tree->selectedItems();
  if (list.ListIndex() < 0) {
    EXPECT_TRUE(selected.isEmpty());
  } else {
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(tree->indexOfTopLevelItem(selected[0]), list.ListIndex());
  }
}

// Trace: selecting 2 raises once with 2. Repeating 2, or passing 9 or -2 on four rows, raises
// nothing and keeps 2. Passing -1 clears the selection and raises once with -1; a second -1 raises
// nothing. Selecting 3 then raises once, and making the widget afterwards adds nothing, giving
// exactly {2, -1, 3}.
TEST_P(ListboxTest, ProgrammaticSelectionRaisesChangeAtOnceAndOnlyOnAChange) {
  list->SetListIndex(2);
  EXPECT_EQ(changes, std::vector<int>{2});
  list->SetListIndex(2);
  list->SetListIndex(9);   // outside the rows: ignored
  list->SetListIndex(-2);  // likewise
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(list->ListIndex(), 2);
  list->SetListIndex(-1);
  list->SetListIndex(-1);
  EXPECT_EQ(changes, (std::vector<int>{2, -1}));
  list->SetListIndex(3);
  ExpectWidgetShows(*list);
  EXPECT_EQ(changes, (std::vector<int>{2, -1, 3})) << "making the widget raises nothing";
}

// Row 2 ("B") is selected. Removing row 0 shifts it to index 1 and raises nothing, because the
// same row stays selected. Removing row 1 then removes the selected row itself and raises -1, and
// the count falls from 4 to 2. An out-of-range RemoveRow(5) is ignored. DeleteAllRows raises -1
// only when something was selected, so a second call on the empty list raises nothing.
TEST_P(ListboxTest, RemovingTheSelectedRowRaisesChangeAndLeavesNoSelection) {
  list->SetListIndex(2);
  changes.clear();
  list->RemoveRow(0);  // the selected player moves up a row but stays selected
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(list->ListIndex(), 1);
  EXPECT_EQ(list->Cell(1, 0), "B");
  // MadeWidget() never creates a widget, so this check runs only where one already exists. The
  // last check of the test forces one in both modes.
  if (list->MadeWidget()) ExpectWidgetShows(*list);

  list->RemoveRow(1);
  EXPECT_EQ(changes, std::vector<int>{-1});
  EXPECT_EQ(list->ListIndex(), -1) << "no neighbour takes the selection";
  EXPECT_EQ(list->ListCount(), 2);
  list->RemoveRow(5);
  EXPECT_EQ(list->ListCount(), 2);

  list->SetListIndex(0);
  changes.clear();
  list->DeleteAllRows();
  EXPECT_EQ(changes, std::vector<int>{-1});
  EXPECT_EQ(list->ListCount(), 0);
  list->DeleteAllRows();
  EXPECT_EQ(changes.size(), 1u);
  list->AddRow("D");
  ExpectWidgetShows(*list);
}

// The check box's Action runs synchronously inside the list's Change handler, so its entry falls
// between "list in" and "list out". Action is assigned after the first SetValue, so that call
// records nothing. Value() is a bool, so to_string gives "0".
TEST_P(ListboxTest, AChangeMadeInsideAHandlerRunsItsHandlerBeforeTheFirstGoesOn) {
  auto check = Add<CheckBox>("AllowDeleteCheck");
  std::vector<std::string> order;
  check->SetValue(true);
  check->Action = [&] { order.push_back("check " + std::to_string(check->Value())); };
  list->Change = [&] {
    order.push_back("list in");
    check->SetValue(false);
    order.push_back("list out");
  };
  list->SetListIndex(1);
  EXPECT_EQ(order, (std::vector<std::string>{"list in", "check 0", "list out"}));
}

// Reads outside the rows or columns return "". Writes outside them are dropped and add no rows, so
// LastIndex() stays 3. Narrowing to one column hides column 1, and widening to three shows "常"
// again with column 2 empty.
TEST_P(ListboxTest, CellsReadAndWriteWithinTheListOnly) {
  EXPECT_EQ(list->Cell(0, 0), "権兵衛");
  EXPECT_EQ(list->Cell(3, 1), "欠");
  list->SetCell(2, 1, "常");
  EXPECT_EQ(list->Cell(2, 1), "常");
  EXPECT_EQ(list->Cell(4, 0), "");
  EXPECT_EQ(list->Cell(0, 2), "");
  EXPECT_EQ(list->Cell(-1, 0), "");
  list->SetCell(7, 0, "x");
  list->SetCell(0, 5, "x");
  EXPECT_EQ(list->LastIndex(), 3);
  list->SetCell(1, 1, "\xff");  // not UTF-8: read back as the widget shows it
  EXPECT_EQ(list->Cell(1, 1), "\xef\xbf\xbd");
  // Cells beyond a narrowed column count come back when it widens again.
  list->SetColumnCount(1);
  EXPECT_EQ(list->Cell(2, 1), "");
  list->SetColumnCount(3);
  EXPECT_EQ(list->Cell(2, 1), "常");
  EXPECT_EQ(list->Heading(2), "3") << "a column without a heading shows its number";
  ExpectWidgetShows(*list);
}

// sectionClicked is emitted on the header directly rather than clicked, so it works in both modes.
// SortColumn gets the clicked column and returns true, yet the rows keep the order they were added
// in and the heading text stays as set.
TEST_P(ListboxTest, HeadingClicksRaiseSortColumnAndNeverSort) {
  list->SetHasHeading(true);
  list->SetHeading(0, "対戦相手");
  std::vector<int> clicked;
  list->SortColumn = [&](int c) {
    clicked.push_back(c);
    return true;
  };
  auto* tree = static_cast<QTreeWidget*>(list->Widget());
  emit tree->header()->sectionClicked(1);
  emit tree->header()->sectionClicked(0);
  EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
  EXPECT_EQ(list->Cell(0, 0), "権兵衛");
  EXPECT_EQ(list->Cell(3, 0), "C");
  EXPECT_EQ(list->Heading(0), "対戦相手");
}

// A widths string lists columns by comma. A number gives that column Fixed mode at that width.
// "*", a missing entry or an empty string gives Stretch. Trace "150" with two columns: column 0 is
// fixed at 150 and column 1 stretches. Trace "40,155,80" with four: three fixed, the fourth
// stretches.
TEST_P(ControlsTest, ColumnWidthsGiveFixedColumnsAndTheRestToTheOthers) {
  struct Case {
    const char* widths;
    int columns;
    std::vector<int> fixed;  // width per column, -1 for a column sharing the rest
  };
  const Case cases[] = {
      {"30,*", 2, {30, -1}},
      {"150", 2, {150, -1}},
      {"40,155,80", 4, {40, 155, 80, -1}},
      {"", 2, {-1, -1}},
  };
  for (const Case& c : cases) {
    // Each case adds a new list under the same name; earlier cases' lists stay in the window.
    auto list = Add<Listbox>("L");
    list->SetColumnCount(c.columns);
    list->SetColumnWidths(c.widths);
    QHeaderView* h = static_cast<QTreeWidget*>(list->Widget())->header();
    for (int i = 0; i < c.columns; ++i) {
      // fixed holds exactly columns entries per case, so indexing by column stays in range.
      int want = c.fixed[static_cast<size_t>(i)];
      if (want < 0) {
        EXPECT_EQ(h->sectionResizeMode(i), QHeaderView::Stretch) << c.widths << " column " << i;
      } else {
        EXPECT_EQ(h->sectionResizeMode(i), QHeaderView::Fixed) << c.widths << " column " << i;
        EXPECT_EQ(h->sectionSize(i), want) << c.widths << " column " << i;
      }
    }
  }
}

// AddRow neither selects nor raises, so Text() stays "" until a row is chosen, after which it is
// that row's text. Index 3 is out of range for three rows and is ignored like a repeat of 2.
// Clearing with -1 raises once.
TEST_P(ControlsTest, PopupMenuAddsRowsWithoutSelectingAndReportsEveryChange) {
  auto popup = Add<PopupMenu>("EntryLevelPopup");
  std::vector<int> changes;
  popup->Change = [&] { changes.push_back(popup->ListIndex()); };
  for (const char* row : {"常", "出", "欠"}) popup->AddRow(row);
  EXPECT_EQ(popup->ListIndex(), -1);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(popup->Text(), "");

  popup->SetListIndex(2);
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(popup->Text(), "欠");
  popup->SetListIndex(2);
  popup->SetListIndex(3);
  EXPECT_EQ(changes.size(), 1u);
  popup->SetListIndex(-1);
  EXPECT_EQ(changes, (std::vector<int>{2, -1}));
  EXPECT_EQ(popup->ListCount(), 3);
  EXPECT_EQ(popup->List(1), "出");
}

// The box starts unchecked, so SetValue(false) changes nothing and raises nothing. A click() on
// the widget toggles it from true to false and raises Action like a program change.
TEST_P(ControlsTest, CheckBoxActionRunsOnEveryChangeByUserOrProgram) {
  auto check = Add<CheckBox>("EntryEnableCheck");
  check->SetCaption("有効");
  int actions = 0;
  check->Action = [&] { ++actions; };
  check->SetValue(false);
  EXPECT_EQ(actions, 0);
  check->SetValue(true);
  EXPECT_EQ(actions, 1);
  static_cast<QCheckBox*>(check->Widget())->click();
  EXPECT_EQ(actions, 2);
  EXPECT_FALSE(check->Value());
}

// Enabling and disabling never press the button. The caption keeps its "&" as given, while the
// widget text doubles it so that Qt draws a literal ampersand. The button is neither default nor
// auto-default.
TEST_P(ControlsTest, PushButtonActsOnlyWhenPressedAndIsNeverTheDefault) {
  auto button = Add<PushButton>("DelEntryButton");
  int pressed = 0;
  button->Action = [&] { ++pressed; };
  button->SetCaption("R&D");
  button->SetEnabled(false);
  button->SetEnabled(true);
  EXPECT_EQ(pressed, 0);
  auto* b = static_cast<QPushButton*>(button->Widget());
  b->click();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(b->text().toStdString(), "R&&D") << "shown literally, no mnemonic";
  EXPECT_EQ(button->Caption(), "R&D");
  EXPECT_FALSE(b->isDefault());
  EXPECT_FALSE(b->autoDefault());
}

// The label uses plain text, so markup shows as characters. In the text area "\r", "\r\n" and "\n"
// each end a line: three breaks give four blocks, the last one empty, and the plain text reads
// back with "\n" only. The area is read-only. The text field keeps a 40000-character text whole
// and raises TextChange once for one SetText.
TEST_P(ControlsTest, TextsAreShownAsTheyAre) {
  auto label = Add<Label>("PlayerName0");
  label->SetText("<b>A&B</b>");
  auto* l = static_cast<QLabel*>(label->Widget());
  EXPECT_EQ(l->textFormat(), Qt::PlainText);
  EXPECT_EQ(l->text().toStdString(), "<b>A&B</b>");

  auto area = Add<TextArea>("EditField1");
  area->SetText("一行目\r二行目\r\n三行目\n");
  auto* e = static_cast<QPlainTextEdit*>(area->Widget());
  EXPECT_EQ(e->document()->blockCount(), 4);
  EXPECT_EQ(e->toPlainText().toStdString(), "一行目\n二行目\n三行目\n");
  EXPECT_TRUE(e->isReadOnly());

  auto field = Add<TextField>("EntryNameField");
  int changes = 0;
  field->TextChange = [&] { ++changes; };
  std::string longName(40000, 'x');
  field->SetText(longName);
  EXPECT_EQ(field->Text(), longName) << "no length limit";
  EXPECT_EQ(changes, 1);
  // It shows from its start, as it reads, not its tail.
  auto* line = static_cast<QLineEdit*>(field->Widget());
  // The cursor is left at 0 after SetText. grab() forces the line to be laid out, so the cursor
  // rectangle reflects where the text is drawn; a left edge within the first quarter of the width
  // means the start is shown.
  EXPECT_EQ(line->cursorPosition(), 0);
  line->grab();  // lays the text out where it shows
  EXPECT_LT(line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), line->width() / 4);
}

// A label shows a text wider than itself cut at the right, ending in "…", also after its size or
// font changed; Text() keeps the text whole. A text of several lines is shown as it is.
TEST_P(ControlsTest, ALabelCutsAWideTextToItsWidth) {
  // The name is built by repeating until it reaches at least 2000 bytes, far wider than the
  // 200-pixel label.
  auto label = Add<Label>("PlayerName0");
  auto* l = static_cast<QLabel*>(label->Widget());
  std::string name;
  while (name.size() < 2000) name += "鬼ごっこ";
  label->SetText(name);
  EXPECT_EQ(label->Text(), name);
  // Measures the shown text with the widget's current font against the control's Width(), so it
  // follows both bounds and text-size changes.
  const auto fits = [&] {
    return QFontMetricsF(l->font()).horizontalAdvance(l->text()) <= label->Width();
  };
  EXPECT_TRUE(l->text().endsWith(QStringLiteral("…")));
  EXPECT_TRUE(fits());
  // The shown length at 200 pixels is compared with the length after narrowing to 100, which must
  // cut more.
  const qsizetype at200 = l->text().size();
  label->SetBounds(10, 10, 100, 20);
  EXPECT_LT(l->text().size(), at200);
  EXPECT_TRUE(fits());
  label->SetTextSize(24);
  EXPECT_TRUE(fits());
  label->SetText("権兵衛");
  EXPECT_EQ(l->text(), QStringLiteral("権兵衛"));
  label->SetText(name + "\n" + name);
  EXPECT_EQ(l->text().toStdString(), name + "\n" + name);
}

// isVisibleTo the content widget judges visibility relative to the content, independent of whether
// the window is on screen, so it holds in both modes. Switching tabs hides the first page's
// control and shows the second's. SetValue(7) beyond three tabs is ignored, and captions keep
// their "&" as given.
TEST_P(ControlsTest, ControlsOnATabPageShowOnlyWithTheirTab) {
  auto tabs = Add<TabPanel>("TabPanel1");
  for (const char* caption : {"目的", "操作", "A&B"}) tabs->AddTab(caption);
  auto first = Add<TextArea>("EditField1");
  auto second = Add<TextArea>("EditField2");
  tabs->PlaceOnPanel(first, 0);
  tabs->PlaceOnPanel(second, 1);
  EXPECT_EQ(tabs->Value(), 0);
  EXPECT_TRUE(first->Widget()->isVisibleTo(window->ContentWidget()));
  EXPECT_FALSE(second->Widget()->isVisibleTo(window->ContentWidget()));
  tabs->SetValue(1);
  EXPECT_FALSE(first->Widget()->isVisibleTo(window->ContentWidget()));
  EXPECT_TRUE(second->Widget()->isVisibleTo(window->ContentWidget()));
  tabs->SetValue(7);
  EXPECT_EQ(tabs->Value(), 1);
  EXPECT_EQ(tabs->Caption(2), "A&B");
  EXPECT_EQ(tabs->TabCount(), 3);
}

// For a 40 by 20 rectangle, the corner pixels (0,0) and (39,19) must be the border colour and the
// middle pixel (20,10) the fill. grab() renders the widget even when the window is hidden.
TEST_P(ControlsTest, RectangleDrawsItsFillAndBorder) {
  auto rect = Add<Rectangle>("Rectangle1");
  rect->SetBounds(10, 10, 40, 20);
  rect->SetFillColor(Color(0xEE, 0xEE, 0xEE));
  rect->SetBorderColor(Color(0xBB, 0xBB, 0xBB));
  QImage img = rect->Widget()->grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0xBB, 0xBB, 0xBB));
  EXPECT_EQ(img.pixelColor(39, 19), QColor(0xBB, 0xBB, 0xBB));
  EXPECT_EQ(img.pixelColor(20, 10), QColor(0xEE, 0xEE, 0xEE));
}

// A window built hidden, as the roster window is at start-up.
class HiddenWindowTest : public GuiTest {
 protected:
  // Never parameterized: the 400 by 300 window is always built hidden, and Add takes explicit
  // bounds so position and stacking can be checked.
  void SetUp() override {
    window = std::make_shared<Window>();
    window->SetSize(400, 300);
    window->SetVisibleWhenBuilt(false);
    window->Construct();
  }
  template <class T>
  std::shared_ptr<T> Add(const std::string& name, int left, int top, int width, int height) {
    auto c = std::make_shared<T>();
    window->AddControl(c, name);
    c->SetBounds(left, top, width, height);
    return c;
  }
  std::shared_ptr<Window> window;
  // The handlers append to this list, so an empty list proves that no event was raised.
  std::vector<std::string> events;
};

// Every kind of state is set before any widget exists, and handlers are attached only afterwards.
// Show() must then make each widget as a child of the content widget, with the control's bounds
// and visibility, and raise nothing.
TEST_F(HiddenWindowTest, WidgetsAreMadeOnShowWithTheStateSetBeforeAndRaiseNothing) {
  auto frame = Add<Rectangle>("Frame", 0, 0, 400, 300);
  frame->SetFillColor(Color(0xEE, 0xEE, 0xEE));
  auto button = Add<PushButton>("Button", 10, 10, 60, 20);
  button->SetCaption("R&D");
  button->SetEnabled(false);
  button->SetBold(true);
  button->SetTextSize(12);
  auto check = Add<CheckBox>("Check", 80, 10, 60, 20);
  check->SetCaption("有効");
  check->SetValue(true);
  auto field = Add<TextField>("Field", 150, 10, 100, 22);
  field->SetText("権兵衛");
  auto popup = Add<PopupMenu>("Popup", 260, 10, 60, 20);
  for (const char* row : {"常", "出", "欠"}) popup->AddRow(row);
  popup->SetListIndex(1);
  auto list = Add<Listbox>("List", 10, 40, 200, 100);
  list->SetColumnCount(3);
  list->SetColumnWidths("40,*,30");
  list->SetHasHeading(true);
  list->SetHeading(1, "対戦相手");
  for (int r = 0; r < 60; ++r) {
    list->AddRow(std::to_string(r));
    list->SetCell(r, 2, "欠");
  }
  // Row 51 is selected and then row 0 is removed, so the selection becomes row 50 before any
  // handler is attached; the scroll check below uses row 50.
  list->SetListIndex(51);
  list->RemoveRow(0);
  auto hidden = Add<PushButton>("Hidden", 300, 200, 60, 20);
  hidden->SetVisible(false);
  hidden->SetTabStop(false);
  button->Action = [&] { events.push_back("button"); };
  check->Action = [&] { events.push_back("check"); };
  field->TextChange = [&] { events.push_back("field"); };
  popup->Change = [&] { events.push_back("popup"); };
  list->Change = [&] { events.push_back("list"); };
  for (int i = 0; i < window->ControlCount(); ++i) {
    // MadeWidget() does not create a widget, so this loop leaves every control unmade.
    EXPECT_EQ(window->ControlAt(i)->MadeWidget(), nullptr) << window->ControlAt(i)->Name;
  }

  window->Show();
  EXPECT_TRUE(events.empty());
  for (int i = 0; i < window->ControlCount(); ++i) {
    Control* c = window->ControlAt(i);
    QWidget* w = c->MadeWidget();
    ASSERT_NE(w, nullptr) << c->Name;
    EXPECT_EQ(w->parentWidget(), window->ContentWidget()) << c->Name;
    EXPECT_EQ(w->geometry(), QRect(c->Left(), c->Top(), c->Width(), c->Height())) << c->Name;
    EXPECT_EQ(w->isVisible(), c->Visible()) << c->Name;
  }
  auto* b = static_cast<QPushButton*>(button->MadeWidget());
  EXPECT_EQ(b->text().toStdString(), "R&&D");
  EXPECT_FALSE(b->isEnabled());
  EXPECT_TRUE(b->font().bold());
  EXPECT_EQ(b->font().pixelSize(), 12);
  EXPECT_FALSE(b->autoDefault());
  // SetTabStop(false) must clear TabFocus from the focus policy of a widget made later.
  EXPECT_EQ(hidden->MadeWidget()->focusPolicy() & Qt::TabFocus, 0);
  auto* k = static_cast<QCheckBox*>(check->MadeWidget());
  EXPECT_TRUE(k->isChecked());
  EXPECT_EQ(k->text().toStdString(), "有効");
  EXPECT_EQ(static_cast<QLineEdit*>(field->MadeWidget())->text().toStdString(), "権兵衛");
  auto* combo = static_cast<QComboBox*>(popup->MadeWidget());
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->itemText(2).toStdString(), "欠");
  auto* tree = static_cast<QTreeWidget*>(list->MadeWidget());
  ExpectWidgetShows(*list);
  EXPECT_FALSE(tree->header()->isHidden());
  EXPECT_EQ(tree->headerItem()->text(1).toStdString(), "対戦相手");
  // "40,*,30" fixes column 0 at 40 and makes column 1 stretch.
  EXPECT_EQ(tree->header()->sectionSize(0), 40);
  EXPECT_EQ(tree->header()->sectionResizeMode(1), QHeaderView::Stretch);
  QRect row = tree->visualItemRect(tree->topLevelItem(50));
  EXPECT_TRUE(tree->viewport()->rect().contains(row)) << "the selected row is scrolled into view";
  // Stacked in the order the controls were added: the frame lies beneath the button.
  EXPECT_EQ(window->ContentWidget()->childAt(15, 15), b);
  EXPECT_TRUE(events.empty());
}

// "Second" is added first but given tab index 1, and "First" index 0. Asking for First's widget
// makes Second's as well, and the focus chain runs First to Second, following tab index rather
// than the order of adding. "Off" loses tab focus but keeps click focus.
TEST_F(HiddenWindowTest, AskingForOneWidgetMakesTheWindowsWidgetsInTabOrder) {
  auto second = Add<TextField>("Second", 10, 40, 100, 22);
  auto first = Add<TextField>("First", 10, 10, 100, 22);
  auto off = Add<PushButton>("Off", 10, 70, 60, 20);
  second->SetTabIndex(1);
  first->SetTabIndex(0);
  off->SetTabStop(false);
  QWidget* from = first->Widget();
  EXPECT_NE(second->MadeWidget(), nullptr);
  EXPECT_EQ(from->nextInFocusChain(), second->MadeWidget());
  EXPECT_FALSE(off->MadeWidget()->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(off->MadeWidget()->focusPolicy() & Qt::ClickFocus);
  // Controls added from then on get their widgets at once.
  auto later = Add<CheckBox>("Later", 10, 100, 60, 20);
  EXPECT_NE(later->MadeWidget(), nullptr);
}

// Trace of user input: a click on row 1 gives "list 1". A click on header section 1 gives "sort 1"
// and leaves the rows unsorted. A click on the check box gives "check 1". Typing "ab" raises once
// per key. Down on the popup moves index 0 to 1. The button click comes last. Program changes then
// raise once each, and a cleared popup reports an empty Text(), hence "popup ".
TEST_F(HiddenWindowTest, UserInputThroughTheWidgetsChangesTheStateAndRaisesTheEvents) {
  auto list = Add<Listbox>("List", 10, 40, 200, 100);
  list->SetColumnCount(2);
  list->SetHasHeading(true);
  for (const char* name : {"A", "B", "C"}) list->AddRow(name);
  auto check = Add<CheckBox>("Check", 220, 10, 80, 20);
  check->SetCaption("有効");
  auto field = Add<TextField>("Field", 220, 40, 100, 22);
  auto popup = Add<PopupMenu>("Popup", 220, 70, 60, 20);
  for (const char* row : {"常", "出", "欠"}) popup->AddRow(row);
  popup->SetListIndex(0);
  auto button = Add<PushButton>("Button", 220, 100, 60, 20);
  list->Change = [&] { events.push_back("list " + std::to_string(list->ListIndex())); };
  list->SortColumn = [&](int c) {
    events.push_back("sort " + std::to_string(c));
    return true;
  };
  check->Action = [&] { events.push_back("check " + std::to_string(check->Value())); };
  field->TextChange = [&] { events.push_back("field " + field->Text()); };
  popup->Change = [&] { events.push_back("popup " + popup->Text()); };
  button->Action = [&] { events.push_back("button"); };
  // The window is shown before any input, so the widgets have their geometry for the clicks.
  window->Show();
  ASSERT_TRUE(events.empty());

  auto* tree = static_cast<QTreeWidget*>(list->Widget());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                    tree->visualItemRect(tree->topLevelItem(1)).center());
  QHeaderView* header = tree->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
  QTest::mouseClick(check->Widget(), Qt::LeftButton, {}, QPoint(8, 10));
  QTest::keyClicks(field->Widget(), "ab");
  QTest::keyClick(popup->Widget(), Qt::Key_Down);
  QTest::mouseClick(button->Widget(), Qt::LeftButton);
  EXPECT_EQ(events, (std::vector<std::string>{"list 1", "sort 1", "check 1", "field a", "field ab",
                                              "popup 出", "button"}));
  EXPECT_EQ(list->ListIndex(), 1);
  EXPECT_EQ(list->Cell(0, 0), "A") << "a heading click never sorts";
  EXPECT_TRUE(check->Value());
  EXPECT_EQ(field->Text(), "ab");
  EXPECT_EQ(popup->ListIndex(), 1);

  // The program's changes reach the widgets and raise their events once.
  events.clear();
  // Row 1 is the selected row, so removing it clears the selection and raises -1.
  list->RemoveRow(1);
  check->SetValue(false);
  field->SetText("c");
  popup->SetListIndex(-1);
  EXPECT_EQ(events, (std::vector<std::string>{"list -1", "check 0", "field c", "popup "}));
  EXPECT_TRUE(tree->selectedItems().isEmpty());
  EXPECT_FALSE(static_cast<QCheckBox*>(check->Widget())->isChecked());
  EXPECT_EQ(static_cast<QLineEdit*>(field->Widget())->text().toStdString(), "c");
  EXPECT_EQ(static_cast<QComboBox*>(popup->Widget())->currentIndex(), -1);
}

// Names the instances so reports read MadeWhenAdded (visible when built) or MadeOnDemand (hidden)
// instead of a bare bool.
std::string ModeName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "MadeWhenAdded" : "MadeOnDemand";
}
// ListboxTest has its own TEST_P tests, so it needs its own instantiation over both values.
INSTANTIATE_TEST_SUITE_P(Widgets, ControlsTest, ::testing::Bool(), ModeName);
INSTANTIATE_TEST_SUITE_P(Widgets, ListboxTest, ::testing::Bool(), ModeName);

}  // namespace
