/*
 * Checks SoundPlayer's observable behaviour: volume levels and their one-letter save codes, the
 * on/off switch, the priority queue, priority mode and the sacrifice sound that fills a quiet
 * interval. TestPlayer opens the protected queue arrays and play time to the tests. The fixture
 * gives each test a fresh player, a recorder of plays, a temp folder and a fake clock. Each sound
 * gets its own wav file, so the stems of the recorder's paths name the sound that played.
 */
#include "foundation/SoundPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foundation/AssetFiles.h"
#include "tests/support/TestSupport.h"

namespace {

class TestPlayer : public SoundPlayer {
 public:
  // SoundQueueBound is the index of the last used slot, so -1 means an empty queue, and Priorities
  // reads slots 0 through the bound inclusive.
  int Bound() const { return SoundQueueBound; }
  double LastPlay() const { return LastPlayTime; }
  std::vector<int> Priorities() const {
    std::vector<int> p;
    for (int i = 0; i <= SoundQueueBound; ++i) p.push_back(PriorityQueue[i]);
    return p;
  }
  const SoundPtr& Entry(int i) const { return SoundQueue[i]; }
  // Slots past the bound must hold neither a sound nor a nonzero priority, so playing the queue
  // has to clear what it consumes.
  bool AllFreeEntriesClear() const {
    for (int i = SoundQueueBound + 1; i < kQueueSize; ++i)
      if (SoundQueue[i] || PriorityQueue[i] != 0) return false;
    return true;
  }
};

class SoundPlayerTest : public ::testing::Test {
 protected:
  // A sound of its own file, so the recorder tells the plays apart.
  SoundPtr NewSound(const std::string& name) {
    const auto path = dir_ / (name + ".wav");
    assetfiles::WriteWav(path);
    SoundPtr s = Sound::Open(path.string());
    EXPECT_TRUE(s) << name;
    return s;
  }
  std::vector<std::string> PlayedNames() const {
    std::vector<std::string> names;
    for (const auto& p : recorder_.Plays()) names.push_back(std::filesystem::path(p.path).stem());
    return names;
  }

  TempDir dir_;
  // Starting at 5,000,000 microseconds keeps a real play time apart from the initial LastPlay of
  // 0.
  FakeClock clock_{5'000'000};
  SoundRecorder recorder_;
  TestPlayer player_;
};

TEST_F(SoundPlayerTest, LevelsSetVolumeAndSaveLetter) {
  struct Level {
    int level;
    int volume;  // -1: no sound at all
    int refVolume;
    const char* letter;
  };
  // Levels 0 to 8 give falling volumes and the letters A to I; level 9 and every out-of-range
  // level, as -1, 10 and 99, become the silent level 9 with the letter "0".
  const Level levels[] = {
      {0, 100, 0, "A"}, {1, 70, 1, "B"},  {2, 50, 2, "C"},  {3, 35, 3, "D"}, {4, 25, 4, "E"},
      {5, 17, 5, "F"},  {6, 12, 6, "G"},  {7, 8, 7, "H"},   {8, 6, 8, "I"},  {9, -1, 9, "0"},
      {-1, -1, 9, "0"}, {10, -1, 9, "0"}, {99, -1, 9, "0"},
  };
  const SoundPtr s = NewSound("s");
  for (const Level& l : levels) {
    recorder_.Clear();
    // Each round gets a new time, so an unchanged LastPlay proves that a silent level played
    // nothing.
    clock_.Advance(1000);
    const double before = player_.LastPlay();
    player_.SetVolume(l.level);
    EXPECT_EQ(player_.RefVolume(), l.refVolume) << l.level;
    EXPECT_EQ(player_.SaveData(), l.letter) << l.level;
    EXPECT_EQ(player_.RefEnable(), l.volume >= 0) << l.level;
    player_.Play(s);
    if (l.volume < 0) {
      EXPECT_EQ(recorder_.Count(), 0u) << l.level;
      EXPECT_EQ(player_.LastPlay(), before) << l.level;
    } else {
      ASSERT_EQ(recorder_.Count(), 1u) << l.level;
      EXPECT_EQ(recorder_.Plays()[0].volume, l.volume) << l.level;
      EXPECT_EQ(s->Volume(), l.volume) << "the volume stays on the shared sound";
      EXPECT_EQ(player_.LastPlay(), clock_.Microseconds()) << l.level;
    }
  }
}

TEST_F(SoundPlayerTest, RestoreDataReadsTheLetterIgnoringCase) {
  // Only one letter from A to I, in either case, or "0" is read; anything else, even "1", an empty
  // string, two letters or a trailing space, restores level 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"A", 0}, {"b", 1}, {"C", 2}, {"d", 3}, {"E", 4},  {"F", 5}, {"G", 6},  {"h", 7},
      {"I", 8}, {"0", 9}, {"1", 0}, {"", 0},  {"AB", 0}, {"J", 0}, {"a ", 0},
  };
  for (const auto& [code, level] : cases) {
    player_.SetVolume(5);
    player_.RestoreData(code);
    EXPECT_EQ(player_.RefVolume(), level) << "'" << code << "'";
  }
}

TEST_F(SoundPlayerTest, TheSwitchOffIsSavedAsSilence) {
  // Switching off reports level 99 rather than 9, yet saves the same "0", which restores as 9.
  player_.SetEnable(false);
  EXPECT_FALSE(player_.RefEnable());
  EXPECT_EQ(player_.RefVolume(), 99);
  EXPECT_EQ(player_.SaveData(), "0");
  player_.Play(NewSound("s"));
  EXPECT_EQ(recorder_.Count(), 0u);
  player_.RestoreData(player_.SaveData());
  EXPECT_EQ(player_.RefVolume(), 9);

  player_.SetVolume(3);
  // Switching on returns to level 0 at volume 100, overriding the level 3 set while off.
  player_.SetEnable(true);
  EXPECT_EQ(player_.RefVolume(), 0);
  player_.Play(NewSound("t"));
  ASSERT_EQ(recorder_.Count(), 1u);
  EXPECT_EQ(recorder_.Plays()[0].volume, 100);
}

TEST_F(SoundPlayerTest, AMissingSoundPlaysNothing) {
  player_.Play(nullptr);
  EXPECT_EQ(recorder_.Count(), 0u);
  EXPECT_EQ(player_.LastPlay(), 0.0);
}

TEST_F(SoundPlayerTest, BeepOnlyWhileSoundIsOn) {
  BeepCounter beeps;
  player_.Beep();
  EXPECT_EQ(beeps.Count(), 1);
  player_.SetVolume(9);
  player_.Beep();
  EXPECT_EQ(beeps.Count(), 1);
}

TEST_F(SoundPlayerTest, TheQueueKeepsPriorityOrderAndPushOrder) {
  const SoundPtr a = NewSound("a"), b = NewSound("b"), c = NewSound("c");
  // Entries sort by falling priority and equal priorities keep push order: a and b at 5 queue as
  // [a, b], then c at 8 goes in front. The null sound and the priorities 0 and -3 are not queued.
  player_.PushQueue(a, 5);
  player_.PushQueue(b, 5);
  player_.PushQueue(c, 8);
  player_.PushQueue(nullptr, 9);
  player_.PushQueue(c, 0);
  player_.PushQueue(c, -3);
  EXPECT_EQ(player_.Priorities(), (std::vector<int>{8, 5, 5}));
  EXPECT_EQ(player_.Entry(0), c);
  EXPECT_EQ(player_.Entry(1), a);
  EXPECT_EQ(player_.Entry(2), b);

  player_.PlayQueue();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(player_.Bound(), -1);
  EXPECT_TRUE(player_.AllFreeEntriesClear());
}

TEST_F(SoundPlayerTest, AFullQueueDropsFurtherSounds) {
  std::vector<SoundPtr> sounds;
  for (int i = 1; i <= 17; ++i) sounds.push_back(NewSound("s" + std::to_string(i)));
  // Priorities run 1, 2, 3, 1, … so s3, s6, s9, s12 and s15 hold 3. The queue fills at 16 entries
  // (bound 15), and s17 is dropped even though its priority 2 outranks the entries at 1, the last
  // of which is s16.
  for (int i = 0; i < 17; ++i) player_.PushQueue(sounds[i], 1 + i % 3);
  EXPECT_EQ(player_.Bound(), 15);
  player_.PlayQueue();
  ASSERT_EQ(recorder_.Count(), 16u);
  for (const std::string& name : PlayedNames()) EXPECT_NE(name, "s17");
  // Highest priority first, pushes of equal priority in their order.
  EXPECT_EQ(PlayedNames().front(), "s3");
  EXPECT_EQ(PlayedNames()[1], "s6");
  EXPECT_EQ(PlayedNames().back(), "s16");
}

TEST_F(SoundPlayerTest, PriorityModePlaysDefersAndDrops) {
  // The sorted queue 9, 7, 6, 5, 4, 3, 2 plays its top two on the first PlayQueue, keeps the next
  // three and drops 3 and 2.
  player_.SetPriorityMode(true);
  player_.PushQueue(NewSound("p2"), 2);
  player_.PushQueue(NewSound("p5"), 5);
  player_.PushQueue(NewSound("p9"), 9);
  player_.PushQueue(NewSound("p7"), 7);
  player_.PushQueue(NewSound("p4"), 4);
  player_.PushQueue(NewSound("p6"), 6);
  player_.PushQueue(NewSound("p3"), 3);
  player_.PlayQueue();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"p9", "p7"}));
  EXPECT_EQ(player_.Priorities(), (std::vector<int>{6, 5, 4}));
  EXPECT_TRUE(player_.AllFreeEntriesClear());

  // The deferred entry at index 0 plays whatever its priority; 5 and 4 stay deferred.
  recorder_.Clear();
  player_.PlayQueue();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"p6"}));
  EXPECT_EQ(player_.Priorities(), (std::vector<int>{5, 4}));
  player_.PlayQueue();
  player_.PlayQueue();
  EXPECT_EQ(player_.Bound(), -1);
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"p6", "p5", "p4"}));

  recorder_.Clear();
  // A lone entry in an empty queue plays at once, even at priority 1.
  player_.PushQueue(NewSound("low"), 1);
  player_.PlayQueue();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"low"}));
}

TEST_F(SoundPlayerTest, WhileOffTheQueueEmptiesSilently) {
  player_.PushQueue(NewSound("a"), 3);
  player_.PushQueue(NewSound("b"), 3);
  // At the silent level the queue is emptied with no play, and LastPlay keeps its initial 0.
  player_.SetVolume(9);
  player_.PlayQueue();
  EXPECT_EQ(recorder_.Count(), 0u);
  EXPECT_EQ(player_.Bound(), -1);
  EXPECT_EQ(player_.LastPlay(), 0.0);
}

TEST_F(SoundPlayerTest, TheSacrificeSoundPlaysAfterAQuietInterval) {
  const SoundPtr quiet = NewSound("quiet"), loud = NewSound("loud");
  player_.Play(loud);
  // With 5 the interval is 500,000 microseconds on this clock, and the sacrifice plays only once
  // more than that has passed since the last play of any sound.
  player_.SetSacrifice(quiet, 5);
  EXPECT_EQ(recorder_.Count(), 1u) << "registering plays nothing";

  clock_.Advance(500'000);
  player_.PlayQueue();
  EXPECT_EQ(recorder_.Count(), 1u) << "not at exactly the interval";
  clock_.Advance(1);
  player_.PlayQueue();
  EXPECT_EQ(PlayedNames(), (std::vector<std::string>{"loud", "quiet"}));

  // Its own play starts the interval anew, and so does any other.
  clock_.Advance(400'000);
  player_.Play(loud);
  clock_.Advance(400'000);
  // 800,000 microseconds have passed since quiet but only 400,000 since loud, so nothing plays;
  // 100,001 more crosses the interval.
  player_.PlayQueue();
  EXPECT_EQ(recorder_.Count(), 3u);
  clock_.Advance(100'001);
  player_.PlayQueue();
  EXPECT_EQ(recorder_.Count(), 4u);

  player_.SetSacrifice(nullptr, 5);
  clock_.Advance(10'000'000);
  player_.PlayQueue();
  EXPECT_EQ(recorder_.Count(), 4u);
}

TEST_F(SoundPlayerTest, VersionInfo) { EXPECT_EQ(player_.VersionInfo(), "2012-05-19,1"); }

}  // namespace
