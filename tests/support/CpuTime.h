#pragma once
// Processor time, what a speed comparison measures: a busy machine stretches the wall clock of
// whatever runs beside it, but hardly the time the work itself spends on a processor.
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// The calling thread's.
inline std::chrono::nanoseconds ThreadCpuTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The calling thread's processor time for one run: after prepare (not counted), run again and
// again until together they took at least minimum, far above the clock's grain.
inline std::chrono::nanoseconds ThreadCpuTimePerRun(
    const std::function<void()>& prepare, const std::function<void()>& run,
    std::chrono::nanoseconds minimum = std::chrono::milliseconds(50)) {
  prepare();
  int runs = 0;
  const auto start = ThreadCpuTime();
  auto took = std::chrono::nanoseconds(0);
  do {
    run();
    ++runs;
    took = ThreadCpuTime() - start;
  } while (took < minimum);
  return took / runs;
}

// How many times as long one piece of work takes as another, compared so that a busy machine does
// not decide. On a shared machine even processor time swings by more than twice between two runs
// of the same work (caches, page faults and a host that all share), but alike for work measured
// side by side: each round measures the two one after the other, and the round whose ratio is
// the lowest counts. The printed figures name them.
struct CpuRatio {
  double ratio = 0;
  std::chrono::nanoseconds work{}, reference{};  // of that round
  std::string Figures() const {
    char text[120];
    std::snprintf(text, sizeof text, "%.2f ms against %.2f ms of processor time (%.2f times)",
                  double(work.count()) / 1e6, double(reference.count()) / 1e6, ratio);
    return text;
  }
};
inline CpuRatio LowestCpuRatio(int rounds,
                               const std::function<std::chrono::nanoseconds()>& reference,
                               const std::function<std::chrono::nanoseconds()>& work) {
  CpuRatio lowest;
  for (int round = 0; round < rounds; ++round) {
    const auto r = reference();
    const auto w = work();
    const double ratio = double(w.count()) / double(std::max<std::int64_t>(1, r.count()));
    if (round == 0 || ratio < lowest.ratio) lowest = {ratio, w, r};
  }
  return lowest;
}

// Process pid's, all its threads' together, ended ones included; the kernel counts it in clock
// ticks (10 ms at most), so compare only what takes many of them. Zero once it is gone.
inline std::chrono::milliseconds ProcessCpuTime(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return {};
  char text[1024] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  // The name, in parentheses, may hold anything; utime and stime are the 12th and 13th fields
  // after it.
  const std::string stat(text, n);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  unsigned long utime = 0, stime = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                  &utime, &stime) != 2)
    return {};
  return std::chrono::milliseconds((utime + stime) * 1000 / sysconf(_SC_CLK_TCK));
}
