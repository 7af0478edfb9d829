#include "race/start.h"

#include <QDateTime>
#include <QString>
#include <algorithm>

#include "core/basic.h"
#include "core/colors.h"
#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/prompt.h"
#include "core/random.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/carevent.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/services.h"
#include "race/state.h"
#include "race/stop.h"
#include "race/trace.h"

bool gRaceTakenUpByItself = false;
Ticks gReleaseHeardAt = -1;

namespace {

constexpr int kLampIntervalMs = 999;
constexpr int kSimulationDesignMs = 3000;
constexpr int kLampCount = 5;
// Pictures of the start-light window's image list.
constexpr int16_t kDarkLamp = 1;
constexpr int16_t kLitLamp = 2;
constexpr int16_t kCountdownPicture = 3;
constexpr int16_t kGoPicture = 4;

struct StartTimers {
  ProgramTimer lamps{[] { Timer1_Timer(); }};
  ProgramTimer release{[] { TimerZufallAmpel_Timer(); }};
  ProgramTimer simulation{[] { TimerSimulation_Timer(); }};

  StartTimers() { reset(); }
  void reset() {
    lamps.setEnabled(false);
    lamps.setInterval(kLampIntervalMs);
    release.setEnabled(false);
    release.setInterval(0);
    simulation.setEnabled(false);
    simulation.setInterval(kSimulationDesignMs);
  }
};

// The window's timers live as long as the program; never destroyed, so none outlives the
// timer machinery at exit.
StartTimers& Timers() {
  static StartTimers* timers = new StartTimers();
  return *timers;
}

bool UsbStartLight() { return gUsbBox[1].bTrafficLight && gUsbBox[1].bAlive; }

// The first serial port's RTS line is driven only without debug mode and without an
// answering USB box.
bool DriveRts() { return !Live().bDebug && !gUsbBox[1].bAlive; }

void SetLamp(int box, int16_t picture) {
  MainModel().ampel.PIC[box] = picture;
  ModelChanged(ModelPart::StartLight);
}

// Every box of PIC dark, in index order; the USB box's lamps once, as one command darkens
// them all.
void DarkenLamps(bool resetUsbLamps) {
  for (int box = 0; box < static_cast<int>(MainModel().ampel.PIC.size()); ++box)
    SetLamp(box, kDarkLamp);
  if (resetUsbLamps && UsbStartLight()) {
    Timing().ResetUsbStartLamps();
    Timing().SetUsbGoLamp(false);
  }
}

void ShowStartLight(bool visible) {
  MainModel().ampel.bVisible = visible;
  ModelChanged(ModelPart::StartLight);
}

}  // namespace

void ResetLaneForStart(int lane) {
  SettingsRecord& s = Live();
  LaneRecord& l = gLanes[lane];
  l.bStarted = false;
  l.dTimeTopSpeed_Start = 0;
  l.dTopSpeed = 0;
  l.dLapStart = 0;
  l.dLastContact = 0;
  switch (s.iRaceMode) {
    case 3:
      // Nobody changes lanes, drivers or options under a run: its laps go with the drivers.
      SetFunctionButton(1, false);
      SetFunctionButton(3, false);
      SetFunctionButton(5, false);
      // Totals run over the whole group race; a timed one adds laps over the runs. A new group
      // race starts from nothing, whatever the race before it left on the lanes.
      if (s.iGroupRunsLeft == 0) {
        l.dTotalTime = 0;
        l.iLaps = 0;
        l.iEarlierLaps = 0;
      }
      // The earlier runs stand at the total they ended on as shown (their laps as shown,
      // added), so the printout and the next run's grid carry on from the figure the grid and
      // the records file showed, not from the running total rounded once.
      l.dEarlierTime = l.dTotalTime > 0 ? ShownTotal(lane) : 0;
      // The best lap of the runs so far; the run's own starts afresh below.
      if (s.iGroupRunsLeft == 0)
        l.dEarlierBestLap = kNoLaneBestLap;
      else if (l.dBestLap > 0)
        l.dEarlierBestLap = BestLapOfRuns(l);
      if (s.iRaceType == 0) {
        l.iEarlierLaps = static_cast<int16_t>(l.iEarlierLaps + std::max<int16_t>(l.iLaps, 0));
        l.iLaps = 0;
      } else {
        l.iEarlierLaps = 0;
      }
      break;
    case 4:
      // The competition's heat start has reset them; no earlier run's best lap counts.
      l.dEarlierBestLap = kNoLaneBestLap;
      break;
    case 0:
    case 1:
    case 2:
      SetFunctionButton(1, false);
      SetFunctionButton(3, false);
      SetFunctionButton(5, false);
      l.dTotalTime = 0;
      l.iLaps = 0;
      l.dEarlierTime = 0;
      l.iEarlierLaps = 0;
      l.dEarlierBestLap = kNoLaneBestLap;
      break;
    default: break;
  }
  SetFunctionButton(0, false);
  SetFunctionButton(2, true);
  if (s.iControlUnitKind == kCuStatusFrames && ControlUnit().CUDialog_IsVisible())
    ControlUnit().CUDialog_Visible(false);
  SetFunctionButton(6, false);
  l.dLapTime = 0;
  l.dLastLapTime = -1.0;
  l.bFinished = l.sDriverName.isEmpty() || l.bInactive;
  l.dBestLap = kNoLaneBestLap;
  l.iPlace = 0;
  l.dFuelUsed = 0;
  l.dTyreWear = 0;
  l.dTankPercent = 100.0;
  l.dTyrePercent = 100.0;
  l.bPitStopMade = false;
  l.iIntervalIndex = 1;
  l.iPitSequence = 0;
  l.bFirstLapDone = false;
  l.iLapStruck = LapKind::Counted;
  if (s.iDisplayType == 0) Screen().InitTwoPlayerScreen();
  if (s.iSensorMode > kSensorContacts) {
    Timing().InitLSZ(static_cast<int16_t>(lane));
    Timing().InitLSZQuick(static_cast<int16_t>(lane));
    TimerHalfSec().setInterval(999);
  } else {
    TimerHalfSec().setInterval(150);
  }
}

namespace {

// Training and qualifying have no start light: every lap starts now and the first lap event
// releases the session.
// An open training or qualifying: no race clock ends it.
bool SessionWithoutClock() {
  if (gTrainingMode) return !(gTrainingLimit > 0 && gTrainingLimited);
  if (gQualifyingMode) return !(gQualifyingLimit > 0 && gQualifyingLimited);
  return false;
}

void StartWithoutLight(const QString& openCaption, const QString& limitedCaption, bool limited,
                       int32_t colour) {
  SettingsRecord& s = Live();
  ShowMessage(openCaption, colour);
  if (limited) {
    ShowMessage(limitedCaption, colour);
    StartRaceClock();
  }
  for (int lane = 1; lane <= kMaxLanes; ++lane) {
    gLanes[lane].dLapStart = GetExactSeconds();
    gLanes[lane].dLastContact = gLanes[lane].dLapStart;
  }
  s.dtRaceStart = QDateTime::currentDateTime();
  s.dRaceElapsed = 0;
  s.dRaceStartTime = TicksToSeconds(gLanes[1].dLapStart);
}

void ShowStartLightWithDarkLamps() {
  Screen().SetStartAmpelLOGO();
  ShowStartLight(true);
  DarkenLamps(true);
  MainModel().ampel.PIC2ER = kCountdownPicture;
  ModelChanged(ModelPart::StartLight);
  if (Live().iControlUnitKind == kCuWithoutStatus) {
    Timer1().setInterval(kLampIntervalMs);
    Timer1().setEnabled(true);
  }
}

// Whole seconds from 1 to lStartDelayMax (a negative maximum counts as 0).
int ReleaseDelayMs() {
  const double r = Rnd();
  const int32_t maxDelay = std::max<int32_t>(0, Live().lStartDelayMax);
  const auto n = static_cast<int64_t>(basic::Int(r * maxDelay));
  return static_cast<int>((n + 1) * 1000);
}

}  // namespace

ProgramTimer& Timer1() { return Timers().lamps; }
ProgramTimer& TimerZufallAmpel() { return Timers().release; }
ProgramTimer& TimerSimulation() { return Timers().simulation; }

bool CmdF_Start() {
  SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();

  // The group race's message after a run is still open; the lanes rotate once it is answered.
  if (GroupRaceMessageOpen()) return false;

  // In the competition only a heat its window handed over starts: none other has its drivers
  // on the lanes and its laps reset.
  if (s.iRaceMode == 4 && !CurrentCompetition().TakeStart()) return false;
  // A finished heat is refused before anything changes, so the master switch and the lanes
  // are not left half reset.
  if (s.iRaceMode == 4 && CurrentCompetition().CurrentHeatStatus() == -1) {
    MsgBox(QStringLiteral("Rennen ist fertig!"), vb::Information);
    return false;
  }

  Screen().SaveColumnWidths();
  // No idle chatter during the race; the stop switches it on again.
  if (gReporterOn) RaceReporter().SetIdleTimer(gReporterIdleInterval, false);
  m.lbl0.sCaption.clear();
  ModelChanged(ModelPart::Label, 0);

  if (s.tTrackPower.bPowerOffAtFinish && s.tTrackPower.bFinishPowerOffRunning) {
    m.lbl0.sCaption = QStringLiteral("Bahnstromabschaltung noch aktiv");
    m.lbl0.bVisible = true;
    ModelChanged(ModelPart::Label, 0);
    return false;
  }
  s.tTrackPower.bFinishPowerOffRunning = false;
  gRaceArmed = true;
  NoteTrackRecordBeforeRace();
  gRaceTakenUpByItself = false;
  gReleaseHeardAt = -1;
  // Colours moved by a lane change belonged to the race before: the lanes get theirs back.
  gLaneColoursMoved = false;

  // A second Start during the countdown: the first one's release must not re-time the lanes.
  TimerZufallAmpel().setEnabled(false);
  TimerZufallAmpel().setInterval(0);

  if (s.tPitStop.bPitDebug) ClearDebugLines();

  m.chkBSMasterEnabled = false;
  ModelChanged(ModelPart::PowerSwitch);
  if (m.chkBSMaster) BahnStromAUS();
  InitComPort2FKT();

  s.dRaceBestLap = kNoBestLap;
  s.sRaceBestLapDriver.clear();

  for (int lane = 1; lane <= LaneCount(); ++lane) ResetLaneForStart(lane);
  if (s.iDisplayType == 1) {
    Screen().IntGridMorePlayer();
    Screen().InitGridMorePlayerResize();
  }

  s.bStartPhase = false;
  if (DriveRts()) {
    s.iRtsState = 1;
    Timing().SetRtsEnable(true);
  }
  s.iStartLampCount = 0;
  s.bRaceReleased = false;
  s.bWinnerShown = false;
  s.bRaceOver = false;
  s.dRaceElapsed = 0;
  ClockForTheComingRace();

  m.lbl0.bVisible = false;
  ModelChanged(ModelPart::Label, 0);
  m.fraStart.fill(false);
  ModelChanged(ModelPart::StartFrames, -1);

  RaceRecords().LoadPointsTable();
  ClearLapLog();
  Screen().InitGrid();
  InitBoxenstopp();
  InitComPort2FKT();
  Screen().SetStatusBar();

  if (s.iRaceMode == 3 || s.iRaceMode == 4) {
    for (int lane = 1; lane <= LaneCount(); ++lane) {
      LaneRecord& l = gLanes[lane];
      double speed = 0;
      Screen().InGrid(static_cast<int16_t>(lane), l.iLaps, 0, 0, l.dTotalTime, speed, true);
    }
  }
  if (s.iRaceMode == 3) {
    if (s.iGroupRunsLeft == 0) s.iGroupRunsLeft = s.iLaneCount;
    ButtonState& mode = m.CmdF[6];
    mode.sCaption = mode.sTag + QStringLiteral("\r\n") +
                    QString::number(s.iLaneCount - s.iGroupRunsLeft + 1) + QStringLiteral(" / ") +
                    QString::number(s.iLaneCount);
    ModelChanged(ModelPart::FunctionButton, 6);
  }

  if (gTrainingMode) {
    StartWithoutLight(QStringLiteral("F R E I E S - T R A I N I N G"),
                      QStringLiteral("T R A I N I N G"), gTrainingLimit > 0 && gTrainingLimited,
                      colour::kYellow);
  } else if (gQualifyingMode) {
    StartWithoutLight(QStringLiteral("OFFENES - Q U A L I F Y I N G"),
                      QStringLiteral("Q U A L I F Y I N G"),
                      gQualifyingLimit > 0 && gQualifyingLimited, colour::kBlue);
  } else {
    ShowStartLightWithDarkLamps();
  }
  return true;
}

void Timer1_Timer() {
  try {
    SettingsRecord& s = Live();
    // A stop during the countdown ends it, whatever stopped the race.
    if (!gRaceArmed) {
      Timer1().setEnabled(false);
      return;
    }
    s.bStartPhase = true;
    PlaySound(s.iSoundStartLamp);
    s.iStartLampCount = static_cast<int16_t>(s.iStartLampCount + 1);
    ModelChanged(ModelPart::StartLight);  // the window to the front
    if (s.iStartLampCount >= 1 && s.iStartLampCount <= kLampCount)
      SetLamp(s.iStartLampCount - 1, kLitLamp);
    if (UsbStartLight()) {
      Timing().SetUsbOutput(static_cast<int16_t>(gUsbBox[1].iStartLampBase - s.iStartLampCount),
                            true);
    }
    if (s.iStartLampCount >= kLampCount) {
      Timer1().setEnabled(false);
      TimerZufallAmpel().setInterval(ReleaseDelayMs());
      TimerZufallAmpel().setEnabled(true);
    }
  } catch (...) {
    LogCurrentException(QStringLiteral("Timer1_Timer"));
  }
}

void TimerZufallAmpel_Timer() {
  try {
    SettingsRecord& s = Live();
    TimerZufallAmpel().setEnabled(false);
    TimerZufallAmpel().setInterval(0);
    const Ticks heard = gReleaseHeardAt;
    gReleaseHeardAt = -1;
    if (!gRaceArmed) return;

    s.bRaceReleased = true;
    PlaySound(s.iSoundStart);
    const Ticks deadTime = SecondsToTicks(s.dDeadTime);
    const Ticks releasedAt = heard >= 0 ? std::min(heard, GetExactSeconds()) : GetExactSeconds();
    for (int lane = 1; lane <= kMaxLanes; ++lane) {
      LaneRecord& l = gLanes[lane];
      l.dLapStart = releasedAt;
      // The first crossing after the release is never blocked by the dead time.
      l.dLastContact = TicksMinus(l.dLapStart, deadTime);
    }
    s.dtRaceStart = QDateTime::currentDateTime();
    // A training or qualifying released by a device's light (a control unit's lights-out) runs
    // its clock only when it is limited, as one started here: an open session has no end.
    if (!SessionWithoutClock()) StartRaceClock();
    s.dRaceElapsed = 0;
    s.dRaceStartTime = TicksToSeconds(gLanes[1].dLapStart);
    StampLine(QStringLiteral("release"), gLanes[1].dLapStart);
    if (DriveRts()) Timing().SetRtsEnable(false);
    if (UsbStartLight()) {
      Timing().ResetUsbStartLamps();
      Timing().SetUsbGoLamp(true);
    }
    MainModel().ampel.PIC2ER = kGoPicture;
    ModelChanged(ModelPart::StartLight);
    DarkenLamps(false);

    // Lanes cut by a false start: the second port switches lanes 1 and 2 only; the USB box
    // every lane, also while it is away (its outputs follow once it is back).
    const UsbBoxRecord& box = gUsbBox[1];
    const bool boxSwitches = s.iComPort2Mode == kPort2UsbPower && (box.bAlive || box.bConnected);
    const int cutLanes = boxSwitches ? LaneCount() : 2;
    for (int lane = 1; lane <= cutLanes; ++lane) {
      if (!s.tTrackPower.aLanePowerCut[lane]) continue;
      const auto index = static_cast<int16_t>(lane);
      const int penaltyMs = static_cast<int>(s.tTrackPower.iFalseStartPowerOffTime) * 1000;
      if (penaltyMs <= 0) {
        // No penalty time: an interval of 0 would never tick and leave the lane cut.
        TimerBahnStrom_Timer(index);
        continue;
      }
      TimerBahnStrom(index).setInterval(penaltyMs);
      TimerBahnStrom(index).setEnabled(true);
    }

    // The go picture stays a second; lap events keep running meanwhile.
    WaitSeconds(1);
    // A stop during that second ended the race (and hid the light): no simulation, no
    // announcement, and a light shown by a new Start stays.
    if (!s.bRaceReleased) return;
    ShowStartLight(false);
    if (s.iSimulation > 0) TimerSimulation().setEnabled(true);
    if (gReporterOn) {
      int32_t event = ReporterEventRaceStart;
      if (gTrainingMode) {
        event = ReporterEventTraining;
      } else if (gQualifyingMode) {
        event = ReporterEventQualifying;
      }
      RaceReporter().InitAgnetTextfeld(static_cast<int16_t>(event), 0);
      RaceReporter().AgentSpeakField(event, 0, true, false, false);
    }
  } catch (...) {
    LogCurrentException(QStringLiteral("TimerZufallAmpel_Timer"));
  }
}

void TimerSimulation_Timer() {
  try {
    SettingsRecord& s = Live();
    const int32_t maxDelay = std::max<int32_t>(0, s.lStartDelayMax);
    const double ms = basic::RoundHalfEven((Rnd() * maxDelay + 1) * 1000);
    TimerSimulation().setInterval(static_cast<int>(ms));
    const int lanes = LaneCount();
    if (lanes < 1) return;
    const auto lane = static_cast<int16_t>(basic::Int(lanes * Rnd() + 1));
    CarEvent(lane, 0);
  } catch (...) {
    LogCurrentException(QStringLiteral("TimerSimulation_Timer"));
  }
}

void StopStartLight() {
  Timer1().setEnabled(false);
  TimerZufallAmpel().setEnabled(false);
  ShowStartLight(false);
}

void ResetStartSequence() {
  Timers().reset();
  gRaceTakenUpByItself = false;
  gReleaseHeardAt = -1;
}
