#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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

// A window holding the controls under test, as the roster window holds its own.
class ControlsTest : public GuiTest {
 protected:
  void SetUp() override {
    window = std::make_shared<Window>();
    window->SetSize(300, 200);
    window->Construct();
  }
  template <class T>
  std::shared_ptr<T> Add(const std::string& name) {
    auto c = std::make_shared<T>();
    window->AddControl(c, name);
    c->SetBounds(10, 10, 200, 120);
    return c;
  }
  std::shared_ptr<Window> window;
};

class ListboxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    list = Add<Listbox>("PlayerEntryBox");
    list->SetColumnCount(2);
    for (const char* name : {"権兵衛", "A", "B", "C"}) {
      list->AddRow(name);
      list->SetCell(list->LastIndex(), 1, "欠");
    }
    list->Change = [this] { changes.push_back(list->ListIndex()); };
  }
  std::shared_ptr<Listbox> list;
  std::vector<int> changes;
};

TEST_F(ListboxTest, ProgrammaticSelectionRaisesChangeAtOnceAndOnlyOnAChange) {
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
}

TEST_F(ListboxTest, RemovingTheSelectedRowRaisesChangeAndLeavesNoSelection) {
  list->SetListIndex(2);
  changes.clear();
  list->RemoveRow(0);  // the selected player moves up a row but stays selected
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(list->ListIndex(), 1);
  EXPECT_EQ(list->Cell(1, 0), "B");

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
}

TEST_F(ListboxTest, AChangeMadeInsideAHandlerRunsItsHandlerBeforeTheFirstGoesOn) {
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

TEST_F(ListboxTest, CellsReadAndWriteWithinTheListOnly) {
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
}

TEST_F(ListboxTest, HeadingClicksRaiseSortColumnAndNeverSort) {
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

TEST_F(ControlsTest, ColumnWidthsGiveFixedColumnsAndTheRestToTheOthers) {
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
    auto list = Add<Listbox>("L");
    list->SetColumnCount(c.columns);
    list->SetColumnWidths(c.widths);
    QHeaderView* h = static_cast<QTreeWidget*>(list->Widget())->header();
    for (int i = 0; i < c.columns; ++i) {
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

TEST_F(ControlsTest, PopupMenuAddsRowsWithoutSelectingAndReportsEveryChange) {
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

TEST_F(ControlsTest, CheckBoxActionRunsOnEveryChangeByUserOrProgram) {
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

TEST_F(ControlsTest, PushButtonActsOnlyWhenPressedAndIsNeverTheDefault) {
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

TEST_F(ControlsTest, TextsAreShownAsTheyAre) {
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
}

TEST_F(ControlsTest, ControlsOnATabPageShowOnlyWithTheirTab) {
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

TEST_F(ControlsTest, RectangleDrawsItsFillAndBorder) {
  auto rect = Add<Rectangle>("Rectangle1");
  rect->SetBounds(10, 10, 40, 20);
  rect->SetFillColor(Color(0xEE, 0xEE, 0xEE));
  rect->SetBorderColor(Color(0xBB, 0xBB, 0xBB));
  QImage img = rect->Widget()->grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 0), QColor(0xBB, 0xBB, 0xBB));
  EXPECT_EQ(img.pixelColor(39, 19), QColor(0xBB, 0xBB, 0xBB));
  EXPECT_EQ(img.pixelColor(20, 10), QColor(0xEE, 0xEE, 0xEE));
}

}  // namespace
