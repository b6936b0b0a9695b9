/*
 * Tests for the asset accessors: where the resources folder is found, how pictures, sounds and
 * cursors are loaded and cached, what ReleaseAssets drops, and how the target-system badge draws.
 * The asset caches are process-wide, so each fixture test starts and ends with
 * AssetsForTesting::Reset and points the executable path at a temporary bundle. That path has to
 * be set before the first accessor call, because the resources folder is looked up from it.
 * Pictures and cursors that fail to load are tried again on the next call, while a sound that
 * fails once stays missing for the whole run.
 */
#include "foundation/Assets.h"

#include <gtest/gtest.h>

#include <QCursor>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TargetSystemDisplay.h"
#include "platform/Application.h"
#include "tests/foundation/AssetFiles.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A bundle of its own: bundle/bin/program, with bundle/Resources made on demand.
class AssetsTest : public ::testing::Test {
 protected:
  // Reset comes first so that nothing cached by an earlier test hides the missing-file cases. Only
  // the bin folder is created; the program file itself never exists, yet the lookup still works
  // from its path.
  void SetUp() override {
    AssetsForTesting::Reset();
    fs::create_directories(bundle_ / "bin");
    FilesForTesting::SetExecutablePath(bundle_ / "bin" / "program");
  }
  // Restoring the real executable path lets RealAssets, which runs without this fixture, find the
  // build's own bundle.
  void TearDown() override {
    AssetsForTesting::Reset();
    FilesForTesting::SetExecutablePath(std::nullopt);
  }

  // SetUp does not create Resources, so a test that wants the no-resources case just skips
  // MakeResources.
  fs::path Resources() const { return bundle_ / "Resources"; }
  void MakeResources() const { fs::create_directories(Resources()); }

  TempDir bundle_;
};

TEST_F(AssetsTest, TheResourcesFolderIsBesideTheExecutablesFolder) {
  EXPECT_FALSE(_GetApplicationBundleResources());
  MakeResources();
  const FolderItemPtr folder = _GetApplicationBundleResources();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Path(), Resources());
  // Pointing at a bin folder that does not exist yields no folder again, so the folder is looked
  // up on each call rather than kept.
  FilesForTesting::SetExecutablePath(bundle_ / "missing" / "program");
  EXPECT_FALSE(_GetApplicationBundleResources());
}

// Installed, the program runs from the installation's bin folder; its pictures and sounds are in
// its data folder, where the install folders this build was configured with put it. A Resources
// folder beside the bin folder comes first.
TEST_F(AssetsTest, TheInstalledProgramFindsItsDataFolder) {
  // RS_DATA_FROM_BIN is a path relative to bin; lexically_normal folds its parent steps so the
  // result compares equal to Path().
  const fs::path data = (bundle_ / "bin" / RS_DATA_FROM_BIN).lexically_normal();
  fs::create_directories(data);
  assetfiles::WritePng(data / "FieldPict.png", 253, 253);
  ASSERT_TRUE(_GetApplicationBundleResources());
  EXPECT_EQ(_GetApplicationBundleResources()->Path(), data);
  ASSERT_TRUE(FieldPict());
  EXPECT_EQ(FieldPict()->Width(), 253);
  MakeResources();
  EXPECT_EQ(_GetApplicationBundleResources()->Path(), Resources());
}

TEST_F(AssetsTest, AMissingPictureIsTriedAgainUntilItLoadsThenKept) {
  MakeResources();
  EXPECT_FALSE(CellPict());
  EXPECT_FALSE(CellPict());
  // A directory named like the picture fails to load, and the failure is not cached, as the next
  // block shows.
  fs::create_directory(Resources() / "CellPict.png");  // not a picture either
  EXPECT_FALSE(CellPict());
  fs::remove(Resources() / "CellPict.png");

  assetfiles::WritePng(Resources() / "CellPict.png", 58, 58);
  const PicturePtr cells = CellPict();
  ASSERT_TRUE(cells);
  EXPECT_EQ(cells->Transparent(), 1);
  EXPECT_EQ(cells->Width(), 58);

  // From now on the file is not read again.
  assetfiles::WritePng(Resources() / "CellPict.png", 10, 10);
  // The same shared pointer comes back, so the 10×10 rewrite and the removal below are never read.
  EXPECT_EQ(CellPict(), cells);
  fs::remove(Resources() / "CellPict.png");
  EXPECT_EQ(CellPict(), cells);
}

TEST_F(AssetsTest, OnlyTheFourSpritesAreTransparent) {
  MakeResources();
  const std::vector<std::pair<std::string, std::function<PicturePtr()>>> pictures = {
      {"CellPict", CellPict},
      {"PointDispPict", PointDispPict},
      {"DicePict", DicePict},
      {"PlayerPict", PlayerPict},
      {"FieldPict", FieldPict},
      {"BackPict", BackPict},
      {"IconPict", IconPict},
      {"Winner0Pict", Winner0Pict},
      {"StartButtonPictN", StartButtonPictN},
  };
  // Every file is written before any accessor runs, so each load finds its file.
  for (const auto& [name, accessor] : pictures)
    assetfiles::WritePng(Resources() / (name + ".png"), 8, 8);
  for (const auto& [name, accessor] : pictures) {
    const PicturePtr p = accessor();
    ASSERT_TRUE(p) << name;
    const bool sprite =
        name == "CellPict" || name == "PointDispPict" || name == "DicePict" || name == "PlayerPict";
    EXPECT_EQ(p->Transparent(), sprite ? 1 : 0) << name;
  }
}

TEST_F(AssetsTest, ASoundIsTriedOnceAndThenSharedAsItIs) {
  MakeResources();
  // This first failed call fixes MoveSnd as missing, so the file written next is never read.
  EXPECT_FALSE(MoveSnd());
  assetfiles::WriteWav(Resources() / "MoveSnd.wav");
  EXPECT_FALSE(MoveSnd()) << "a sound missing at the first call stays missing for the run";

  assetfiles::WriteWav(Resources() / "StepSnd.wav");
  const SoundPtr step = StepSnd();
  ASSERT_TRUE(step);
  // The volume set here is read back through a later call, which shows callers share one Sound
  // object.
  step->SetVolume(35);
  EXPECT_EQ(StepSnd(), step);
  EXPECT_EQ(StepSnd()->Volume(), 35);

  // A text file with a .wav name fails to load and gives null, not a broken sound.
  std::ofstream(Resources() / "KickSnd.wav") << "not a wave file";
  EXPECT_FALSE(KickSnd());
}

TEST_F(AssetsTest, WithoutResourcesPicturesRetryAndSoundsGiveUp) {
  EXPECT_FALSE(FieldPict());
  EXPECT_FALSE(EndSnd());
  MakeResources();
  assetfiles::WritePng(Resources() / "FieldPict.png", 253, 253);
  assetfiles::WriteWav(Resources() / "EndSnd.wav");
  EXPECT_TRUE(FieldPict());
  // FieldPict and EndSnd both failed before MakeResources; only the picture is retried.
  EXPECT_FALSE(EndSnd());
}

TEST_F(AssetsTest, WithoutAnApplicationThereAreNoCursors) {
  // Cursors need a live Application; without one ButtonCursor gives null.
  ASSERT_EQ(App(), nullptr);
  EXPECT_FALSE(ButtonCursor());
}

TEST_F(AssetsTest, CursorsAreThereWithoutAResourcesFolderAndKept) {
  // The cursors come from the application itself, not from a Resources folder.
  ASSERT_FALSE(_GetApplicationBundleResources());
  Application app;
  const MouseCursorPtr button = ButtonCursor();
  ASSERT_TRUE(button);
  EXPECT_TRUE(button->IsValid());
  EXPECT_EQ(ButtonCursor(), button);
}

TEST_F(AssetsTest, AMissingCursorIsAskedForAgainUntilFoundThenKept) {
  TempDir folder;
  Application app;
  // The resource fork reads from an empty temporary folder, where the file 170.png will later
  // supply Move2cursor.
  app.SetResourceForkForTesting(std::make_unique<ResourceFork>(folder.Path().string()));
  EXPECT_FALSE(Move2cursor());
  EXPECT_FALSE(Move2cursor());
  assetfiles::WritePng(folder / "170.png", 16, 16, Qt::black);
  const MouseCursorPtr move2 = Move2cursor();
  ASSERT_TRUE(move2);
  fs::remove(folder / "170.png");
  EXPECT_EQ(Move2cursor(), move2);
  // Resetting here drops the cached cursor while app and folder are still alive, before they are
  // destroyed.
  AssetsForTesting::Reset();
}

TEST_F(AssetsTest, ReleaseDropsSoundsAndCursorsButKeepsPictures) {
  MakeResources();
  assetfiles::WriteWav(Resources() / "StartSnd.wav");
  assetfiles::WritePng(Resources() / "BackPict.png", 333, 333);
  Application app;
  // weak_ptr holds no reference of its own, so expiry after ReleaseAssets shows the cache held the
  // last one.
  std::weak_ptr<Sound> sound = StartSnd();
  std::weak_ptr<MouseCursor> cursor = ButtonCursor();
  const PicturePtr back = BackPict();
  ASSERT_FALSE(sound.expired());
  ASSERT_FALSE(cursor.expired());

  ReleaseAssets();
  EXPECT_TRUE(sound.expired());
  EXPECT_TRUE(cursor.expired());
  EXPECT_EQ(BackPict(), back);
  EXPECT_FALSE(StartSnd()) << "the load flag stays set";
}

TEST_F(AssetsTest, TheBadgeDrawsOnlyItsRegion) {
  MakeResources();
  QImage art(16, 40, QImage::Format_ARGB32);
  art.fill(Qt::red);
  // Rows 32 to 39 are blue: the badge's region is this 16×8 strip at the bottom of the 16×40
  // picture.
  for (int y = 32; y < 40; ++y)
    for (int x = 0; x < 16; ++x) art.setPixelColor(x, y, QColor(0, 0, 255));
  art.save(QString::fromStdString((Resources() / "TargetSystemPict.png").string()), "PNG");

  TargetSystemDisplay badge;
  badge.SetBounds(0, 0, 40, 20);
  // The second pass repeats the checks with the picture already cached. (15,7) is the strip's last
  // pixel; (16,7) and (5,8) lie just outside its width and height and stay white.
  for (int paint = 0; paint < 2; ++paint) {
    badge.Refresh(true);
    EXPECT_EQ(badge.SurfacePixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(badge.SurfacePixel(15, 7), RGB(0, 0, 255));
    EXPECT_EQ(badge.SurfacePixel(16, 7), RGB(255, 255, 255));
    EXPECT_EQ(badge.SurfacePixel(5, 8), RGB(255, 255, 255));
  }
  EXPECT_EQ(badge.VersionInfo(), "2011-12-22,1");
}

TEST_F(AssetsTest, TheBadgeWithoutItsPictureDrawsNothing) {
  TargetSystemDisplay badge;
  badge.SetBounds(0, 0, 16, 8);
  badge.Refresh(true);
  EXPECT_EQ(badge.SurfacePixel(3, 3), RGB(255, 255, 255));
}

// The real artwork of the build's bundle.
TEST(RealAssets, EveryAssetOpensAtItsFixedSize) {
  // No fixture here: the caches are cleared and the real executable path is used, so the build's
  // bundle is read.
  AssetsForTesting::Reset();
  FilesForTesting::SetExecutablePath(std::nullopt);
  struct Size {
    const char* name;
    std::function<PicturePtr()> accessor;
    int w, h;  // 0: free
  };
  const Size pictures[] = {
      {"IconPict", IconPict, 32, 32},
      {"QuillbytePict", QuillbytePict, 32, 32},
      {"BackPict", BackPict, 333, 333},
      {"FieldPict", FieldPict, 253, 253},
      {"CellPict", CellPict, 58, 58},
      {"PointBarPict", PointBarPict, 251, 20},
      {"DicePict", DicePict, 114, 22},
      {"DiceBackPict", DiceBackPict, 251, 30},
      {"PlayerDispPict", PlayerDispPict, 60, 60},
      {"PlayerPict", PlayerPict, 20, 80},
      {"StartButtonPictN", StartButtonPictN, 30, 30},
      {"StartButtonPictR", StartButtonPictR, 30, 30},
      {"StartButtonPictD", StartButtonPictD, 30, 30},
      {"QuitButtonPictN", QuitButtonPictN, 30, 30},
      {"QuitButtonPictR", QuitButtonPictR, 30, 30},
      {"QuitButtonPictD", QuitButtonPictD, 30, 30},
      {"Winner0Pict", Winner0Pict, 0, 0},
      {"Winner1Pict", Winner1Pict, 0, 0},
  };
  for (const Size& s : pictures) {
    const PicturePtr p = s.accessor();
    ASSERT_TRUE(p) << s.name;
    if (s.w) {
      EXPECT_EQ(p->Width(), s.w) << s.name;
      EXPECT_EQ(p->Height(), s.h) << s.name;
    }
  }
  // Only lower bounds are checked here; the badge needs at least the 16×40 area shown in
  // TheBadgeDrawsOnlyItsRegion.
  ASSERT_TRUE(TargetSystemPict());
  EXPECT_GE(TargetSystemPict()->Width(), 16);
  EXPECT_GE(TargetSystemPict()->Height(), 40);
  ASSERT_TRUE(PointDispPict());
  EXPECT_GE(PointDispPict()->Width(), 8);
  EXPECT_GE(PointDispPict()->Height(), 8);

  const std::pair<const char*, std::function<SoundPtr()>> sounds[] = {
      {"SoundVolSnd", SoundVolSnd}, {"SilenceSnd", SilenceSnd}, {"MoveSnd", MoveSnd},
      {"KickSnd", KickSnd},         {"StepSnd", StepSnd},       {"EndSnd", EndSnd},
      {"StartSnd", StartSnd},
  };
  for (const auto& [name, accessor] : sounds) EXPECT_TRUE(accessor()) << name;

  Application app;
  const std::function<MouseCursorPtr()> cursors[] = {
      Move0cursor,  Move1cursor,  Move2cursor,  Move3cursor,  Move4cursor,
      Move5cursor,  Move6cursor,  ButtonCursor, Move1Scursor, Move2Scursor,
      Move3Scursor, Move4Scursor, Move5Scursor, Move6Scursor,
  };
  // The built-in cursors point where the generator's list says.
  std::map<int, QPoint> hotSpots;
  std::ifstream list(fs::path(RS_RESOURCES_SOURCE) / "cursors" / "hotspots.txt");
  // Each line of the list holds an id and the x and y of its hot spot; reading stops at the first
  // line that does not parse.
  for (int listId, x, y; list >> listId >> x >> y;) hotSpots[listId] = QPoint(x, y);
  ASSERT_EQ(hotSpots.size(), 14u);
  // Ids count up from 168 in the order of the cursors array, so that order must match the list
  // (Move2cursor is 170, as in AMissingCursorIsAskedForAgainUntilFoundThenKept).
  int id = 168;
  for (const auto& accessor : cursors) {
    const MouseCursorPtr c = accessor();
    ASSERT_TRUE(c) << id;
    EXPECT_TRUE(c->IsValid()) << id;
    // operator[] inserts a (0,0) point for an id missing from the list, so such a cursor is
    // compared against (0,0).
    EXPECT_EQ(c->Cursor().hotSpot(), hotSpots[id]) << id;
    ++id;
  }
  AssetsForTesting::Reset();
}

}  // namespace
