/*
 * Checks the record window that shows two players' names with their wins and draws against each
 * other. The tests cover its build (hidden, six centred labels in a fixed order), its two-row
 * layout, and the texts it takes from a GamePlayerEntryInterface. FakeEntry answers from public
 * fields that a test sets before calling UpdateData. SetPlayerEntry hands the facade to the
 * window, which reads names, the switch, the wins per side and the draws from it. Each test gets a
 * freshly built window, and TearDown drains events after dropping it.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "platform/Label.h"
#include "platform/TextWidth.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerRecordWindow.h"
#include "tests/support/Layout.h"
#include "tests/support/TestSupport.h"

namespace {

// A facade that answers given figures.
class FakeEntry : public GamePlayerEntryInterface {
 public:
  // Side 0's name comes from name0 so a test can lengthen it; side 1 always answers 花子, which the
  // long-name test checks is shown uncut.
  std::string CurrentPlayerName(int side) override { return side == 0 ? name0 : "花子"; }
  // When false, the window is expected to show dashes in all three record labels, whatever the
  // counts hold.
  bool IsEntryEnable() override { return on; }
  int CurrentPlayerWin(int side) override { return side == 0 ? w0 : w1; }
  int CurrentPlayerDraw() override { return d; }
  bool on = true;
  int w0 = 0, w1 = 0, d = 0;
  std::string name0 = "太郎";
};

class RecordWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<GamePlayerRecordWindow>();
    window_->Construct();
  }
  // Windows are closed before the pointer is released, then pending events run, so anything the
  // close posted is handled before the next test builds its window.
  void TearDown() override {
    CloseEveryWindow();
    window_.reset();
    RunPendingEvents();
  }
  // Gathers the five labels UpdateData writes (both names, then side 0 wins, draws, side 1 wins)
  // so one comparison covers a whole case; StaticText1 is left out because its text never changes.
  std::array<std::string, 5> Texts() {
    return {window_->PlayerName0().Text(), window_->PlayerName1().Text(),
            window_->RecordWin0().Text(), window_->RecordDraw().Text(),
            window_->RecordWin1().Text()};
  }
  std::shared_ptr<GamePlayerRecordWindow> window_;
};

TEST_F(RecordWindowTest, IsBuiltHiddenWithItsSixLabels) {
  EXPECT_FALSE(window_->Visible());
  EXPECT_EQ(window_->Title(), "対戦成績");
  EXPECT_EQ(window_->Frame(), Window::FloatingFrame);
  EXPECT_EQ(window_->Width(), 273);
  EXPECT_EQ(window_->Height(), 35);
  EXPECT_TRUE(window_->HasBackColor());
  EXPECT_EQ(window_->BackColor(), Color(0xFF, 0xCC, 0x66));
  struct Look {
    const char* name;
    int size;
    const char* text;
    Color color;
  };
  const Color black(0, 0, 0);
  const Look looks[] = {
      {"PlayerName0", 12, "先手", black}, {"PlayerName1", 12, "後手", black},
      {"RecordWin0", 9, "-", black},      {"RecordDraw", 9, "-", black},
      {"RecordWin1", 9, "-", black},      {"StaticText1", 12, "対", Color(0x33, 0x33, 0x33)},
  };
  // ControlAt follows construction order, so the table's order is also the order in which the
  // labels must be added; the assert stops the loop from indexing past a shorter list.
  ASSERT_EQ(window_->ControlCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const Look& l = looks[i];
    auto* label = dynamic_cast<Label*>(window_->ControlAt(i));
    ASSERT_TRUE(label) << l.name;
    EXPECT_EQ(label->Name, l.name);
    EXPECT_EQ(label->TextSize(), l.size) << l.name;
    EXPECT_EQ(label->Text(), l.text) << l.name;
    EXPECT_EQ(label->TextColor(), l.color) << l.name;
    EXPECT_EQ(label->Alignment(), TextAlign::Center) << l.name;
  }
  window_->UpdateData();  // no facade yet: nothing changes
  EXPECT_EQ(window_->PlayerName0().Text(), "先手");
}

// The top row reads: the first side's player, 対, the second side's player; the row beneath: the
// first side's wins, the draws, the second side's wins. Each row spans the window and is the same
// seen from either side.
TEST_F(RecordWindowTest, TheLabelsFormTwoRowsThatReadFromTheFirstSideToTheSecond) {
  // An empty vector is compared rather than a count, so any faults LayoutFaults lists are printed
  // in the failure.
  EXPECT_EQ(LayoutFaults(*window_), std::vector<std::string>{});
  const int width = window_->Width();
  const std::vector<std::vector<Label*>> rows = {
      {&window_->PlayerName0(), &window_->StaticText1(), &window_->PlayerName1()},
      {&window_->RecordWin0(), &window_->RecordDraw(), &window_->RecordWin1()}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row[1]->Name);
    const Box first = BoxOf(*row[0]), middle = BoxOf(*row[1]), second = BoxOf(*row[2]);
    EXPECT_LE(first.right, middle.left);
    EXPECT_LE(middle.right, second.left);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(second.right, width);
    // With first.left at 0 and second.right at width, these sums demand mirror images: in a
    // 273-wide window a first label ending at 120 needs the second to start at 153, and a middle
    // label from 120 to 153 sums to 273.
    EXPECT_EQ(first.left + second.right, width) << "the sides are not alike";
    EXPECT_EQ(first.right + second.left, width) << "the sides are not alike";
    EXPECT_EQ(middle.left + middle.right, width) << "the middle label is off the middle";
    for (const Box& b : {first, middle, second}) {
      EXPECT_EQ(b.top, first.top);
      EXPECT_EQ(b.bottom, first.bottom);
    }
  }
  // Only the first column is compared, because every label in a row shares its top and bottom, as
  // checked just above.
  EXPECT_LE(BoxOf(window_->PlayerName0()).bottom, BoxOf(window_->RecordWin0()).top);
}

TEST_F(RecordWindowTest, ShowsWinsWithTruncatedRatesAndDraws) {
  struct Case {
    int w0, w1, d;
    const char* win0;
    const char* draw;
    const char* win1;
  };
  FakeEntry entry;
  window_->SetPlayerEntry(&entry);
  // The rate is wins over wins, the other side's wins and draws, truncated: 3, 1 and 2 give 3/6 =
  // 50% and 1/6 = 16%. With no games the rate is left off, but draws alone show 0%. The INT_MAX
  // pair must still read 50%, so the sum of two maximal counts must not wrap.
  for (const Case& c :
       {Case{0, 0, 0, "0 勝", "-", "0 勝"}, Case{3, 1, 0, "3 勝（75%）", "-", "1 勝（25%）"},
        Case{3, 1, 2, "3 勝（50%）", "2 引分", "1 勝（16%）"},
        Case{1, 2, 0, "1 勝（33%）", "-", "2 勝（66%）"},
        Case{0, 0, 1, "0 勝（0%）", "1 引分", "0 勝（0%）"},
        Case{INT_MAX, INT_MAX, 0, "2147483647 勝（50%）", "-", "2147483647 勝（50%）"}}) {
    entry.w0 = c.w0;
    entry.w1 = c.w1;
    entry.d = c.d;
    window_->UpdateData();
    EXPECT_EQ(Texts(), (std::array<std::string, 5>{"太郎", "花子", c.win0, c.draw, c.win1}))
        << c.w0 << " " << c.w1 << " " << c.d;
  }
  // Turning the switch off blanks the records to dashes, while the names still come from the
  // facade.
  entry.on = false;
  window_->UpdateData();
  EXPECT_EQ(Texts(), (std::array<std::string, 5>{"太郎", "花子", "-", "-", "-"}));
}

// A name as long as a roster may hold is shown cut to its label as the lists and menus cut it
// (a right-to-left one with its "…" at its left there too); the label keeps it whole, and the
// other side's name shows as it is.
TEST_F(RecordWindowTest, ALongNameIsShownCutToItsLabel) {
  FakeEntry entry;
  // size() counts bytes, so each name stops at the first repetition that reaches 2000 bytes of
  // UTF-8, not 2000 characters.
  for (const char* part : {"鬼ごっこ", "שלום עולם "}) {
    entry.name0.clear();
    while (entry.name0.size() < 2000) entry.name0 += part;
    // No UpdateData is called, so SetPlayerEntry alone must push the new name into the labels.
    window_->SetPlayerEntry(&entry);
    Label& name0 = window_->PlayerName0();
    EXPECT_EQ(name0.Text(), entry.name0);
    const auto* shown = static_cast<QLabel*>(name0.Widget());
    const QFontMetricsF metrics(shown->font());
    // The expected text comes from the same FitToWidth used elsewhere, over the label's width less
    // the QLabel margin on both sides.
    EXPECT_EQ(shown->text(), FitToWidth(entry.name0, metrics, name0.Width() - 2 * shown->margin()));
    EXPECT_TRUE(shown->text().contains(QStringLiteral("…"))) << shown->text().toStdString();
    // The advance is checked against the full label width, a looser bound than the width
    // FitToWidth was given.
    EXPECT_LE(metrics.horizontalAdvance(shown->text()), name0.Width());
    EXPECT_EQ(static_cast<QLabel*>(window_->PlayerName1().Widget())->text(),
              QStringLiteral("花子"));
  }
}

// The base interface's own answers must yield ? for both names and dashes for every record.
TEST_F(RecordWindowTest, AFacadeWithoutRosterShowsQuestionMarks) {
  GamePlayerEntryInterface entry;
  window_->SetPlayerEntry(&entry);
  EXPECT_EQ(Texts(), (std::array<std::string, 5>{"?", "?", "-", "-", "-"}));
}

}  // namespace
