/*
 * Implements the listening fixture around a private audio server and a virtual desk. SetUp must
 * succeed before StartProgram, which points the program's play log at plays.log; Plays and every
 * count below reread that file. Tests drive games by clicking start now and then. HearNextPlays
 * records the sink beside a control stream and judges the logged plays against the recording.
 * ExpectHeard checks those judgements twice: first what the program did with each play according
 * to its log, then what was heard, excusing misses where the control stream also ran dry.
 */
#include "tests/sound/Listening.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>

#include "tests/support/PreferencesFile.h"
#include "tests/support/Program.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Only index 4, the sound level, changes; 'C' gives "0323C050305030".
std::string ComputerGameAtLevel(char level) {
  std::string s = "03231050305030";
  s[4] = level;
  return s;
}

void Listening::SetUp() {
  ASSERT_FALSE(scratch_.Path().empty()) << "no temporary folder";
  // Each tool is looked up with command -v through the helpers' environment; empty output means it
  // was not found, and the fatal assert ends SetUp.
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "pulseaudio", "pactl", "parecord"})
    ASSERT_NE(Output({"sh", "-c", std::string("command -v ") + tool}, HelperEnv(scratch_.Path())),
              "")
        << tool << " is missing (make test installs it)";
  sounds_ = ReadSounds(ResourcesPath());
  server_ = std::make_unique<AudioServer>(scratch_ / "audio");
  ASSERT_TRUE(server_->Start()) << "the audio server did not start:\n" << server_->Log();
  desk_ = std::make_unique<Desk>(scratch_ / "desk");
  ASSERT_TRUE(desk_->Up()) << "no display with a window manager:\n" << desk_->Logs();
}

void Listening::TearDown() {
  if (HasFailure() && desk_) std::fprintf(stderr, "%s", desk_->Logs().c_str());
  if (HasFailure() && server_) std::fprintf(stderr, "audio server:\n%s\n", server_->Log().c_str());
  desk_.reset();
  server_.reset();
}

void Listening::StartProgram(const std::string& settings, const Env& extra) {
  ASSERT_TRUE(desk_->WritePrefs(kSettingsFileName, settings));
  Env env = {{"RS_PLAY_LOG", (scratch_ / "plays.log").string()}};
  // Extra entries are assigned after the play log, so they can also replace RS_PLAY_LOG.
  for (const auto& [k, v] : extra) env[k] = v;
  ASSERT_TRUE(desk_->StartProgram(ProgramPath().parent_path() / "RuvakiSendoru_listening",
                                  server_->Address(), env))
      << "the main window did not show";
}

int Listening::PlaysOf(const std::string& sound) const {
  const auto plays = Plays();
  return static_cast<int>(
      std::count_if(plays.begin(), plays.end(), [&](const Asked& a) { return a.sound == sound; }));
}

bool Listening::PlayUntilEndSounds(int games, seconds limit) {
  return WaitFor(
      [&] {
        // PlaysOf counts EndSnd over the whole log, so games is a running total, not games from
        // now.
        if (PlaysOf("EndSnd") >= games) return true;
        desk_->ClickStart();
        return false;
      },
      limit, milliseconds(1000));
}

bool Listening::WaitForPlays(std::size_t n, seconds limit) {
  // A game between computers can end before the sounds waited for; the next one is started as a
  // player would start it. A click while a game runs does nothing.
  auto lastClick = Clock::now();
  return WaitFor(
      [&] {
        if (Plays().size() > n) return true;
        if (Clock::now() - lastClick > seconds(1)) {
          desk_->ClickStart();
          lastClick = Clock::now();
        }
        return false;
      },
      limit, milliseconds(100));
}

std::optional<KeyQuit> Listening::QuitByKeys(milliseconds windowsGone, milliseconds exited) {
  KeyQuit quit = desk_->QuitByKeys(windowsGone, exited);
  // Any nonzero status records the failure text and yields nullopt.
  if (quit.status != 0) {
    ADD_FAILURE() << quit.failure;
    return std::nullopt;
  }
  return quit;
}

std::vector<Judged> Listening::Judge(const std::vector<float>& recording,
                                     std::int64_t startNs) const {
  return ::Judge(recording, AudioServer::kRate, startNs, Plays(), sounds_);
}

Listening::Hearing Listening::HearNextPlays(std::size_t more) {
  // The control stream starts before the recorder, so its dry spans cover the whole recording; the
  // target count is taken from the log at the time of the call.
  ControlStream control(*server_, scratch_ / "control.log");
  if (!control.Started()) {
    ADD_FAILURE() << "the control stream did not play:\n" << control.Log();
    return {};
  }
  Recorder recorder(*server_, scratch_ / "after.raw");
  if (!recorder.Started()) {
    ADD_FAILURE() << "the recorder did not start";
    return {};
  }
  if (!WaitForPlays(Plays().size() + more, seconds(120))) {
    ADD_FAILURE() << "the game stood still";
    return {};
  }
  // The extra second lets the last asked sound's tail reach the recording before it stops.
  std::this_thread::sleep_for(seconds(1));
  const std::vector<float> recording = recorder.Stop();
  return {Judge(recording, recorder.StartNs()), control.Dry(), {recorder.StartNs(), SteadyNs()}};
}

std::string Describe(const Judged& j) {
  static const char* const kHeard[] = {"in full", "partly", "not at all"};
  // A nonnegative takenNs means the play was taken into the stream; otherwise a nonnegative lateNs
  // means it was dropped as too late; otherwise it never reached the stream.
  std::string taken = j.asked.takenNs >= 0
                          ? ", taken into the stream " +
                                std::to_string((j.asked.takenNs - j.asked.ns) / 1'000'000) +
                                " ms after it was asked for"
                      : j.asked.lateNs >= 0 ? ", dropped as too late"
                                            : ", never taken into the stream";
  return j.asked.sound + " at volume " + std::to_string(j.asked.volume) + ": heard " +
         kHeard[static_cast<int>(j.heard)] + ", at " + std::to_string(j.startS) + " s (" +
         std::to_string(static_cast<int>(j.lateS * 1000)) + " ms late), correlation " +
         std::to_string(j.correlation) + ", level " + std::to_string(j.levelDb) + " dB" +
         (j.cut ? ", cut by its next play" : "") + taken;
}

namespace {
std::int64_t Overlap(const AudioServer::Span& a, const AudioServer::Span& b) {
  // Length of the shared part, zero when disjoint: [0,10] and [5,20] overlap by 5.
  return std::max<std::int64_t>(0, std::min(a.toNs, b.toNs) - std::max(a.fromNs, b.fromNs));
}
}  // namespace

void Listening::ExpectHeard(const Hearing& hearing, int partlyAllowed) {
  const std::vector<Judged>& judged = hearing.judged;
  const std::vector<Asked> asked = Plays();
  auto dryIn = [&](const AudioServer::Span& span) {
    // Closed ends: a dry span that only touches the span's edge still counts.
    return std::any_of(hearing.dry.begin(), hearing.dry.end(), [&](const AudioServer::Span& d) {
      return d.fromNs <= span.toNs && d.toNs >= span.fromNs;
    });
  };
  auto lengthNs = [&](const std::string& sound) {
    const auto s = sounds_.find(sound);
    // A sound missing from sounds_ has length 0.
    return static_cast<std::int64_t>(
        s == sounds_.end() ? 0 : 1e9 * double(s->second.size()) / AudioServer::kRate);
  };

  // The program's part. The mixer keeps one start of a sound waiting, the latest, and drops what
  // has waited longer than it could still be wanted (as long as the sound lasts, and half a
  // second at least).
  constexpr std::int64_t kShortestWaitNs = 500'000'000;
  std::int64_t lastTaken = -1;
  for (const Judged& j : judged) {
    const Asked& a = j.asked;
    if (a.takenNs >= 0) {
      // The limit is the larger of half a second and the sound's length: a 0.8 s start sound may
      // wait 0.8 s, an 80 ms sample 0.5 s.
      EXPECT_LE(a.waitedNs, std::max(kShortestWaitNs, lengthNs(a.sound)))
          << "taken into the stream when it was no longer wanted: " << Describe(j);
      EXPECT_GE(a.takenNs, lastTaken) << "taken into the stream out of order: " << Describe(j);
      // Only taken plays are checked against one another for order.
      lastTaken = std::max(lastTaken, a.takenNs);
      continue;
    }
    if (a.lateNs >= 0) {
      EXPECT_TRUE(dryIn({a.ns, a.lateNs}))
          << "dropped as too late while the machine kept streams going: " << Describe(j);
      continue;
    }
    // A play that was neither taken nor dropped passes only if the same sound was asked for again
    // less than half a second later.
    const bool askedAgain = std::any_of(asked.begin(), asked.end(), [&](const Asked& b) {
      return b.sound == a.sound && b.ns > a.ns && b.ns - a.ns < kShortestWaitNs;
    });
    EXPECT_TRUE(askedAgain) << "lost before the stream: " << Describe(j);
  }

  // What was heard. A play sounds from when it was asked for, or taken, until its length, its
  // lateness and the stream's latency later.
  constexpr std::int64_t kBeforeNs = 100'000'000, kLatencyNs = 300'000'000;
  int excused = 0, partly = 0;
  std::vector<std::string> faults;
  for (const Judged& j : judged) {
    if (j.heard == Heard::kInFull) continue;
    // Asked at 0, taken at 50 ms, 20 ms late and 800 ms long, the window runs from -100 ms to
    // 50+20+800+300 = 1170 ms; max with asked.ns covers a takenNs of -1.
    const std::int64_t from = j.asked.ns - kBeforeNs;
    const std::int64_t to = std::max(j.asked.ns, j.asked.takenNs) +
                            static_cast<std::int64_t>(std::max(0.0, j.lateS) * 1e9) +
                            lengthNs(j.asked.sound) + kLatencyNs;
    // Excusing comes first, so excused plays never use the partly allowance; a play heard not at
    // all and not excused is always a fault.
    if (dryIn({from, to})) {
      ++excused;
      std::printf("excused, the control stream ran dry meanwhile: %s\n", Describe(j).c_str());
    } else if (j.heard == Heard::kPartly && partly < partlyAllowed) {
      ++partly;
      std::printf("heard partly: %s\n", Describe(j).c_str());
    } else {
      faults.push_back(Describe(j));
    }
  }
  const std::int64_t recordedNs =
      std::max<std::int64_t>(1, hearing.recorded.toNs - hearing.recorded.fromNs);
  std::int64_t dryNs = 0;
  for (const AudioServer::Span& d : hearing.dry) dryNs += Overlap(d, hearing.recorded);
  char figures[200];
  std::snprintf(figures, sizeof figures,
                "%d of %zu plays excused; the control stream ran dry %zu times, %.1f %% of the "
                "%.1f s recorded",
                excused, judged.size(), hearing.dry.size(),
                100.0 * double(dryNs) / double(recordedNs), 1e-9 * double(recordedNs));
  std::printf("%s\n", figures);
  // GTEST_SKIP returns from this function, so once more than half the recording was dry or more
  // than half the plays were excused, the collected faults are never reported.
  if (2 * dryNs > recordedNs || (!judged.empty() && 2 * excused > static_cast<int>(judged.size())))
    GTEST_SKIP() << "the machine starved every stream: " << figures;
  for (const std::string& f : faults)
    ADD_FAILURE() << "not heard in full while the control stream played on: " << f;
}

void Listening::ExpectSoundBack(Hearing hearing) {
  constexpr std::size_t kSettling = 3;
  // std::min keeps the erase in range when fewer than three plays were judged.
  hearing.judged.erase(hearing.judged.begin(),
                       hearing.judged.begin() + std::min(kSettling, hearing.judged.size()));
  ExpectHeard(hearing, 1);
}
