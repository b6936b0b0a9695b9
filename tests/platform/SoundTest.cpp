#include <dlfcn.h>
#include <gtest/gtest.h>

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

std::string Fmt(std::uint16_t tag = 1, std::uint16_t bits = 16) {
  return Chunk("fmt ", Le16(tag) + Le16(1) + Le32(8000) + Le32(8000 * bits / 8) + Le16(bits / 8) +
                           Le16(bits));
}

std::string Wave(const std::string& chunks) {
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(SoundOpen, AcceptsPcmWaveOnly) {
  TempDir dir;
  const std::string samples(200, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"plain.wav", Wave(Fmt() + Chunk("data", samples)), true},
      {"8bit.wav", Wave(Fmt(1, 8) + Chunk("data", samples)), true},
      {"list-first.wav", Wave(Chunk("LIST", "odd") + Fmt() + Chunk("data", samples)), true},
      {"float.wav", Wave(Fmt(3, 32) + Chunk("data", samples)), false},
      {"no-data.wav", Wave(Fmt()), false},
      {"data-first.wav", Wave(Chunk("data", samples) + Fmt()), false},
      {"short-fmt.wav", Wave(Chunk("fmt ", "abc")), false},
      {"not-wave.wav", "RIFF" + Le32(4) + "AVI ", false},
      {"garbage.wav", "this is not a sound at all", false},
      {"empty.wav", "", false},
  };
  for (const auto& c : cases) {
    auto sound = Sound::Open(dir.Write(c.name, c.bytes).string());
    EXPECT_EQ(sound != nullptr, c.valid) << c.name;
  }
  EXPECT_FALSE(Sound::Open((dir / "missing.wav").string()));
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
  const std::string wave = Wave(Fmt() + Chunk("data", std::string(200, '\0')));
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
}
}  // namespace
