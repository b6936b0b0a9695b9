#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <climits>
#include <memory>

#include "platform/Label.h"
#include "roster/GamePlayerEntryInterface.h"
#include "roster/GamePlayerRecordWindow.h"

namespace {

// A facade that answers given figures.
class FakeEntry : public GamePlayerEntryInterface {
 public:
  std::string CurrentPlayerName(int side) override { return side == 0 ? "太郎" : "花子"; }
  bool IsEntryEnable() override { return on; }
  int CurrentPlayerWin(int side) override { return side == 0 ? w0 : w1; }
  int CurrentPlayerDraw() override { return d; }
  bool on = true;
  int w0 = 0, w1 = 0, d = 0;
};

class RecordWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<GamePlayerRecordWindow>();
    window_->Construct();
  }
  void TearDown() override {
    window_->CloseWindow(true);
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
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
  struct Place {
    const char* name;
    int left, top, width, height, size;
    const char* text;
    Color color;
  };
  const Color black(0, 0, 0);
  const Place places[] = {
      {"PlayerName0", 0, 0, 125, 20, 12, "先手", black},
      {"PlayerName1", 148, 0, 125, 20, 12, "後手", black},
      {"RecordWin0", 0, 20, 100, 12, 9, "-", black},
      {"RecordDraw", 101, 20, 71, 12, 9, "-", black},
      {"RecordWin1", 173, 20, 100, 12, 9, "-", black},
      {"StaticText1", 126, 0, 21, 20, 12, "対", Color(0x33, 0x33, 0x33)},
  };
  ASSERT_EQ(window_->ControlCount(), 6);
  for (int i = 0; i < 6; ++i) {
    const Place& p = places[i];
    auto* label = dynamic_cast<Label*>(window_->ControlAt(i));
    ASSERT_TRUE(label) << p.name;
    EXPECT_EQ(label->Name, p.name);
    EXPECT_EQ((std::array{label->Left(), label->Top(), label->Width(), label->Height()}),
              (std::array{p.left, p.top, p.width, p.height}))
        << p.name;
    EXPECT_EQ(label->TextSize(), p.size) << p.name;
    EXPECT_EQ(label->Text(), p.text) << p.name;
    EXPECT_EQ(label->TextColor(), p.color) << p.name;
    EXPECT_EQ(label->Alignment(), TextAlign::Center) << p.name;
  }
  window_->UpdateData();  // no facade yet: nothing changes
  EXPECT_EQ(window_->PlayerName0().Text(), "先手");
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
  entry.on = false;
  window_->UpdateData();
  EXPECT_EQ(Texts(), (std::array<std::string, 5>{"太郎", "花子", "-", "-", "-"}));
}

TEST_F(RecordWindowTest, AFacadeWithoutRosterShowsQuestionMarks) {
  GamePlayerEntryInterface entry;
  window_->SetPlayerEntry(&entry);
  EXPECT_EQ(Texts(), (std::array<std::string, 5>{"?", "?", "-", "-", "-"}));
}

}  // namespace
