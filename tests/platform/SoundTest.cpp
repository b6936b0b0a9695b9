#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FolderItem.h"
#include "platform/Sound.h"
#include "platform/SoundMixer.h"
#include "platform/SoundOutput.h"
#include "tests/support/Process.h"
#include "tests/support/Program.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaveFile.h"

namespace {
using namespace wavefile;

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

// The bounds at their edges, and headers that disagree with the file or with the bounds.
TEST(SoundCheck, OnlyFilesWithinTheBoundsMadeForTheProgramsSoundsArePlayable) {
  const std::uint32_t minRate = Sound::kMinRate, maxRate = Sound::kMaxRate;
  const auto seconds = static_cast<std::size_t>(Sound::kMaxSeconds);
  const auto at = [](std::uint32_t rate) { return Fmt({.rate = rate}); };
  const std::string some = Chunk("data", Samples(4));
  const std::string plain = Wave(at(22050) + some);
  const std::size_t longestMono16 = seconds * minRate * 2;
  const Format stereo8 = {.channels = 2, .rate = maxRate, .bits = 8};
  const std::size_t longestStereo8 = seconds * maxRate * 2;
  struct Case {
    const char* name;
    std::string bytes;
    bool playable;
  } cases[] = {
      {"the lowest rate", Wave(at(minRate) + some), true},
      {"below the lowest rate", Wave(at(minRate - 1) + some), false},
      {"one sample a second", Wave(at(1) + Chunk("data", Samples(200000))), false},
      {"the highest rate", Wave(at(maxRate) + some), true},
      {"above the highest rate", Wave(at(maxRate + 1) + some), false},
      {"a rate of 2^31 - 1", Wave(at(0x7FFFFFFF) + some), false},
      {"a rate of 4 GHz", Wave(at(0xFFFFFFFF) + some), false},
      {"two channels", Wave(Fmt({.channels = 2}) + some), true},
      {"three channels", Wave(Fmt({.channels = 3}) + Chunk("data", Samples(6))), false},
      {"as many channels as a block holds",
       Wave(Fmt({.channels = 32767}) + Chunk("data", Samples(65534))), false},
      {"the longest sound at the lowest rate",
       Wave(at(minRate) + Chunk("data", Samples(longestMono16))), true},
      {"a sample longer", Wave(at(minRate) + Chunk("data", Samples(longestMono16 + 2))), false},
      {"the longest sound at the highest rate in stereo",
       Wave(Fmt(stereo8) + Chunk("data", Samples(longestStereo8))), true},
      {"a block longer", Wave(Fmt(stereo8) + Chunk("data", Samples(longestStereo8 + 2))), false},
      {"a file as large as allowed", plain + std::string(Sound::kMaxFileBytes - plain.size(), 'x'),
       true},
      {"a byte larger", plain + std::string(Sound::kMaxFileBytes - plain.size() + 1, 'x'), false},
      {"a data chunk claiming the longest sound in a few bytes",
       Wave(at(minRate) + ChunkClaiming("data", std::uint32_t(longestMono16), Samples(4))), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Playable(c.bytes), c.playable) << c.name;
}

// Beyond the bounds a file costs nothing: a huge one is not read, one whose header asks for hours
// of sound is not decoded.
TEST(SoundOpen, AFileBeyondTheBoundsIsTurnedDownBeforeItCosts) {
  TempDir dir;
  const std::filesystem::path huge = dir.Write("huge.wav", Wave(Fmt() + Chunk("data", Samples(4))));
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 30);  // sparse, after a valid sound
  const struct {
    const char* name;
    std::filesystem::path file;
  } cases[] = {
      // The smaller cost first: a peak is measured only above the peak before.
      {"20 minutes in 2 KB at one sample a second",
       dir.Write("slow.wav", Wave(Fmt({.rate = 1}) + Chunk("data", Samples(2400))))},
      {"a sound followed by a GiB", huge},
  };
  for (const auto& c : cases) {
    const long peakBefore = PeakMemoryKb(getpid());
    EXPECT_FALSE(Sound::Open(c.file.string())) << c.name;
    EXPECT_LT(PeakMemoryKb(getpid()) - peakBefore, 32 * 1024) << c.name << ": kB more at the peak";
  }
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
}
std::shared_ptr<const SoundClip> Clip(std::vector<float> samples, int channels = 1) {
  return std::make_shared<const SoundClip>(SoundClip{channels, std::move(samples)});
}

// Mixes frames stereo frames and returns the left channel.
std::vector<float> Left(SoundMixer& mixer, std::size_t frames) {
  std::vector<float> out(frames * SoundMixer::kChannels, 99.0f);
  mixer.Mix(out.data(), frames);
  std::vector<float> left;
  for (std::size_t i = 0; i < frames; ++i) left.push_back(out[i * 2]);
  return left;
}

using Floats = std::vector<float>;

TEST(SoundMixer, SoundsOverlapAndASoundStartedAgainRestartsFromItsBeginning) {
  SoundMixer mixer;
  const auto a = Clip({0.1f, 0.2f, 0.3f, 0.4f});
  const auto b = Clip({0.01f, 0.02f});
  mixer.Start(a, 1.0f);
  EXPECT_EQ(Left(mixer, 2), (Floats{0.1f, 0.2f}));
  mixer.Start(b, 1.0f);
  EXPECT_EQ(Left(mixer, 1), (Floats{0.3f + 0.01f})) << "different sounds overlap";
  mixer.Start(a, 0.5f);
  EXPECT_EQ(Left(mixer, 3), (Floats{0.05f + 0.02f, 0.1f, 0.15f}))
      << "restarted from its beginning at its new volume, the other sound going on";
  EXPECT_EQ(Left(mixer, 2), (Floats{0.2f, 0.0f})) << "silence once every sound is over";
}

TEST(SoundMixer, TakesTheLastOfTheStartsOfASoundBetweenTwoBuffers) {
  SoundMixer mixer;
  const auto a = Clip({0.5f, 0.5f});
  mixer.Start(a, 1.0f);
  mixer.Start(a, 0.2f);
  EXPECT_EQ(Left(mixer, 3), (Floats{0.1f, 0.1f, 0.0f}));
  mixer.Start(a, 1.0f);
  mixer.DropWaiting();
  EXPECT_EQ(Left(mixer, 1), (Floats{0.0f}));
}

TEST(SoundMixer, StereoSoundsKeepTheirSidesAndTheSumIsTurnedDownTogether) {
  SoundMixer mixer;
  mixer.Start(Clip({0.9f, -0.9f}, 2), 1.0f);
  mixer.Start(Clip({0.9f}), 1.0f);
  std::vector<float> out(2);
  mixer.Mix(out.data(), 1);
  EXPECT_EQ(out, (Floats{SoundMixer::kCeiling, 0.0f}));
  mixer.Start(Clip({0.5f}), 1.0f);
  mixer.StopVoices();
  mixer.Mix(out.data(), 1);
  EXPECT_EQ(out, (Floats{0.5f, 0.5f}))
      << "a sound waiting to start is not a voice yet, and a new stream starts at full level";
}

TEST(SoundMixer, ASoundStartedWhileAStreamClosesWaitsWholeForTheNext) {
  SoundMixer mixer;
  mixer.Start(Clip({0.5f, 0.25f}), 1.0f);
  EXPECT_EQ(Left(mixer, 1), (Floats{0.5f}));
  mixer.Hold();
  mixer.Start(Clip({0.1f, 0.2f}), 1.0f);
  EXPECT_EQ(Left(mixer, 2), (Floats{0.0f, 0.0f})) << "a closing stream takes nothing more";
  mixer.StopVoices();
  EXPECT_EQ(Left(mixer, 3), (Floats{0.1f, 0.2f, 0.0f}))
      << "the next stream plays the waiting sound from its start, not what the close cut";
}

// Every frame mixed of what is started, in buffers of a few hundred frames as a stream asks.
Floats MixAll(SoundMixer& mixer, std::size_t frames) {
  Floats left;
  while (left.size() < frames) {
    const Floats part = Left(mixer, std::min<std::size_t>(300, frames - left.size()));
    left.insert(left.end(), part.begin(), part.end());
  }
  return left;
}

// How many frames of out are not gain times clip's.
std::size_t Changed(const Floats& out, const Floats& clip, float gain) {
  std::size_t changed = 0;
  for (std::size_t i = 0; i < out.size(); ++i) changed += out[i] != gain * clip[i];
  return changed;
}

// Each of our sound files, mono, as the mixer gets it.
std::vector<std::pair<std::string, std::shared_ptr<const SoundClip>>> OurSounds() {
  std::vector<std::pair<std::string, std::shared_ptr<const SoundClip>>> sounds;
  for (const auto& entry : std::filesystem::directory_iterator(ResourcesPath())) {
    if (entry.path().extension() != ".wav") continue;
    const std::string b = ReadFile(entry.path());
    // The generator writes a plain header: fmt at 12, data at 36.
    if (b.size() < 44 || b.compare(36, 4, "data") != 0) {
      ADD_FAILURE() << entry.path() << " has no plain header";
      continue;
    }
    const auto le = [&b](std::size_t at, int n) {
      std::uint32_t v = 0;
      for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
      return static_cast<int>(v);
    };
    sounds.emplace_back(entry.path().filename().string(),
                        Clip(DecodeSamples(std::string_view(b).substr(44, le(40, 4)), le(22, 2),
                                           le(24, 4), le(34, 2))
                                 .samples));
  }
  return sounds;
}

TEST(SoundMixer, EachOfOurSoundsAloneComesOutUntouchedAtTheLoudestLevelAndBelow) {
  const auto sounds = OurSounds();
  ASSERT_GE(sounds.size(), 5u);
  for (const float gain : {1.0f, 0.5f}) {
    for (const auto& [name, clip] : sounds) {
      SoundMixer mixer;
      mixer.Start(clip, gain);
      EXPECT_EQ(Changed(MixAll(mixer, clip->Frames()), clip->samples, gain), 0u)
          << name << " at gain " << gain;
    }
  }
}

TEST(SoundMixer, OverlappingSoundsAreTurnedDownSmoothlyBelowFullScaleAndComeBackUp) {
  // Two loud tones in phase, their sum twice the ceiling; a sound alone half a second later.
  constexpr double kPi = 3.14159265358979;
  const std::size_t period = SoundMixer::kRate / 100, length = 30 * period;
  Floats tone(length);
  for (std::size_t i = 0; i < length; ++i)
    tone[i] = static_cast<float>(0.8 * std::sin(2 * kPi * static_cast<double>(i) / period));
  SoundMixer mixer;
  mixer.Start(Clip(tone), 1.0f);
  mixer.Start(Clip(Floats(tone)), 1.0f);
  const Floats together = MixAll(mixer, length + SoundMixer::kRate / 2);
  mixer.Start(Clip(tone), 1.0f);
  EXPECT_EQ(Changed(MixAll(mixer, length), tone, 1.0f), 0u)
      << "not back to full level half a second later";

  float peak = 0, largestStep = 0;
  for (std::size_t i = 0; i < length; ++i) {
    peak = std::max(peak, std::fabs(together[i]));
    if (i > 0) largestStep = std::max(largestStep, std::fabs(together[i] - together[i - 1]));
  }
  EXPECT_LE(peak, SoundMixer::kCeiling * 1.000001f);
  EXPECT_GE(peak, SoundMixer::kCeiling * 0.999f) << "turned down further than needed";
  EXPECT_LE(largestStep, 2 * 0.8f * 2 * kPi / period) << "a click where the gain fell";
  // Past its first peak the sum comes out as a copy of itself turned down, not reshaped.
  const float gain = together[period / 4] / (2 * tone[period / 4]);
  for (std::size_t i = period / 4; i < length; ++i) {
    if (std::fabs(tone[i]) > 0.1f) {
      ASSERT_NEAR(together[i] / (2 * tone[i]), gain, 1e-5) << "reshaped at frame " << i;
    }
  }
}

TEST(SoundDecode, ReadsEachSampleSizeAtTheMixersRate) {
  const int rate = SoundMixer::kRate;
  struct Case {
    const char* name;
    std::string data;
    int channels, bits;
    Floats want;
  } cases[] = {
      {"8-bit unsigned", std::string{'\x80', '\xC0', '\x00'}, 1, 8, {0.0f, 0.5f, -1.0f}},
      {"16-bit", Le16(0x4000) + Le16(0x8000), 1, 16, {0.5f, -1.0f}},
      {"24-bit", std::string{'\0', '\0', '\x40', '\0', '\0', '\xC0'}, 1, 24, {0.5f, -0.5f}},
      {"32-bit", Le32(0x40000000) + Le32(0xC0000000), 1, 32, {0.5f, -0.5f}},
      {"three channels keep the first two",
       Le16(0x4000) + Le16(0xC000) + Le16(0x1000),
       3,
       16,
       {0.5f, -0.5f}},
  };
  for (const Case& c : cases) {
    const SoundClip clip = DecodeSamples(c.data, c.channels, rate, c.bits);
    EXPECT_EQ(clip.channels, std::min(c.channels, 2)) << c.name;
    EXPECT_EQ(clip.samples, c.want) << c.name;
  }
}

TEST(SoundDecode, ResamplesLinearly) {
  const SoundClip clip =
      DecodeSamples(Le16(0) + Le16(0x4000) + Le16(0), 1, SoundMixer::kRate / 2, 16);
  EXPECT_EQ(clip.samples, (Floats{0.0f, 0.25f, 0.5f, 0.25f, 0.0f, 0.0f}));
}

// The library's side as a test scripts it: streams are numbered from 1, frames are pulled when
// the test says, an open can take time or fail.
class ScriptedDevice : public SoundDevice {
 public:
  explicit ScriptedDevice(double& nowUs) : now_(nowUs) {}
  int Open(void (*fill)(void*, float*, int), void* self) override {
    if (whileOpening) whileOpening();
    if (refuse) return 0;
    fill_ = fill;
    self_ = self;
    open_ = ++opened;
    return open_;
  }
  bool Failed(int) override { return failed; }
  void Close(int stream) override {
    EXPECT_EQ(stream, open_);
    open_ = 0;
    failed = false;
  }
  // The left channel of frames pulled from the open stream at the current time.
  Floats Pull(std::size_t frames) {
    Floats out(frames * SoundMixer::kChannels, 99.0f);
    if (open_ == 0) {
      ADD_FAILURE() << "pulled from no stream";
      return {};
    }
    fill_(self_, out.data(), static_cast<int>(frames));
    Floats left;
    for (std::size_t i = 0; i < frames; ++i) left.push_back(out[i * 2]);
    return left;
  }

  std::function<void()> whileOpening;
  bool refuse = false;
  bool failed = false;
  int opened = 0;

 private:
  double& now_;
  void (*fill_)(void*, float*, int) = nullptr;
  void* self_ = nullptr;
  int open_ = 0;
};

// An output on a scripted device and a clock of the test's; Serve is called as the owner thread
// would, whenever asked and at each time it gave.
class SoundOutputTest : public ::testing::Test {
 protected:
  SoundOutputTest() {
    auto device = std::make_unique<ScriptedDevice>(now_);
    device_ = device.get();
    output_ = std::make_unique<SoundOutput>(std::move(device), [this] { return now_; });
  }
  void Play(const std::shared_ptr<const SoundClip>& clip) {
    output_->Play(clip, 1.0f);
    due_ = output_->Serve();
  }
  // Lets time pass to us, serving whenever due on the way.
  void PassTo(double us) {
    while (due_ <= us) {
      now_ = std::max(now_, due_);
      due_ = output_->Serve();
    }
    now_ = us;
  }
  // Pulls a buffer every 10 ms for s seconds, as a stream that plays; returns what it gave.
  Floats PlayFor(double s) {
    Floats heard;
    const double end = now_ + s * 1e6;
    while (now_ < end) {
      const Floats part = device_->Pull(kBuffer);
      heard.insert(heard.end(), part.begin(), part.end());
      PassTo(now_ + 1e4);
    }
    return heard;
  }
  static constexpr std::size_t kBuffer = SoundMixer::kRate / 100;
  static std::shared_ptr<const SoundClip> Tone(double seconds, float level = 0.5f) {
    return Clip(Floats(static_cast<std::size_t>(seconds * SoundMixer::kRate), level));
  }
  static std::size_t Sounding(const Floats& heard) {
    return static_cast<std::size_t>(
        std::count_if(heard.begin(), heard.end(), [](float v) { return v != 0.0f; }));
  }

  double now_ = 1e6;
  double due_ = SoundOutput::kNever;
  ScriptedDevice* device_ = nullptr;
  std::unique_ptr<SoundOutput> output_;
};

TEST_F(SoundOutputTest, TheStreamClosesOnceTheLastSoundHasEndedPlayingAndTheIdleWaitIsOver) {
  const auto sound = Tone(1.0);
  Play(sound);
  ASSERT_TRUE(output_->StreamOpen());
  EXPECT_EQ(Sounding(PlayFor(0.5)), 49 * kBuffer)
      << "after the new stream's first buffer of silence, the sound plays";
  // The server hangs for six seconds: the sound has not ended, so the stream stays.
  PassTo(now_ + 6e6);
  EXPECT_TRUE(output_->StreamOpen()) << "closed while its sound was still to play";
  const double resumed = now_;
  EXPECT_EQ(Sounding(PlayFor(1.0)), 51 * kBuffer) << "the rest of the sound";
  const double ended = resumed + 0.51e6;
  PassTo(ended + SoundOutput::kIdleCloseUs - 0.1e6);
  EXPECT_TRUE(output_->StreamOpen()) << "closed before the idle wait after the sound's end";
  PassTo(ended + SoundOutput::kIdleCloseUs + 0.1e6);
  EXPECT_FALSE(output_->StreamOpen()) << "open after the idle wait";
  EXPECT_EQ(due_, SoundOutput::kNever) << "nothing to wake for without a stream";
}

TEST_F(SoundOutputTest, ASoundAskedForJustBeforeTheIdleWaitEndsKeepsTheStreamAndPlays) {
  const double asked = now_;
  Play(Tone(0.1));
  PlayFor(0.2);
  // Its last frames went out in the buffer pulled 0.1 s after it was asked for, after the new
  // stream's buffer of silence.
  const double quiet = asked + 0.1e6;
  PassTo(quiet + SoundOutput::kIdleCloseUs - 0.01e6);
  // Asked for, but the owner thread has not run yet when the wait ends.
  output_->Play(Tone(0.1, 0.25f), 1.0f);
  PassTo(quiet + SoundOutput::kIdleCloseUs + 0.01e6);
  ASSERT_TRUE(output_->StreamOpen()) << "let go with a sound waiting";
  EXPECT_EQ(device_->opened, 1);
  const Floats heard = PlayFor(0.2);
  EXPECT_EQ(Sounding(heard), static_cast<std::size_t>(0.1 * SoundMixer::kRate));
  EXPECT_EQ(heard.front(), 0.25f) << "the waiting sound plays at once, on the same stream";
}

TEST_F(SoundOutputTest, SoundsAskedForWhileAStreamTakesLongToOpenAreDroppedNotPlayedLate) {
  device_->whileOpening = [this] {
    now_ += 5.4e6;
    output_->Play(Tone(0.07, 0.25f), 1.0f);
    now_ += 0.6e6;
  };
  Play(Tone(0.8));
  device_->whileOpening = nullptr;
  ASSERT_TRUE(output_->StreamOpen());
  EXPECT_EQ(Sounding(PlayFor(3.0)), 0u) << "a sound asked for 6 s before";
  // The stream, open now, plays the next sound whole and at once.
  const auto next = Tone(0.3, 0.125f);
  Play(next);
  const Floats heard = PlayFor(0.5);
  EXPECT_EQ(Sounding(heard), next->Frames());
  EXPECT_EQ(heard.front(), 0.125f);
}

TEST_F(SoundOutputTest, SoundsAskedForWhileTheServerHangsAreDroppedAndLaterOnesPlayOnTime) {
  Play(Tone(0.1));
  PlayFor(0.5);
  // No frame is pulled while the server hangs; a start sound and a move sound are asked for.
  Play(Tone(0.8));
  PassTo(now_ + 0.7e6);
  Play(Tone(0.07, 0.25f));
  PassTo(now_ + 0.6e6);
  EXPECT_EQ(Sounding(PlayFor(1.0)), 0u) << "played after the server came back";
  const auto later = Tone(0.07, 0.125f);
  Play(later);
  const Floats heard = PlayFor(0.2);
  EXPECT_EQ(Sounding(heard), later->Frames());
  EXPECT_EQ(heard.front(), 0.125f);
}

TEST_F(SoundOutputTest, StopLetsTheStreamGoAtOnceAndAFailedStreamIsReplacedAtTheNextSound) {
  Play(Tone(1.0));
  PlayFor(0.1);
  output_->Stop();
  due_ = output_->Serve();
  EXPECT_FALSE(output_->StreamOpen());
  Play(Tone(1.0));
  ASSERT_TRUE(output_->StreamOpen());
  device_->failed = true;
  Play(Tone(0.1));
  EXPECT_TRUE(output_->StreamOpen());
  EXPECT_EQ(device_->opened, 3) << "the failed stream was kept";
}

TEST_F(SoundOutputTest, WithoutAStreamSoundsAreDroppedAndAnotherTryWaitsAPause) {
  device_->refuse = true;
  Play(Tone(0.1));
  Play(Tone(0.1));
  EXPECT_EQ(device_->opened, 0);
  EXPECT_FALSE(output_->StreamOpen());
  now_ += SoundOutput::kRetryPauseUs;
  device_->refuse = false;
  const auto next = Tone(0.1, 0.25f);
  Play(next);
  ASSERT_TRUE(output_->StreamOpen());
  EXPECT_EQ(Sounding(PlayFor(0.5)), next->Frames()) << "only the sound asked for now plays";
}

// The library's side with a mixing thread of its own, as the audio library has: a buffer is mixed
// there each time the test asks, and Close waits for a buffer being mixed and throws it away, as
// the library's close does.
class ThreadedDevice : public SoundDevice {
 public:
  static constexpr int kBuffer = SoundMixer::kRate / 100;

  ThreadedDevice() : thread_([this] { MixWhenAsked(); }) {}
  ~ThreadedDevice() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  int Open(void (*fill)(void*, float*, int), void* self) override {
    std::lock_guard<std::mutex> lock(mutex_);
    fill_ = fill;
    self_ = self;
    open_ = ++opened;
    return open_;
  }
  bool Failed(int) override { return false; }
  void Close(int stream) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      EXPECT_EQ(stream, open_);
      open_ = 0;
    }
    if (whileClosing) whileClosing();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !mixing_; });
  }
  // Has the mixing thread mix the open stream's next buffer; returns at once.
  void Ask() {
    std::lock_guard<std::mutex> lock(mutex_);
    asked_ = true;
    done_ = false;
    changed_.notify_all();
  }
  // The left channel of the buffer asked for once it is mixed; silence when its stream closed
  // first.
  Floats Heard() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    return heard_;
  }
  Floats Pull() {
    Ask();
    return Heard();
  }

  std::function<void()> whileClosing;
  int opened = 0;

 private:
  void MixWhenAsked() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return asked_ || quit_; });
      if (quit_) return;
      asked_ = false;
      mixing_ = true;
      const int stream = open_;
      const auto fill = fill_;
      void* const self = self_;
      lock.unlock();
      Floats out(kBuffer * SoundMixer::kChannels, 0.0f);
      if (stream) fill(self, out.data(), kBuffer);
      lock.lock();
      mixing_ = false;
      heard_.assign(kBuffer, 0.0f);
      if (stream && stream == open_)
        for (int i = 0; i < kBuffer; ++i) heard_[i] = out[i * 2];
      done_ = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  void (*fill_)(void*, float*, int) = nullptr;
  void* self_ = nullptr;
  int open_ = 0;
  bool asked_ = false, mixing_ = false, done_ = false, quit_ = false;
  Floats heard_;
  std::thread thread_;
};

// One thread stops at a point until another, told it has come there, lets it go on.
class Meeting {
 public:
  void Arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitArrived() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false, open_ = false;
};

// The mixing thread takes a sound just as the idle wait ends, and the owner thread serves before
// that buffer is out: the stream is let go only with nothing to play, so the sound is heard whole.
TEST(SoundOutputThreads, ASoundTheMixingThreadTakesJustAsTheIdleWaitEndsIsHeardInFull) {
  Meeting midBuffer;
  double now = 1e6;
  auto owned = std::make_unique<ThreadedDevice>();
  ThreadedDevice& device = *owned;
  // A stream being closed lets its buffer finish, wherever the test stopped it.
  device.whileClosing = [&midBuffer] { midBuffer.Open(); };
  SoundOutput output(std::move(owned), [&now] { return now; });
  output.Play(Clip(Floats(SoundMixer::kRate / 10, 0.5f)), 1.0f);
  output.Serve();
  for (int i = 0; i < 20; ++i, now += 1e4) device.Pull();
  const double idleEnds = output.Serve();
  ASSERT_LT(idleEnds, now + SoundOutput::kIdleCloseUs) << "the first sound did not end";

  // A sound asked for while the server hung, too late by the next buffer. Only the mixer holds
  // it, so the mixing thread lets it go after taking what waits and before mixing it: the test
  // stops it there.
  now = idleEnds - 0.6e6;
  output.Play(std::shared_ptr<const SoundClip>(new SoundClip{1, Floats(3000, 0.5f)},
                                               [&midBuffer](const SoundClip* late) {
                                                 delete late;
                                                 midBuffer.Arrive();
                                               }),
              1.0f);
  output.Serve();
  now = idleEnds;
  const auto sound = Clip(Floats(SoundMixer::kRate / 10, 0.25f));
  output.Play(sound, 1.0f);
  device.Ask();
  midBuffer.WaitArrived();
  // The owner thread's turn at the end of the idle wait, woken by the sound.
  output.Serve();
  midBuffer.Open();
  Floats heard = device.Heard();
  for (int i = 0; i < 30; ++i) {
    now += 1e4;
    const Floats part = device.Pull();
    heard.insert(heard.end(), part.begin(), part.end());
  }
  EXPECT_EQ(std::count(heard.begin(), heard.end(), 0.25f), static_cast<long>(sound->Frames()))
      << "streams opened: " << device.opened;
}

// Measured from the play call to the buffer that would start it.
TEST(SoundMixer, ASoundIsDroppedOnceItHasWaitedLongerThanItCouldStillBeWanted) {
  const double shortest = SoundMixer::kShortestWaitUs;
  struct Case {
    double lengthS, waitedUs;
    bool heard;
  } cases[] = {
      {0.07, 0, true},     {0.07, shortest, true}, {0.07, shortest + 1000, false},
      {0.8, 0.79e6, true}, {0.8, 0.81e6, false},   {0.8, 6.6e6, false},
  };
  for (const Case& c : cases) {
    SoundMixer mixer;
    mixer.Start(Clip(Floats(static_cast<std::size_t>(c.lengthS * SoundMixer::kRate), 0.5f)), 1.0f,
                1e6);
    Floats out(2);
    mixer.Mix(out.data(), 1, 1e6 + c.waitedUs);
    EXPECT_EQ(out[0] != 0.0f, c.heard) << c.lengthS << " s long, waited " << c.waitedUs << " us";
    EXPECT_EQ(mixer.QuietSince().has_value(), !c.heard) << "quiet once nothing plays";
  }
}
}  // namespace
