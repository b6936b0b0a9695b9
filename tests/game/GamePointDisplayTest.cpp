#include <gtest/gtest.h>

#include "foundation/Assets.h"
#include "game/GamePointDisplay.h"
#include "platform/Graphics.h"

namespace {

struct PipCase {
  int balance;
  int leftPips;     // pips in the first side's row
  int lastLeftX;    // left edge of that row's last pip; 0: no row
  int firstRightX;  // left edge of the second side's first pip; 0: no row
};

const PipCase kPipCases[] = {
    {0, 12, 95, 148}, {1, 13, 103, 156}, {-1, 11, 87, 140}, {11, 23, 183, 236}, {12, 24, 191, 0},
    {13, 24, 191, 0}, {40, 24, 191, 0},  {-11, 1, 7, 60},   {-12, 0, 0, 52},    {-13, 0, 0, 52},
};

class PointBar : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.SetBounds(0, 0, 251, 20);
    bar.Create();
    pip = PointDispPict();
    back = PointBarPict();
    ASSERT_TRUE(pip && back);
    pipColour = pip->Pixel(3, 3);
  }

  // A pip at x shows the pip's middle; a slot without one shows the bar.
  bool PipAt(int x) { return bar.SurfacePixel(x + 3, 9) == pipColour; }

  void ExpectLayout(const PipCase& c) {
    for (int i = 0; i < 24; ++i) {
      const bool left = i < c.leftPips;
      const int x = left ? 8 * i + 7 : 8 * i + 52;
      EXPECT_TRUE(PipAt(x)) << "balance " << c.balance << " pip " << i << " at " << x;
    }
    // The 45 px gap between the rows shows the bar alone.
    for (int x = 8 * c.leftPips + 7; x < 8 * c.leftPips + 52; ++x) {
      EXPECT_EQ(bar.SurfacePixel(x, 9), back->Pixel(x, 9)) << "balance " << c.balance << " x " << x;
    }
    if (c.leftPips > 0) {
      EXPECT_TRUE(PipAt(c.lastLeftX));
    }
    if (c.leftPips < 24) {
      EXPECT_TRUE(PipAt(c.firstRightX));
      EXPECT_TRUE(PipAt(236));
    }
  }

  GamePointDisplay bar;
  PicturePtr pip, back;
  Color pipColour;
};

TEST_F(PointBar, PlacesThePipsByTheBalance) {
  ASSERT_NE(pipColour, Color(255, 255, 255));
  for (const auto& c : kPipCases) {
    bar.SetValue(c.balance);
    ExpectLayout(c);
  }
}

TEST_F(PointBar, PaintShowsTheEvenBarAfterCreate) {
  bar.Refresh();
  ExpectLayout(kPipCases[0]);
}

TEST_F(PointBar, SettingTheSameValueRedraws) {
  bar.SetValue(3);
  bar.Graphics().ForeColor = Color(0, 0, 0);
  bar.Graphics().FillRect(0, 0, 251, 20);
  bar.SetValue(3);
  ExpectLayout({3, 15, 119, 172});
}

}  // namespace
