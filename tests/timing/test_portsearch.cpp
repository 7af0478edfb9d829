// Device detection and the port search on pseudo-terminals, fake lines and virtual time, and
// the saving of the hardware settings on a fixture settings file.
#include <QFile>
#include <QUuid>

#include "core/cp1252.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/services.h"
#include "tests/timing/fakebox.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portmap.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"

namespace {

struct FakePorts : PortInfoProvider {
  bool list = true;
  std::vector<PortInfo> entries;
  bool available() override { return list; }
  std::vector<PortInfo> ports() override { return entries; }
};

class DetectTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    SetPortInfoProvider(&ports);
    gBoxName = QStringLiteral("TALMEKO USB");
    Live().iBoxType = 2;
  }
  // A line event of the first port at this many ms from now, while the detection waits.
  void at(int ms, int event, int times = 1) {
    auto t = std::make_unique<ProgramTimer>();
    ProgramTimer* raw = t.get();
    t->setOnTimer([this, raw, event, times] {
      raw->setEnabled(false);
      for (int i = 0; i < times; ++i) {
        if (FakeLines* l = lines(pty.path())) l->inject(event);
      }
    });
    t->setInterval(ms);
    timers.push_back(std::move(t));
  }
  Pty pty;
  FakePorts ports;
  std::vector<std::unique_ptr<ProgramTimer>> timers;
};

TEST_F(DetectTest, AMissingPortIsKnownWithoutAnyWait) {
  mapPorts({{3, pty.path()}});
  const Ticks start = GetExactSeconds();
  EXPECT_EQ(TalmekoBoxDetect(7), QStringLiteral("nicht vorhanden"));
  EXPECT_EQ(GetExactSeconds(), start);
  // Without a port list the test is not trusted: the open fails the same, after the probes.
  ports.list = false;
  EXPECT_EQ(TalmekoBoxDetect(7), QStringLiteral("nicht vorhanden"));
}

TEST_F(DetectTest, ThePassiveBoxAnswersTheProbe) {
  // The probe waits 1 s, then 2 s around RTS off, then 1 s around an RTS pulse and 1 s more;
  // it stops waiting at the first check that finds an answer.
  struct Row {
    const char* what;
    int ms;
    int event;
    int times;
    QString result;
    int seconds;
  };
  const std::vector<Row> rows = {
      {"nothing answers", 0, 0, 0, "vorhanden", 5},
      {"a break within the first second", 500, 1001, 1, "TALMEKO USB", 1},
      {"a framing error within the first second", 900, 1004, 1, "TALMEKO USB", 1},
      {"a break after 1.5 s", 1500, 1001, 1, "Talmeko Box", 3},
      {"a break during the RTS pulse", 3500, 1001, 1, "Talmeko Box", 4},
      {"one ring", 3500, 6, 1, "Talmeko Box", 5},
      {"three rings", 4500, 6, 3, "Talmeko Box", 5},
      {"four rings", 3500, 6, 4, "vorhanden", 5},
  };
  ports.list = false;  // no USB box and no microcontroller box to look for
  mapPorts({{3, pty.path()}});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    timers.clear();
    if (r.times > 0) at(r.ms, r.event, r.times);
    const Ticks start = GetExactSeconds();
    EXPECT_EQ(TalmekoBoxDetect(3), r.result);
    EXPECT_FALSE(gBoxDetecting);
    EXPECT_FALSE(frmComPort().MSComm1.isOpen());
    const Ticks took = GetExactSeconds() - start;
    EXPECT_EQ(took, r.seconds * kTicksPerSecond);
  }
  // The probe: "v" on the port, RTS off, on and off again.
  EXPECT_TRUE(pty.received().contains('v'));
  const QStringList h = FakeLines::allHistory[pty.path()];
  EXPECT_EQ(h.mid(h.lastIndexOf("start") + 1), (QStringList{"RTS=0", "RTS=1", "RTS=0", "stop"}));
}

TEST_F(DetectTest, AfterAQuickAnswerTheFirstPortGivesLapsAgain) {
  ports.list = false;
  mapPorts({{3, pty.path()}});
  at(200, 1001);
  EXPECT_EQ(TalmekoBoxDetect(3), QStringLiteral("TALMEKO USB"));
  Live().iComPort = 3;
  ASSERT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QString());
  lines(pty.path())->inject(5);
  EXPECT_EQ(calls, QStringList{"CarEvent(1,0)"});
}

TEST_F(DetectTest, APortHeldByAnotherProgramIsInUse) {
  ports.list = false;
  mapPorts({{3, pty.path()}});
  pty.holdOpen();
  EXPECT_EQ(TalmekoBoxDetect(3), QStringLiteral("verwendet"));
  // The program's own open first port is not "in use".
  Pty own;
  mapPorts({{4, own.path()}});
  Live().iComPort = 4;
  frmComPort().TalmekoBoxComportFestlegen(4);
  EXPECT_EQ(TalmekoBoxDetect(4), QStringLiteral("vorhanden"));
}

TEST_F(DetectTest, TheUsbBoxIsFoundByItsDescription) {
  FakeBox box{pty};
  mapPorts({{5, pty.path()}});
  ports.entries = {{pty.path(), "", "Talmeko USB Timing", "", ""}};
  EXPECT_EQ(FindUsbBoxPort(QStringLiteral("TALMEKO")), 5);
  Live().iComPort = 5;
  const Ticks start = GetExactSeconds();
  EXPECT_EQ(TalmekoBoxDetect(5), QStringLiteral("TALMEKO USB"));
  EXPECT_EQ(GetExactSeconds(), start);
  ASSERT_TRUE(box.waitReceived(4));
  EXPECT_EQ(box.take(), QByteArray("=0>0"));
  // Another port is not probed for the microcontroller box then.
  Pty other;
  mapPorts({{5, pty.path()}, {6, other.path()}});
  frmComPort().MSComm3.close();
  EXPECT_EQ(TalmekoBoxDetect(6), QStringLiteral("vorhanden"));
  EXPECT_FALSE(box.waitReceived(1, 50));
}

TEST_F(DetectTest, TheMicrocontrollerBoxAnswersItsPing) {
  FakeBox box{pty};
  box.on('-', "VEROZEZ\r");
  mapPorts({{2, pty.path()}});
  ports.entries = {{pty.path(), "", "USB Serial", "FTDI", ""}};
  EXPECT_EQ(TalmekoBoxDetect(2), QStringLiteral("VEROZEZ"));
  EXPECT_TRUE(frmComPort().MSComm3.isOpen());
  EXPECT_TRUE(box.received().startsWith("=-"));
}

// A port without the box's name: the ping's answer tells the microcontroller box from the USB
// box, also after the other kind was seen before.
TEST_F(DetectTest, ThePingsAnswerNamesTheKindOfBox) {
  struct Case {
    const char* answer;
    int16_t kindBefore;
    const char* result;
    bool micro;
  } cases[] = {
      {"VEROZEZ\r", kUsbHardwareUnknown, "VEROZEZ", true},
      {"TKUSB_OK\r", kUsbHardwareUnknown, "TALMEKO USB", false},
      {"TKUSB_OK\r", kUsbMicroBox, "TALMEKO USB", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + std::to_string(c.kindBefore));
    Pty port;
    FakeBox box{port};
    box.on('-', c.answer);
    mapPorts({{2, port.path()}});
    ports.entries = {{port.path(), "", "USB Serial", "FTDI", ""}};
    gUsbBox[1].iHardwareKind = c.kindBefore;
    EXPECT_EQ(TalmekoBoxDetect(2), QString::fromLatin1(c.result));
    EXPECT_EQ(gUsbBox[1].iHardwareKind == kUsbMicroBox, c.micro);
    EXPECT_TRUE(frmComPort().MSComm3.isOpen());
    // The USB box is asked for its version, which names its kind.
    if (!c.micro) {
      QByteArray sent = box.take();
      while (!sent.endsWith('v') && box.waitReceived(1, 2000)) sent += box.take();
      EXPECT_TRUE(sent.endsWith('v')) << sent.constData();
    }
    frmComPort().MSComm3.close();
  }
}

TEST_F(DetectTest, AControlUnitAnswersFirst) {
  struct Unit : ControlUnitPort {
    int16_t DRZAutoDetect(int16_t p, bool) override { return p; }
  } unit;
  SetControlUnitPort(&unit);
  gControlUnit[1].aDeviceNames[0] = QStringLiteral("CU Carrera");
  mapPorts({{3, pty.path()}});
  EXPECT_EQ(TalmekoBoxDetect(3), QStringLiteral("CU Carrera"));
}

// A box on a port without its name is asked first: it gets its own handshake and no control
// unit's poll. A port where no box answers is then asked for a unit.
TEST_F(DetectTest, ABoxIsAskedBeforeAControlUnit) {
  struct Unit : ControlUnitPort {
    int asked = 0;
    int16_t DRZAutoDetect(int16_t p, bool) override {
      ++asked;
      return p == 4 ? p : 0;
    }
  } unit;
  SetControlUnitPort(&unit);
  gControlUnit[1].aDeviceNames[0] = QStringLiteral("CU Carrera");
  FakeBox box{pty};
  box.on('-', "TKUSB_OK\r");
  Pty silent;
  mapPorts({{3, pty.path()}, {4, silent.path()}});
  ports.entries = {{pty.path(), "", "USB Serial", "FTDI", ""}};
  EXPECT_EQ(TalmekoBoxDetect(3), gBoxName);
  EXPECT_EQ(unit.asked, 0);
  EXPECT_TRUE(box.received().startsWith("=-")) << box.received().constData();
  frmComPort().MSComm3.close();
  EXPECT_EQ(TalmekoBoxDetect(4), QStringLiteral("CU Carrera"));
  EXPECT_EQ(unit.asked, 1);
}

TEST_F(DetectTest, TheSearchListsEveryPort) {
  ports.list = true;
  Live().lMaxComPort = 15;
  FillPortList();
  EXPECT_EQ(PortList().items.size(), 17);
  EXPECT_EQ(PortList().items.first(), QStringLiteral("COM 1"));
  EXPECT_EQ(PortList().items.last(), QStringLiteral("COM 17"));
  mapPorts({{2, pty.path()}});
  bool runningSeen = false;
  static bool* seen = nullptr;
  seen = &runningSeen;
  SetPortListListener([] {
    if (DetectionRunning()) *seen = true;
  });
  SuchenButton_Click();
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(DetectionRunning());
  EXPECT_FALSE(Live().bStartingUp);
  ASSERT_EQ(PortList().items.size(), 15);
  EXPECT_EQ(PortList().items[0], QStringLiteral("COM 1 nicht vorhanden"));
  EXPECT_EQ(PortList().items[1], QStringLiteral("COM 2 vorhanden"));
  EXPECT_EQ(PortList().items[14], QStringLiteral("COM 15 nicht vorhanden"));
  EXPECT_EQ(PortListText(1), QStringLiteral("COM 2 vorhanden\n  ") + pty.path());
  EXPECT_EQ(PortListText(0), QStringLiteral("COM 1 nicht vorhanden"));
  EXPECT_EQ(PortList().selected, 1);  // the first port that is there, never a missing one
  EXPECT_EQ(PortList().progress, 15);
  lstComPort_Click(1);
  EXPECT_EQ(PortList().selected, 1);
}

// A search only looks: a box it finds (by its name, or by its answer to the ping) is sent no
// mode, what the program knows of the box stays, and a port that is missing is never ticked
// for the user: the first port where a device answered is.
TEST_F(DetectTest, TheSearchSendsNoBoxAModeAndTicksNoMissingPort) {
  struct Case {
    const char* name;
    const char* description;  // of port 2's device
    QString two;
  } cases[] = {
      {"a box by its name", "Talmeko USB Timing", "COM 2 TALMEKO USB"},
      {"a box by its answer", "USB Serial", "COM 2 TALMEKO USB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty two, three;
    FakeBox box{two};
    box.on('-', "TKUSB_OK\r");
    FakeBox silent{three};
    mapPorts({{2, two.path()}, {3, three.path()}});
    ports.entries = {{two.path(), "", c.description, "", ""}};
    Live().lMaxComPort = 3;
    Live().iComPort = 2;
    UsbBoxRecord& b = gUsbBox[1];
    b.iHardwareKind = kUsbSecondGeneration;
    b.iMode = kUsbHolePosition;
    b.sVersion = QStringLiteral("V3.0");
    FillPortList();
    lstComPort_Click(0);  // COM 1, not there: the user ticked it before
    SuchenButton_Click();
    pumpEvents(20);
    ASSERT_EQ(PortList().items.size(), 3);
    EXPECT_EQ(PortList().items[0], QStringLiteral("COM 1 nicht vorhanden"));
    EXPECT_EQ(PortList().items[1], c.two);
    EXPECT_EQ(PortList().selected, 1);
    const QByteArray sent = box.received();
    EXPECT_FALSE(sent.contains('>')) << sent.constData();
    EXPECT_FALSE(silent.received().contains('>'));
    EXPECT_EQ(b.iHardwareKind, kUsbSecondGeneration);
    EXPECT_EQ(b.iMode, kUsbHolePosition);
    EXPECT_EQ(b.sVersion, QStringLiteral("V3.0"));
    UnloadComPortForm();
  }
}

// Two searches in a row over three silent ports; the device of port 3 goes away while it is
// probed (during the microcontroller box's ping, or during the passive box's probe) and is
// back for the second search. A device that goes away under a probe is no lost port: no
// message, no log line, nothing half open. Afterwards port 3 opens and gives laps.
TEST_F(DetectTest, TwoSearchesInARowLeaveNothingHalfOpen) {
  // Each port: 2 s and a 2 s ping for the microcontroller box, then the passive box's 5 s
  // probe; port 3's turn begins at 18 s.
  struct Row {
    const char* what;
    int unplugAtMs;
    QString three;  // what the first search finds on port 3
  };
  const std::vector<Row> rows = {
      {"during the ping", 21000, "COM 3 nicht vorhanden"},
      {"during the probe", 23500, "COM 3 vorhanden"},
      {"at the RTS pulse", 25500, "COM 3 vorhanden"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Pty one, two;
    auto three = std::make_unique<Pty>();
    const QString link =
        dataFolder() + QStringLiteral("/tty") + QUuid::createUuid().toString(QUuid::Id128);
    ASSERT_TRUE(QFile::link(three->path(), link));
    mapPorts({{1, one.path()}, {2, two.path()}, {3, link}});
    Live().lMaxComPort = 3;
    timers.clear();
    auto t = std::make_unique<ProgramTimer>();
    ProgramTimer* raw = t.get();
    t->setOnTimer([&, raw] {
      raw->setEnabled(false);
      three.reset();  // the program's side reads end of file from now on
      QFile::remove(link);
    });
    t->setInterval(r.unplugAtMs);
    timers.push_back(std::move(t));

    SuchenButton_Click();
    ASSERT_FALSE(three);
    EXPECT_EQ(PortList().items, (QStringList{"COM 1 vorhanden", "COM 2 vorhanden", r.three}));
    three = std::make_unique<Pty>();  // plugged in again
    ASSERT_TRUE(QFile::link(three->path(), link));
    SuchenButton_Click();
    pumpEvents(20);
    EXPECT_EQ(PortList().items,
              (QStringList{"COM 1 vorhanden", "COM 2 vorhanden", "COM 3 vorhanden"}));
    HardwareForm& f = frmComPort();
    for (CommPort* port : {&f.MSComm1, &f.MSComm3}) {
      EXPECT_FALSE(port->isOpen());
      EXPECT_FALSE(port->lost());
    }
    EXPECT_FALSE(gBoxDetecting);
    EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("/talmeko-error.txt")));

    // The user picks port 3.
    Live().iComPort = 3;
    ASSERT_EQ(f.TalmekoBoxComportFestlegen(3), QString());
    time->advanceMs(3 * CommPort::kRetryMs);
    pumpEvents(20);
    EXPECT_TRUE(f.MSComm1.isOpen());
    EXPECT_EQ(f.MSComm1.device(), link);
    EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
    calls.clear();
    ASSERT_NE(lines(link), nullptr);
    lines(link)->inject(5);
    EXPECT_EQ(calls, QStringList{"CarEvent(1,0)"});
    UnloadComPortForm();
    QFile::remove(link);
  }
}

// A search while the USB box on port 2 is the lap source, a silent device on ports 1 and 3:
// the box's port stays open and is sent nothing, every crossing it sends during the search and
// after it counts once, and what the program knows of the box stays.
TEST_F(DetectTest, TheLiveBoxCountsOnThroughASearch) {
  Pty one, three;
  FakeBox silentOne{one};
  FakeBox silentThree{three};
  FakeBox box{pty};
  box.on('-', "TKUSB_OK\r");
  mapPorts({{1, one.path()}, {2, pty.path()}, {3, three.path()}});
  ports.entries = {};  // no port carries the box's name
  Live().lMaxComPort = 3;
  Live().iComPort = 2;
  UsbBoxRecord& b = gUsbBox[1];
  ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
  SetUsbBoxMode(kUsbContacts);
  ASSERT_TRUE(PingUsbBox(2));
  b.bConnected = true;
  b.iHardwareKind = kUsbSecondGeneration;
  b.sVersion = QStringLiteral("V3.0");
  pumpEvents(20);
  box.take();
  FillPortList();
  lstComPort_Click(1);

  // A crossing every 1.5 s of the search, lanes 1 to 4 in turn, for longer than any search.
  int sent = 0;
  auto t = std::make_unique<ProgramTimer>();
  t->setOnTimer([&] {
    if (sent >= 16) return;
    ++sent;
    box.send(QByteArray::number((sent - 1) % 4 + 1) + "A\r");
  });
  t->setInterval(1500);
  timers.push_back(std::move(t));
  SuchenButton_Click();
  timers.clear();
  ASSERT_GE(sent, 4) << "the search took no time";
  EXPECT_EQ(PortList().items, (QStringList{"COM 1 vorhanden", "COM 2 TALMEKO USB", "COM 3 vorhanden"}));
  EXPECT_EQ(PortList().selected, 1);
  box.send("3A\r");  // and one after it
  ++sent;
  EXPECT_TRUE(waitFor([&] { return static_cast<int>(stamps.size()) >= sent; }));
  pumpEvents(20);
  EXPECT_EQ(static_cast<int>(stamps.size()), sent);
  EXPECT_TRUE(frmComPort().MSComm3.isOpen());
  EXPECT_EQ(frmComPort().MSComm3.portNumber(), 2);
  EXPECT_EQ(box.take(), QByteArray()) << "the box was sent something";
  EXPECT_TRUE(b.bAlive);
  EXPECT_TRUE(b.bConnected);
  EXPECT_EQ(b.iMode, kUsbContacts);
  EXPECT_EQ(b.iHardwareKind, kUsbSecondGeneration);
  EXPECT_EQ(b.sVersion, QStringLiteral("V3.0"));
  // Its outputs go to it as before.
  SetUsbGoLamp(true);
  EXPECT_TRUE(box.waitReceived(1));
  EXPECT_EQ(box.take(), QByteArray("J"));
}

// The box on its open port is known without a probe: one that answered is sent nothing, one
// that has not answered yet is pinged on its open port; either way the port stays open.
TEST_F(DetectTest, TheBoxOnItsOpenPortIsNotProbedAgain) {
  struct Row {
    const char* what;
    bool alive;
    int16_t kind;
    QByteArray answer;  // to the ping
    QString result;
    QByteArray sent;  // what the detection sends the box
  };
  const std::vector<Row> rows = {
      {"the USB box that answered", true, kUsbSecondGeneration, "TKUSB_OK\r", "TALMEKO USB", ""},
      {"the microcontroller box that answered", true, kUsbMicroBox, "VEROZEZ\r", "VEROZEZ", ""},
      {"a box that answers only now", false, kUsbSecondGeneration, "TKUSB_OK\r", "TALMEKO USB",
       "-"},
      {"a box that does not answer", false, kUsbSecondGeneration, "", "vorhanden", "-"},
  };
  ports.entries = {};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Pty port;
    FakeBox box{port};
    box.on('-', r.answer);
    mapPorts({{2, port.path()}});
    ASSERT_EQ(OpenUsbBoxPort(2), QStringLiteral("0"));
    ASSERT_TRUE(box.waitReceived(1));
    box.take();
    gUsbBox[1].bAlive = r.alive;
    gUsbBox[1].iHardwareKind = r.kind;
    EXPECT_EQ(TalmekoBoxDetect(2), r.result);
    pumpEvents(20);
    EXPECT_EQ(box.take(), r.sent);
    EXPECT_TRUE(frmComPort().MSComm3.isOpen());
    UnloadComPortForm();
  }
}

// A search while the timing box on the first port (port 2) is the lap source: afterwards its
// port is open again with its lines as they were, and its contacts give laps.
TEST_F(DetectTest, TheFirstPortsBoxCountsAgainAfterASearch) {
  ports.list = false;
  Pty one;
  mapPorts({{1, one.path()}, {2, pty.path()}});
  Live().lMaxComPort = 2;
  Live().iComPort = 2;
  HardwareForm& f = frmComPort();
  f.MSComm1.setRTSEnable(true);
  f.MSComm1.setDTREnable(true);
  ASSERT_EQ(f.TalmekoBoxComportFestlegen(2), QString());
  SuchenButton_Click();
  EXPECT_EQ(PortList().items, (QStringList{"COM 1 vorhanden", "COM 2 vorhanden"}));
  ASSERT_TRUE(f.MSComm1.isOpen());
  EXPECT_EQ(f.MSComm1.portNumber(), 2);
  EXPECT_TRUE(f.MSComm1.RTSEnable());
  EXPECT_TRUE(f.MSComm1.DTREnable());
  calls.clear();
  ASSERT_NE(lines(pty.path()), nullptr);
  lines(pty.path())->inject(5);
  EXPECT_EQ(calls, QStringList{"CarEvent(1,0)"});
}

// The list shows the device behind each number: the one a by-id name stands for now, the
// mapped name itself while nothing is plugged in behind it, nothing for a number without one.
TEST_F(DetectTest, ThePortListShowsTheDeviceBehindEachNumber) {
  const QString byId = dataFolder() + QStringLiteral("/usb-FTDI_FT232R-if00-port0");
  ASSERT_TRUE(QFile::link(pty.path(), byId));
  const QString gone = dataFolder() + QStringLiteral("/usb-Prolific-if00-port0");
  mapPorts({{1, pty.path()}, {3, byId}, {4, gone}});
  Live().lMaxComPort = 3;
  Live().iComPort = 3;
  FillPortList();
  ASSERT_EQ(PortList().items.size(), 5);
  EXPECT_EQ(PortList().items[2], QStringLiteral("COM 3"));
  EXPECT_EQ(PortListText(0), QStringLiteral("COM 1\n  ") + pty.path());
  EXPECT_EQ(PortListText(1), QStringLiteral("COM 2"));
  EXPECT_EQ(PortListText(2), QStringLiteral("COM 3\n  ") + pty.path());
  EXPECT_EQ(PortListText(3), QStringLiteral("COM 4\n  ") + gone);
  EXPECT_EQ(PortListText(5), QString());
  EXPECT_EQ(PortList().selected, 2);
}

TEST_F(DetectTest, FreePortsHighestFirst) {
  Pty second;
  Live().lMaxComPort = 6;
  mapPorts({{3, pty.path()}, {4, QStringLiteral("/dev/null")}, {5, second.path()}});
  EXPECT_EQ(ListFreeComPorts(), (QStringList{"5", "3", ""}));
  mapPorts({{4, QStringLiteral("/dev/null")}});
  EXPECT_EQ(ListFreeComPorts(), QStringList{""});
  EXPECT_TRUE(ComPortExists(4) == false);
}

// ---- saving the hardware settings ------------------------------------------------------------

class SaveTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    SetOptionsWindow(&options);
    SettingsRecord& s = Live();
    s.iSensorMode = 2;
    s.tPitStop.bPitStopHardware = true;
    for (int n = 1; n <= 4; ++n) {
      gLightBarriers[0].aPositionThresholds[n] = static_cast<int16_t>(30 + n);
      gLightBarriers[0].aPulseCounts[n] = static_cast<int16_t>(2 * n + 2);
    }
    s.iHoleCountTimeout = 125;
    s.dHoleMin31Time = 2.5;
    s.bPitLaneSensors = false;
    s.tPitStop.bPitEndBeforeLine = true;
    s.iBoxType = 4;
    s.iSimulation = 0;
    s.iLaneCount = 4;
    s.iDisplayType = 1;
    s.iComPort = 0;
    s.iComPort2 = 2;
    s.iComPort2Mode = 3;
    s.bControlUnit = false;
    s.iLastHoleCount = 7;
    s.iLastCarId = 3;
    gUsbBox[1].iMode = 4;
    gUsbBox[1].iHardwareKind = -1;
  }
  void TearDown() override {
    SetOptionsWindow(nullptr);
    TimingTest::TearDown();
  }
  QString file() {
    QFile f(Live().sIniFile);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readAll());
  }
  struct Options : OptionsWindow {
    int saved = 0;
    void OptionenSpeichern() override { ++saved; }
  } options;
};

TEST_F(SaveTest, TheKeysInTheirOrderAndForms) {
  frmComPort().chkPro_X = true;
  frmComPort().OptionenSpeichern();
  EXPECT_EQ(
      file(),
      QStringLiteral(
          "[LICHTSCHRANKEN]\r\nModus=2\r\n"
          "iLochThresHold1=31\r\niLochThresHold2=32\r\niLochThresHold3=33\r\niLochThresHold4=34\r\n"
          "iLochImpulsCount1=4\r\niLochImpulsCount2=6\r\niLochImpulsCount3=8\r\niLochImpulsCount4="
          "10\r\n"
          "iLochCountTimeOut=125\r\nLochMIN31Time=2,5\r\nPitStopLane=False\r\n"
          "[BOXENSTOPP]\r\nHardware=True\r\nSensorPOS=True\r\n"
          "[SET]\r\nTalmekoBox=4\r\nSimulation=0\r\nSpurAnzahl=4\r\nAnzeigeTyp=1\r\nCOMPORT=0\r\n"
          "COMPORT2=2\r\nCOMPORT2Modus=3\r\n"
          "[TALMEKO-USB]\r\nConnected=False\r\nMODUS=4\r\nTK_USB_HW=-1\r\n"
          "[CARRERA_DRZ]\r\nDRZ=False\r\n"));
  EXPECT_EQ(Live().iLastHoleCount, 0);
  EXPECT_EQ(Live().iLastCarId, 0);
  EXPECT_EQ(options.saved, 1);
}

TEST_F(SaveTest, WithTheUsbBoxTheLimitsStayAndOtherLinesAreKept) {
  const QByteArray fixture =
      "; Talmeko\r\n[SET]\r\nSpieler1=Anna\r\nCOMPORT=5\r\n\r\n[LICHTSCHRANKEN]\r\n"
      "iLochThresHold1=40\r\niLochImpulsCount4=12\r\nModus=5\r\n[EIGENES]\r\nx=1\r\n";
  {
    QFile f(Live().sIniFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fixture);
  }
  gUsbBox[1].bConnected = true;
  frmComPort().chkPro_X = false;
  frmComPort().OptionenSpeichern();
  EXPECT_EQ(Live().iSensorMode, 0);
  const QString text = file();
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "; Talmeko\r\n[SET]\r\nSpieler1=Anna\r\nCOMPORT=0\r\nTalmekoBox=4\r\nSimulation=0\r\n"
      "SpurAnzahl=4\r\nAnzeigeTyp=1\r\nCOMPORT2=2\r\nCOMPORT2Modus=3\r\n\r\n[LICHTSCHRANKEN]\r\n"
      "iLochThresHold1=40\r\niLochImpulsCount4=12\r\nModus=0\r\niLochCountTimeOut=125\r\n"
      "LochMIN31Time=2,5\r\nPitStopLane=False\r\n[EIGENES]\r\nx=1\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Connected=True")));
}

}  // namespace
