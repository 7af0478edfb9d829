/*
 * Carries the rules of the wizard's USB box pages, working on two shared records: the live
 * settings and entry 1 of the USB box table. The opening functions turn those records into
 * preselections and visible options, and the "weiter" functions write the user's choice back. The
 * configuration page is stored before the sensor page opens, because storing it clears the pit
 * lane flag that opening the sensor page may set again. The test page translates frames into lamps
 * and can open the box's port anew.
 */
#include "timing/usbpages.h"

#include "core/basic.h"
#include "core/clock.h"
#include "core/hardware.h"
#include "core/lanelimit.h"
#include "core/settings.h"
#include "timing/comportform.h"
#include "timing/usbbox.h"

namespace {
UsbBoxRecord& Box() { return gUsbBox[1]; }
constexpr int kContactOption = 3;
}  // namespace

bool IsMicroBox() { return Box().iHardwareKind == kUsbMicroBox; }

int UsbModeOption() {
  const int16_t m = Box().iMode;
  return m >= 1 && m <= 4 ? m - 1 : -1;
}

std::array<bool, 4> UsbModeOptionsShown() {
  if (IsMicroBox()) return {false, false, false, true};
  return {true, true, true, true};
}

void UsbModeWeiter(int option) {
  if (option < 0 || option > kContactOption) return;
  const auto mode = static_cast<int16_t>(option + 1);
  // An unchanged mode is neither stored nor sent again.
  if (mode != Box().iMode) SetUsbBoxMode(mode);
}

QStringList UsbLaneChoices() {
  if (IsMicroBox()) return {"2", "3", "4"};
  return {"2", "3", "4", "6", "8"};
}

UsbConfigTicks UsbConfigTicksFromSettings() {
  const SettingsRecord& s = Live();
  UsbConfigTicks t;
  t.boxStopp = s.tPitStop.bPitStopHardware;
  t.ampel = Box().bTrafficLight;
  t.bahnStrom = s.iComPort2Mode == kPort2UsbPower;
  t.pitLane = s.bPitLaneSensors;
  // A saved "no race stop by the button" must survive a pass through the page.
  t.rcLong = Box().bNoRC2Long && !IsMicroBox();
  return t;
}

QString UsbLanesWithPitStop(const QString& lanes) {
  if (IsMicroBox() && basic::Val(lanes) >= 4) return QStringLiteral("4");
  return lanes;
}

void UsbConfigWeiter(const UsbConfigChoice& c) {
  SettingsRecord& s = Live();
  UsbBoxRecord& b = Box();
  const double lanes = basic::Val(c.lanes);
  // The range is checked on the parsed number before the conversion, so 0 or 12 never reaches the
  // record.
  if (lanes >= 1 && lanes <= kMaxLanes)
    s.iLaneCount = static_cast<int16_t>(basic::CInt(lanes).value_or(s.iLaneCount));
  b.bTrafficLight = c.ampel;
  s.iComPort2Mode = c.bahnStrom ? 10 : 0;
  s.bComPort2Ready = c.bahnStrom;
  // The box switches the power itself: no second port of an earlier set-up stays.
  s.iComPort2 = 0;
  b.bNoRC2Long = c.rcLong;
  // UsbSensorPageOpen raises this again when the pit lane is ticked and the mode is 1 to 3.
  s.bPitLaneSensors = false;
  s.tPitStop.bPitStopHardware = c.boxStopp;
}

bool UsbSensorPageNeeded(bool boxStopp, bool pitLane) { return boxStopp || pitLane; }

UsbSensorLayout UsbSensorPageOpen(bool pitLaneTicked, bool boxStoppTicked) {
  SettingsRecord& s = Live();
  UsbSensorLayout l;
  s.bPitLaneSensors = false;
  const int16_t mode = Box().iMode;
  // Both ticks are ignored here; the arrangement stored last decides between 3 and 0.
  if (mode == 0 || mode == 4) {
    l.shown[3] = l.shown[0] = true;
    l.selected = s.tPitStop.bPitEndBeforeLine ? 3 : 0;
  } else if (pitLaneTicked) {
    // The pit lane wins when both boxes are ticked.
    l.tickBoxStopp = true;
    l.shown[0] = l.shown[1] = l.shown[2] = true;
    l.selected = 2;
    l.picture = 2;
    s.bPitLaneSensors = true;
  } else if (boxStoppTicked) {
    l.shown[3] = l.shown[0] = true;
    l.selected = 3;
    l.picture = 3;
  }
  return l;
}

void UsbSensorWeiter(int selected) {
  SettingsRecord& s = Live();
  s.tPitStop.bPitEndBeforeLine = selected == 3;
  if (selected == 2) s.bPitLaneSensors = true;
  // Replaces the lane count the configuration page stored.
  if (Box().iMode == kUsbCarIds) s.iLaneCount = 8;
}

UsbInputLamp UsbInputForFrame(int16_t iInputNr, int16_t iKontakt) {
  UsbInputLamp l;
  const int16_t mode = Box().iMode;
  int n = 0;
  if (mode >= 1 && mode <= 3) {
    n = iKontakt;
    l.caption = QStringLiteral("ID") + QString::number(iInputNr) + QStringLiteral(" / Sensor: ") +
                QString::number(iKontakt);
  } else {
    n = iInputNr;
    l.caption = QStringLiteral("Spur: ") + QString::number(iInputNr);
  }
  // Returning a fresh lamp drops the caption too: in mode 2, number 5 at contact 3 lights index 2,
  // while contact 0 gives index -1 and no text.
  if (n < 1 || n > 8) return {};
  l.index = n - 1;
  return l;
}

QString UsbOutputsCaption(bool on) {
  return on ? QStringLiteral("alle Ausgänge / DOD4e4 LED=AN")
            : QStringLiteral("alle Ausgänge An/Aus");
}

bool ReinitialiseUsbBox() {
  UsbBoxRecord& b = Box();
  CommPort& port = frmComPort().MSComm3;
  // Re-initialising means opening anew: a handle left from before the box was replugged goes.
  if (port.isOpen()) port.close();
  // Cleared before opening, so that a flag seen in the wait below stems from this attempt.
  b.bConnected = false;
  b.bAlive = false;
  if (OpenUsbBoxPort(0) != QStringLiteral("0")) {
    port.close();
    return false;
  }
  RequestUsbVersion();
  for (int i = 0; i < 20 && !b.bConnected && !b.bAlive; ++i) WaitMilliseconds(100);
  // Tested again because the loop also ends after its 20 rounds without an answer.
  if (!b.bConnected && !b.bAlive) {
    port.close();
    return false;
  }
  b.bConnected = true;
  SendUsbInit();
  return true;
}
