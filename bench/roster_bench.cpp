#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/FolderItem.h"
#include "roster/GamePlayerEntryModel.h"

namespace {

constexpr char kRosterFile[] = "RuvakiSendoruの記録";
constexpr int kPlayers = 10000;
constexpr int kRecordsPerPlayer = 10;

// A preferences folder of its own for the run, removed at the end.
struct BenchFolder {
  BenchFolder() {
    if (!::mkdtemp(path.data())) std::abort();
    ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  ~BenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path = "/tmp/rs-roster-bench-XXXXXX";
};

// A roster file of kPlayers players, each with kRecordsPerPlayer pairings as the first side
// (against other players, the main player and the computer players).
void WriteBigRoster() {
  static BenchFolder folder;
  static bool written = false;
  if (written) return;
  written = true;
  std::string text = "000\t1\t" + std::to_string(kPlayers) + "\r1\t0\t権兵衛\t0\r";
  for (int id = 1; id <= kPlayers; ++id)
    text += "1\t" + std::to_string(id) + "\t選手" + std::to_string(id) + "\t" +
            std::to_string(id % 3 + 1) + "\r";
  for (int id = 1; id <= kPlayers; ++id) {
    for (int j = 1; j <= kRecordsPerPlayer; ++j) {
      const int opponent = j == kRecordsPerPlayer ? -(id % 3 + 1) : (id + j * 977) % (kPlayers + 1);
      text += "2\t" + std::to_string(id) + "\t" + std::to_string(opponent) + "\t0\t" +
              std::to_string(id % 7) + "\t" + std::to_string(j) + "\t" + std::to_string(id % 2) +
              "\r";
    }
  }
  FolderItemPtr file = PreferencesFolder()->Child(kRosterFile);
  if (!file->WriteAll(text) || !file->SetMacType("PREF") || !file->SetMacCreator("RvSd"))
    std::abort();
}

// One start and one quit of a big roster: the file loaded into the roster, then written back
// whole (the switch flips each time, so that every save has something to write).
void BM_RosterLoadAndSave(benchmark::State& state) {
  WriteBigRoster();
  for (auto _ : state) {
    GamePlayerEntryModel roster;
    roster.DefineMacPlayer("弱Mac\r並Mac\r強Mac");
    roster.SetupData(kRosterFile, "RvSd");
    if (roster.RefGameRecordArrey().size() != kPlayers * kRecordsPerPlayer) {
      state.SkipWithError("the roster did not load whole");
      break;
    }
    roster.SetEntryEnable(!roster.RefEntryEnable());
    roster.SavePrefs();
  }
  state.counters["players"] = kPlayers;
  state.counters["records"] = kPlayers * kRecordsPerPlayer;
}
BENCHMARK(BM_RosterLoadAndSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
