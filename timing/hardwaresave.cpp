// Saving the hardware settings: the keys of the ports, the boxes and the light barriers, one
// write each so every other line of the file stays, then the options window's own saving.
#include "core/basic.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/settings.h"
#include "race/services.h"
#include "timing/comportform.h"
#include "timing/winsock.h"

namespace {
QString Whole(int v) { return QString::number(v); }
QString Truth(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
}  // namespace

void HardwareForm::OptionenSpeichern() {
  SettingsRecord& s = Live();
  const UsbBoxRecord& usb = gUsbBox[1];
  const LightBarrierRecord& master = gLightBarriers[0];
  if (!chkPro_X) s.iSensorMode = kSensorContacts;
  WriteIni(ini::kLightBarriers, ini::kSensorMode, Whole(s.iSensorMode));
  WriteIni(ini::kPitStop, ini::kPitStopHardware, Truth(s.tPitStop.bPitStopHardware));
  s.iLastHoleCount = 0;
  s.iLastCarId = 0;
  if (!usb.bConnected) {
    // The box keeps its own limits; only without it are the barriers' limits the program's.
    const QString threshold = s.aIniKeys[ini::kPositionThresholdStem];
    const QString count = s.aIniKeys[ini::kPulseCountStem];
    for (int n = 1; n <= 4; ++n) {
      WriteIniNamed(ini::kLightBarriers, threshold + QString::number(n),
                    Whole(master.aPositionThresholds[n]));
    }
    for (int n = 1; n <= 4; ++n) {
      WriteIniNamed(ini::kLightBarriers, count + QString::number(n), Whole(master.aPulseCounts[n]));
    }
  }
  WriteIni(ini::kLightBarriers, ini::kHoleCountTimeout, Whole(s.iHoleCountTimeout));
  WriteIni(ini::kLightBarriers, ini::kHoleMin31Time, basic::NumToText(s.dHoleMin31Time));
  WriteIni(ini::kLightBarriers, ini::kPitLaneSensors, Truth(s.bPitLaneSensors));
  WriteIni(ini::kPitStop, ini::kPitEndBeforeLine, Truth(s.tPitStop.bPitEndBeforeLine));
  WriteIni(ini::kSet, ini::kBoxType, Whole(s.iBoxType));
  WriteIni(ini::kSet, ini::kSimulation, Whole(s.iSimulation));
  WriteIni(ini::kSet, ini::kLaneCount, Whole(s.iLaneCount));
  WriteIni(ini::kSet, ini::kDisplayType, Whole(s.iDisplayType));
  // A TCP port above 32767 does not fit the 16-bit setting: the file keeps the real one.
  WriteIni(ini::kSet, ini::kComPort, Whole(s.iComPort < -1 ? -NetworkInputPort() : s.iComPort));
  WriteIni(ini::kSet, ini::kComPort2, Whole(s.iComPort2));
  WriteIni(ini::kSet, ini::kComPort2Mode, Whole(s.iComPort2Mode));
  WriteIni(ini::kUsbBox, ini::kUsbConnected, Truth(usb.bConnected));
  WriteIni(ini::kUsbBox, ini::kUsbMode, Whole(usb.iMode));
  WriteIni(ini::kUsbBox, ini::kUsbHardwareKind, Whole(usb.iHardwareKind));
  WriteIni(ini::kControlUnit, ini::kControlUnitOn, Truth(s.bControlUnit));
  Options().OptionenSpeichern();
}

void HardwareForm::NoteSourceInForce() {
  const SettingsRecord& s = Live();
  inForce_ = {s.iSimulation, s.iComPort,     s.iBoxType,
              s.iSensorMode, s.bControlUnit, gUsbBox[1].bConnected};
}

void HardwareForm::PutBackSourceInForce() {
  SettingsRecord& s = Live();
  s.iSimulation = inForce_.iSimulation;
  s.iComPort = inForce_.iComPort;
  s.iBoxType = inForce_.iBoxType;
  s.iSensorMode = inForce_.iSensorMode;
  s.bControlUnit = inForce_.bControlUnit;
  gUsbBox[1].bConnected = inForce_.bUsbConnected;
}
