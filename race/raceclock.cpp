#include "race/raceclock.h"

#include "core/settings.h"
#include "core/sounds.h"
#include "race/buttons.h"
#include "race/finish.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/places.h"
#include "race/services.h"
#include "race/state.h"
#include "race/trace.h"

namespace {

constexpr int kDesignIntervalMs = 150;

ProgramTimer& Timer() {
  // Lives as long as the program (never destroyed, so it cannot outlast the timer machinery).
  static ProgramTimer* timer = [] {
    auto* t = new ProgramTimer([] { TimerHalfSec_Timer(); });
    t->setEnabled(false);
    t->setInterval(kDesignIntervalMs);
    return t;
  }();
  return *timer;
}

bool AnyLaneRunning() {
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    if (!gLanes[lane].bFinished) return true;
  }
  return false;
}

// The time is up: final places, place pictures, the time-up sound, the stop.
void EndTimeRace() {
  SettingsRecord& s = Live();
  Step([] { StopRaceClock(); });
  s.dRaceElapsed = s.dRaceDuration;
  Step([] { Screen().SetStatusBar(); });
  Step([&] {
    if (s.iSoundTimeUp >= 0 && s.iSoundTimeUp < kSoundCount)
      PlaySoundEntry(s.aSounds[s.iSoundTimeUp], false);
  });
  if (s.bBestLapRanking) Step([] { BestRoundTime(); });
  for (int i = 1; i <= LaneCount(); ++i) {
    const auto lane = static_cast<int16_t>(i);
    Step([lane] { ShowPlace(lane); });
    if (s.iDisplayType == 0 && s.tPitStop.bPitStopsActive)
      Step([lane] { BoxStoppTimerStoppen(lane); });
  }
  s.bRaceOver = true;
  Step([] { CmdF_Click(2); });
  if (gReporterOn) {
    Step([] {
      RaceReporter().InitAgnetTextfeld(ReporterEventRaceEnd, 0);
      RaceReporter().AgentSpeakField(ReporterEventRaceEnd, 0, true, false, true);
    });
  }
}

}  // namespace

ProgramTimer& TimerHalfSec() { return Timer(); }

void StartRaceClock() {
  Live().bRaceClockRunning = true;
  Timer().setEnabled(true);
}

void StopRaceClock() {
  Live().bRaceClockRunning = false;
  Timer().setEnabled(false);
}

void ZeitRennenM() {
  SettingsRecord& s = Live();
  // The timer follows the running flag; a tick left over after the flag went off ends it.
  if (!s.bRaceClockRunning) {
    Step([] { Timer().setEnabled(false); });
    return;
  }

  if (!s.bPauseActive) {
    Step([&] {
      s.dRaceElapsed = TicksToSeconds(GetExactSeconds() - SecondsToTicks(s.dRaceStartTime));
    });
  }

  if (s.iRaceType == 1 && s.dRaceElapsed >= s.dRaceDuration) {
    if (s.bEndWhenAllFinished) {
      // The race goes on, and the clock stands, until the last lane has finished.
      if (AnyLaneRunning()) return;
      s.bRaceOver = true;
    }
    EndTimeRace();
  }

  MainWindowModel& m = MainModel();
  if (s.bPauseActive) {
    m.lbl0.bVisible = !m.lbl0.bVisible;
    ModelChanged(ModelPart::Label, 0);
    return;
  }
  Step([&] {
    const double value = s.iRaceType == 1 ? s.dRaceDuration - s.dRaceElapsed : s.dRaceElapsed;
    const QString text = FormatSeconds(value);
    if (s.iDisplayType == 1) {
      m.lblZeitMore = text;
    } else {
      m.lblZeit = text;
    }
    ModelChanged(ModelPart::ClockLabel);
  });
}

void TimerHalfSec_Timer() { ZeitRennenM(); }

void ResetRaceClock() {
  Timer().setEnabled(false);
  Timer().setInterval(kDesignIntervalMs);
}
