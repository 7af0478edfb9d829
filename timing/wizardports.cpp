#include "timing/wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <utility>

#include "core/hardware.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/model.h"
#include "race/services.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"
#include "timing/usbpages.h"
#include "ui/fitfont.h"


// The wizard's first screen: the port list, the search, OK and the camera.

namespace {
// The mode a USB box taken as the lap source counts in: the one last set (in force or saved),
// else contacts. A box without a mode counts nothing.
int16_t ModeOfTakenBox() {
  UsbBoxRecord& box = gUsbBox[1];
  if (box.iMode >= kUsbCarIds && box.iMode <= kUsbContacts) return box.iMode;
  const int16_t inForce = box.iMode;
  ReadUsbBoxMode();
  const int16_t saved = box.iMode;
  box.iMode = inForce;
  return saved >= kUsbCarIds && saved <= kUsbContacts ? saved : int16_t{kUsbContacts};
}
}  // namespace

void WizardWindow::RefreshPortList() {
  const auto& m = PortList();
  QSignalBlocker block(lstComPort);
  lstComPort->clear();
  for (int i = 0; i < m.items.size(); ++i) {
    auto* item = new QListWidgetItem(PortListText(i), lstComPort);
    item->setToolTip(item->text());  // the whole entry, also where its font had to shrink
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(i == m.selected ? Qt::Checked : Qt::Unchecked);
  }
  FitPortListFont();
  ProBar->setMaximum(std::max(1, m.progressMax));
  ProBar->setValue(std::min(m.progress, std::max(1, m.progressMax)));
  SetBusyButtons(okRunning_ || DetectionRunning());
}

void WizardWindow::FitPortListFont() {
  // Entries such as "COM 12 nicht vorhanden" are read whole in the room the list has, its
  // scroll bar included.
  const QRect room = lstComPort->contentsRect();
  lstComPort->setFont(FittedFont(font(), [this, room](const QFont& f) {
    lstComPort->setFont(f);
    const int rows = lstComPort->count();
    if (rows == 0) return true;
    int width = room.width();
    int height = 0;
    for (int r = 0; r < rows; ++r) height += lstComPort->sizeHintForRow(r);
    if (height > room.height())
      width -= lstComPort->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstComPort);
    return lstComPort->sizeHintForColumn(0) <= width;
  }));
}

void WizardWindow::SetBusyButtons(bool busy) {
  OKButton->setEnabled(!busy);
  SuchenButton->setEnabled(!busy);
  cmdCAM->setEnabled(!busy);
}
void WizardWindow::OKButton_Click() {
  if (okRunning_) return;
  okRunning_ = true;
  abandoned_ = false;
  AwaitLateUsbHandshake(false);  // the user chooses the lap source now
  SetBusyButtons(true);
  struct Guard {
    WizardWindow* w;
    ~Guard() {
      w->okRunning_ = false;
      w->SetBusyButtons(DetectionRunning());
      if (!w->abandoned_) return;
      // A run cut off on a page leaves no flag that keeps events from the race.
      gUsbBox[1].bIOTest = false;
      if (ComPortFormLoaded()) {
        frmComPort().bWizardBusy = false;
        frmComPort().bInputTestActive = false;
      }
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
  } guard{this};
  shownPages.clear();
  auto& s = Live();
  auto& box = gUsbBox[1];
  auto& form = frmComPort();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents();
  auto normalCursor = [] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  };

  fromUnit_ = s.bControlUnit || gControlUnit[1].bLinkDown;
  if (s.iComPort == -1) TheWizardHost().CamAuswertungAN_AUS(false);
  if (chkSim->isChecked()) {
    // The first screen shows the lap source alone: the lanes and the screen in force stay.
    // A first set-up, and a control unit's eight car IDs, which are no lanes of contacts,
    // take four lanes on the grid.
    if (!lapSourceSet_ || fromUnit_ || s.iLaneCount < 2 || s.iLaneCount > kMaxLanes) {
      s.iLaneCount = 4;
      s.iDisplayType = 1;
    } else if (s.iLaneCount > 2) {
      s.iDisplayType = 1;
    }
    s.iSensorMode = kSensorContacts;
    s.iSimulation = 1;
    // The simulated cars use the pit stops set up for the track; a control unit's tank is no
    // such set-up.
    if (fromUnit_) s.tPitStop.bPitStopHardware = false;
    box.bConnected = false;
    s.bControlUnit = false;
    Completion();
    normalCursor();
    return;
  }
  const int16_t usbPort =
      Probes().FindUsbBoxPort ? Probes().FindUsbBoxPort("TALMEKO") : FindUsbBoxPort("TALMEKO");
  // The TCP input in force and no port ticked: the input stays as it is. Its port is no serial
  // port to set up, and the one it listens on is its own, no conflict.
  if (s.iComPort < -1 && usbPort <= 0 && PortList().selected < 0 && !s.bControlUnit &&
      s.iSimulation == 0) {
    box.bConnected = false;
    Completion();
    normalCursor();
    return;
  }
  s.iSimulation = 0;
  s.bControlUnit = false;
  if (usbPort > 0) {
    s.iComPort = usbPort;
    lstComPort_Click(usbPort - 1);
    chkTKUSB->setChecked(true);
  } else {
    if (PortList().selected >= 0) s.iComPort = static_cast<int16_t>(PortList().selected + 1);
    s.iBoxType = kBoxOther;
    s.bStartingUp = true;
    TheWizardHost().RestartStartupTimer(6000);
    box.bConnected = false;
  }
  TheWizardHost().PortSettingChanged();

  const int entry = s.iComPort - 1;
  const QString entryText =
      entry >= 0 && entry < PortList().items.size() ? PortList().items[entry] : QString();
  QString result;
  // The box that is the lap source already, alive on this port, keeps its mode: nothing is
  // sent it. Any other box taken gets the mode it counts in.
  const CommPort& boxPort = frmComPort().MSComm3;
  bool modeSent = box.bAlive && boxPort.isOpen() && boxPort.portNumber() == s.iComPort;
  if (entryText.contains("Talmeko Box")) {
    result = "Talmeko Box";
  } else {
    if (chkTKUSB->isChecked()) {
      result = gBoxName;
      if (!box.bAlive) {
        // The box gets the mode it counts in and its own handshake, whose answer sends the
        // mode again.
        OpenUsbBoxPort(0);
        SetUsbBoxMode(ModeOfTakenBox());
        PingUsbBox(2);
        modeSent = true;
      }
    } else {
      result = Probes().TalmekoBoxDetect ? Probes().TalmekoBoxDetect(s.iComPort)
                                         : TalmekoBoxDetect(s.iComPort);
    }
    bool skipBoxPage = false;
    if (result == "vorhanden") {
      skipBoxPage = true;
    } else if (result == gBoxName) {
      box.bConnected = true;
      // The detection's handshake sent it no mode: the mode it counts in, from its first
      // crossing on.
      if (!modeSent) SetUsbBoxMode(ModeOfTakenBox());
      normalCursor();
      UsbPages(true);
      return;
    } else if (result == "VEROZEZ") {
      box.bConnected = true;
      box.iHardwareKind = kUsbMicroBox;
      s.iBoxType = kBoxOther;
      normalCursor();
      UsbPages(false);
      return;
    } else if (!gControlUnit[1].aDeviceNames[0].isEmpty() &&
               result == gControlUnit[1].aDeviceNames[0]) {
      chkDRZ->setChecked(true);
      s.bControlUnit = true;
      s.iSensorMode = kSensorContacts;
      s.iLaneCount = 8;
      s.tPitStop.bPitStopHardware = true;
      s.tPitStop.bTopSpeed = false;
      s.tPitStop.bTyreChange = false;
      s.iDisplayType = 1;
      Completion();
      normalCursor();
      return;
    } else if (result == "nicht vorhanden" || result == "verwendet") {
      result.clear();
    }
    if (skipBoxPage) result.clear();
  }
  if (!result.isEmpty()) {
    form.bWizardBusy = true;
    normalCursor();
    TalmekoBoxfestlegen();
    ShowPage(0);
    if (!WaitPage(0, false)) return;
    form.bWizardBusy = false;
  }

  // Port set-up and the hardware pages.
  TheWizardHost().MainTitel();
  if (!form.TalmekoBoxComportFestlegen(s.iComPort).isEmpty()) {
    normalCursor();
    if (cancel_) cancel_->saved = true;
    form.PutBackSourceInForce();
    TheWizardHost().PortSettingChanged();
    return;
  }
  form.bWizardBusy = true;
  normalCursor();
  Hardwarefestlegen();
  for (;;) {
    ShowPage(1);
    BringToFront();
    s.bControlUnit = false;
    if (!WaitPage(1, false)) return;
    box.bConnected = false;
    box.iHardwareKind = kUsbHardwareUnknown;
    if (chkDRZ->isChecked()) {
      s.bControlUnit = true;
      s.iSensorMode = kSensorContacts;
      s.iLaneCount = 8;
      s.tPitStop.bPitStopHardware = false;
      s.tPitStop.bTopSpeed = false;
      s.tPitStop.bTyreChange = false;
      s.iDisplayType = 1;
      Completion();
      return;
    }
    // The lanes page starts from the lanes and pit stops in force; a control unit's eight
    // cars and its tank are no set-up of contacts.
    if (fromUnit_ || s.iLaneCount < 2 || s.iLaneCount > 4) s.iLaneCount = 4;
    if (fromUnit_) s.tPitStop.bPitStopHardware = false;
    form.bWizardBusy = true;
    bool backToPage1 = false;
    for (;;) {
      Bahnfestlegen();
      ShowPage(2);
      if (!WaitPage(2, true)) return;
      if (aPageBack[2] && !aPageDone[2]) {
        fra[2]->hide();
        backToPage1 = true;
        break;
      }
      form.bWizardBusy = false;
      form.bInputTestActive = true;
      ShowPage(4);
      ComportTestFestlegen();
      if (!WaitPage(4, true)) return;
      if (aPageBack[4] && !aPageDone[4]) {
        fra[4]->hide();
        // Laps must not keep going to a page that is no longer shown.
        form.bInputTestActive = false;
        continue;
      }
      form.bWizardBusy = false;
      form.bInputTestActive = false;
      Completion();
      return;
    }
    if (backToPage1) continue;
  }
}

void WizardWindow::Completion() {
  cancel_.reset();
  auto& s = Live();
  auto& form = frmComPort();
  gUsbBox[1].bIOTest = false;
  form.bInputTestActive = false;
  if (s.bControlUnit)
    DropSecondPort();
  else
    LeaveControlUnit();
  form.OptionenSpeichern();
  Screen().SetStatusBar();
  if (s.iDisplayType == 1)
    Screen().IntGridMorePlayer();
  else
    TheWizardHost().HideFraMore();
  RaceRecords().LoadPointsTable();
  if (s.bControlUnit) TheWizardHost().OpenControlUnitPort(s.iComPort);
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  hide();
  form.bVisible = false;
  TheWizardHost().PortSettingChanged();
}

void WizardWindow::cmdCAM_Click() {
  if (okRunning_) return;
  cancel_.reset();
  auto& s = Live();
  s.iComPort = -1;
  s.iLaneCount = 2;
  s.iSensorMode = kSensorContacts;
  s.iSimulation = 0;
  s.tPitStop.bPitStopHardware = false;
  s.tPitStop.bPitStopsActive = false;
  s.iBoxType = kBoxOther;
  frmComPort().bWizardBusy = false;
  s.bControlUnit = false;
  LeaveControlUnit();
  hide();
  frmComPort().bVisible = false;
  TheWizardHost().MainTitel();
  frmComPort().OptionenSpeichern();
  Screen().SetStatusBar();
  if (s.iDisplayType == 1)
    Screen().IntGridMorePlayer();
  else
    TheWizardHost().HideFraMore();
  RaceRecords().LoadPointsTable();
  TheWizardHost().ShowCameraWindow();
  TheWizardHost().PortSettingChanged();
}

void WizardWindow::LeaveControlUnit() {
  auto& s = Live();
  const bool unitHeldStart = s.iControlUnitKind == kCuStatusFrames;
  // Nothing polls it again, and what it still sent as its port closes (handed on then) leaves
  // it no source: another source was chosen.
  CuPort().StopPolling();
  if (CuPort().PortOpen()) CuPort().ClosePort();
  s.bControlUnit = false;
  gControlUnit[1].bLinkDown = false;
  // The unit's settings dialog has no unit to send to any more.
  ControlUnit().CUDialog_Visible(false);
  // Races start from the program's own start light again.
  s.iControlUnitKind = kCuWithoutStatus;
  if (unitHeldStart && !MainModel().CmdF[2].bEnabled) SetFunctionButton(0, true);
}

void WizardWindow::DropSecondPort() {
  auto& s = Live();
  s.iComPort2 = 0;
  s.iComPort2Mode = kPort2None;
  s.bComPort2Ready = false;
  CommPort& second = frmComPort().MSComm2;
  if (second.isOpen()) second.close();
}
