#include "race/pause.h"

#include <algorithm>
#include <limits>

#include "core/basic.h"
#include "core/clock.h"
#include "core/colors.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/places.h"
#include "race/power.h"
#include "race/services.h"
#include "race/state.h"
#include "race/trace.h"

namespace {

constexpr int16_t kDarkLamp = 1;
constexpr int16_t kLitLamp = 2;
constexpr int16_t kSideLightRed = 3;
constexpr int16_t kSideLightGreen = 4;
constexpr int kLampCount = 5;
constexpr int kRunOnPollMs = 50;
constexpr int kMaxPenaltyLaps = 9;      // the scroll bar's maximum
constexpr int kLaneNumberBlanks = 120;  // keeps the lane number out of sight in the list

// The restart light is on; a PauseStopp meanwhile (the stop, a second key press) ends the
// pause at once instead of lighting the lamps again.
bool gRestartLightRunning = false;

bool UsbBoxAnswers() { return gUsbBox[1].bAlive; }

bool PowerCutForPauses() {
  const SettingsRecord& s = Live();
  return s.tTrackPower.bPowerOffInPause && s.iComPort2Mode >= kPort2PowerLines;
}

void HideMessage() {
  MainModel().lbl0.bVisible = false;
  ModelChanged(ModelPart::Label, 0);
}

// Waits out the run-on; ends early once a PauseStopp cancelled it or a second request has
// begun the pause already.
void WaitRunOn(int16_t iSeconds) {
  const SettingsRecord& s = Live();
  const Ticks end = GetExactSeconds() + static_cast<Ticks>(iSeconds) * kTicksPerSecond;
  while (gPauseRunOnPending && !s.bPauseActive) {
    const Ticks left = end - GetExactSeconds();
    if (left <= 0) break;
    WaitMilliseconds(std::min<int64_t>(kRunOnPollMs, (left + kTicksPerMs - 1) / kTicksPerMs));
  }
}

QString PanelItem(int lane) {
  return gLanes[lane].sDriverName + QString(kLaneNumberBlanks, QLatin1Char(' ')) +
         QString::number(lane);
}

// The lane that now holds the record with this key; 0 when none does.
int LaneOfRecord(int16_t key) {
  for (int lane = 1; lane <= LaneCount(); ++lane)
    if (LapLogDriver(lane) == key) return lane;
  return 0;
}

// The lane an item of the panel names: where its driver's record stands now. An item without
// a key (a list filled by hand) names the lane its text ends with.
int LaneOfItem(const PausePanelState& p, int item) {
  if (p.lstDriverKey.size() == static_cast<size_t>(p.lstDriverStrafe.size()))
    return LaneOfRecord(p.lstDriverKey[static_cast<size_t>(item)]);
  QString number = p.lstDriverStrafe[item].right(2);
  number.remove(QLatin1Char(' '));
  bool ok = false;
  const int lane = number.toInt(&ok);
  return ok ? lane : 0;
}

// The drivers still racing, with their lane number far to the right.
void FillPausePanel() {
  PausePanelState& p = MainModel().pausePanel;
  p.lstDriverStrafe.clear();
  p.lstDriverChecked.clear();
  p.lstDriverKey.clear();
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    const LaneRecord& l = gLanes[lane];
    if (l.bInactive || l.bFinished) continue;
    p.lstDriverStrafe << PanelItem(lane);
    p.lstDriverChecked.push_back(false);
    p.lstDriverKey.push_back(LapLogDriver(lane));
  }
  p.bVisible = true;
  ModelChanged(ModelPart::PausePanel);
}

// The pause lamp off, the go lamp back while a race runs, and the power back when the pause
// cut it.
void RestoreOutputs() {
  SettingsRecord& s = Live();
  Step([&] {
    if (!UsbBoxAnswers()) return;
    Timing().SetUsbPauseLamp(false);
    if (gUsbBox[1].bTrafficLight && s.bRaceReleased) Timing().SetUsbGoLamp(true);
  });
  Step([&] {
    if (!s.tTrackPower.bPausePowerOff || !PowerCutForPauses()) return;
    s.tTrackPower.bPausePowerOff = false;
    SwitchAllLanesPower(AllLanesSwitch(), false);
  });
}

// Five lamps, one a second; the light's seconds belong to the pause. Ends early when the pause
// ends meanwhile.
void RestartLight() {
  const SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();
  gRestartLightRunning = true;
  struct Done {
    ~Done() { gRestartLightRunning = false; }
  } done;
  m.CmdVisible[2] = false;
  ModelChanged(ModelPart::DriverButton, 2);
  m.ampel.bVisible = true;
  for (int box = 0; box < kLampCount; ++box) m.ampel.PIC[box] = kDarkLamp;
  // The side light still shows green from the release: the drivers must not take it for the
  // restart while their crossings are still ignored.
  m.ampel.PIC2ER = kSideLightRed;
  ModelChanged(ModelPart::StartLight);
  for (int box = 0; box < kLampCount && s.bPauseActive; ++box) {
    m.ampel.PIC[box] = kLitLamp;
    ModelChanged(ModelPart::StartLight);  // in front, the lamp lit
    Step([&] { PlaySound(s.iSoundStartLamp); });
    WaitSeconds(1);
  }
  if (s.bPauseActive) m.ampel.PIC2ER = kSideLightGreen;
  m.CmdVisible[2] = true;
  ModelChanged(ModelPart::DriverButton, 2);
  // A stop meanwhile has hidden the light itself, and a new Start may show it again; a second
  // end request leaves the race running, and the light must not stay over it.
  if (s.bPauseActive || s.bRaceReleased) {
    m.ampel.bVisible = false;
    ModelChanged(ModelPart::StartLight);
  }
}

int16_t Reduced(int16_t value, int16_t by) {
  return static_cast<int16_t>(std::max<int>(std::numeric_limits<int16_t>::min(), value - by));
}

}  // namespace

void PauseStart() {
  SettingsRecord& s = Live();
  TrackPowerSettingsRecord& tp = s.tTrackPower;
  Step([] { Screen().SetPauseFocus(); });

  if (!tp.bPausePowerOff && PowerCutForPauses()) {
    tp.bPausePowerOff = true;
    Step([] { SwitchAllLanesPower(AllLanesSwitch(), true); });
    gPauseRunOnPending = true;
    const QString runOn = Msg(MSG_RUN_ON_ACTIVE);
    ShowMessage(runOn, colour::kRed);
    WaitRunOn(s.iPauseDelay);
    // Hidden only while it still shows the run-on: a stop or the pause may have written it.
    if (MainModel().lbl0.sCaption == runOn) HideMessage();
    if (!gPauseRunOnPending) return;
  }

  // Crossings a lap input still holds back came before the pause (the last lap may end the
  // race).
  Step([] { Timing().TakeInHeldLaps(); });
  // A second request (during the run-on, or from another source) keeps the pause that runs:
  // starting it again would drop the time already paused from the shift at its end.
  if (!s.bRaceReleased || s.bPauseActive) return;

  s.bPauseActive = true;
  s.dPauseStart = TicksToSeconds(GetExactSeconds());
  s.dPauseDuration = 0;
  ShowMessage(Msg(MSG_PAUSE_ACTIVE), colour::kMagenta);
  // The drivers may change lanes during the pause.
  if (s.iRaceMode < 3) SetFunctionButton(3, true);
  Step([&] { PlaySound(s.iSoundPauseOn); });
  Step([] {
    if (!UsbBoxAnswers()) return;
    Timing().SetUsbPauseLamp(true);
    if (gUsbBox[1].bTrafficLight) Timing().SetUsbGoLamp(false);
  });
  if (s.bPausePanel) Step([] { FillPausePanel(); });
}

void PauseStopp(bool bRestartLight) {
  SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();
  gPauseRunOnPending = false;
  if (s.bPausePanel) {
    m.pausePanel.bVisible = false;
    ModelChanged(ModelPart::PausePanel);
    Step([] { Screen().SetPauseFocus(); });
  }
  if (!s.bPauseActive) {
    // No pause to end (a request before the release, a cancelled run-on, the control unit's
    // light): the lap starts must not move by the time since an earlier pause.
    RestoreOutputs();
    return;
  }

  if (bRestartLight && s.bPauseStartLight && !s.bControlUnit && !gRestartLightRunning) {
    Step([] { RestartLight(); });
    if (!s.bPauseActive) return;  // ended meanwhile
  }

  const Ticks now = GetExactSeconds();
  const Ticks pause = now - SecondsToTicks(s.dPauseStart);
  s.dPauseDuration = TicksToSeconds(pause);
  s.dPauseStart = TicksToSeconds(now);
  // The running lap loses the pause and gains the allowance.
  const Ticks allowance =
      s.lPauseTimeAddMs > 0 ? static_cast<Ticks>(s.lPauseTimeAddMs) * kTicksPerMs : 0;
  for (int lane = 1; lane <= LaneCount(); ++lane) gLanes[lane].dLapStart += pause - allowance;
  s.dRaceStartTime = TicksToSeconds(SecondsToTicks(s.dRaceStartTime) + pause);

  s.bPauseActive = false;
  HideMessage();
  if (s.iRaceMode < 3) SetFunctionButton(3, false);
  Step([&] { PlaySound(s.iSoundPauseOff); });
  RestoreOutputs();
}

void PausePanelLanesMoved() {
  PausePanelState& p = MainModel().pausePanel;
  if (p.lstDriverKey.size() != static_cast<size_t>(p.lstDriverStrafe.size())) return;
  bool changed = false;
  for (int i = 0; i < static_cast<int>(p.lstDriverStrafe.size()); ++i) {
    const int lane = LaneOfRecord(p.lstDriverKey[static_cast<size_t>(i)]);
    if (lane < 1) continue;
    const QString item = PanelItem(lane);
    if (p.lstDriverStrafe[i] == item) continue;
    p.lstDriverStrafe[i] = item;
    changed = true;
  }
  if (changed) ModelChanged(ModelPart::PausePanel);
}

void vSStrafe_Change() {
  PausePanelState& p = MainModel().pausePanel;
  p.txtStrafe = QString::number(p.vSStrafe);
  ModelChanged(ModelPart::PausePanel);
}

int16_t PenaltyLaps(const QString& sText) {
  const double value = basic::Int(basic::Val(sText));
  return static_cast<int16_t>(std::clamp(value, 0.0, static_cast<double>(kMaxPenaltyLaps)));
}

void cmdStrafe_Click() {
  const PausePanelState& p = MainModel().pausePanel;
  const int16_t laps = PenaltyLaps(p.txtStrafe);
  for (int i = 0; i < static_cast<int>(p.lstDriverStrafe.size()); ++i) {
    Step([&] {
      if (i >= static_cast<int>(p.lstDriverChecked.size()) ||
          !p.lstDriverChecked[static_cast<size_t>(i)])
        return;
      // The ticked driver, wherever a lane change has moved his record since the list was
      // filled.
      const int lane = LaneOfItem(p, i);
      if (lane < 1 || lane > LaneCount()) return;
      LaneRecord& l = gLanes[lane];
      // A penalty takes at most the laps driven: no lane goes below 0 laps.
      const auto taken = static_cast<int16_t>(std::clamp<int>(l.iLaps, 0, laps));
      l.iDriverTotalLaps = std::max<int16_t>(0, Reduced(l.iDriverTotalLaps, taken));
      l.iLaps = Reduced(l.iLaps, taken);
      // The laps taken are the lane's last ones: they stay listed as penalty laps.
      LapsTakenAway(lane, LapKind::Penalty);
    });
  }
  Step([] { GAPCalc(); });
  Step([] { Screen().GAPAnzeigen(); });
  Step([] { Screen().SetStatusBar(); });
}
