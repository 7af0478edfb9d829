// Times one accepted lap of the lap event with eight lanes in the race: dead time, lap and
// best lap, places and gaps, records, the redraw calls, the position report and the passage
// sound, all into recording fakes. It must stay below 20 microseconds.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "core/media.h"
#include "core/messages.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/state.h"
#include "tests/race/fakes.h"

namespace {

void SetUpRace() {
  ResetSettings();
  ResetRaceEngine();
  InitMessageTexts();
  SettingsRecord& s = Live();
  s.iLaneCount = 8;
  s.iDisplayType = 1;
  s.iRaceType = 1;  // a time race that does not end: every lap is a normal lap
  s.dRaceDuration = 1E+9;
  s.dDeadTime = 1.0;
  s.iScale = 32;
  s.dTrackLength = 12.5;
  s.dTrackRecord = kNoRecord;
  s.dRaceBestLap = kNoBestLap;
  s.bSoundOn = true;
  for (int i = 1; i <= kMaxLanes; ++i) {
    s.aLaneSounds[i] = static_cast<int16_t>(10 + i);
    s.aSounds[10 + i].sFile = QStringLiteral("slot%1.wav").arg(i);
    LaneRecord& l = gLanes[i];
    l.sDriverName = QStringLiteral("Fahrer %1").arg(i);
    l.dBestLap = kNoLaneBestLap;
    l.dLastLapTime = -1.0;
    l.iIntervalIndex = 1;
  }
  gReporterOn = true;
  const Ticks release = GetExactSeconds();
  for (int i = 1; i <= kMaxLanes; ++i) {
    gLanes[i].dLapStart = release;
    gLanes[i].dLastContact = release - kTicksPerSecond;
  }
  s.bStartPhase = true;
  s.bRaceReleased = true;
}

void BM_AcceptedLapEightLanes(benchmark::State& state) {
  VirtualTime time;
  RecordingSound sound;
  InitExactTimer();
  SetUpRace();
  fake::Services fakes;
  fakes.plug();
  for (int i = 1; i <= kMaxLanes; ++i) CarEvent(static_cast<int16_t>(i));  // first crossings

  int16_t lane = 0;
  int64_t laps = 0;
  int64_t counted = 0;
  for (auto _ : state) {
    lane = static_cast<int16_t>(lane % kMaxLanes + 1);
    // Each lane comes round every 8 x 1.3 s, well past the dead time; lap times vary a little.
    time.advance(13000 + (laps % 7) * 3);
    CarEvent(lane);
    if (++laps % 256 == 0) {
      fakes.log.clear();
      sound.played.clear();
    }
    if (laps % 8000 == 0) {
      state.PauseTiming();
      for (int i = 1; i <= kMaxLanes; ++i) {
        counted += gLanes[i].iLaps;
        gLanes[i].iLaps = 0;  // stay inside 16 bits
      }
      state.ResumeTiming();
    }
  }
  for (int i = 1; i <= kMaxLanes; ++i) counted += gLanes[i].iLaps;
  if (counted != laps) state.SkipWithError("not every event was an accepted lap");
  fakes.unplug();
}
BENCHMARK(BM_AcceptedLapEightLanes)->Unit(benchmark::kMicrosecond);

}  // namespace
