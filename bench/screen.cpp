// Times one accepted lap on the race screen with eight lanes: the lap event with the real main
// window as the race screen (its InGrid writes the lane's row), then a repaint of the whole
// grid, offscreen. The lap must reach the painted cell within a frame: below 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include "benchmain.h"
#include "core/clock.h"
#include "core/media.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/state.h"
#include "screen/chartview.h"
#include "screen/mainwindow.h"
#include "ui/lcdfont.h"

namespace {

void SetUpRace() {
  ResetSettings();
  ResetRaceEngine();
  InitMessageTexts();
  InitGridLayouts();
  RegisterLcdFont();
  SettingsRecord& s = Live();
  s.iLaneCount = 8;
  s.iDisplayType = 1;
  s.iRaceType = 1;  // a time race that does not end: every lap is a normal lap
  s.dRaceDuration = 1E+9;
  s.dDeadTime = 1.0;
  s.iScale = 32;
  s.dTrackLength = 12.5;
  s.sTimeFormat = QStringLiteral("###0.000");
  s.dTrackRecord = kNoRecord;
  s.dRaceBestLap = kNoBestLap;
  s.bLapChart = false;
  for (int i = 1; i <= kMaxLanes; ++i) {
    LaneRecord& l = gLanes[i];
    l.sDriverName = QStringLiteral("Fahrer %1").arg(i);
    l.sCarName = QStringLiteral("Auto %1").arg(i);
    l.dBestLap = kNoLaneBestLap;
    l.dLastLapTime = -1.0;
    l.iIntervalIndex = 1;
  }
}

void Release() {
  const Ticks release = GetExactSeconds();
  for (int i = 1; i <= kMaxLanes; ++i) {
    gLanes[i].dLapStart = release;
    gLanes[i].dLastContact = release - kTicksPerSecond;
  }
  Live().bStartPhase = true;
  Live().bRaceReleased = true;
  gRaceArmed = true;
}

// Counts the grid's paint events, so the benchmark shows that every lap really paints.
class PaintCounter : public QObject {
 public:
  int64_t count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
};

void BM_LapOnTheEightLaneGrid(benchmark::State& state) {
  QTemporaryDir store;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
  VirtualTime time;
  RecordingSound sound;
  InitExactTimer();
  SetUpRace();
  FrmMain main;
  SetRaceScreen(&main);
  main.show();
  QApplication::processEvents();
  main.IntGridMorePlayer();
  main.InitGridMorePlayerResize();
  Release();
  for (int i = 1; i <= kMaxLanes; ++i) CarEvent(static_cast<int16_t>(i));  // first crossings
  QWidget* viewport = main.GridMore()->viewport();
  PaintCounter paints;
  viewport->installEventFilter(&paints);

  int16_t lane = 0;
  int64_t laps = 0;
  for (auto _ : state) {
    lane = static_cast<int16_t>(lane % kMaxLanes + 1);
    time.advance(13000 + (laps % 7) * 3);
    CarEvent(lane);
    if (!qEnvironmentVariableIsSet("NOPAINT")) viewport->repaint();
    if (++laps % 256 == 0) sound.played.clear();
    if (laps % 8000 == 0) {
      state.PauseTiming();
      for (int i = 1; i <= kMaxLanes; ++i) gLanes[i].iLaps = 0;  // stay inside 16 bits
      state.ResumeTiming();
    }
  }
  SetRaceScreen(nullptr);
  state.counters["paints"] =
      benchmark::Counter(static_cast<double>(paints.count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LapOnTheEightLaneGrid)->Unit(benchmark::kMicrosecond);

// The same lap with the lap chart in use, from lap 200 of every lane on: the chart point, the
// lap-time table's row and the grid's repaint together must stay below 5 ms.
void BM_LapWithChartFromLap200(benchmark::State& state) {
  QTemporaryDir store;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
  VirtualTime time;
  RecordingSound sound;
  InitExactTimer();
  SetUpRace();
  Live().bLapChart = true;
  FrmMain main;
  SetRaceScreen(&main);
  main.show();
  QApplication::processEvents();
  main.IntGridMorePlayer();
  main.InitGridMorePlayerResize();
  main.InitGrid();
  Release();
  int16_t lane = 0;
  int64_t laps = 0;
  for (int i = 0; i < 201 * kMaxLanes; ++i) {  // first crossings, then 200 laps of each lane
    lane = static_cast<int16_t>(lane % kMaxLanes + 1);
    time.advance(13000 + (laps++ % 7) * 3);
    CarEvent(lane);
  }
  QWidget* viewport = main.GridMore()->viewport();
  QWidget* chart = main.MSChart1()->viewport();
  for (auto _ : state) {
    lane = static_cast<int16_t>(lane % kMaxLanes + 1);
    time.advance(13000 + (laps++ % 7) * 3);
    CarEvent(lane);
    viewport->repaint();
    chart->repaint();
    if (laps % 256 == 0) sound.played.clear();
  }
  if (main.chartModel().rows < 200) state.SkipWithError("the chart did not reach lap 200");
  SetRaceScreen(nullptr);
}
BENCHMARK(BM_LapWithChartFromLap200)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RunBenchmarks(argc, argv);
}
