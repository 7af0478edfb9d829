#include "race/stop.h"

#include <QString>
#include <QStringList>
#include <algorithm>

#include "core/clock.h"
#include "core/colors.h"
#include "core/hardware.h"
#include "core/messages.h"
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
const QString kTakenUpQuestion = QStringLiteral(
    "Dieses Rennen wurde ohne Startampel aus den Runden der Control Unit "
    "übernommen (vielleicht freies Fahren).\r\nSoll es gewertet und gespeichert "
    "werden?");
// Stop on such a race asks this one question: keep, throw away, or drive on.
const QString kTakenUpAbortQuestion =
    kTakenUpQuestion + QStringLiteral("\r\n\r\n(Abbrechen: das Rennen läuft weiter)");
// Abort questions standing open (the race goes on under them), by text.
QStringList gAbortQuestionsOpen;

struct StopRunning {
  StopRunning() {
    gStopRunning = true;
    ++gStopsDone;
    // The race the open abort question asks about is ending now (a time race ran out under
    // it): the question has no reason left.
    for (const QString& text : QStringList(gAbortQuestionsOpen)) WithdrawPrompt(text);
  }
  ~StopRunning() { gStopRunning = false; }
};

// Asked while the race goes on; a stop meanwhile withdraws it.
int AskWhileRaceRuns(const QString& text, int style) {
  gAbortQuestionsOpen << text;
  const int answer = MsgBox(text, style);
  gAbortQuestionsOpen.removeOne(text);
  return answer;
}

// The track record and its holder as they stood when the race under way was set up.
struct RecordBeforeRace {
  bool noted = false;
  double value = 0;
  QString holder;
};
RecordBeforeRace gRecordBeforeRace;

// A race whose results are thrown away leaves no track record behind: the record, its
// holder, the status bar and whatever writes the settings file later see the one before it.
void RestoreTrackRecord() {
  if (!gRecordBeforeRace.noted) return;
  SettingsRecord& s = Live();
  if (s.dTrackRecord == gRecordBeforeRace.value && s.sTrackRecordHolder == gRecordBeforeRace.holder)
    return;
  s.dTrackRecord = gRecordBeforeRace.value;
  s.sTrackRecordHolder = gRecordBeforeRace.holder;
  // The message label must not go on announcing a record that no longer stands.
  LabelState& label = MainModel().lbl0;
  if (label.bVisible && label.sCaption.startsWith(Msg(MSG_TRACK_RECORD))) {
    label.bVisible = false;
    ModelChanged(ModelPart::Label, 0);
  }
}

// A car crossed the line since the Start (its first crossing after the release, or a false
// start): a group race's run was driven.
bool AnyLaneCrossed() {
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    if (gLanes[lane].bStarted) return true;
  }
  return false;
}

// A group race's run that nobody drove is no run: it keeps nothing and is driven again.
bool UndrivenGroupRun() { return Live().iRaceMode == kModeGroupRace && !AnyLaneCrossed(); }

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

// What the stop's questions decided.
struct Decision {
  bool keep = false;
  // The race was aborted (or, taken up, not kept) and its results go nowhere.
  bool thrownAway = false;
  // A race taken up without a start light has had its keep question answered.
  bool takenUpAnswered = false;
};

// The abort is confirmed: the race held as it stands, the control unit reset where it is set
// so. False when a stop ended the race meanwhile.
bool ConfirmAbort(unsigned stopsBefore) {
  HoldRace();
  ControlUnitRecord& cu = gControlUnit[1];
  if (!cu.bPositionTower && cu.bTankReset) {
    ControlUnit().SETCUStart_Reset();
    if (StoppedMeanwhile(stopsBefore)) return false;
  }
  return true;
}

// Decides whether the results count. False when the user keeps the race going (or another
// stop ended it while a question was open): the call then ends with nothing changed.
bool Decide(bool NoQuestion, Decision& d) {
  const SettingsRecord& s = Live();
  d = Decision{};
  if (!s.bRaceReleased) return true;
  if (s.bRaceOver) {
    d.keep = true;
    return true;
  }
  const unsigned stopsBefore = gStopsDone;
  // A race taken up without a start light has no end of its own that the director saw coming:
  // one question says whether it ends, and whether it counts. Keeping loses nothing (a kept
  // line can be deleted), so a reflex Return keeps it.
  if (!NoQuestion && gRaceTakenUpByItself) {
    StandClockForAbortQuestion();
    const int answer = AskWhileRaceRuns(kTakenUpAbortQuestion, vb::YesNoCancel | vb::Question);
    if (StoppedMeanwhile(stopsBefore)) return false;
    if (answer != vb::Yes && answer != vb::No) {
      ClockRunsOnAfterAbortRefused();
      return false;
    }
    if (!ConfirmAbort(stopsBefore)) return false;
    ShowMessage(QStringLiteral("Rennabbruch !"), colour::kRed);
    d.keep = answer == vb::Yes;
    d.thrownAway = !d.keep;
    d.takenUpAnswered = true;
    return true;
  }
  if (!NoQuestion) {
    // The race goes on while this question is open; it may even end by itself meanwhile.
    // The clock stands at the stop meanwhile.
    StandClockForAbortQuestion();
    const int answer =
        AskWhileRaceRuns(kAbortQuestion, vb::YesNo | vb::Question | vb::DefaultButton2);
    if (StoppedMeanwhile(stopsBefore)) return false;
    if (answer != vb::Yes) {
      ClockRunsOnAfterAbortRefused();
      return false;
    }
  }
  if (!ConfirmAbort(stopsBefore)) return false;
  // Start marks a lane without a driver or a deactivated lane as finished, so such a lane
  // counts here.
  if (AnyLaneFinished()) {
    ShowMessage(QStringLiteral("Rennabbruch !"), colour::kRed);
    if (!NoQuestion && !UndrivenGroupRun()) {
      // A read-only run saves nothing and asks nothing about it: the results go on as kept,
      // and their writers refuse the data folder themselves.
      d.keep =
          DataFolderReadOnly() || MsgBox(QStringLiteral("Sollen die Renndaten gespeichert werden?"),
                                         vb::YesNo | vb::Question) != vb::No;
      if (StoppedMeanwhile(stopsBefore)) return false;
    }
  }
  // An aborted race whose results are not kept counts for nothing, its laps for no record.
  d.thrownAway = !d.keep;
  return true;
}

// A race the program took up from the control unit's crossings alone may have been free
// driving: its results count, and its best lap may be a track record, only when the director
// keeps it. Asked at its end unless the stop's question has answered it.
bool KeepRaceTakenUpByItself(const Decision& d) {
  SettingsRecord& s = Live();
  gRaceTakenUpByItself = false;
  // Keeping loses nothing (a kept line can be deleted in the records window): a reflex Return
  // keeps the race.
  const bool keep =
      d.takenUpAnswered ? d.keep : MsgBox(kTakenUpQuestion, vb::YesNo | vb::Question) == vb::Yes;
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
    RaceRecords().RangListe(l.sDriverName, l.iPlace, BestLapOfRuns(l));
    RaceRecords().AppendRaceLog(s.sRaceLogFolder, s.sRaceLogFile, lane, l.iPlace,
                                RaceLogKind(s.iRaceType, s.iRaceMode == kModeGroupRace));
  }
  RaceRecords().TabelleListeNeu();
  // Each run of a group race is printed with its earlier runs, as it stands after the run.
  if (s.bPrintAtRaceEnd) RaceRecords().RacePrintOut();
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
  if (gRaceArmed) HoldClockAtStop();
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

void NoteTrackRecordBeforeRace() {
  const SettingsRecord& s = Live();
  gRecordBeforeRace = {true, s.dTrackRecord, s.sTrackRecordHolder};
}

void ForgetTrackRecordBeforeRace() { gRecordBeforeRace = RecordBeforeRace{}; }

void TrackRecordReset() {
  SettingsRecord& s = Live();
  s.dTrackRecord = s.dNoRecord;
  s.sTrackRecordHolder.clear();
  // Reset while a race runs: a race thrown away later leaves it reset.
  if (gRecordBeforeRace.noted) gRecordBeforeRace = {true, s.dTrackRecord, s.sTrackRecordHolder};
}

void RennenStopp(bool NoQuestion) {
  if (gStopRunning) return;
  // Stop pressed again while the abort's save question is open: that abort ends the race.
  if (gAbortHeld && !NoQuestion) return;
  // The director's stop: crossings the unit sent before it that still wait for its clock count
  // first; one of them may end a time race, and the race with it.
  if (!NoQuestion && Live().bRaceReleased && !Live().bRaceOver) {
    ControlUnit().TakeInLapsRead();
    if (gStopRunning || !Live().bRaceReleased) return;
    Timing().TakeInHeldLaps();
    if (gStopRunning || !Live().bRaceReleased) return;
  }
  // The time is up and only laps on their way are awaited: the race is over, not aborted.
  if (TimeUpAwaitingLaps()) {
    EndTimeRaceNow();
    return;
  }
  SettingsRecord& s = Live();

  bool countdownStop = false;
  Decision decision;
  // A stop without a race set up (no Start since the last stop) drove no group-race run.
  const bool raceSetUp = gRaceArmed;
  // Free training and qualifying: no question, nothing stored.
  const bool storesResults = s.iRaceMode != kModeTraining && s.iRaceMode != kModeQualifying;
  if (storesResults) {
    countdownStop = s.bStartPhase && !s.bRaceReleased;
    if (!Decide(NoQuestion, decision)) return;
  }

  StopRunning running;
  const bool undriven = UndrivenGroupRun();
  bool keep = decision.keep && !undriven;
  if (storesResults && gRaceTakenUpByItself && (keep || decision.takenUpAnswered)) {
    keep = KeepRaceTakenUpByItself(decision);
    if (!keep) decision.thrownAway = true;
  }
  // Thrown away, the race leaves the track record as it found it.
  if (storesResults && decision.thrownAway) RestoreTrackRecord();
  ForgetTrackRecordBeforeRace();
  if (storesResults && keep && s.iRaceMode < kModeCompetition) HandOverResults();

  CleanUp();

  if (s.iRaceMode == kModeGroupRace) GruppenRennenNachLauf(countdownStop || !raceSetUp || undriven);
  if (s.iRaceMode == kModeCompetition) CompetitionFollowUp(keep);

  for (int lane = 1; lane <= LaneCount(); ++lane) gLanes[lane].bFinished = false;
  MainModel().chkBSMasterEnabled = true;
  ModelChanged(ModelPart::PowerSwitch);
  InitComPort2FKT();

  if (s.tTrackPower.bPowerOffAtFinish) AfterFinishPowerCut();
}
