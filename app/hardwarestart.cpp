#include "app/hardwarestart.h"

#include <QEventLoop>
#include <QWidget>

#include "app/starterror.h"
#include "controlunit/culink.h"
#include "controlunit/cuserial.h"
#include "core/clock.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/services.h"
#include "timing/comportform.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"
#include "timing/winsock.h"

namespace {
HardwareWizard* gWizard = nullptr;

QString Num(int n) { return QString::number(n); }

void CloseCuPort() {
  if (MSCommDRZ().isOpen()) MSCommDRZ().close();
}
}  // namespace

void SetHardwareWizard(HardwareWizard* wizard) { gWizard = wizard; }

HardwareWizard& Wizard() {
  static HardwareWizard none;
  return gWizard ? *gWizard : none;
}

namespace {
QEventLoop* gPortWait = nullptr;
bool gPortWaitLeft = false;

bool PortWaitOver() {
  const SettingsRecord& s = Live();
  return s.iComPort != 0 || s.iSimulation == 1 || gPortWaitLeft || !Wizard().Available();
}
}  // namespace

void EndWaitForPort() {
  if (gPortWait && PortWaitOver()) gPortWait->quit();
}

void LeaveWaitForPort() {
  gPortWaitLeft = true;
  EndWaitForPort();
}

bool WaitForPortOrSimulation() {
  SettingsRecord& s = Live();
  if (!Wizard().Available()) return s.iComPort != 0;
  gPortWaitLeft = false;
  Wizard().ShowForPort();
  // The wizard's changes end the loop (EndWaitForPort); nothing is polled. A port the wizard
  // set and then gave up (it does not exist) ends a pass but not the wait.
  while (!PortWaitOver()) {
    QEventLoop loop;
    gPortWait = &loop;
    const int ended = loop.exec();
    gPortWait = nullptr;
    if (ended < 0) break;  // the program is ending: no loop runs any more
  }
  gPortWaitLeft = false;
  return s.iComPort != 0;
}

HardwareStartResult HardwareStart(QWidget* mainWindow) {
  SettingsRecord& s = Live();
  frmComPort();  // loaded and hidden: its loading prepares the ports and the decoder
  Wizard().Load();
  // A TCP port above 32767 is the network input all the same; the bar drawn so far named no
  // port (any message about the port stands over it).
  if (TakeWideNetworkPort()) Screen().SetStatusBar();
  if (s.iSimulation != 0) {
    SetStartUpError(0);
    return HardwareStartResult::Continue;
  }
  s.iBoxType = kBoxOther;

  for (;;) {
    if (s.iComPort == -1) return HardwareStartResult::Continue;  // camera: no second port
    if (s.iComPort == 0) {
      if (!WaitForPortOrSimulation()) return HardwareStartResult::Continue;
      break;  // the wizard opened the device itself
    }
    if (s.iComPort < -1) break;  // network input

    UsbBoxRecord& usb = gUsbBox[1];
    bool toUsb = usb.bConnected;
    if (!toUsb) {
      if (!frmComPort().TalmekoBoxComportFestlegen(s.iComPort).isEmpty()) {
        if (mainWindow) mainWindow->hide();
        const bool port = WaitForPortOrSimulation();
        if (!port) return HardwareStartResult::Continue;
        if (mainWindow) mainWindow->show();
        break;
      }
      CloseCuPort();
      if (frmComPort().MSComm1.isOpen()) frmComPort().MSComm1.close();
      // A control unit named in the settings keeps its port: probing it for a box would let a
      // unit that is still switched off be taken for a box (the link asks about a unit that
      // never answers).
      if (!s.bControlUnit) TalmekoBoxDetect(s.iComPort);  // a USB box found marks itself connected
      if (s.bControlUnit && OpenControlUnitPort(s.iComPort, MSCommDRZ(), true) != 0)
        MsgBox(QStringLiteral("Kein ") + gControlUnit[1].aDeviceNames[0] +
               QStringLiteral(" vorhanden!\r\nAn Comport : ") + Num(s.iComPort));
      toUsb = usb.bConnected;
    }

    if (toUsb) {
      const int16_t r = FindUsbBoxPort(QStringLiteral("TALMEKO"));
      if (r > 0 && r != s.iComPort) s.iComPort = r;
      if (usb.iHardwareKind == kUsbMicroBox) {
        if (OpenUsbBoxPort(s.iComPort) != QStringLiteral("0")) {
          s.iComPort = 0;
          continue;
        }
      } else if (!frmComPort().MSComm3.isOpen()) {
        const QString e = OpenUsbBoxPort(0);
        if (e == QStringLiteral("8002")) {
          MsgBox(QStringLiteral("Comport ") + Num(s.iComPort) + QStringLiteral(" für ") + gBoxName +
                     QStringLiteral("\r\nKann nicht geöffnet werden, bitte Einstellungen prüfen"),
                 vb::Critical);
          s.iComPort = 0;
          continue;
        }
        if (e != QStringLiteral("0")) {
          MsgBox(QStringLiteral(
                     "Fehler bei der Initalizierung der DOD4e4 BOX \r\nBitte USB BOX von USB "
                     "trennen und neu starten!\r\n\r\nTalmeko wird beendet!"),
                 vb::Critical);
          s.bControlUnit = false;
          frmComPort().OptionenSpeichern();
          return HardwareStartResult::EndProgram;
        }
      }
      int16_t seconds = 2;
      if (r < 1 &&
          (usb.iHardwareKind == kUsbMicroBox || usb.iHardwareKind == kUsbHardwareUnknown)) {
        WaitSeconds(2);
        seconds = 3;
      }
      // The handshake sends the box its mode whenever it comes: the settings' mode, also for a
      // box that answers late (while the message below is open, or later).
      if (usb.iHardwareKind != kUsbMicroBox) ReadUsbBoxMode();
      if (!PingUsbBox(seconds)) {
        TellUsbBoxMissing();
        if (!usb.bAlive) {
          usb.bConnected = false;
          AwaitLateUsbHandshake();
          Screen().SetStatusBar();
          break;
        }
        // It answered at the end of the wait or while the message was open: it is the lap
        // source after all.
        Screen().SetStatusBar();
      }
      if (usb.iHardwareKind != kUsbMicroBox) SetUsbBoxMode(usb.iMode);
      if (s.iComPort2Mode == kPort2UsbPower) {
        s.bComPort2Ready = true;
        s.iComPort2 = 0;
      }
      break;
    }

    if (s.bControlUnit) {
      // Opened just above on that port and polled: the answer to that poll may still be on its
      // way (or waits behind a stalled start-up), and opening the port again would pair it
      // with the next poll.
      if (MSCommDRZ().isOpen() && MSCommDRZ().portNumber() == s.iComPort) break;
      CloseCuPort();
      if (OpenControlUnitPort(s.iComPort, MSCommDRZ(), true) != 0) {
        s.iComPort = DRZAutoDetect(0);
        if (s.iComPort > 0) {
          MsgBox(gControlUnit[1].aDeviceNames[0] + QStringLiteral(" an Comport:") +
                 Num(s.iComPort));
          frmComPort().OptionenSpeichern();
        } else {
          Timer_OUT1DRZ().setEnabled(false);
          MsgBox(
              QStringLiteral("Kein ") + gControlUnit[1].aDeviceNames[0] +
              QStringLiteral(" vorhanden!\r\n\r\nBitte PC-Unit mit Kabel zum PC verbinden!\r\n"));
        }
      }
      break;
    }

    if (s.iBoxTypeIni > 0) s.iBoxType = s.iBoxTypeIni;
    CommPort& first = frmComPort().MSComm1;
    CloseCuPort();
    if (!first.isOpen()) first.open(s.iComPort);
    first.setDTREnable(true);
    break;
  }

  if (s.iComPort2 > 0) {
    s.bComPort2Ready = frmComPort().InitComport(s.iComPort2, s.iComPort2Mode);
    if (!s.bComPort2Ready)
      MsgBox(Num(s.iComPort2) + QStringLiteral(" : ") + Msg(MSG_PORT_INIT_FAILED));
  }
  // What failed up to here is forgotten; the camera and a simulation chosen in the wizard
  // left earlier and keep it.
  SetStartUpError(0);
  return HardwareStartResult::Continue;
}
