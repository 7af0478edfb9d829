#include "race/raceclock.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/colors.h"
#include "core/lapround.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/buttons.h"
#include "race/finish.h"
#include "race/lanes.h"
#include "race/laplog.h"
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

// A control unit holds its crossings and sends them at the next polls: at the end some it
// stamped before the end may still be on their way. The results close once it has shown that
// it holds none from before the end, or once nothing has come for a while; each lap that comes
// meanwhile starts the while again. A unit away at the end (pulled out, lost) keeps what it
// stamped: the results wait for it to come back, up to a minute after the end, or until the
// director stops looking for it or stops the race; the while starts when it is back.
constexpr Ticks kLapsOnTheWayQuiet = 2 * kTicksPerSecond;
constexpr Ticks kAwayAtTheEndAtMost = 60 * kTicksPerSecond;
// The minute, or less where a script of the whole program asked for less.
Ticks gAwayAtTheEndAtMost = kAwayAtTheEndAtMost;
struct EndWait {
  Ticks since = -1;
  size_t laps = 0;
  bool awayShown = false;
};
EndWait gEndWait;
// The race time at which the director's stop holds the clock, < 0 while it runs.
double gHeldAt = -1;

// What the clock stood at when the last race stopped, while that race's figures stand: other
// race settings chosen meanwhile (the options, the mode window) are the next race's, not this
// one's.
std::optional<double> gClockAtStop;

Ticks RaceEnd() {
  const SettingsRecord& s = Live();
  return SecondsToTicks(s.dRaceStartTime) + SecondsToTicks(s.dRaceDuration);
}

// The unit that feeds this race may hold crossings from before its end and is away.
bool UnitAwayWithLaps() {
  if (gTrainingMode || gQualifyingMode) return false;
  return ControlUnit().MayHoldLapsBefore(RaceEnd()) && ControlUnit().Away() != 0;
}

bool LapsOnTheWay() {
  if (gTrainingMode || gQualifyingMode) return false;
  const Ticks end = RaceEnd();
  if (!ControlUnit().MayHoldLapsBefore(end)) return false;
  const Ticks now = GetExactSeconds();
  if (const int away = ControlUnit().Away(); away != 0) {
    if (away == 2) return false;
    if (!gEndWait.awayShown) {
      gEndWait.awayShown = true;
      ShowMessage(QStringLiteral("Zeit abgelaufen - warte auf die Runden der Control Unit"),
                  colour::kRed);
    }
    gEndWait.since = now;
    gEndWait.laps = LapLog().size();
    return now - end < gAwayAtTheEndAtMost;
  }
  // Back, it holds crossings read but not yet counted: the quiet while starts once they are in.
  if (ControlUnit().HoldsLaps()) {
    gEndWait.since = now;
    gEndWait.laps = LapLog().size();
    return now - end < gAwayAtTheEndAtMost;
  }
  if (gEndWait.since < 0 || LapLog().size() != gEndWait.laps) {
    gEndWait.since = now;
    gEndWait.laps = LapLog().size();
  }
  return now - gEndWait.since < kLapsOnTheWayQuiet;
}

// "Auto 2 (Bernd)", as the notice names a car.
QString CarName(int lane) {
  QString car = QStringLiteral("Auto ") + QString::number(lane);
  const QString& driver = gLanes[lane].sDriverName;
  if (!driver.trimmed().isEmpty()) car += QStringLiteral(" (") + driver + QStringLiteral(")");
  return car;
}

// The cars whose crossings from before the end the unit may still hold: every car on the track
// (every lane still in the race when none has crossed).
QString CarsThatMayMissLaps() {
  bool anyStarted = false;
  for (int i = 1; i <= LaneCount(); ++i) anyStarted = anyStarted || gLanes[i].bStarted;
  QStringList cars;
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[i];
    if (l.bInactive || l.bFinished || (anyStarted && !l.bStarted)) continue;
    cars << CarName(i);
  }
  return cars.join(QStringLiteral(", "));
}

// The cars that went on lapping until the unit went away and whose crossings since did not
// come: none later than its slowest lap before the end (its first, from the release, only when
// it drove no other). A unit that was away at the end and came back holding nothing (another
// unit, or one restarted) has lost theirs.
QString CarsOverdueAtTheEnd() {
  const Ticks end = RaceEnd();
  QStringList cars;
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& l = gLanes[i];
    if (l.bInactive || !l.bStarted) continue;
    Ticks last = -1;
    Ticks slowest = 0;
    Ticks first = 0;
    for (const LapLogEntry& e : LapLog()) {
      if (e.iLane != i || e.crossing > end) continue;
      last = std::max(last, e.crossing);
      if (!e.bTimed) continue;
      if (e.iLap <= 1)
        first = std::max(first, e.lapTime);
      else
        slowest = std::max(slowest, e.lapTime);
    }
    if (slowest <= 0) slowest = first;
    if (last < 0 || slowest <= 0 || end - last <= slowest) continue;
    cars << CarName(i);
  }
  return cars.join(QStringLiteral(", "));
}

// The time is up: final places, place pictures, the time-up sound, the stop.
void EndTimeRace() {
  SettingsRecord& s = Live();
  // The results go as they stand; the director learns whose laps the unit may still hold, or
  // may have lost when it was away at the end.
  QString missing = UnitAwayWithLaps() ? CarsThatMayMissLaps() : QString();
  if (missing.isEmpty() && gEndWait.awayShown) missing = CarsOverdueAtTheEnd();
  if (gEndWait.awayShown) {
    // The wait is over: its message goes.
    MainWindowModel& m = MainModel();
    m.lbl0.sCaption.clear();
    m.lbl0.bVisible = false;
    ModelChanged(ModelPart::Label, 0);
  }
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
  if (!missing.isEmpty()) {
    Step([&] {
      Notice(QStringLiteral("Die Control Unit war beim Rennende nicht erreichbar.\r\nRunden, "
                            "die sie vor dem Ende gezählt hat, fehlen möglicherweise bei: ") +
                 missing,
             vb::Exclamation);
    });
  }
  if (gReporterOn) {
    Step([] {
      RaceReporter().InitAgnetTextfeld(ReporterEventRaceEnd, 0);
      RaceReporter().AgentSpeakField(ReporterEventRaceEnd, 0, true, false, true);
    });
  }
}

// The clock label: the time driven in a lap race, the time left in a time race.
void ShowRaceTime() {
  const SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();
  const QString text = MinSecText(ClockSeconds());
  if (s.iDisplayType == 1) {
    m.lblZeitMore = text;
  } else {
    m.lblZeit = text;
  }
  ModelChanged(ModelPart::ClockLabel);
}

// The lane's total of this race as its cells show it: its laps rounded as shown and added, less
// the time a group race's earlier runs brought along.
double RunTotalShown(int lane) {
  const double earlier = LapRounded(gLanes[lane].dEarlierTime);
  return std::nearbyint(ShownTotal(lane) * 1000 - earlier * 1000) / 1000;
}

// The largest total of this race on screen; 0 when no lane has one.
double LargestTotalShown() {
  double most = 0;
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    if (!gLanes[lane].bInactive) most = std::max(most, RunTotalShown(lane));
  }
  return most;
}

// The race time at which the clock stops: a time race ends on its duration; a lap race decided
// by its rules at the crossing that decided it, as the total of the lap just taken shows it
// (each lap is shown rounded, so the totals may stand a few milliseconds off the crossing's
// own time); anything else now. It never stands behind a total on screen. A pause has frozen
// the time already.
void ShowRaceEndTime() {
  SettingsRecord& s = Live();
  if (s.bPauseActive) return;
  if (s.iRaceType == 1) {
    s.dRaceElapsed = s.dRaceDuration;
  } else {
    const bool decided = s.bRaceOver && !LapLog().empty();
    double end = 0;
    const int last = decided ? LapLog().back().iLane : 0;
    if (last >= 1 && last <= kMaxLanes) {
      end = RunTotalShown(last);
    } else if (gHeldAt >= 0) {
      end = gHeldAt;  // aborted: the race ended at the director's stop
    } else {
      const Ticks at = decided ? LapLog().back().crossing : GetExactSeconds();
      end = TicksToSeconds(std::max<Ticks>(0, at - SecondsToTicks(s.dRaceStartTime)));
    }
    s.dRaceElapsed = std::max(end, LargestTotalShown());
  }
  ShowRaceTime();
}

}  // namespace

ProgramTimer& TimerHalfSec() { return Timer(); }

void ShowRaceTimeNow() {
  SettingsRecord& s = Live();
  if (!s.bRaceClockRunning || s.bPauseActive || gHeldAt >= 0) return;
  Step([&] {
    const double elapsed = TicksToSeconds(GetExactSeconds() - SecondsToTicks(s.dRaceStartTime));
    if (s.iRaceType == 1 && elapsed >= s.dRaceDuration) return;
    s.dRaceElapsed = elapsed;
    ShowRaceTime();
  });
}

void StandClockForAbortQuestion() {
  const SettingsRecord& s = Live();
  if (!s.bRaceClockRunning || gHeldAt >= 0) return;
  // A pause has frozen the time already.
  gHeldAt = s.bPauseActive
                ? s.dRaceElapsed
                : TicksToSeconds(GetExactSeconds() - SecondsToTicks(s.dRaceStartTime));
  if (!s.bPauseActive && !(s.iRaceType == 1 && gHeldAt >= s.dRaceDuration)) {
    Live().dRaceElapsed = gHeldAt;
    Step([] { ShowRaceTime(); });
  }
}

void ClockRunsOnAfterAbortRefused() {
  if (gHeldAt < 0) return;
  gHeldAt = -1;
  ShowRaceTimeNow();
}

void StartRaceClock() {
  gHeldAt = -1;
  gEndWait = EndWait();
  Live().bRaceClockRunning = true;
  Timer().setEnabled(true);
}

void StopRaceClock() {
  SettingsRecord& s = Live();
  const bool wasRunning = s.bRaceClockRunning;
  s.bRaceClockRunning = false;
  Timer().setEnabled(false);
  gEndWait = EndWait();
  // The last tick lies up to one interval before the end: the clock stops on the end itself.
  if (wasRunning) Step([] { ShowRaceEndTime(); });
  gHeldAt = -1;
}

void ZeitRennenM() {
  SettingsRecord& s = Live();
  // The timer follows the running flag; a tick left over after the flag went off ends it.
  if (!s.bRaceClockRunning) {
    Step([] { Timer().setEnabled(false); });
    return;
  }

  if (!s.bPauseActive) {
    const double elapsed = TicksToSeconds(GetExactSeconds() - SecondsToTicks(s.dRaceStartTime));
    // Held by the director's stop, the clock stands; only a time race's end goes on.
    if (gHeldAt >= 0 && !(s.iRaceType == 1 && elapsed >= s.dRaceDuration)) return;
    Step([&] { s.dRaceElapsed = elapsed; });
  }

  if (s.iRaceType == 1 && s.dRaceElapsed >= s.dRaceDuration) {
    // Crossings a lap input stamped before the end and has not handed on yet count first (one
    // stamped after it ends the race itself).
    Step([] { Timing().TakeInArrived(); });
    if (!s.bRaceClockRunning) return;
    // Crossings from before the end that a lap input holds back for its contact's verdict count
    // first; the clock stands at the end meanwhile.
    if (Timing().HoldsLapsBefore(RaceEnd())) {
      if (!s.bPauseActive) {
        s.dRaceElapsed = s.dRaceDuration;
        Step([] { ShowRaceTime(); });
      }
      return;
    }
    if (s.bEndWhenAllFinished) {
      // The race goes on until the last lane has finished; the clock stands at no time left
      // (the status bar, redrawn at every lap, shows the time left from dRaceElapsed too).
      // A unit away at the end holds the crossings that would finish them: it is waited for
      // as for any laps on their way, no longer, and the director learns whose may be missing.
      if (AnyLaneRunning() && !(UnitAwayWithLaps() && !LapsOnTheWay())) {
        if (!s.bPauseActive) {
          s.dRaceElapsed = s.dRaceDuration;
          Step([] { ShowRaceTime(); });
        }
        return;
      }
      s.bRaceOver = true;
    }
    // Crossings stamped before the end that are still on their way count first; the clock
    // stands at the end meanwhile.
    if (!s.bRaceOver && LapsOnTheWay()) {
      if (!s.bPauseActive) {
        s.dRaceElapsed = s.dRaceDuration;
        Step([] { ShowRaceTime(); });
      }
      return;
    }
    EndTimeRace();
  }

  MainWindowModel& m = MainModel();
  if (s.bPauseActive) {
    m.lbl0.bVisible = !m.lbl0.bVisible;
    ModelChanged(ModelPart::Label, 0);
    return;
  }
  Step([] { ShowRaceTime(); });
}

void EndTimeRaceNow() {
  SettingsRecord& s = Live();
  if (!s.bRaceClockRunning || s.iRaceType != 1) return;
  EndTimeRace();
}

bool TimeUpAwaitingLaps() { return Live().bRaceClockRunning && gEndWait.since >= 0; }

void TimerHalfSec_Timer() { ZeitRennenM(); }

void ShortenAwayAtTheEndWait(Ticks wait) {
  gAwayAtTheEndAtMost = wait > 0 && wait < kAwayAtTheEndAtMost ? wait : kAwayAtTheEndAtMost;
}

void ResetRaceClock() {
  gEndWait = EndWait();
  gClockAtStop.reset();
  gHeldAt = -1;
  gAwayAtTheEndAtMost = kAwayAtTheEndAtMost;
  Timer().setEnabled(false);
  Timer().setInterval(kDesignIntervalMs);
}

bool OpenPractice() {
  if (gTrainingMode) return !(gTrainingLimit > 0 && gTrainingLimited);
  if (gQualifyingMode) return !(gQualifyingLimit > 0 && gQualifyingLimited);
  return false;
}

double ClockSeconds() {
  const SettingsRecord& s = Live();
  if (gClockAtStop && !RaceUnderWay()) return *gClockAtStop;
  if (OpenPractice()) return 0;
  if (s.iRaceType == 0) return s.dRaceElapsed;
  if (s.iRaceType == 1) return s.dRaceDuration - s.dRaceElapsed;
  return 0;
}

ComingRace ComingRaceNow() {
  const SettingsRecord& s = Live();
  return {s.iRaceMode, s.iRaceType, s.iRaceLaps, s.dRaceDuration, OpenPractice()};
}

void HoldClockAtStop() {
  gClockAtStop.reset();
  gClockAtStop = ClockSeconds();
}

void ClockForTheComingRace() { gClockAtStop.reset(); }

void ShowNewRace() {
  SettingsRecord& s = Live();
  const bool underWay = gRaceArmed || s.bStartPhase || s.bRaceReleased;
  if (!underWay) {
    gClockAtStop.reset();
    s.dRaceElapsed = 0;
    // The last race's banner (its mode, its best lap) does not stand over the new one.
    MainWindowModel& m = MainModel();
    m.lbl0.sCaption.clear();
    m.lbl0.bVisible = false;
    ModelChanged(ModelPart::Label, 0);
  }
  Screen().SetStatusBar();
}

void ClearLastRace() {
  SettingsRecord& s = Live();
  for (int n = 1; n <= LaneCount(); ++n) {
    LaneRecord& l = gLanes[n];
    l.iLaps = 0;
    l.dTotalTime = 0;
    l.dEarlierTime = 0;
    l.iEarlierLaps = 0;
    l.dEarlierBestLap = kNoLaneBestLap;
    l.dLapTime = 0;
    l.dLastLapTime = -1.0;
    l.dLapSpeed = 0;
    l.dBestLap = kNoLaneBestLap;
    l.lBestLapNumber = 0;
    l.dGapTime = 0;
    l.dGapLaps = 0;
    l.iPlace = 0;
    // Full tank and new tyres, as the next Start gives them: no penalty caption stays.
    l.dTankPercent = 100.0;
    l.dTyrePercent = 100.0;
    l.dTyreWear = 0;
    l.dFuelUsed = 0;
    l.iLapStruck = LapKind::Counted;
  }
  s.dRaceBestLap = kNoBestLap;
  s.sRaceBestLapDriver.clear();
  gClockAtStop.reset();
  ClearLapLog();
  InitBoxenstopp();
  if (s.iDisplayType == 1) {
    Screen().IntGridMorePlayer();
    Screen().InitGridMorePlayerResize();
  } else {
    Screen().initPlayer();
    Screen().InitTwoPlayerScreen();
    Screen().InitChart();
  }
  Screen().InitGrid();
  // The grid's places no lane holds now show nobody. The two-lane panel stays as its set-up
  // left it: lanes without laps would all stand first there.
  if (s.iDisplayType == 1) Screen().GAPAnzeigen();
  // The clock and the banner go with the figures: they show the coming race.
  ShowNewRace();
}

bool LastRaceShown() {
  if (!LapLog().empty()) return true;
  for (int n = 1; n <= LaneCount(); ++n) {
    const LaneRecord& l = gLanes[n];
    if (l.iLaps != 0 || l.dTotalTime != 0 || l.iPlace != 0) return true;
  }
  return false;
}

void ShowComingRace(const ComingRace& before) {
  const ComingRace now = ComingRaceNow();
  const SettingsRecord& s = Live();
  const bool underWay = gRaceArmed || s.bStartPhase || s.bRaceReleased;
  // Another mode is a new session: none of the last one's laps, times or places stay.
  if (now.iRaceMode != before.iRaceMode && !underWay && LastRaceShown()) ClearLastRace();
  // Other settings for the same mode are the next race's: while the last race's figures stand,
  // the clock and the banner stay with them.
  if (!(now == before) && (underWay || !LastRaceShown()))
    ShowNewRace();
  else
    Screen().SetStatusBar();
}
