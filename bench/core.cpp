// Times the clock reading and the time texts, which every lap event uses.
#include <benchmark/benchmark.h>

#include "core/clock.h"

static void BM_GetExactSeconds(benchmark::State& state) {
  SetTimeBackend(nullptr);  // the real clock
  InitExactTimer();
  for (auto _ : state) benchmark::DoNotOptimize(GetExactSeconds());
}
BENCHMARK(BM_GetExactSeconds)->Unit(benchmark::kNanosecond);

static void BM_FormatSeconds(benchmark::State& state, double seconds) {
  for (auto _ : state) benchmark::DoNotOptimize(FormatSeconds(seconds));
}
BENCHMARK_CAPTURE(BM_FormatSeconds, below_an_hour, 83.4567)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_FormatSeconds, from_an_hour_on, 3725.5)->Unit(benchmark::kNanosecond);
