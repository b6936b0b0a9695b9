#include <gtest/gtest.h>

#include "platform/Graphics.h"
#include "platform/Text.h"
#include "tests/game/GameFieldFixture.h"

namespace {

struct Sprite {
  int side;
  bool toMove;
  int x, y;
};

// The board as it should look: the field, the sprites in drawing order, an optional overlay
// picture centred on it.
PicturePtr Expected(std::initializer_list<Sprite> sprites, const PicturePtr& winner = nullptr) {
  auto pic = std::make_shared<Picture>(GameField::kBoardSize, GameField::kBoardSize, 32);
  Graphics& g = pic->Graphics();
  g.DrawPicture(FieldPict(), 0, 0);
  for (const Sprite& s : sprites) {
    g.DrawPicture(CellPict(), s.x, s.y, 29, 29, s.toMove ? 29 : 0, 29 * s.side, 29, 29);
  }
  if (winner) {
    g.DrawPicture(winner, (GameField::kBoardSize - winner->Width()) / 2,
                  (GameField::kBoardSize - winner->Height()) / 2);
  }
  return pic;
}

// Pixels of the rectangle that differ between two pictures.
int Diff(const Picture& a, const Picture& b, int x0 = 0, int y0 = 0, int w = GameField::kBoardSize,
         int h = GameField::kBoardSize) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) n += !(a.Pixel(x, y) == b.Pixel(x, y));
  }
  return n;
}

class BoardDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FieldPict(), nullptr);
    ASSERT_NE(CellPict(), nullptr);
    ASSERT_NE(Winner0Pict(), nullptr);
    ASSERT_NE(Winner1Pict(), nullptr);
  }
  BeepCounter beeps;  // the redraws below go through refused operations
  Board b;
  TestField& f = b.field;
};

TEST_F(BoardDrawing, TheIdleBoardShowsBothOniRestingInTheMiddleRow) {
  EXPECT_EQ(Diff(*f.BackPicture, *Expected({{0, false, 40, 112}, {1, false, 184, 112}})), 0);
  // A refresh copies the buffer onto the control whole.
  f.RefreshPicture();
  int off = 0;
  for (int y = 0; y < GameField::kBoardSize; ++y) {
    for (int x = 0; x < GameField::kBoardSize; ++x) {
      off += !(f.SurfacePixel(x, y) == f.BackPicture->Pixel(x, y));
    }
  }
  EXPECT_EQ(off, 0);
}

TEST_F(BoardDrawing, APaintCopiesTheLastPictureWithoutRebuildingIt) {
  f.RefreshPicture();
  f.PositionIndex = {0, 48};  // not drawn until the next MakePicture
  f.makes = 0;
  f.Refresh();
  EXPECT_EQ(f.makes, 0);
  EXPECT_EQ(f.SurfacePixel(40 + 14, 112 + 14), f.BackPicture->Pixel(40 + 14, 112 + 14));
  EXPECT_EQ(Diff(*f.BackPicture, *Expected({{0, false, 40, 112}, {1, false, 184, 112}})), 0);
}

TEST_F(BoardDrawing, TheStartShowsTheBannerUntilTheFirstStep) {
  auto p0 = ScriptedPlayer::Make(&f, "0", nullptr, false);
  auto p1 = ScriptedPlayer::Make(&f, "1", nullptr, false);
  f.GameStart(p0, "Aka", p1, "Ao");
  const Picture& pic = *f.BackPicture;
  const PicturePtr plain = Expected({{0, true, 4, 4}, {1, false, 220, 220}});

  // The start cells stay free of the strips.
  EXPECT_EQ(Diff(pic, *plain, 1, 1, 35, 35), 0);
  EXPECT_EQ(Diff(pic, *plain, 217, 217, 35, 35), 0);
  const Color red = RGB(255, 204, 204), blue = RGB(204, 204, 255), black = RGB(0, 0, 0);
  for (int x = 37; x < 252; ++x) {
    EXPECT_EQ(pic.Pixel(x, 1), red) << x;
    EXPECT_EQ(pic.Pixel(x, 35), red) << x;
  }
  for (int x = 1; x < 216; ++x) {
    EXPECT_EQ(pic.Pixel(x, 217), blue) << x;
    EXPECT_EQ(pic.Pixel(x, 251), blue) << x;
  }
  // Side 0's text starts at x 40, side 1's ends at x 214.
  int minX0 = 999, minX1 = 999, maxX1 = -1;
  for (int y = 1; y < 36; ++y) {
    for (int x = 37; x < 252; ++x) {
      if (pic.Pixel(x, y) == black) minX0 = std::min(minX0, x);
    }
  }
  for (int y = 217; y < 252; ++y) {
    for (int x = 1; x < 216; ++x) {
      if (pic.Pixel(x, y) == black) {
        minX1 = std::min(minX1, x);
        maxX1 = std::max(maxX1, x);
      }
    }
  }
  EXPECT_GE(minX0, 40);
  EXPECT_LE(minX0, 46);
  EXPECT_LE(maxX1, 214);
  EXPECT_GE(maxX1, 205);
  EXPECT_LT(minX1, maxX1);

  f.GameFirstStep();
  EXPECT_EQ(Diff(*f.BackPicture, *plain), 0);
}

TEST_F(BoardDrawing, BannerNamesAreSmoothedWhileTheBoardKeepsItsRenderer) {
  auto p0 = ScriptedPlayer::Make(&f, "0", nullptr, false);
  auto p1 = ScriptedPlayer::Make(&f, "1", nullptr, false);
  f.GameStart(p0, "強鬼", p1, "強Mac");
  const Picture& pic = *f.BackPicture;
  // Without anti-aliasing a name is only black on its strip; smooth kanji have edges in between.
  struct Strip {
    int x, y, w, h;
    Color fill;
  };
  const Strip strips[] = {{40, 5, 100, 28, RGB(255, 204, 204)},
                          {100, 221, 114, 28, RGB(204, 204, 255)}};
  for (const Strip& s : strips) {
    int edges = 0;
    for (int y = s.y; y < s.y + s.h; ++y) {
      for (int x = s.x; x < s.x + s.w; ++x) {
        const Color c = pic.Pixel(x, y);
        edges += !(c == s.fill) && !(c == RGB(0, 0, 0));
      }
    }
    EXPECT_GT(edges, 20) << "strip at y " << s.y;
  }
  EXPECT_TRUE(f.BackPicture->Graphics().UseOldRenderer)
      << "the rest of the board is drawn as before";
}

TEST_F(BoardDrawing, StackedOniShowTheLowerTwoPixelsDownAndTheUpperOneUp) {
  struct Case {
    int prior, playerIndex;
    std::vector<Sprite> want;
  };
  const Case cases[] = {
      // side 1 on side 0 on cell 24 during side 1's turn
      {1, 1, {{0, false, 112, 114}, {1, true, 112, 111}}},
      {0, 0, {{1, false, 112, 114}, {0, true, 112, 111}}},
      // after the game both rest, still stacked
      {0, -1, {{1, false, 112, 114}, {0, false, 112, 111}}},
  };
  for (const Case& c : cases) {
    f.PositionIndex = {24, 24};
    f.PositionPrior = c.prior;
    f.PlayerIndex = c.playerIndex;
    f.GameOperate(7);  // refused: a plain redraw (and a beep)
    const PicturePtr want = Expected({c.want[0], c.want[1]});
    EXPECT_EQ(Diff(*f.BackPicture, *want), 0) << "prior " << c.prior;
  }
}

TEST_F(BoardDrawing, SideByTheSideToMoveWearsItsToMoveSprite) {
  f.PositionIndex = {10, 17};
  f.PositionPrior = -1;
  for (int side : {0, 1}) {
    f.PlayerIndex = side;
    f.GameOperate(9);
    EXPECT_EQ(Diff(*f.BackPicture, *Expected({{0, side == 0, 112, 40}, {1, side == 1, 112, 76}})),
              0);
  }
}

TEST_F(BoardDrawing, TheWinnerPictureFollowsTheBalancesSign) {
  for (int point : {12, 13, -12, -13}) {
    f.GamePoint = point;
    f.PositionIndex = {23, 24};
    f.PositionPrior = -1;
    f.IsGameEnding = true;
    f.PlayerIndex = -1;
    f.GameReset();  // clears the end pause: no winner shown
    EXPECT_EQ(Diff(*f.BackPicture, *Expected({{0, false, 76, 112}, {1, false, 112, 112}})), 0);
    f.IsGameEnding = true;
    f.GameOperate(9);  // a redraw
    const PicturePtr winner = point > 0 ? Winner0Pict() : Winner1Pict();
    const PicturePtr other = point > 0 ? Winner1Pict() : Winner0Pict();
    EXPECT_EQ(Diff(*f.BackPicture, *Expected({{0, false, 76, 112}, {1, false, 112, 112}}, winner)),
              0)
        << point;
    EXPECT_GT(Diff(*f.BackPicture, *Expected({{0, false, 76, 112}, {1, false, 112, 112}}, other)),
              0)
        << point;
  }
}

// Ten pixels a character; a character named in wide takes 300.
std::function<double(const std::string&)> FixedFont(const std::string& wide = "") {
  return [wide](const std::string& s) {
    double w = 0;
    for (int i = 1; i <= Len(s); ++i) w += Mid(s, i, 1) == wide ? 300 : 10;
    return w;
  };
}

TEST(BoardBanner, NamesAreCutByWholeCharactersToFit) {
  const std::string x20(20, 'x'), x21(21, 'x'), x18(18, 'x');
  std::string oni25, oni18;
  for (int i = 0; i < 25; ++i) oni25 += "鬼";
  for (int i = 0; i < 18; ++i) oni18 += "鬼";
  struct Case {
    std::string name, wide, want;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Taro", "", "Taro"},
      {x20, "", x20},             // 200 + the arrow: exactly 210 fits
      {x21, "", x18 + ".."},      // cut so that text, ".." and arrow are 210
      {oni25, "", oni18 + ".."},  // never inside a character
      {"WWW", "W", "W.."},        // the first character stays, however wide
      {"aW", "W", "a.."},
  };
  for (int side : {0, 1}) {
    for (const Case& c : cases) {
      EXPECT_EQ(TestField::FitBannerName(c.name, side, FixedFont(c.wide)), c.want)
          << "side " << side << " name " << c.name;
    }
  }
}

// A name as long as the roster shows one (kilobytes) is cut with a few measurements, not one per
// character dropped: each measures the whole text again.
TEST(BoardBanner, ALongNameIsCutWithFewMeasurements) {
  int measured = 0;
  const auto counting = [&](const std::string& s) {
    ++measured;
    return 10.0 * Len(s);
  };
  EXPECT_EQ(TestField::FitBannerName(std::string(5000, 'x'), 0, counting),
            std::string(18, 'x') + "..");
  EXPECT_LE(measured, 20);
}

TEST(BoardBanner, CutNamesFitTheRealFont) {
  Picture pic(253, 253, 32);
  Graphics& g = pic.Graphics();
  g.TextSize = 12;
  g.Bold = true;
  auto width = [&g](const std::string& s) { return g.StringWidth(s); };
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "赤鬼";
  const std::string cut0 = TestField::FitBannerName(longName, 0, width);
  const std::string cut1 = TestField::FitBannerName(longName, 1, width);
  EXPECT_LE(g.StringWidth("←" + cut0), 210.0);
  EXPECT_LE(g.StringWidth(cut1 + "→"), 210.0);
  EXPECT_EQ(Right(cut0, 2), "..");
  EXPECT_GT(Len(cut0), 3);
  // One more character would not have fitted.
  const std::string kept = Left(cut0, Len(cut0) - 2);
  EXPECT_GT(g.StringWidth(Left(longName, Len(kept) + 1) + "←.."), 210.0);
}

}  // namespace
