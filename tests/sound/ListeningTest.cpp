// What a player hears of the real program through a real audio server, and what the program does
// when that server stops, dies or is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

#include "tests/sound/Listening.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"
#include "tests/support/RecordedGames.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST_F(Listening, AComputerGameIsHeardInFullInOrderAtTheLevelsVolume) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  ControlStream control(*server_, scratch_ / "control.log");
  ASSERT_TRUE(control.Started()) << control.Log();
  const int streams = server_->StreamsMade();
  Recorder recorder(*server_, scratch_ / "game.raw");
  ASSERT_TRUE(recorder.Started());
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  std::this_thread::sleep_for(seconds(2));
  const std::vector<float> recording = recorder.Stop();
  const AudioServer::Span recorded{recorder.StartNs(), SteadyNs()};
  EXPECT_EQ(server_->StreamsMade() - streams, 1)
      << "the stream was let go and opened again during the game";
  ASSERT_TRUE(QuitByKeys()) << "the program did not quit cleanly";

  const std::vector<Judged> judged = Judge(recording, recorder.StartNs());
  std::printf("%s", Table(judged).c_str());
  if (!judged.empty())
    std::printf("the first sound, which opened the stream: %s\n", Describe(judged.front()).c_str());
  for (const char* sound : {"StartSnd", "MoveSnd", "EndSnd"})
    EXPECT_TRUE(std::any_of(judged.begin(), judged.end(),
                            [&](const Judged& j) { return j.asked.sound == sound; }))
        << "no " << sound << " in the game";
  double last = -1;
  for (const Judged& j : judged) {
    if (j.heard != Heard::kInFull) continue;
    EXPECT_GE(j.correlation, 0.9) << "not recognisably its file: " << Describe(j);
    EXPECT_LT(std::fabs(j.levelDb), 0.5) << "not at the level's volume: " << Describe(j);
    EXPECT_GE(j.startS, last - 0.002) << "out of order: " << Describe(j);
    last = j.startS;
  }
  ExpectHeard({judged, control.Dry(), recorded});
}

TEST_F(Listening, AfterAGameTheProgramLetsItsStreamGoAndTheSinkSleeps) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  const pid_t pid = desk_->ProgramPid();
  EXPECT_EQ(server_->StreamsOf(pid), 1) << "no stream while the game's last sound plays";
  EXPECT_TRUE(
      WaitFor([&] { return server_->StreamsOf(pid) == 0 && server_->SinkState() == "SUSPENDED"; },
              seconds(30), milliseconds(500)))
      << "streams of the program: " << server_->StreamsOf(pid)
      << ", sink: " << server_->SinkState();
  constexpr int kSeconds = 20;
  const long before = ContextSwitches(pid);
  std::this_thread::sleep_for(seconds(kSeconds));
  const double perSecond = double(ContextSwitches(pid) - before) / kSeconds;
  std::printf("the program woke %.2f times a second\n", perSecond);
  EXPECT_LT(perSecond, 5.0);
  EXPECT_EQ(server_->SinkState(), "SUSPENDED");
  EXPECT_TRUE(QuitByKeys());
}

TEST_F(Listening, MutingAfterAGameLetsTheStreamGoAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  desk_->ClickStart();
  ASSERT_TRUE(WaitForPlays(1, seconds(60))) << "the game did not start";
  // "消音" waits in the open menu while the game goes on, and is chosen as its last sound plays.
  ASSERT_TRUE(desk_->OpenSoundLevel(9, 2)) << "the menu did not open";
  ASSERT_TRUE(WaitFor([&] { return PlaysOf("EndSnd") > 0; }, seconds(400), milliseconds(20)))
      << "the game did not end";
  const pid_t pid = desk_->ProgramPid();
  ASSERT_EQ(server_->StreamsOf(pid), 1) << "no stream while the game's last sound plays";
  desk_->Keys("Return");
  // Left alone, the stream would go 5 s after the last sound's end; muting lets it go at once,
  // which a sanitised build on two loaded cores does well within 3 s.
  EXPECT_TRUE(WaitFor([&] { return server_->StreamsOf(pid) == 0; }, seconds(3), milliseconds(20)))
      << "the stream stayed 3 s after muting";
  EXPECT_TRUE(QuitByKeys());
}

TEST_F(Listening, TheFirstSoundAfterAQuietSpellIsHeardInFull) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  const pid_t pid = desk_->ProgramPid();
  ASSERT_TRUE(WaitFor([&] { return server_->StreamsOf(pid) == 0; }, seconds(30)))
      << "the program kept its stream";
  // The next game's first sound opens a new stream.
  const Hearing hearing = HearNextPlays(5);
  ASSERT_FALSE(hearing.judged.empty());
  std::printf("the first sound after the quiet spell: %s\n",
              Describe(hearing.judged.front()).c_str());
  EXPECT_EQ(hearing.judged.front().asked.sound, "StartSnd");
  EXPECT_TRUE(QuitByKeys());
  ExpectHeard(hearing);
}

// Sounds asked for while the server hangs, here before the program's first stream, are not played
// once it resumes, when they are no longer wanted; the sounds after them are heard in full and on
// time.
TEST_F(Listening, SoundsAskedForWhileTheServerHangsAreNotHeardLate) {
  // Two people play: after the game's start sound the program waits for a move.
  std::string settings = ComputerGameAtLevel('C');
  settings[1] = settings[2] = '0';
  ASSERT_NO_FATAL_FAILURE(StartProgram(settings));
  server_->Pause();
  // Choosing a level plays its sample sound, 80 ms long; the start sound lasts 0.8 s.
  ASSERT_TRUE(desk_->OpenSoundLevel(3, 2)) << "the menu did not open";
  desk_->Keys("Return");
  desk_->ClickStart();
  const bool asked = WaitFor([&] { return Plays().size() >= 2; }, seconds(30));
  std::this_thread::sleep_for(milliseconds(1500));
  server_->Resume();
  ASSERT_TRUE(asked) << "the sounds were not asked for while the server hung";
  {
    Recorder recorder(*server_, scratch_ / "resumed.raw");
    ASSERT_TRUE(recorder.Started());
    std::this_thread::sleep_for(seconds(3));
    const std::vector<float> recording = recorder.Stop();
    const auto sounding =
        std::count_if(recording.begin(), recording.end(), [](float v) { return v != 0.0f; });
    EXPECT_EQ(sounding, 0) << "sounds asked for before the server resumed were played after it";
  }
  const std::size_t before = Plays().size();
  ControlStream control(*server_, scratch_ / "control.log");
  ASSERT_TRUE(control.Started()) << control.Log();
  Recorder recorder(*server_, scratch_ / "after.raw");
  ASSERT_TRUE(recorder.Started());
  ASSERT_TRUE(desk_->OpenSoundLevel(2, 3)) << "the menu did not open";
  desk_->Keys("Return");
  ASSERT_TRUE(WaitFor([&] { return Plays().size() > before; }, seconds(30)));
  std::this_thread::sleep_for(seconds(1));
  const std::vector<Judged> judged = Judge(recorder.Stop(), recorder.StartNs());
  const AudioServer::Span recorded{recorder.StartNs(), SteadyNs()};
  ASSERT_EQ(judged.size(), 1u);
  std::printf("the next sound: %s\n", Describe(judged.front()).c_str());
  EXPECT_TRUE(QuitByKeys());
  ExpectHeard({judged, control.Dry(), recorded});
}

TEST_F(Listening, SoundsOverlappingAtTheLoudestLevelNeverReachFullScale) {
  Recorder recorder(*server_, scratch_ / "together.raw");
  ASSERT_TRUE(recorder.Started());
  ProgramStart start(scratch_ / "config", scratch_ / "together");
  start.program = ProgramPath().parent_path() / "sound_play_together";
  start.pulseServer = server_->Address();
  Process player = ::StartProgram(start);
  EXPECT_EQ(player.WaitExit(seconds(30)), 0) << ReadFile(scratch_ / "together" / start.log);
  const std::vector<float> recording = recorder.Stop();
  float peak = 0;
  long fullScale = 0;
  for (const float v : recording) {
    peak = std::max(peak, std::fabs(v));
    fullScale += std::fabs(v) >= 32767.0f / 32768;
  }
  EXPECT_GT(peak, 0.8f) << "every sound at once at full volume was not that loud";
  EXPECT_EQ(fullScale, 0) << "samples at full scale";
}

TEST_F(Listening, MutedGameIsDigitalSilence) {
  ASSERT_TRUE(desk_->WritePrefs(kRosterFileName, "0\t1\t0\r"));
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('0')));
  Recorder recorder(*server_, scratch_ / "game.raw");
  ASSERT_TRUE(recorder.Started());
  // The quit button does nothing while a game runs: the program ends once the game is over.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(milliseconds(500));
    desk_->ClickStart();
  }
  EXPECT_TRUE(WaitFor(
      [&] {
        desk_->ClickQuit();
        return !desk_->ProgramRunning();
      },
      seconds(400), milliseconds(1000)))
      << "the game did not end";
  const std::vector<float> recording = recorder.Stop();
  ASSERT_GT(recording.size(), 10u * AudioServer::kRate) << "the game took under ten seconds";
  EXPECT_EQ(std::count(recording.begin(), recording.end(), 0.0f),
            static_cast<long>(recording.size()));
  EXPECT_TRUE(Plays().empty());
  EXPECT_EQ(RecordedGamesIn(desk_->Config() / kRosterFileName), 1)
      << "no game recorded: " << ReadFile(desk_->Config() / kRosterFileName);
}

// A quit at once, bounded in its two parts. The windows go within what a player would notice:
// the program's answer to the key takes about 0.2 s on loaded cores, and a GUI thread waiting on
// the audio server would keep them on screen for as long as the server does not answer. The process
// ends within a bound of its own after that: a sanitised build's exit (the kernel freeing its
// shadow memory) takes 1-1.5 s on two loaded cores, and a program waiting on the server at its exit
// waits until the server answers, which these tests let it do only afterwards.
constexpr milliseconds kWindowsGone(1000), kExited(10000);

void ExpectQuitAtOnce(const std::optional<KeyQuit>& quit) {
  ASSERT_TRUE(quit) << "the program did not quit at once";
  std::printf("the windows went %lld ms after the key, the process ended %lld ms after that\n",
              static_cast<long long>(quit->answered.count()),
              static_cast<long long>((quit->took - quit->answered).count()));
}

TEST_F(Listening, AStoppedServerStopsNeitherTheGameNorTheQuit) {
  // The quit is timed as a player meets it: without the leak check's scan at the end.
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C'),
                                       {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}}));
  desk_->ClickStart();
  ASSERT_TRUE(WaitForPlays(4, seconds(60))) << "the game did not start";
  server_->Pause();
  const std::size_t before = Plays().size();
  EXPECT_TRUE(WaitForPlays(before + 3, seconds(4)))
      << "the game stood still while the server was stopped";
  const auto quit = QuitByKeys(kWindowsGone, kExited);
  server_->Resume();
  ExpectQuitAtOnce(quit);
}

TEST_F(Listening, SoundComesBackWhenAStoppedServerResumes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  desk_->ClickStart();
  ASSERT_TRUE(WaitForPlays(4, seconds(60))) << "the game did not start";
  server_->Pause();
  std::this_thread::sleep_for(seconds(3));
  server_->Resume();
  Hearing hearing = HearNextPlays(10);
  ASSERT_GE(hearing.judged.size(), 8u);
  EXPECT_TRUE(QuitByKeys());
  ExpectSoundBack(hearing);
}

TEST_F(Listening, SoundComesBackWhenTheServerIsStartedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  desk_->ClickStart();
  ASSERT_TRUE(WaitForPlays(4, seconds(60))) << "the game did not start";
  server_->Kill();
  const std::size_t before = Plays().size();
  EXPECT_TRUE(WaitForPlays(before + 3, seconds(30))) << "the game stood still without a server";
  ASSERT_TRUE(server_->Start()) << server_->Log();
  Hearing hearing = HearNextPlays(15);
  ASSERT_GE(hearing.judged.size(), 12u);
  EXPECT_TRUE(QuitByKeys());
  ExpectSoundBack(hearing);
}

TEST_F(Listening, WithoutAServerAGamePlaysAndQuitsAtOnceSilently) {
  server_->Kill();
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C'),
                                       {{"PULSE_SERVER", "unix:" + (scratch_ / "none").string()},
                                        {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}}));
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  ExpectQuitAtOnce(QuitByKeys(kWindowsGone, kExited));
  EXPECT_EQ(desk_->ProgramLog(), "") << "the program printed something";
}

}  // namespace
