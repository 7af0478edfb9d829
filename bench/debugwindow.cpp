// Debug mode with the USB box: the time the window thread spends per character the box
// sends, with the debug window open and its list already holding 100 to 5000 lines (5000 is
// the bound: every new line pushes the oldest out; 50000 lines fed leave the bound). Each
// character is one trace line; the time covers the parser, the trace line and the window
// following the list (its rows, layout and painting, offscreen). Target: flat in the list's
// length.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <algorithm>

#include "benchmain.h"
#include "core/clock.h"
#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "timing/hooks.h"
#include "timing/usbbox.h"
#include "ui/debugwindow.h"

namespace {

// A tenth of a second of a box at 9600 baud, as the window sees it between two redraws.
constexpr int kChars = 96;

void BM_DebugTracePerCharacter(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  Live().bDebug = true;
  gUsbBox[1].iMode = 4;
  RaceEntry().CarEvent = [](int16_t, int16_t) {};
  ShowDebugWindow();
  FrmDeBug* w = DebugWindow();
  const QByteArray frame("1A\r");
  for (auto _ : state) {
    state.PauseTiming();
    ClearDebugLines();
    for (int i = 0; i < length; ++i) {
      DebugLineAppend(QStringLiteral("A;  -Puffer:1A -Timer:%1").arg(i));
    }
    w->lstBS();
    QApplication::processEvents();
    state.ResumeTiming();
    for (int i = 0; i < kChars; ++i) {
      TK_USBAuswerten(QByteArray(1, frame[i % 3]));
      QApplication::processEvents();  // one serial read per character, as at 9600 baud
    }
    benchmark::DoNotOptimize(w->lstBS()->count());
    QApplication::processEvents();  // layout and paint of what came
  }
  if (w->lstBS()->count() != std::min(length + kChars, kMaxDebugLines))
    state.SkipWithError("the list does not hold the lines");
  state.counters["per_char"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kChars,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_DebugTracePerCharacter)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(kMaxDebugLines)
    ->Arg(10 * kMaxDebugLines)  // fed ten times the bound: the list holds the bound
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitExactTimer();
  return RunBenchmarks(argc, argv);
}
