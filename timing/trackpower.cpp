// Track power through the second port's lines (mode 3) or the USB box's outputs (mode 10),
// and the stutter that pulses a lane's power while its tank or tyres are at their limits.
#include "core/basic.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "timing/comportform.h"

namespace {
bool ValidLane(int16_t lane) { return lane >= 1 && lane <= 8; }
bool UsbPower() { return gUsbBox[1].bAlive && Live().iComPort2Mode == kPort2UsbPower; }
}  // namespace

void HardwareForm::BahnStromSpur1(bool bAUS) { MSComm2.setDTREnable(bAUS); }

void HardwareForm::BahnStromSpur2(bool bAUS) { MSComm2.setRTSEnable(bAUS); }

void HardwareForm::PowerLine(int16_t lane, bool cut) {
  if (lane == 1) BahnStromSpur1(cut);
  if (lane == 2) BahnStromSpur2(cut);
}

void HardwareForm::InitTimerBahnStrom(int16_t iNr, bool bOn, int32_t iTimeMSEC) {
  if (!ValidLane(iNr)) return;
  const SettingsRecord& s = Live();
  ProgramTimer& power = TimerBahnStrom[iNr];
  ProgramTimer& pause = TimerBahnStromPause[iNr];
  if (!(bOn && power.enabled())) power.setEnabled(bOn);
  power.setInterval(iTimeMSEC);
  const double pauseMs = static_cast<double>(iTimeMSEC) * s.tTrackPower.dStutterFactor;
  pause.setInterval(basic::CLng(pauseMs).value_or(0));
  pause.setEnabled(false);
  if (s.iComPort2Mode == kPort2PowerLines && !bOn) PowerLine(iNr, false);
  if (UsbPower()) SetUsbOutput(iNr, false);
}

void HardwareForm::TimerBahnStrom_Timer(int16_t Index) {
  if (Live().tTrackPower.bPausePowerOff) return;  // stands still through a power-off pause
  TimerBahnStrom[Index].setEnabled(false);
  if (Live().iComPort2Mode == kPort2PowerLines) PowerLine(Index, false);
  if (UsbPower()) SetUsbOutput(Index, true);
  TimerBahnStromPause[Index].setEnabled(true);
}

void HardwareForm::TimerBahnStromPause_Timer(int16_t Index) {
  if (Live().tTrackPower.bPausePowerOff) return;
  TimerBahnStromPause[Index].setEnabled(false);
  if (Live().iComPort2Mode == kPort2PowerLines) PowerLine(Index, true);
  if (UsbPower()) SetUsbOutput(Index, false);
  TimerBahnStrom[Index].setEnabled(true);
}
