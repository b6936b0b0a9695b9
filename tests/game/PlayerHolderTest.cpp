/*
 * Tests PlayerHolder, the per-side control that keeps a player object of each type for its side of
 * a GameField. The fixture makes one holder per side on one board and counts each holder's menu
 * requests, and Kind turns a held player back into its type code by dynamic type. The tests cover
 * defaults, object reuse, ignored SetPlayer calls, menu requests and drawing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/Assets.h"
#include "game/GameField.h"
#include "game/HumanPlayer.h"
#include "game/MacPlayer1.h"
#include "game/MacPlayer2.h"
#include "game/MacPlayer3.h"
#include "game/PlayerHolder.h"

namespace {

class Holder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int side = 0; side < 2; ++side) {
      holders[side].SetBounds(0, 0, 30, 60);
      holders[side].Create(side, &field);
      // Counts requests per side and checks that the sender is this side's holder, so a holder
      // raising the other side's menu fails.
      holders[side].RequestMenu = [this, side](PlayerHolder& sender) {
        EXPECT_EQ(&sender, &holders[side]);
        ++menus[side];
      };
    }
  }

  // The kind of player object, as its type code.
  static int Kind(const std::shared_ptr<GamePlayer>& p) {
    // Codes follow SetPlayer's numbering: 0 HumanPlayer, 1 to 3 MacPlayer1 to MacPlayer3, and -1
    // any other type.
    if (dynamic_cast<HumanPlayer*>(p.get())) return 0;
    if (dynamic_cast<MacPlayer1*>(p.get())) return 1;
    if (dynamic_cast<MacPlayer2*>(p.get())) return 2;
    if (dynamic_cast<MacPlayer3*>(p.get())) return 3;
    return -1;
  }

  GameField field;
  PlayerHolder holders[2];
  int menus[2] = {0, 0};
};

TEST_F(Holder, DefaultsBySide) {
  EXPECT_EQ(holders[0].RefPlayer(), 3);
  EXPECT_EQ(Kind(holders[0].GetPlyer()), 3);
  EXPECT_EQ(holders[1].RefPlayer(), 0);
  EXPECT_EQ(Kind(holders[1].GetPlyer()), 0);
}

// Each kind is kept once per holder, bound to the board, and never shared between the sides.
TEST_F(Holder, KeepsOneObjectOfEachKindPerSideBoundToTheBoard) {
  std::shared_ptr<GamePlayer> seen[2][4];
  for (int type = 0; type < 4; ++type)
    for (int side = 0; side < 2; ++side) {
      holders[side].SetPlayer(type);
      seen[side][type] = holders[side].GetPlyer();
      EXPECT_EQ(Kind(seen[side][type]), type);
      EXPECT_EQ(holders[side].GetPlyer(), seen[side][type]);
    }
  for (int type = 0; type < 4; ++type) EXPECT_NE(seen[0][type], seen[1][type]) << "type " << type;
  holders[0].SetPlayer(1);
  holders[0].SetPlayer(0);
  holders[0].SetPlayer(1);
  EXPECT_EQ(holders[0].GetPlyer(), seen[0][1]);

  // Each player was made for field, so its Action reaches these hooks. The person (type 0) enables
  // input once and starts no timer, and each of types 1 to 3 starts one timer, so enables stays 1
  // while timers reaches 3.
  int enables = 0, timers = 0;
  field.OperationEnable = [&] { ++enables; };
  field.StartTimer = [&] { ++timers; };
  for (int type = 0; type < 4; ++type) {
    seen[1][type]->Action(1, 0, 48);
    EXPECT_EQ(enables, 1) << "type " << type;
    EXPECT_EQ(timers, type == 0 ? 0 : type) << "type " << type;
  }
}

TEST_F(Holder, ChangesOnlyWhileSelectableAndOnlyToAKnownType) {
  PlayerHolder& h = holders[1];
  const auto person = h.GetPlyer();
  // Out-of-range types leave both the type code and the held object unchanged.
  for (int type : {-1, 4, 100}) {
    h.SetPlayer(type);
    EXPECT_EQ(h.RefPlayer(), 0) << "type " << type;
    EXPECT_EQ(h.GetPlyer(), person) << "type " << type;
  }
  h.SetPlayer(2);
  EXPECT_EQ(h.RefPlayer(), 2);
  // With selection off SetPlayer is ignored, and turning selection back on does not apply the
  // ignored request.
  h.ArrowSelect(false);
  h.SetPlayer(1);
  EXPECT_EQ(h.RefPlayer(), 2);
  h.ArrowSelect(true);
  EXPECT_EQ(h.RefPlayer(), 2);
  EXPECT_EQ(Kind(h.GetPlyer()), 2);
}

TEST_F(Holder, ClickAsksForTheMenuOnlyWhileSelectable) {
  auto click = [](PlayerHolder& h) {
    h.DeliverMouseDown(10, 10);
    h.DeliverMouseUp(10, 10);
  };
  // The press asks for the menu, so menus[0] becomes 1, yet it returns false, so the holder takes
  // no drag or release.
  EXPECT_FALSE(holders[0].Event_MouseDown(10, 10));
  click(holders[1]);
  EXPECT_EQ(menus[0], 1);
  EXPECT_EQ(menus[1], 1);
  holders[0].ArrowSelect(false);
  EXPECT_FALSE(holders[0].Event_MouseDown(10, 10));
  click(holders[0]);
  EXPECT_EQ(menus[0], 1);
  holders[0].ArrowSelect(true);
  click(holders[0]);
  EXPECT_EQ(menus[0], 2);

  PlayerHolder unhandled;
  unhandled.SetBounds(0, 0, 30, 60);
  unhandled.Create(0, &field);
  EXPECT_FALSE(unhandled.Event_MouseDown(1, 1));
}

TEST_F(Holder, DrawsTheSidesPanelAndTheSelectedIcon) {
  const PicturePtr panels = PlayerDispPict();
  const PicturePtr icons = PlayerPict();
  ASSERT_TRUE(panels && icons);
  for (int side = 0; side < 2; ++side) {
    holders[side].SetPlayer(2);
    int checked = 0;
    for (int y = 0; y < 39; ++y)
      for (int x = 0; x < 30; ++x) {
        // Only pixels where the two side panels differ are checked, so a holder showing the other
        // side's panel fails.
        if (panels->Pixel(x, y) == panels->Pixel(30 + x, y)) continue;
        EXPECT_EQ(holders[side].SurfacePixel(x, y), panels->Pixel(30 * side + x, y))
            << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 0);
    checked = 0;
    // The type-2 icon is the third 20-row band of PlayerPict, shown at (5, 39). White pixels and
    // pixels equal to the type-1 band are skipped, so the check tells type 2 from type 1.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const Color icon = icons->Pixel(x, 40 + y);
        if (icon == Color(255, 255, 255) || icon == icons->Pixel(x, 20 + y)) continue;
        EXPECT_EQ(holders[side].SurfacePixel(5 + x, 39 + y), icon) << x << "," << y;
        ++checked;
      }
    EXPECT_GT(checked, 0);
  }
}

}  // namespace
