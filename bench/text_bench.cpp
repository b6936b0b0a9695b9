#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>

#include "platform/TextWidth.h"

namespace {

// A 2,000-byte name cut to a menu's width (forty characters of its font): kana and Latin as in
// BM_SideMenuOpen (range(0) 0), or emoji families of seven code points each (1).
void BM_FitToWidth(benchmark::State& state) {
  const bool emoji = state.range(0) != 0;
  std::string name;
  while (name.size() < 1800) name += emoji ? "👨‍👩‍👧‍👦" : "鬼ごっこ";
  name.resize(2000, 'n');
  const QFontMetricsF metrics(QApplication::font("QMenu"));
  const qreal width = 40 * metrics.averageCharWidth();
  for (auto _ : state) benchmark::DoNotOptimize(FitToWidth(name, metrics, width));
  state.SetLabel(emoji ? "emoji families" : "kana and Latin");
}
BENCHMARK(BM_FitToWidth)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
