#include "timing/portsearch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "core/debuglines.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/model.h"
#include "race/services.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portmap.h"
#include "timing/usbbox.h"

bool gBoxDetecting = false;
bool gBoxAnswered = false;

namespace {

PortListModel gList;
// The devices behind the numbers are looked up when the list is first read: finding them lists
// the machine's ports, which a hidden list at start-up need not wait for.
bool gDevicesPending = false;
int gRunning = 0;         // detections in progress (a search counts its own)
bool gSearching = false;  // the search button's run: it only looks
void (*gListener)() = nullptr;

void Changed() {
  if (gListener) gListener();
}

// Marks a detection or search as running for as long as it lives.
struct Running {
  Running() {
    ++gRunning;
    Changed();
  }
  ~Running() {
    --gRunning;
    Changed();
  }
};

const QString kMissing = QStringLiteral("nicht vorhanden");

// The ports a detection opens are probed: a device that goes away meanwhile is an answer-less
// port, not a lost one (no message, no log line, no retries that outlast the probe). The box
// that is the lap source is not probed: a box that resets itself meanwhile is opened again as
// ever, and what it sends is read.
struct Probing {
  Probing(HardwareForm& form, bool boxToo) : f(form), box(boxToo) {
    f.MSComm1.setProbing(true);
    if (box) f.MSComm3.setProbing(true);
  }
  ~Probing() {
    f.MSComm1.setProbing(false);
    if (box) f.MSComm3.setProbing(false);
  }
  HardwareForm& f;
  bool box;
};

// What the probes of a search change of the chosen lap source: a control unit that answers on
// a port takes over the lane count, pit-stop and display settings, the Start button and the
// status bar, and its port stays open and polled. A search only looks; the choice is OK's.
struct ChosenSource {
  bool controlUnit = false;
  int16_t controlUnitKind = 0;
  int16_t laneCount = 0;
  int16_t displayType = 0;
  int16_t sensorMode = 0;
  PitStopSettingsRecord pitStop;
  double tankLimit = 0;
  bool powerOffAtFinish = false;
  bool finishPowerOffRunning = false;
  ControlUnitRecord unit;
  bool boxConnected = false;
  UsbBoxRecord box;  // what the program knows of the USB box: its kind, mode and version
  QString boxName;
  bool startEnabled = true;
  bool unitPolled = false;  // the unit was the lap source, its port open
  int16_t comPort = 0;
  // The first port as the timing box on it had it: the probes take it over.
  bool firstOpen = false;
  int16_t firstPort = 0;
  bool firstDtr = false;
  bool firstRts = false;

  static ChosenSource Take() {
    const SettingsRecord& s = Live();
    ChosenSource c;
    c.controlUnit = s.bControlUnit;
    c.controlUnitKind = s.iControlUnitKind;
    c.laneCount = s.iLaneCount;
    c.displayType = s.iDisplayType;
    c.sensorMode = s.iSensorMode;
    c.pitStop = s.tPitStop;
    c.tankLimit = s.tTrackPower.dTankLimit;
    c.powerOffAtFinish = s.tTrackPower.bPowerOffAtFinish;
    c.finishPowerOffRunning = s.tTrackPower.bFinishPowerOffRunning;
    c.unit = gControlUnit[1];
    c.boxConnected = gUsbBox[1].bConnected;
    c.box = gUsbBox[1];
    c.boxName = gBoxName;
    c.startEnabled = MainModel().CmdF[0].bEnabled;
    c.unitPolled = s.bControlUnit && CuPort().PortOpen();
    c.comPort = s.iComPort;
    const CommPort& first = frmComPort().MSComm1;
    c.firstOpen = first.isOpen();
    c.firstPort = first.portNumber();
    c.firstDtr = first.DTREnable();
    c.firstRts = first.RTSEnable();
    return c;
  }
  void Restore() const {
    SettingsRecord& s = Live();
    // The grid's tank column follows these; a search that changed none leaves the grid alone.
    const bool tankColumnChanged = s.tPitStop.bPitStopHardware != pitStop.bPitStopHardware ||
                                   s.tPitStop.bRefuel != pitStop.bRefuel ||
                                   gControlUnit[1].lTankMode != unit.lTankMode;
    // A unit the search found on its last port is still polled: it goes.
    if (CuPort().PortOpen()) CuPort().ClosePort();
    CuPort().StopPolling();
    s.bControlUnit = controlUnit;
    s.iControlUnitKind = controlUnitKind;
    s.iLaneCount = laneCount;
    s.iDisplayType = displayType;
    s.iSensorMode = sensorMode;
    s.tPitStop = pitStop;
    s.tTrackPower.dTankLimit = tankLimit;
    s.tTrackPower.bPowerOffAtFinish = powerOffAtFinish;
    s.tTrackPower.bFinishPowerOffRunning = finishPowerOffRunning;
    gControlUnit[1] = unit;
    // The boxes it asked named themselves to the search only. Whether the box answers is
    // for the next handshake to say.
    const bool alive = gUsbBox[1].bAlive;
    gUsbBox[1] = box;
    gUsbBox[1].bAlive = alive && box.bAlive;
    gUsbBox[1].bConnected = boxConnected;
    gBoxName = boxName;
    SetFunctionButton(0, startEnabled);
    // The unit that was the lap source is taken up again on its port.
    if (unitPolled && comPort > 0) CuPort().DRZAutoDetect(comPort, false);
    // So is the timing box on the first port, with its lines as they were.
    CommPort& first = frmComPort().MSComm1;
    if (firstOpen && !first.isOpen()) {
      first.setDTREnable(firstDtr);
      first.setRTSEnable(firstRts);
      first.open(firstPort);
    }
    if (tankColumnChanged) Screen().IntGridMorePlayerTank();
    Screen().SetStatusBar();
  }
};

}  // namespace

bool IsWmiAvailable() { return PortInfos().available(); }

int16_t FindUsbBoxPort(const QString& sName) {
  if (!IsWmiAvailable()) return -1;
  const QString wanted = sName.toUpper();
  for (const PortInfo& p : PortInfos().ports()) {
    const QString text =
        (p.description + QLatin1Char(' ') + p.manufacturer + QLatin1Char(' ') + p.product)
            .toUpper();
    if (!text.contains(wanted)) continue;
    int n = portmap::NumberOf(p.device);
    if (n == 0 && !p.stableName.isEmpty()) n = portmap::NumberOf(p.stableName);
    if (n > 0 && n <= INT16_MAX) return static_cast<int16_t>(n);
  }
  return 0;
}

bool ComPortInDeviceMap(int16_t iPort) {
  if (iPort < 1 || !IsWmiAvailable()) return false;
  for (const PortInfo& p : PortInfos().ports()) {
    if (portmap::NumberOf(p.device) == iPort) return true;
    if (!p.stableName.isEmpty() && portmap::NumberOf(p.stableName) == iPort) return true;
  }
  return false;
}

bool ComPortExists(int16_t iComport) {
  if (CheckSerialDevice(portmap::Device(iComport)) != DeviceState::Missing) return true;
  return ComPortInDeviceMap(iComport);
}

QStringList ListFreeComPorts() {
  QStringList list{QString()};
  const int32_t max = Live().lMaxComPort;
  for (int32_t n = 1; n <= max && n <= INT16_MAX; ++n) {
    if (CheckSerialDevice(portmap::Device(static_cast<int>(n))) == DeviceState::Usable) {
      list.prepend(QString::number(n));
    }
  }
  return list;
}

QString TalmekoBoxDetect(int16_t iComport) {
  Running running;
  HardwareForm& f = frmComPort();
  QString result = QStringLiteral("vorhanden");
  const int16_t usb = FindUsbBoxPort(QStringLiteral("TALMEKO"));
  if (usb > 0 && usb == iComport) {
    OpenUsbBoxPort(0);
    // The wizard sets the mode it is given; a search sends the box nothing that changes it.
    if (!gSearching) SetUsbBoxMode(0);
    return gBoxName;
  }
  // The box whose port is open is the lap source (or waits for its handshake): its port stays
  // as it is. What it is there is known, and any probe of it would cost crossings or outputs:
  // closing the port loses what the box sends meanwhile, and a ping clears bAlive, so the race
  // engine's lamps and track power go nowhere while it waits. The microcontroller box is not
  // looked for elsewhere then: its probe needs this port object.
  CommPort& boxPort = f.MSComm3;
  const bool boxHeld = boxPort.isOpen() || boxPort.lost();
  if (boxHeld && boxPort.portNumber() == iComport) {
    if (!boxPort.isOpen()) return kMissing;  // its device is away, the port waits for it
    UsbBoxRecord& box = gUsbBox[1];
    if (!box.bAlive) {
      ProbeUsbBox(true);
      const bool answered = PingUsbBox(2);
      ProbeUsbBox(false);
      if (!answered) return QStringLiteral("vorhanden");
    }
    return box.iHardwareKind == kUsbMicroBox ? QStringLiteral("VEROZEZ") : gBoxName;
  }
  Probing probing(f, !boxHeld);
  gBoxDetecting = false;
  gBoxAnswered = false;
  f.iRingCount = 0;
  if (f.bVisible) f.MSComm1.setDTREnable(false);
  if (!ComPortExists(iComport) && usb != -1) return kMissing;

  // No port carries the box's name: perhaps a box answers its ping. It is asked before a
  // control unit is, so that a box gets nothing but its own commands.
  if (usb == 0 && CuPort().PortOpen()) CuPort().ClosePort();
  if (usb == 0 && !boxHeld) {
    if (f.MSComm3.isOpen()) f.MSComm3.close();
    OpenUsbBoxPort(iComport);
    if (!f.MSComm3.isOpen()) f.MSComm3.open(iComport);
    WaitSeconds(2);
    // Both boxes answer the ping, each in its own words: the answer names the kind, not a
    // kind left from an earlier box.
    UsbBoxRecord& box = gUsbBox[1];
    box.iHardwareKind = kUsbHardwareUnknown;
    struct Quiet {
      Quiet() { ProbeUsbBox(true); }
      ~Quiet() { ProbeUsbBox(false); }
    } quiet;  // the answer names the box; no mode is sent it on that account
    if (f.MSComm3.isOpen() && PingUsbBox(2)) {
      if (box.iHardwareKind == kUsbMicroBox) return QStringLiteral("VEROZEZ");
      // The USB box without its name on the port: its version names it.
      RequestUsbVersion();
      return gBoxName;
    }
    f.MSComm3.close();
  }

  // A unit found here is not the lap source yet: it starts and counts nothing until chosen.
  if (CuPort().DRZAutoDetect(iComport, true) == iComport && iComport != 0) {
    return gControlUnit[1].aDeviceNames[0];
  }
  CuPort().StopWatchdog();

  // Our own first port is no other program's: close it before looking.
  if (f.MSComm1.isOpen()) f.MSComm1.close();
  if (CheckSerialDevice(portmap::Device(iComport)) == DeviceState::Busy)
    return QStringLiteral("verwendet");
  const long error = f.MSComm1.open(iComport);
  if (error == err::kInvalidPortNumber) return kMissing;
  if (error == err::kPortAlreadyOpen) return QStringLiteral("verwendet");

  auto endProbe = [&] {
    f.MSComm1.close();
    gBoxDetecting = false;
  };
  gBoxDetecting = true;
  f.MSComm1.write(QByteArrayLiteral("v"));
  WaitSeconds(1);
  if (gBoxAnswered) {
    // A quick answer: the port is closed and laps count again, as after every other end.
    endProbe();
    return gBoxName;
  }
  WaitSeconds(1);
  f.MSComm1.setRTSEnable(false);
  WaitSeconds(1);
  if (!gBoxAnswered) {
    f.MSComm1.setRTSEnable(true);
    WaitSeconds(1);
    f.MSComm1.setRTSEnable(false);
    if (!gBoxAnswered) {
      WaitSeconds(1);
      if (f.iRingCount >= 1 && f.iRingCount <= 3) gBoxAnswered = true;
      QCoreApplication::processEvents();
    }
  }
  if (gBoxAnswered) result = QStringLiteral("Talmeko Box");
  endProbe();
  return result;
}

namespace {
QStringList DevicesOf(int count);
}  // namespace

PortListModel& PortList() {
  if (gDevicesPending) {
    gDevicesPending = false;
    gList.devices = DevicesOf(static_cast<int>(gList.items.size()));
  }
  return gList;
}

QString PortListText(int index) {
  PortList();
  if (index < 0 || index >= gList.items.size()) return QString();
  const QString device = index < gList.devices.size() ? gList.devices[index] : QString();
  // The device goes on a line of its own: beside the entry it would not fit the narrow list.
  return device.isEmpty() ? gList.items[index]
                          : gList.items[index] + QStringLiteral("\n  ") + device;
}

namespace {
// The devices of the numbers 1..count as a user knows them: a stable by-id name shows the
// device it stands for now (/dev/ttyUSB0), as long as it is plugged in.
QStringList DevicesOf(int count) {
  const std::map<int, QString> map = portmap::Peek();
  QStringList out;
  for (int n = 1; n <= count; ++n) {
    const auto it = map.find(n);
    QString dev = it == map.end() ? QString() : it->second;
    const QString now = QFileInfo(dev).canonicalFilePath();
    if (!now.isEmpty()) dev = now;
    out << dev;
  }
  return out;
}
}  // namespace

void FillPortList() {
  const SettingsRecord& s = Live();
  gList = PortListModel{};
  gList.progressMax = static_cast<int>(std::clamp<int32_t>(s.lMaxComPort, 0, INT16_MAX));
  for (int i = 0; i <= gList.progressMax + 1; ++i)
    gList.items << QStringLiteral("COM ") + QString::number(i + 1);
  gDevicesPending = true;
  if (s.iComPort >= 1 && s.iComPort <= gList.items.size()) gList.selected = s.iComPort - 1;
  Changed();
}

void lstComPort_Click(int index) {
  if (index < 0 || index >= gList.items.size()) return;
  gList.selected = index;
  Changed();
}

void SuchenButton_Click() {
  if (gRunning > 0) return;  // a click during a search starts no second one
  Running running;
  frmComPort();  // loaded (its loading fills the list) before the list is emptied
  SettingsRecord& s = Live();
  QCoreApplication::processEvents();
  if (s.bTestMode) {
    MainModel().fra[0].clear();
    ModelChanged(ModelPart::Frames, 0);
  }
  const int chosenBefore = gList.selected + 1;  // the port the user ticked, 0 for none
  gList.items.clear();
  gList.devices.clear();
  gDevicesPending = false;
  gList.selected = -1;
  gList.progress = 0;
  Changed();
  s.bStartingUp = true;
  // The whole-program tests follow the search by these.
  StampLine(QStringLiteral("search begun"), GetExactSeconds());
  const ChosenSource chosen = ChosenSource::Take();
  if (chosen.unitPolled) CuPort().SearchBegins();
  struct Searching {
    Searching() { gSearching = true; }
    ~Searching() { gSearching = false; }
  } searching;
  // The port chosen before stays chosen where it is there; otherwise the first port where a
  // device answered, or else the first that is there. A port that is missing or in use is
  // never ticked for the user.
  int answered = -1;
  int there = -1;
  const int max = static_cast<int>(std::clamp<int32_t>(s.lMaxComPort, 0, INT16_MAX));
  const QStringList devices = DevicesOf(max);
  for (int n = 1; n <= max; ++n) {
    const QString r = TalmekoBoxDetect(static_cast<int16_t>(n));
    gList.items << QStringLiteral("COM ") + QString::number(n) + QLatin1Char(' ') + r;
    StampLine(QStringLiteral("search ") + gList.items.last(), GetExactSeconds());
    gList.devices << devices[n - 1];
    const int index = static_cast<int>(gList.items.size()) - 1;
    if (r != kMissing && r != QStringLiteral("verwendet")) {
      if (n == chosenBefore) gList.selected = index;
      if (there < 0) there = index;
      if (answered < 0 && r != QStringLiteral("vorhanden")) answered = index;
    }
    gList.progress = n;
    Changed();
  }
  if (gList.selected < 0) gList.selected = answered >= 0 ? answered : there;
  Changed();
  chosen.Restore();
  s.bStartingUp = false;
  StampLine(QStringLiteral("search done"), GetExactSeconds());
}

bool DetectionRunning() { return gRunning > 0; }

void SetPortListListener(void (*listener)()) { gListener = listener; }

void ResetPortSearch() {
  gList = PortListModel{};
  gDevicesPending = false;
  gRunning = 0;
  gListener = nullptr;
}
