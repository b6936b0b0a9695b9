#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FolderItem.h"
#include "platform/MenuItem.h"
#include "roster/GamePlayerEntryModel.h"
#include "roster/GamePlayerEntryWindow.h"
#include "tests/support/CraftedRoster.h"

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

// Writes the roster file with the store's header, typed and created as the program's own.
void WriteRoster(const std::string& text) {
  static const BenchFolder folder;
  FolderItemPtr file = PreferencesFolder()->Child(kRosterFile);
  if (!file->WriteAll("00" + text) || !file->SetMacType("PREF") || !file->SetMacCreator("RvSd"))
    std::abort();
}

// A roster of players players, each with kRecordsPerPlayer pairings as the first side (against
// other players, the main player and the computer players).
std::string BigRoster(int players) {
  std::string text = "0\t1\t" + std::to_string(players) + "\r1\t0\t権兵衛\t0\r";
  for (int id = 1; id <= players; ++id)
    text += "1\t" + std::to_string(id) + "\t選手" + std::to_string(id) + "\t" +
            std::to_string(id % 3 + 1) + "\r";
  for (int id = 1; id <= players; ++id) {
    for (int j = 1; j <= kRecordsPerPlayer; ++j) {
      const int opponent = j == kRecordsPerPlayer ? -(id % 3 + 1) : (id + j * 977) % (players + 1);
      text += "2\t" + std::to_string(id) + "\t" + std::to_string(opponent) + "\t0\t" +
              std::to_string(id % 7) + "\t" + std::to_string(j) + "\t" + std::to_string(id % 2) +
              "\r";
    }
  }
  return text;
}

void WriteBigRoster() { WriteRoster(BigRoster(kPlayers)); }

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

// Loading range(0) records of distinct pairings: ordinary ones (range(1) 0), or crafted ones that
// all fall into one bucket of an unseeded hash table (1).
void BM_RosterLoadRecords(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  WriteRoster(CraftedRoster::Records(records, state.range(1) != 0));
  for (auto _ : state) {
    GamePlayerEntryModel roster;
    roster.SetupData(kRosterFile, "RvSd");
    if (roster.RefGameRecordArrey().size() != static_cast<std::size_t>(records)) {
      state.SkipWithError("the roster did not load whole");
      break;
    }
  }
  state.SetLabel(state.range(1) ? "crafted keys" : "ordinary keys");
}
BENCHMARK(BM_RosterLoadRecords)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({200000, 0})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Saving range(0) players with ordinary IDs (range(1) 0), or crafted ones that all fall into one
// bucket of an unseeded hash table (1).
void BM_RosterSavePlayers(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  WriteRoster(CraftedRoster::Players(players, state.range(1) != 0));
  GamePlayerEntryModel roster;
  roster.SetupData(kRosterFile, "RvSd");
  for (auto _ : state) {
    roster.SetEntryEnable(!roster.RefEntryEnable());
    roster.SavePrefs();
  }
  state.SetLabel(state.range(1) ? "crafted IDs" : "ordinary IDs");
}
BENCHMARK(BM_RosterSavePlayers)
    ->Args({40000, 0})
    ->Args({40000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The process's resident memory in MB.
double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// The resident memory once freed memory went back to the system, so that what is measured is what
// the roster keeps.
double KeptMB() {
  malloc_trim(0);
  return ResidentMB();
}

// The process's peak resident memory in MB since the last ResetPeak.
double PeakMB() {
  std::ifstream status("/proc/self/status");
  for (std::string field; status >> field;) {
    if (field == "VmHWM:") {
      double kB = 0;
      status >> kB;
      return kB / 1024;
    }
  }
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The save at quit of a roster of range(0) records with a player renamed: the file as this copy
// last wrote it (range(1) 0), or with a game another copy recorded since (1), which the save
// merges. The time is the save's, on the main thread; the memory the peak above what the roster
// held before the save, what it holds more once the save is done, and all it holds then.
void BM_RosterQuitSave(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const bool changed = state.range(1) != 0;
  const std::string text = BigRoster(records / kRecordsPerPlayer);
  const std::string elsewhere = text + "2\t1\t-1\t1\t1\t0\t0\r";
  double peak = 0, kept = 0, held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteRoster(text);
    const double start = KeptMB();
    auto roster = std::make_unique<GamePlayerEntryModel>();
    roster->DefineMacPlayer("弱Mac\r並Mac\r強Mac");
    roster->SetupData(kRosterFile, "RvSd");
    roster->SetEntryName(1, "改名");
    if (changed) WriteRoster(elsewhere);
    const double before = KeptMB();
    ResetPeak();
    state.ResumeTiming();
    roster->SavePrefs();
    state.PauseTiming();
    peak = PeakMB() - before;
    const double after = KeptMB();
    kept = after - before;
    held = after - start;
    if (roster->RefMerged() != changed || roster->RefSaveError() != 0)
      state.SkipWithError("the save did not go as meant");
    roster.reset();
    state.ResumeTiming();
  }
  state.counters["peak above MB"] = peak;
  state.counters["kept more MB"] = kept;
  state.counters["roster MB"] = held;
  state.SetLabel(changed ? "changed on disk: merged" : "plain save");
}
BENCHMARK(BM_RosterQuitSave)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A side's submenu of kPlayers players opened for the first time: names such as "選手12"
// (range(0) 0) or of 2,000 bytes each (1). The roster is loaded and its menus made untimed; the
// time is the menu's filling and showing, the memory what the process holds more afterwards, the
// width an item's (the menu itself lays such a long list out in columns).
void BM_SideMenuOpen(benchmark::State& state) {
  const bool longNames = state.range(0) != 0;
  std::string longName;
  while (longName.size() < 1800) longName += "鬼ごっこ";
  longName.resize(2000, 'n');
  std::string text = "0\t1\t" + std::to_string(kPlayers) + "\r1\t0\t権兵衛\t0\r";
  for (int id = 1; id <= kPlayers; ++id)
    text += "1\t" + std::to_string(id) + "\t" + (longNames ? longName : "選手") +
            std::to_string(id) + "\t1\r";
  WriteRoster(text);
  double grown = 0;
  int width = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_shared<GamePlayerEntryWindow>();
    window->Construct();
    window->Model().DefineMacPlayer("弱Mac\r並Mac\r強Mac");
    window->SetupData(kRosterFile, "RvSd");
    auto menu = std::make_shared<MenuItem>("先手：Ruvaki");
    window->SetupMenus(menu, std::make_shared<MenuItem>("後手：Sendoru"), 0, 0);
    const double before = ResidentMB();
    state.ResumeTiming();
    QMenu* shown = menu->QtMenu();
    shown->popup(QPoint(0, 0));
    state.PauseTiming();
    grown = ResidentMB() - before;
    width = shown->actionGeometry(shown->actions().at(1)).width();
    shown->hide();
    window->Close();
    state.ResumeTiming();
  }
  state.counters["item width px"] = width;
  state.counters["screen width px"] = QGuiApplication::primaryScreen()->availableGeometry().width();
  state.counters["memory grown MB"] = grown;
  state.SetLabel(longNames ? "2,000-byte names" : "short names");
}
BENCHMARK(BM_SideMenuOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
