// Edge-to-stamp latency of the status-line watcher: the time from an input edge to the
// clock reading the thread takes for it, with a source that blocks as the driver's wait does
// (target: 99th percentile below 0.5 ms) and with the 1 ms polling fallback (below 1.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

#include "timing/seriallines.h"

namespace {

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Report(benchmark::State& state, std::vector<int64_t> ns, double limitMs) {
  if (ns.empty()) return;
  std::sort(ns.begin(), ns.end());
  const double median = static_cast<double>(ns[ns.size() / 2]) / 1e6;
  const double p99 = static_cast<double>(ns[std::min(ns.size() - 1, ns.size() * 99 / 100)]) / 1e6;
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["p90_ms"] = static_cast<double>(ns[ns.size() * 9 / 10]) / 1e6;
  state.SetLabel(p99 < limitMs ? "p99 within target" : "p99 OVER target");
}

// Runs the watcher on a scripted source; `edge` makes one input edge.
template <typename Edge>
void Measure(benchmark::State& state, bool canWait, Edge edge, double limitMs) {
  auto owned = std::make_unique<ScriptedLineSource>();
  ScriptedLineSource* source = owned.get();
  source->canWait = canWait;
  std::atomic<int64_t> stampedAt{0};
  std::atomic<int> delivered{0};
  LineWatcher watcher(
      std::move(owned),
      [&](int, Ticks) {
        delivered.fetch_add(1, std::memory_order_release);
        delivered.notify_one();
      },
      [&] {
        stampedAt.store(NowNs(), std::memory_order_relaxed);
        return Ticks{0};
      });
  // The edges stand for the hardware, which is not delayed by other programs: the thread
  // that makes them runs before ordinary work where the system allows it.
  sched_param param{};
  param.sched_priority = 5;  // below the watcher's own
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  watcher.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<int64_t> latencies;
  int n = 0;
  for (auto _ : state) {
    const int before = delivered.load(std::memory_order_acquire);
    const int64_t t0 = NowNs();
    edge(*source, n++);
    delivered.wait(before, std::memory_order_acquire);
    latencies.push_back(stampedAt.load(std::memory_order_relaxed) - t0);
    // Edges of a real track are far apart; let the thread go back to its wait.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  watcher.stop();
  param.sched_priority = 0;
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  Report(state, latencies, limitMs);
}

void BM_EdgeToStamp_BlockingWait(benchmark::State& state) {
  Measure(
      state, true, [](ScriptedLineSource& s, int) { s.pulse([](LineCounters& c) { ++c.dcd; }); },
      0.5);
}
BENCHMARK(BM_EdgeToStamp_BlockingWait)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_EdgeToStamp_Polling1ms(benchmark::State& state) {
  Measure(
      state, false, [](ScriptedLineSource& s, int n) { s.setLines(n % 2 ? 0 : linebit::kDcd); },
      1.5);
}
BENCHMARK(BM_EdgeToStamp_Polling1ms)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
