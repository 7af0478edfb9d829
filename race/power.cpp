/*
 * Cuts and restores track power, either for one lane or for every lane at once, and owns the
 * timers that end such cuts. Each switching call asks the second port's mode which route applies
 * and passes the result to the timing outputs. The master check box and the all-lane calls drive
 * each other through the model, so a change from either side ends with both in step. Timer ticks
 * undo a cut by clearing its flag in the live settings. Throughout, bOff true means no power.
 */
#include "race/power.h"

#include <QString>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/hardware.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"
#include "race/trace.h"

namespace {

constexpr int kFinishCutDesignMs = 5000;

struct PowerTimers {
  std::array<std::unique_ptr<ProgramTimer>, kMaxLanes + 1> laneCut;  // 1..8
  ProgramTimer finishCut{[] { TimerAbSchaltungZielTimer_Timer(); }};

  PowerTimers() {
    for (int i = 1; i <= kMaxLanes; ++i) {
      // Captured by value, so each timer hands its own lane to the tick; entry 0 of the array
      // stays null.
      const auto index = static_cast<int16_t>(i);
      laneCut[i] = std::make_unique<ProgramTimer>([index] { TimerBahnStrom_Timer(index); });
    }
    reset();
  }
  // Touches the timers only: outputs and power flags keep their state. A lane's interval goes back
  // to 0, so whoever arms it must set the time first.
  void reset() {
    for (int i = 1; i <= kMaxLanes; ++i) {
      laneCut[i]->setEnabled(false);
      laneCut[i]->setInterval(0);
    }
    finishCut.setEnabled(false);
    finishCut.setInterval(kFinishCutDesignMs);
  }
};

// The window's timers live as long as the program; never destroyed, so no timer outlives
// the event loop's machinery at exit.
PowerTimers& Timers() {
  static PowerTimers* timers = new PowerTimers();
  return *timers;
}

bool UsbBoxAnswers() { return gUsbBox[1].bAlive; }

// Sets the check box as the procedures do: a change runs its click once more.
void SetMasterSwitch(bool ticked) {
  MainWindowModel& m = MainModel();
  // Ends the mutual calls: BahnStromAN with the box clear switches, ticks it, and the click runs
  // BahnStromAN a second time, which stops here.
  if (m.chkBSMaster == ticked) return;
  // Must precede the click, which reads the model to choose the direction.
  m.chkBSMaster = ticked;
  ModelChanged(ModelPart::PowerSwitch);
  chkBSMaster_Click();
}

}  // namespace

void chkBSMaster_Click() {
  if (MainModel().chkBSMaster) {
    BahnStromAN();
  } else {
    BahnStromAUS();
  }
}

LanePowerSwitch LaneCutSwitch() {
  const int16_t mode = Live().iComPort2Mode;
  if (mode == 3) return LanePowerSwitch::kLines;
  if (mode == 10 && UsbBoxAnswers()) return LanePowerSwitch::kUsbBox;
  return LanePowerSwitch::kNone;
}

LanePowerSwitch AllLanesSwitch() {
  if (Live().iComPort2Mode < kPort2PowerLines) return LanePowerSwitch::kNone;
  // Unlike a single lane's cut, a silent USB box falls back to the lines here instead of to no
  // switch.
  return UsbBoxAnswers() ? LanePowerSwitch::kUsbBox : LanePowerSwitch::kLines;
}

bool SwitchLanePower(int16_t lane, bool bOff) {
  switch (LaneCutSwitch()) {
    case LanePowerSwitch::kLines:
      if (lane == 1) Timing().BahnStromSpur1(bOff);
      if (lane == 2) Timing().BahnStromSpur2(bOff);
      // True even for lanes 3 and up, where no line was switched: it reports the mode, not the
      // lane.
      return true;
    case LanePowerSwitch::kUsbBox: Timing().SetUsbOutput(lane, bOff); return true;
    case LanePowerSwitch::kNone: break;
  }
  return false;
}

void SwitchAllLanesPower(LanePowerSwitch how, bool bOff) {
  TimingOutputs& t = Timing();
  switch (how) {
    case LanePowerSwitch::kLines:
      t.BahnStromSpur1(bOff);
      t.BahnStromSpur2(bOff);
      break;
    case LanePowerSwitch::kUsbBox:
      if (bOff) {
        t.UsbAllLanesOff();
      } else {
        t.UsbAllLanesOn();
      }
      break;
    case LanePowerSwitch::kNone: break;
  }
}

void BahnStromAN() {
  SwitchAllLanesPower(AllLanesSwitch(), true);
  SetMasterSwitch(true);
}

void BahnStromAUS() {
  const LanePowerSwitch how = AllLanesSwitch();
  // Leaves before the check box is touched.
  if (how == LanePowerSwitch::kNone) return;
  SwitchAllLanesPower(how, false);
  SetMasterSwitch(false);
}

void InitComPort2FKT() {
  // A penalty timer left from one race must not fire in the next.
  for (int i = 1; i <= kMaxLanes; ++i) Timers().laneCut[i]->setEnabled(false);

  SettingsRecord& s = Live();
  if (s.iComPort2Mode != kPort2PowerLines && s.iComPort2Mode != kPort2UsbPower) return;
  for (int lane = 1; lane <= LaneCount(); ++lane) {
    try {
      Timing().InitTimerBahnStrom(static_cast<int16_t>(lane), false, 0);
    } catch (...) {}
    // Outside the try, so the flag is cleared even when the output call throws, and the remaining
    // lanes still get their turn.
    s.tTrackPower.aLanePowerCut[lane] = false;
  }
  s.tTrackPower.bPausePowerOff = false;
}

ProgramTimer& TimerBahnStrom(int16_t Index) {
  // Also keeps index 0, whose entry is null, from being dereferenced.
  if (Index < 1 || Index > kMaxLanes) throw std::out_of_range("TimerBahnStrom");
  return *Timers().laneCut[Index];
}

void TimerBahnStrom_Timer(int16_t Index) {
  try {
    SettingsRecord& s = Live();
    TimerBahnStrom(Index).setEnabled(false);
    s.tTrackPower.aLanePowerCut[Index] = false;
    SwitchLanePower(Index, false);
    // The lane's first crossing is taken now: its next one completes lap 1, timed from the
    // release. A lane that crossed meanwhile (its USB box was away and left it the power)
    // has had its first crossing.
    if (!gLanes[Index].bStarted) CarEvent(Index, 0);
  } catch (...) {
    LogCurrentException(QStringLiteral("TimerBahnStrom_Timer(%1)").arg(Index));
  }
}

ProgramTimer& TimerAbSchaltungZielTimer() { return Timers().finishCut; }

void TimerAbSchaltungZielTimer_Timer() {
  TimerAbSchaltungZielTimer().setEnabled(false);
  Live().tTrackPower.bFinishPowerOffRunning = false;
  MainModel().lbl0.sCaption.clear();
  ModelChanged(ModelPart::Label, 0);
}

void StartAfterFinishCut(int32_t lSeconds) {
  // Set before the zero case, because the tick called there clears it again.
  Live().tTrackPower.bFinishPowerOffRunning = true;
  if (lSeconds <= 0) {
    TimerAbSchaltungZielTimer_Timer();
    return;
  }
  ProgramTimer& t = TimerAbSchaltungZielTimer();
  // Widened before multiplying: 3,000,000 s would be 3,000,000,000 ms, beyond a 32-bit int, and is
  // held at 2,147,483,647.
  t.setInterval(static_cast<int>(
      std::min<int64_t>(static_cast<int64_t>(lSeconds) * 1000, std::numeric_limits<int>::max())));
  t.setEnabled(true);
}

void ResetTrackPower() { Timers().reset(); }
