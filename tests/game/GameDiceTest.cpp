/*
 * Checks GameDice's roll. DiceStart uses one random draw to place the die near one end of its tray
 * and asks for a timer. Each answering DiceStep moves it ten pixels toward the middle, draws a new
 * face, rebuilds the picture and asks again. The step that finds it strictly within 25 of 125
 * draws nothing and hands the shown face to the field's DiceResult. Rnd is scripted, and timer
 * requests and picture rebuilds are counted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/Assets.h"
#include "game/GameDice.h"
#include "game/GameField.h"
#include "tests/support/TestSupport.h"

namespace {

// A board that only takes the die's result.
class FaceField : public GameField {
 public:
  std::vector<int> faces;
  void DiceResult(int face) override { faces.push_back(face); }
};

class ProbeDice : public GameDice {
 public:
  using GameDice::DicePosition;
  using GameDice::ItsValue;
  int makes = 0;

 protected:
  void MakePicture() override {
    ++makes;
    GameDice::MakePicture();
  }
};

// The Rnd value that gives r = Floor(Rnd * 10000).
double R(int r) { return (r + 0.5) / 10000.0; }

class Dice : public ::testing::Test {
 protected:
  void SetUp() override {
    dice.SetBounds(0, 0, 251, 30);
    dice.Create(&field);
    // Records the request instead of arming a timer; Drain answers each one.
    dice.StartTimer = [this](GameDice& sender) {
      EXPECT_EQ(&sender, &dice);
      ++timers;
    };
  }

  // Answers every StartTimer with one DiceStep, as the owner's timer does; the moving frames.
  int Drain() {
    int frames = 0;
    while (timers > 0) {
      --timers;
      const int before = dice.DicePosition;
      dice.DiceStep();
      if (dice.DicePosition != before) ++frames;
    }
    return frames;
  }

  FaceField field;
  ProbeDice dice;
  int timers = 0;
};

struct StartCase {
  int side;
  int r;
  int position;
};

TEST_F(Dice, StartsAtTheMoversEndWithOneDrawAndAskForAFrame) {
  // Side 0 starts at 23 plus r mod 11 and any other side at 229 plus r mod 11: 9999 mod 11 is 0,
  // giving 23, and side -1 with r 4 gives 233.
  const StartCase cases[] = {
      {0, 0, 23},  {0, 5, 28},  {0, 10, 33},  {0, 9999, 23}, {0, 9998, 33},
      {1, 0, 229}, {1, 5, 234}, {1, 10, 239}, {5, 10, 239},  {-1, 4, 233},
  };
  dice.ItsValue = 4;
  for (const auto& c : cases) {
    ScriptedRandom random({R(c.r)});
    const int makes = dice.makes;
    dice.DiceStart(c.side);
    EXPECT_EQ(dice.DicePosition, c.position) << "side " << c.side << " r " << c.r;
    EXPECT_EQ(random.Drawn(), 1u);
    EXPECT_EQ(timers, 1);
    // The previous roll's face stays on view until the first frame.
    EXPECT_EQ(dice.ItsValue, 4);
    EXPECT_EQ(dice.makes, makes);
    timers = 0;
  }
}

struct RollCase {
  int side;
  int start;
  int frames;
  int end;
};

// Every frame draws one face; the stopping step draws nothing and hands the last face over.
TEST_F(Dice, RollsTowardTheMiddleOneFacePerFrameAndReportsTheLastFace) {
  // From 33, side 0 steps 43 … 103 in seven frames and stops at 103; from 30 it passes 100 and
  // stops at 110.
  const RollCase cases[] = {
      {0, 33, 7, 103},  {0, 31, 7, 101},  {0, 30, 8, 110},  {0, 23, 8, 103},
      {1, 229, 8, 149}, {1, 230, 9, 140}, {1, 239, 9, 149},
  };
  for (const auto& c : cases) {
    std::vector<double> script{R(c.start - (c.side == 0 ? 23 : 229))};
    int lastFace = 0;
    for (int i = 0; i < c.frames; ++i) {
      // 9990 is 6 × 1665, so r = 9990 + face - 1 gives exactly that face; the +5 mod 6 makes each
      // face differ from the one before.
      lastFace = (i * 5 + c.start) % 6 + 1;
      script.push_back(R(9990 + lastFace - 1));
    }
    ScriptedRandom random(script);
    field.faces.clear();
    dice.DiceStart(c.side);
    ASSERT_EQ(dice.DicePosition, c.start);
    EXPECT_EQ(Drain(), c.frames) << "start " << c.start;
    EXPECT_EQ(dice.DicePosition, c.end) << "start " << c.start;
    EXPECT_EQ(random.Drawn(), script.size()) << "start " << c.start;
    EXPECT_EQ(field.faces, std::vector<int>{lastFace}) << "start " << c.start;
  }
}

TEST_F(Dice, FaceIsTheRemainderOfSixPlusOne) {
  const int r[] = {0, 5, 6, 11, 9995, 9999};
  // The face is r mod 6 plus 1, so 9995 gives 6 and 9999 gives 4.
  const int face[] = {1, 6, 1, 6, 6, 4};
  for (int i = 0; i < 6; ++i) {
    ScriptedRandom random({R(r[i])});
    dice.DicePosition = 50;
    dice.DiceStep();
    EXPECT_EQ(dice.ItsValue, face[i]) << "r " << r[i];
  }
}

struct EdgeCase {
  int position;
  bool stops;
  int after;
};

TEST_F(Dice, StopsStrictlyWithin25OfTheMiddle) {
  // Both 100 and 150 keep moving, and the direction follows the side of the middle: +10 at 100,
  // -10 at 150.
  const EdgeCase cases[] = {
      {100, false, 110}, {101, true, 101}, {125, true, 125}, {149, true, 149}, {150, false, 140},
  };
  for (const auto& c : cases) {
    ScriptedRandom random(c.stops ? std::vector<double>{} : std::vector<double>{R(1)});
    dice.DicePosition = c.position;
    dice.ItsValue = 5;
    field.faces.clear();
    timers = 0;
    const int makes = dice.makes;
    dice.DiceStep();
    EXPECT_EQ(dice.DicePosition, c.after) << "position " << c.position;
    EXPECT_EQ(random.Drawn(), c.stops ? 0u : 1u) << "position " << c.position;
    EXPECT_EQ(timers, c.stops ? 0 : 1) << "position " << c.position;
    EXPECT_EQ(dice.makes - makes, c.stops ? 0 : 1) << "position " << c.position;
    EXPECT_EQ(field.faces, c.stops ? std::vector<int>{5} : std::vector<int>{})
        << "position " << c.position;
  }
}

TEST_F(Dice, ReportsNoFaceAfterCreateAndAfterClear) {
  // Right after Create a step stops at once with face 0; DiceClear also resets the face and puts
  // the die at 70.
  dice.DiceStep();
  ScriptedRandom random({R(2)});
  dice.DicePosition = 60;
  dice.DiceStep();
  ASSERT_EQ(dice.ItsValue, 3);
  dice.DiceClear();
  EXPECT_EQ(dice.DicePosition, 70);
  dice.DicePosition = 120;
  dice.DiceStep();
  EXPECT_EQ(field.faces, (std::vector<int>{0, 0}));
  EXPECT_EQ(random.Drawn(), 1u);
}

TEST_F(Dice, DrawsTheFaceOverTheTrayAtItsPosition) {
  const PicturePtr faces = DicePict();
  const PicturePtr tray = DiceBackPict();
  ASSERT_TRUE(faces && tray);
  ScriptedRandom random({R(2)});  // face 3
  dice.DicePosition = 60;
  dice.DiceStep();
  ASSERT_EQ(dice.ItsValue, 3);
  const int left = dice.DicePosition - 10;
  int checked = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 19; ++x) {
      const Color face = faces->Pixel(38 + x, y);
      const Color under = tray->Pixel(left + x, 4 + y);
      // White pixels and those matching the tray would pass whether or not the face was drawn.
      if (face == Color(255, 255, 255) || face == under) continue;
      EXPECT_EQ(dice.SurfacePixel(left + x, 4 + y), face) << x << "," << y;
      ++checked;
    }
  ASSERT_GT(checked, 0);
  dice.DiceClear();
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 19; ++x)
      EXPECT_EQ(dice.SurfacePixel(left + x, 4 + y), tray->Pixel(left + x, 4 + y));
}

}  // namespace
