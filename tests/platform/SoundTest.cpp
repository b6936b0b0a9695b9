#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/FolderItem.h"
#include "platform/Sound.h"
#include "tests/support/TestSupport.h"

namespace {
std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}
std::string Le16(std::uint16_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }

std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id + Le32(static_cast<std::uint32_t>(body.size())) + body;
  if (body.size() % 2) c.push_back('\0');
  return c;
}

// A chunk whose header claims another length than the body it carries.
std::string ChunkClaiming(const std::string& id, std::uint32_t claimed, const std::string& body) {
  return id + Le32(claimed) + body;
}

struct Format {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  int alignDelta = 0;      // added to the block size the other fields give
  std::string extra = {};  // bytes after the first 16
};

std::string Fmt(const Format& f = {}) {
  const auto align = static_cast<std::uint16_t>(f.channels * (f.bits / 8) + f.alignDelta);
  return Chunk("fmt ", Le16(f.tag) + Le16(f.channels) + Le32(f.rate) + Le32(f.rate * align) +
                           Le16(align) + Le16(f.bits) + f.extra);
}

std::string Wave(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string Samples(std::size_t n) { return std::string(n, '\0'); }

bool Playable(const std::string& bytes) { return Sound::IsPlayableWave(bytes); }

TEST(SoundCheck, OnlyWholePcmWavesThatTheLoaderFinishesArePlayable) {
  const std::string plain = Wave(Fmt() + Chunk("data", Samples(200)));
  struct Case {
    const char* name;
    std::string bytes;
    bool playable;
  } cases[] = {
      {"16-bit mono", plain, true},
      {"8-bit", Wave(Fmt({.bits = 8}) + Chunk("data", Samples(201))), true},
      {"24-bit stereo", Wave(Fmt({.channels = 2, .bits = 24}) + Chunk("data", Samples(60))), true},
      {"32-bit", Wave(Fmt({.bits = 32}) + Chunk("data", Samples(8))), true},
      {"fmt with extension bytes", Wave(Fmt({.extra = Le16(0)}) + Chunk("data", Samples(4))), true},
      {"odd chunk before fmt", Wave(Chunk("LIST", "odd") + Fmt() + Chunk("data", Samples(4))),
       true},
      {"chunk between fmt and data",
       Wave(Fmt() + Chunk("fact", "abcd") + Chunk("data", Samples(4))), true},
      {"bytes after the RIFF body", plain + "trailing", true},

      {"float", Wave(Fmt({.tag = 3, .bits = 32}) + Chunk("data", Samples(8))), false},
      {"extensible", Wave(Fmt({.tag = 0xFFFE}) + Chunk("data", Samples(8))), false},
      {"format tag 0", Wave(Fmt({.tag = 0}) + Chunk("data", Samples(8))), false},
      {"no channels", Wave(Fmt({.channels = 0}) + Chunk("data", Samples(8))), false},
      {"rate 0", Wave(Fmt({.rate = 0}) + Chunk("data", Samples(8))), false},
      {"rate beyond the toolkit's int",
       Wave(Fmt({.rate = std::uint32_t{std::numeric_limits<std::int32_t>::max()} + 1}) +
            Chunk("data", Samples(8))),
       false},
      {"12-bit", Wave(Fmt({.bits = 12}) + Chunk("data", Samples(8))), false},
      {"block size that does not match", Wave(Fmt({.alignDelta = 1}) + Chunk("data", Samples(6))),
       false},
      {"fmt shorter than 16", Wave(Chunk("fmt ", "abc") + Chunk("data", Samples(4))), false},
      {"fmt of odd length", Wave(Fmt({.extra = "x"}) + Chunk("data", Samples(4))), false},
      {"no fmt", Wave(Chunk("data", Samples(4))), false},
      {"data before fmt", Wave(Chunk("data", Samples(4)) + Fmt()), false},
      {"no data", Wave(Fmt()), false},
      {"empty data", Wave(Fmt() + Chunk("data", "")), false},
      {"half a sample", Wave(Fmt() + Chunk("data", Samples(5))), false},
      {"data claims more than the file holds",
       Wave(Fmt() + ChunkClaiming("data", 400, Samples(200))), false},
      {"data claims 4 GiB", Wave(Fmt() + ChunkClaiming("data", 0xFFFFFFFE, Samples(200))), false},
      {"chunk claims more than the file holds", Wave(ChunkClaiming("LIST", 900, "ab") + Fmt()),
       false},
      {"RIFF claims more than the file holds",
       "RIFF" + Le32(900) + "WAVE" + Fmt() + Chunk("data", Samples(4)), false},
      {"RIFF body ends inside the data",
       "RIFF" + Le32(4 + 24 + 8 + 2) + "WAVE" + Fmt() + Chunk("data", Samples(4)), false},
      {"cut after the header", plain.substr(0, 12), false},
      {"cut inside fmt", plain.substr(0, 30), false},
      {"cut after the data chunk's header", plain.substr(0, 44), false},
      {"cut inside the samples", plain.substr(0, 100), false},
      {"RIFF of another kind", "RIFF" + Le32(4) + "AVI ", false},
      {"garbage", "this is not a sound at all", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Playable(c.bytes), c.playable) << c.name;
}

TEST(SoundOpen, OpensOnlyPlayableFiles) {
  TempDir dir;
  const std::string plain = Wave(Fmt() + Chunk("data", Samples(200)));
  EXPECT_TRUE(Sound::Open(dir.Write("plain.wav", plain).string()));
  EXPECT_FALSE(Sound::Open(dir.Write("cut.wav", plain.substr(0, 100)).string()));
  EXPECT_FALSE(Sound::Open((dir / "missing.wav").string()));
  EXPECT_FALSE(Sound::Open(dir.Path().string())) << "a folder";
  EXPECT_TRUE(FolderItem(dir / "plain.wav").OpenAsSound());
}

TEST(SoundPlay, HookSeesPathAndClampedVolume) {
  TempDir dir;
  auto path = dir.Write("s.wav", Wave(Fmt() + Chunk("data", std::string(16, '\0')))).string();
  auto sound = Sound::Open(path);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->Volume(), 100);
  SoundRecorder recorder;
  sound->SetVolume(40);
  sound->Play();
  sound->SetVolume(250);
  sound->Play();
  sound->SetVolume(-5);
  sound->Play();
  ASSERT_EQ(recorder.Count(), 3u);
  EXPECT_EQ(recorder.Plays()[0].path, path);
  EXPECT_EQ(recorder.Plays()[0].volume, 40);
  EXPECT_EQ(recorder.Plays()[1].volume, 100);
  EXPECT_EQ(recorder.Plays()[2].volume, 0);
  EXPECT_FALSE(sound->IsPlaying());  // nothing was sent to the device
}
// The loudspeaker side is a module loaded at the first play without a hook; a sound must then
// reach it, and stop and be dropped through it, whatever the audio device.
TEST(SoundPlay, FirstPlayLoadsTheOutputModule) {
  TempDir dir;
  const std::string wave = Wave(Fmt() + Chunk("data", Samples(200)));
  auto sound = Sound::Open(dir.Write("a.wav", wave).string());
  ASSERT_TRUE(sound);
  sound->SetVolume(30);
  sound->Play();
  const FolderItemPtr exe = ExecutableFile();
  ASSERT_TRUE(exe && exe->Parent());
  const std::string module = (exe->Parent()->Path() / "sound_effect_output.so").string();
  void* loaded = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr) << module;
  if (loaded) dlclose(loaded);
  sound->Stop();
  EXPECT_FALSE(sound->IsPlaying());
  // A sound released while the toolkit still loads it is parked for the rest of the run, which
  // the leak check would report: the test ends once the load is done, however busy the machine.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       Sound::LoadingForTesting() > 0 && std::chrono::steady_clock::now() < until;)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(Sound::LoadingForTesting(), 0);
}

// Ends the process with a message unless disarmed in time: a release that blocks would otherwise
// hang the test run instead of failing it.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, const char* what)
      : thread_([this, limit, what] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, limit, [this] { return disarmed_; })) {
            std::fprintf(stderr, "still blocked after %lld s: %s\n",
                         static_cast<long long>(limit.count()), what);
            std::_Exit(1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      disarmed_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool disarmed_ = false;
  std::thread thread_;
};

// A file cut after it was checked (replaced while the program runs) leaves the toolkit's loader
// waiting for bytes that never come; letting the sounds go must not wait for it. It runs in a
// process of its own, which ends without the leak check: the toolkit never frees what its stuck
// loader holds.
void ReleaseWhileALoadIsStuck() {
  int parkedBefore = 0;
  int parkedAfter = 0;
  {
    TempDir dir;
    const std::string plain = Wave(Fmt() + Chunk("data", Samples(4000)));
    SoundPtr healthy = Sound::Open(dir.Write("healthy.wav", plain).string());
    SoundPtr cut = Sound::Open(dir.Write("cut.wav", plain).string());
    if (!healthy || !cut) std::_Exit(2);
    std::filesystem::resize_file(dir / "cut.wav", 100);
    healthy->Play();
    cut->Play();
    // Once the healthy one has loaded, the cut one's load is under way or queued behind it.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         Sound::LoadingForTesting() > 1 && std::chrono::steady_clock::now() < until;)
      QCoreApplication::processEvents();
    if (Sound::LoadingForTesting() != 1) std::_Exit(3);

    parkedBefore = Sound::ParkedForTesting();
    Watchdog watchdog(std::chrono::seconds(20), "releasing a sound whose load cannot finish");
    cut.reset();
    healthy.reset();
    parkedAfter = Sound::ParkedForTesting();
  }
  std::fprintf(stderr, "parked %d of 2\n", parkedAfter - parkedBefore);
  std::_Exit(parkedAfter == parkedBefore + 2 ? 0 : 1);
}

TEST(SoundReleaseDeathTest, NeverWaitsForALoadThatCannotFinish) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReleaseWhileALoadIsStuck(), ::testing::ExitedWithCode(0), "parked 2 of 2");
}
}  // namespace
