#include "race/stop.h"

#include <QString>
#include <algorithm>

#include "core/clock.h"
#include "core/colors.h"
#include "core/hardware.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/pitstop.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/services.h"
#include "race/start.h"
#include "race/state.h"

namespace {

// A stop is past its questions and under way. Lap events, timers and the boxes' buttons run
// during its waits and may press Stop again; a second stop would hand the results over twice
// and count a group-race run twice.
bool gStopRunning = false;
// Stops that got past their questions; a question stays tied to the race it was asked for.
unsigned gStopsDone = 0;

const QString kAbortQuestion = QStringLiteral("Soll das Rennen wirklich abgebrochen werden ?");
// Abort questions standing open (the race goes on under them).
int gAbortQuestionsOpen = 0;

struct StopRunning {
  StopRunning() {
    gStopRunning = true;
    ++gStopsDone;
    // The race the open abort question asks about is ending now (a time race ran out under
    // it): the question has no reason left.
    if (gAbortQuestionsOpen > 0) WithdrawPrompt(kAbortQuestion);
  }
  ~StopRunning() { gStopRunning = false; }
};

bool AnyLaneFinished() {
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    if (gLanes[lane].bFinished) return true;
  }
  return false;
}

// The race was stopped while a question or a device wait let events run (and another race
// may have been started since).
bool StoppedMeanwhile(unsigned stopsBefore) {
  return gStopsDone != stopsBefore || !Live().bRaceReleased;
}

// The abort is confirmed: from here the race stands as it is, whatever comes in while the
// save question is open.
void HoldRace() {
  gAbortHeld = true;
  StopRaceClock();
}

// Decides whether the results count. False when the user keeps the race going (or another
// stop ended it while a question was open): the call then ends with nothing changed.
bool Decide(bool NoQuestion, bool& keep) {
  const SettingsRecord& s = Live();
  keep = false;
  if (!s.bRaceReleased) return true;
  if (s.bRaceOver) {
    keep = true;
    return true;
  }
  const unsigned stopsBefore = gStopsDone;
  if (!NoQuestion) {
    // The race goes on while this question is open; it may even end by itself meanwhile.
    ++gAbortQuestionsOpen;
    const int answer = MsgBox(kAbortQuestion, vb::YesNo | vb::Question | vb::DefaultButton2);
    --gAbortQuestionsOpen;
    if (answer != vb::Yes || StoppedMeanwhile(stopsBefore)) return false;
  }
  HoldRace();
  ControlUnitRecord& cu = gControlUnit[1];
  if (!cu.bPositionTower && cu.bTankReset) {
    ControlUnit().SETCUStart_Reset();
    if (StoppedMeanwhile(stopsBefore)) return false;
  }
  // Start marks a lane without a driver or a deactivated lane as finished, so such a lane
  // counts here.
  if (AnyLaneFinished()) {
    ShowMessage(QStringLiteral("Rennabbruch !"), colour::kRed);
    if (!NoQuestion) {
      // A read-only run saves nothing and asks nothing about it: the results go on as kept,
      // and their writers refuse the data folder themselves.
      keep = DataFolderReadOnly() ||
             MsgBox(QStringLiteral("Sollen die Renndaten gespeichert werden?"),
                    vb::YesNo | vb::Question) != vb::No;
      if (StoppedMeanwhile(stopsBefore)) return false;
    }
  }
  return true;
}

// A race the program took up from the control unit's crossings alone may have been free
// driving: its results count, and its best lap may be a track record, only when the director
// keeps it.
bool KeepRaceTakenUpByItself() {
  SettingsRecord& s = Live();
  gRaceTakenUpByItself = false;
  const bool keep =
      MsgBox(QStringLiteral("Dieses Rennen wurde ohne Startampel aus den Runden der Control Unit "
                            "übernommen (vielleicht freies Fahren).\r\nSoll es gewertet und "
                            "gespeichert werden?"),
             vb::YesNo | vb::Question | vb::DefaultButton2) == vb::Yes;
  if (keep && !s.sRaceBestLapDriver.isEmpty() && s.dRaceBestLap < s.dTrackRecord) {
    s.dTrackRecord = s.dRaceBestLap;
    s.sTrackRecordHolder = s.sRaceBestLapDriver;
  }
  if (!keep) ShowMessage(QStringLiteral("Rennen nicht gewertet"), colour::kRed);
  return keep;
}

// A normal or group race's results: one ranking entry and one records line per active lane
// with a driver.
void HandOverResults() {
  const SettingsRecord& s = Live();
  StopRaceClock();
  Screen().SetStatusBar();
  for (int i = 1; i <= LaneCount(); ++i) {
    const auto lane = static_cast<int16_t>(i);
    const LaneRecord& l = gLanes[lane];
    if (l.bInactive) continue;
    if (s.tPitStop.bPitStopsActive) BoxStoppTimerStoppen(lane);
    if (l.sDriverName.isEmpty()) continue;
    RaceRecords().RangListe(l.sDriverName, l.iPlace, l.dBestLap);
    RaceRecords().AppendRaceLog(s.sRaceLogFolder, s.sRaceLogFile, lane, l.iPlace, s.iRaceType);
  }
  RaceRecords().TabelleListeNeu();
  // The option prints the normal race only, as its caption says; a group race's runs are not
  // printed one by one.
  if (s.bPrintAtRaceEnd && s.iRaceMode == kModeNormal) RaceRecords().RacePrintOut();
}

// Timers, lamps, outputs and buttons back to their idle state.
void CleanUp() {
  SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();
  StopStartLight();
  if (gUsbBox[1].bTrafficLight && gUsbBox[1].bAlive) Timing().SetUsbGoLamp(false);
  StopRaceClock();
  // The clock display and the status bar show the full race time; a stop without a race set
  // up (a competition's end) leaves the clock where the coming race starts.
  if (s.iRaceType == 1 && gRaceArmed) s.dRaceElapsed = s.dRaceDuration;
  Screen().SetStatusBar();
  m.bTimeChartCopyEnabled = true;
  ModelChanged(ModelPart::TimeChart);
  if (!s.bDebug) {
    s.iRtsState = 2;
    Timing().SetRtsEnable(false);
  }
  m.fraStart.fill(false);
  ModelChanged(ModelPart::StartFrames, -1);
  s.bRaceOver = false;
  s.bRaceReleased = false;
  s.bStartPhase = false;
  gRaceArmed = false;
  gAbortHeld = false;
  // Whatever the setting says now, no simulated lap may follow the stop.
  TimerSimulation().setEnabled(false);
  // The "2X2" box's status lines carry lanes 3 and 4; while iRtsState is 2 its line break is
  // not taken for the start key.
  if (s.iBoxType == kBox2X2) WaitSeconds(1);
  s.iRtsState = 0;
  if (s.iDisplayType == 1) Screen().PicPLATZReiheSetzen();
  // The pause ends before the pit stops are reset: during a pause the pit procedures do
  // nothing, and a pit timer left running would serve a car after the race. No restart light
  // for a race that is over.
  if (s.bPauseActive || gPauseRunOnPending) PauseStopp(false);
  InitBoxenstopp();
  if (gReporterOn) RaceReporter().SetIdleTimer(gReporterIdleInterval, true);
  SetFunctionButton(2, false);
  if (s.iControlUnitKind == kCuStatusFrames && gControlUnit[1].bCuDialog)
    ControlUnit().CUDialog_Visible(true);
  for (int i : {1, 0, 3, 5, 6}) SetFunctionButton(i, true);
  gControlUnit[1].bRaceActive = false;
  gControlUnit[1].bPaused = false;
  // Races on such a track start from the control unit's own start light.
  if (s.iControlUnitKind == kCuStatusFrames) SetFunctionButton(0, false);
}

// A competition heat: a kept result goes into the heat's lane slots, and the heat goes back
// to the competition in every case.
void CompetitionFollowUp(bool keep) {
  Competition& c = CurrentCompetition();
  if (keep) {
    for (int i = 1; i <= LaneCount(); ++i) {
      const auto lane = static_cast<int16_t>(i);
      const LaneRecord& l = gLanes[lane];
      // The heat keeps the total its laps add up to as shown, so its sums agree with its ranking.
      c.StoreHeatLane(lane, ShownTotal(lane), l.iLaps, l.iPlace, l.dBestLap, LapTimesOf(lane));
    }
    c.SetCurrentHeatStatus(-1);
  }
  c.RaceOver();
  for (int i : {1, 3, 4, 5}) SetFunctionButton(i, false);
}

// The track stays without power for a while after the finish; Start refuses until the
// cut's timer has ticked.
void AfterFinishPowerCut() {
  const SettingsRecord& s = Live();
  const int32_t seconds = s.tTrackPower.lFinishPowerOffTime;
  StartAfterFinishCut(seconds);
  const int wait = static_cast<int>(std::max<int32_t>(0, seconds));
  const LanePowerSwitch how = LaneCutSwitch();
  if (how == LanePowerSwitch::kNone) return;
  SwitchAllLanesPower(how, true);
  WaitSeconds(wait);
  SwitchAllLanesPower(how, false);
}

}  // namespace

void RennenStopp(bool NoQuestion) {
  if (gStopRunning) return;
  // Stop pressed again while the abort's save question is open: that abort ends the race.
  if (gAbortHeld && !NoQuestion) return;
  // The time is up and only laps on their way are awaited: the race is over, not aborted.
  if (TimeUpAwaitingLaps()) {
    EndTimeRaceNow();
    return;
  }
  SettingsRecord& s = Live();

  bool countdownStop = false;
  bool keep = false;
  // A stop without a race set up (no Start since the last stop) drove no group-race run.
  const bool raceSetUp = gRaceArmed;
  // Free training and qualifying: no question, nothing stored.
  const bool storesResults = s.iRaceMode != kModeTraining && s.iRaceMode != kModeQualifying;
  if (storesResults) {
    countdownStop = s.bStartPhase && !s.bRaceReleased;
    if (!Decide(NoQuestion, keep)) return;
  }

  StopRunning running;
  if (storesResults && keep && gRaceTakenUpByItself) keep = KeepRaceTakenUpByItself();
  if (storesResults && keep && s.iRaceMode < kModeCompetition) HandOverResults();

  CleanUp();

  if (s.iRaceMode == kModeGroupRace) GruppenRennenNachLauf(countdownStop || !raceSetUp);
  if (s.iRaceMode == kModeCompetition) CompetitionFollowUp(keep);

  for (int lane = 1; lane <= LaneCount(); ++lane) gLanes[lane].bFinished = false;
  MainModel().chkBSMasterEnabled = true;
  ModelChanged(ModelPart::PowerSwitch);
  InitComPort2FKT();

  if (s.tTrackPower.bPowerOffAtFinish) AfterFinishPowerCut();
}
