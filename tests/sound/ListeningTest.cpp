// What a player hears of the real program through a real audio server, and what the program does
// when that server stops, dies or is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/sound/Listening.h"
#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"
#include "tests/support/RecordedGames.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string Describe(const Judged& j) {
  static const char* const kHeard[] = {"in full", "partly", "not at all"};
  return j.asked.sound + " at volume " + std::to_string(j.asked.volume) + ": heard " +
         kHeard[static_cast<int>(j.heard)] + ", at " + std::to_string(j.startS) + " s (" +
         std::to_string(static_cast<int>(j.lateS * 1000)) + " ms late), correlation " +
         std::to_string(j.correlation) + ", level " + std::to_string(j.levelDb) + " dB" +
         (j.cut ? ", cut by its next play" : "");
}

// Sound is back within a few plays and stays: from the fourth play recorded after the server came
// back, every play is heard, and all but one in full. The first plays may go while the program
// finds its stream gone and opens a new one, and a server just resumed or started can still drop a
// few milliseconds of one play while it settles.
void ExpectSoundBack(const std::vector<Judged>& judged) {
  constexpr std::size_t kSettling = 3;
  int partly = 0;
  for (std::size_t i = kSettling; i < judged.size(); ++i) {
    EXPECT_NE(judged[i].heard, Heard::kNotAtAll) << "once sound was back: " << Describe(judged[i]);
    if (judged[i].heard == Heard::kPartly) {
      ++partly;
      std::printf("heard partly once sound was back: %s\n", Describe(judged[i]).c_str());
    }
  }
  EXPECT_LE(partly, 1) << "plays heard only partly once sound was back";
}

// Each time the server found the program's stream run dry, it dropped a stretch of whatever was
// playing: a play may be cut for each. The program's buffer lasts 46 ms, which a machine busy
// enough (a sanitised build on two cores beside its X server) can keep it from; a player's
// machine seldom does. Counted from before, the server's count when the recording began, since
// closing a stream runs it dry too.
int ExcusedByUnderruns(const AudioServer& server, int before) {
  const int underruns = server.Underruns() - before;
  if (underruns > 0)
    std::printf("the program's stream ran dry %d time(s): as many plays may be cut\n", underruns);
  return underruns;
}

TEST_F(Listening, AComputerGameIsHeardInFullInOrderAtTheLevelsVolume) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  const int underruns = server_->Underruns();
  Recorder recorder(*server_, scratch_ / "game.raw");
  ASSERT_TRUE(recorder.Started());
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  std::this_thread::sleep_for(seconds(2));
  const std::vector<float> recording = recorder.Stop();
  ASSERT_TRUE(QuitByKeys()) << "the program did not quit cleanly";

  const std::vector<Judged> judged = Judge(recording, recorder.StartNs());
  std::printf("%s", Table(judged).c_str());
  if (!judged.empty())
    std::printf("the first sound, which opened the stream: %s\n", Describe(judged.front()).c_str());
  for (const char* sound : {"StartSnd", "MoveSnd", "EndSnd"})
    EXPECT_TRUE(std::any_of(judged.begin(), judged.end(),
                            [&](const Judged& j) { return j.asked.sound == sound; }))
        << "no " << sound << " in the game";
  const int excused = ExcusedByUnderruns(*server_, underruns);
  int cut = 0;
  double last = -1;
  for (const Judged& j : judged) {
    if (j.heard != Heard::kInFull) {
      ++cut;
      std::printf("not heard in full: %s\n", Describe(j).c_str());
      continue;
    }
    EXPECT_GE(j.correlation, 0.9) << "not recognisably its file: " << Describe(j);
    EXPECT_LT(std::fabs(j.levelDb), 0.5) << "not at the level's volume: " << Describe(j);
    EXPECT_GE(j.startS, last - 0.002) << "out of order: " << Describe(j);
    last = j.startS;
  }
  EXPECT_LE(cut, excused) << "plays not heard in full";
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
  const auto chosen = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor([&] { return server_->StreamsOf(pid) == 0; }, seconds(10), milliseconds(20)))
      << "the stream stayed";
  const auto took =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - chosen);
  EXPECT_LT(took, milliseconds(1000)) << "the stream went " << took.count() << " ms after muting";
  EXPECT_TRUE(QuitByKeys());
}

TEST_F(Listening, TheFirstSoundAfterAQuietSpellIsHeardInFull) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  const pid_t pid = desk_->ProgramPid();
  ASSERT_TRUE(WaitFor([&] { return server_->StreamsOf(pid) == 0; }, seconds(30)))
      << "the program kept its stream";
  // The next game's first sound opens a new stream.
  const int underruns = server_->Underruns();
  const std::vector<Judged> judged = HearNextPlays(5);
  ASSERT_FALSE(judged.empty());
  std::printf("the first sound after the quiet spell: %s\n", Describe(judged.front()).c_str());
  EXPECT_EQ(judged.front().asked.sound, "StartSnd");
  const int excused = ExcusedByUnderruns(*server_, underruns);
  int cut = 0;
  for (const Judged& j : judged) {
    if (j.heard == Heard::kInFull) continue;
    ++cut;
    std::printf("not heard in full: %s\n", Describe(j).c_str());
  }
  EXPECT_LE(cut, excused) << "plays not heard in full";
  EXPECT_TRUE(QuitByKeys());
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
  const auto took = QuitByKeys();
  server_->Resume();
  ASSERT_TRUE(took) << "the program did not quit while the server was stopped";
  EXPECT_LT(*took, milliseconds(1000)) << "quitting took " << took->count() << " ms";
}

TEST_F(Listening, SoundComesBackWhenAStoppedServerResumes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  desk_->ClickStart();
  ASSERT_TRUE(WaitForPlays(4, seconds(60))) << "the game did not start";
  server_->Pause();
  std::this_thread::sleep_for(seconds(3));
  server_->Resume();
  const std::vector<Judged> judged = HearNextPlays(10);
  ASSERT_GE(judged.size(), 8u);
  ExpectSoundBack(judged);
  EXPECT_TRUE(QuitByKeys());
}

TEST_F(Listening, SoundComesBackWhenTheServerIsStartedAgain) {
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C')));
  desk_->ClickStart();
  ASSERT_TRUE(WaitForPlays(4, seconds(60))) << "the game did not start";
  server_->Kill();
  const std::size_t before = Plays().size();
  EXPECT_TRUE(WaitForPlays(before + 3, seconds(30))) << "the game stood still without a server";
  ASSERT_TRUE(server_->Start()) << server_->Log();
  const std::vector<Judged> judged = HearNextPlays(15);
  ASSERT_GE(judged.size(), 12u);
  ExpectSoundBack(judged);
  EXPECT_TRUE(QuitByKeys());
}

TEST_F(Listening, WithoutAServerAGamePlaysAndQuitsAtOnceSilently) {
  server_->Kill();
  ASSERT_NO_FATAL_FAILURE(StartProgram(ComputerGameAtLevel('C'),
                                       {{"PULSE_SERVER", "unix:" + (scratch_ / "none").string()},
                                        {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}}));
  ASSERT_TRUE(PlayUntilEndSounds(1, seconds(400))) << "the game did not end";
  const auto took = QuitByKeys();
  ASSERT_TRUE(took) << "the program did not quit cleanly";
  EXPECT_LT(*took, milliseconds(1000)) << "quitting took " << took->count() << " ms";
  EXPECT_EQ(desk_->ProgramLog(), "") << "the program printed something";
}

}  // namespace
