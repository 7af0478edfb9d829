// Opening the first and second port on real pseudo-terminals: the messages, the saved port
// number, busy and missing devices, device paths that are no serial ports, the port map.
#include <QFile>
#include <QSerialPort>
#include <unistd.h>

#include "core/errorlog.h"
#include "core/inifile.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portmap.h"

namespace {

const QString kFailed = QStringLiteral("3 : Schnitstelle kann nicht initialisiert werden");

class PortTest : public TimingTest {};

QString Saved(const QString& key) { return ReadIniNamed(ini::kSet, key); }

TEST_F(PortTest, AMissingFirstPortIsNotTakenAndSaysSo) {
  struct Case {
    const char* what;
    QString device;
  };
  QFile regular(tempPath(QStringLiteral("not-a-port")));
  ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
  regular.write("keep me");
  regular.close();
  const std::vector<Case> cases = {
      {"no such device", QStringLiteral("/dev/does-not-exist-4711")},
      {"a plain file", regular.fileName()},
      {"a character device that is no terminal", QStringLiteral("/dev/null")},
      {"a folder", QStringLiteral("/tmp")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompts->clear();
    mapPorts({{3, c.device}});
    Live().iComPort = 3;
    Live().bControlUnit = true;
    EXPECT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QStringLiteral("nicht vorhanden"));
    EXPECT_EQ(prompts->texts(), QStringList{kFailed});
    EXPECT_EQ(prompts->asked().at(0).style, vb::OKOnly);
    EXPECT_EQ(Live().iComPort, 0);
    EXPECT_FALSE(Live().bControlUnit);
    EXPECT_FALSE(frmComPort().MSComm1.isOpen());
    EXPECT_EQ(Saved(QStringLiteral("COMPORT")), QString());
  }
  // Nothing was written to the file.
  ASSERT_TRUE(regular.open(QIODevice::ReadOnly));
  EXPECT_EQ(regular.readAll(), QByteArray("keep me"));

  // A number that the map does not know at all.
  prompts->clear();
  mapPorts({{1, QStringLiteral("/dev/null")}});
  Live().iComPort = 3;
  EXPECT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QStringLiteral("nicht vorhanden"));
  EXPECT_EQ(prompts->texts(), QStringList{kFailed});
}

TEST_F(PortTest, AGoodFirstPortIsSavedAndReportsWhatItReceives) {
  Pty pty;
  mapPorts({{3, pty.path()}});
  Live().iComPort = 3;
  Live().bDebug = true;
  EXPECT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QString());
  EXPECT_TRUE(prompts->texts().isEmpty());
  EXPECT_TRUE(frmComPort().MSComm1.isOpen());
  EXPECT_EQ(Saved(QStringLiteral("COMPORT")), QStringLiteral("3"));
  QSerialPort& port = frmComPort().MSComm1.serial();
  EXPECT_EQ(port.baudRate(), 9600);
  EXPECT_EQ(port.dataBits(), QSerialPort::Data8);
  EXPECT_EQ(port.parity(), QSerialPort::NoParity);
  EXPECT_EQ(port.stopBits(), QSerialPort::OneStop);
  // The open left DTR and RTS clear, as the serial control has them.
  EXPECT_EQ(lines(pty.path())->history, (QStringList{"DTR=0", "RTS=0", "start"}));

  pty.send("x");
  ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
  EXPECT_EQ(calls, QStringList{"CarEvent(-1,0)"});
  EXPECT_EQ(TraceLinesWithoutTime(), QStringList{":2 Empfang   "});

  // Opening again closes the port first; the lines' thread is stopped before the close.
  const int made = FakeLines::made;
  EXPECT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QString());
  EXPECT_EQ(FakeLines::made, made + 1);
  EXPECT_TRUE(frmComPort().MSComm1.isOpen());
}

TEST_F(PortTest, TheVisibleSetUpWindowRaisesDtr) {
  Pty pty;
  mapPorts({{3, pty.path()}});
  frmComPort().bVisible = true;
  Live().iComPort = 3;
  EXPECT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QString());
  EXPECT_TRUE(lines(pty.path())->dtr);
}

TEST_F(PortTest, ABusyFirstPortKeepsItsNumberButIsNotReportedAsOpen) {
  Pty pty;
  pty.holdOpen();
  mapPorts({{3, pty.path()}});
  Live().iComPort = 3;
  EXPECT_EQ(frmComPort().TalmekoBoxComportFestlegen(3), QString());
  EXPECT_EQ(prompts->texts(), QStringList{kFailed});
  EXPECT_EQ(Live().iComPort, 3);
  EXPECT_EQ(Saved(QStringLiteral("COMPORT")), QStringLiteral("3"));
  EXPECT_FALSE(frmComPort().MSComm1.isOpen());
  QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString line = QString::fromLatin1(log.readAll());
  EXPECT_TRUE(line.contains(
      QStringLiteral("Fehler im Unterprogramm: TalmekoBoxComportFestlegen\tFehlernummer: 8005")))
      << line.toStdString();
}

TEST_F(PortTest, TheFirstPortClosesTheControlUnitsPortFirst) {
  struct Unit : ControlUnitPort {
    bool open = true;
    bool PortOpen() override { return open; }
    void ClosePort() override { open = false; }
  } unit;
  SetControlUnitPort(&unit);
  Pty pty;
  mapPorts({{3, pty.path()}});
  Live().iComPort = 3;
  frmComPort().TalmekoBoxComportFestlegen(3);
  EXPECT_FALSE(unit.open);
}

// The device of the first port goes away, and the port is closed and opened on another number
// before the loss is handled (the port's own error report is the last moment to do so): the
// loss belongs to the old device and leaves the new one alone.
TEST_F(PortTest, ALossOfTheLastDeviceNeverClosesTheNextOne) {
  auto gone = std::make_unique<Pty>();
  Pty next;
  mapPorts({{3, gone->path()}, {4, next.path()}});
  CommPort& port = frmComPort().MSComm1;
  ASSERT_EQ(port.open(3), 0);
  pumpEvents(20);
  bool reopened = false;
  QObject::connect(&port.serial(), &QSerialPort::errorOccurred, &port,
                   [&](QSerialPort::SerialPortError e) {
                     if (reopened || e == QSerialPort::NoError) return;
                     reopened = true;
                     port.close();
                     EXPECT_EQ(port.open(4), 0);
                   });
  gone.reset();
  ASSERT_TRUE(waitFor([&] { return reopened; }));
  pumpEvents(50);
  EXPECT_TRUE(port.isOpen());
  EXPECT_FALSE(port.lost());
  EXPECT_EQ(port.device(), next.path());
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  ASSERT_NE(lines(next.path()), nullptr);
  lines(next.path())->inject(5);
  EXPECT_EQ(calls, QStringList{"CarEvent(1,0)"});
}

TEST_F(PortTest, TheSecondPortOpensOnlyOnAUsableDevice) {
  Pty free, busy, first;
  busy.holdOpen();
  mapPorts(
      {{1, first.path()}, {2, free.path()}, {4, busy.path()}, {6, QStringLiteral("/dev/null")}});
  Live().iComPort = 1;
  frmComPort().TalmekoBoxComportFestlegen(1);
  struct Case {
    int16_t port;
    bool opens;
  };
  for (const Case& c :
       {Case{2, true}, Case{4, false}, Case{6, false}, Case{9, false}, Case{1, false}}) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(frmComPort().InitComport(c.port, 1), c.opens);
    EXPECT_EQ(frmComPort().MSComm2.isOpen(), c.opens);
  }
  EXPECT_TRUE(prompts->texts().isEmpty());  // start-up shows its own message
}

TEST_F(PortTest, TheSecondPortSetsTheLinesOfItsMode) {
  Pty pty;
  mapPorts({{2, pty.path()}});
  struct Case {
    int16_t mode;
    QStringList history;
  };
  // Mode 1 and 2 feed the contacts from DTR; mode 3 powers both lanes; others keep the lines.
  const std::vector<Case> cases = {
      {1, {"DTR=1", "RTS=0", "start"}},
      {2, {"DTR=1", "RTS=0", "start"}},
      {3, {"DTR=0", "RTS=0", "start"}},
      {0, {"DTR=0", "RTS=0", "start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_TRUE(frmComPort().InitComport(2, c.mode));
    EXPECT_EQ(lines(pty.path())->history, c.history);
  }
}

TEST_F(PortTest, ThePortMapComesFromTheEnvironmentOrTheSettingsFile) {
  struct Provider : PortInfoProvider {
    std::vector<PortInfo> list;
    std::vector<PortInfo> ports() override { return list; }
  } provider;
  SetPortInfoProvider(&provider);
  provider.list = {{"/dev/ttyS0", "", "", "", ""},
                   {"/dev/ttyUSB0", "/dev/serial/by-id/usb-Box_A", "", "", ""},
                   {"/dev/ttyACM0", "", "", "", ""}};
  const QString file = Live().sIniFile;
  IniWriteValue(QStringLiteral("PORTS"), QStringLiteral("COM2"), QStringLiteral("/dev/ttyACM0"),
                file);

  // Known ports keep their numbers; the others take the free ones, by-id names first.
  EXPECT_EQ(portmap::Device(1), QStringLiteral("/dev/serial/by-id/usb-Box_A"));
  EXPECT_EQ(portmap::Device(2), QStringLiteral("/dev/ttyACM0"));
  EXPECT_EQ(portmap::Device(3), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(portmap::Device(4), QString());
  EXPECT_EQ(portmap::Device(0), QString());
  EXPECT_EQ(IniReadValue(QStringLiteral("PORTS"), QStringLiteral("COM1"), file),
            QStringLiteral("/dev/serial/by-id/usb-Box_A"));
  EXPECT_EQ(IniReadValue(QStringLiteral("PORTS"), QStringLiteral("COM3"), file),
            QStringLiteral("/dev/ttyS0"));

  // Replugged in another order and with a new port: nobody is renumbered.
  provider.list = {{"/dev/ttyUSB7", "", "", "", ""},
                   {"/dev/ttyS0", "", "", "", ""},
                   {"/dev/ttyUSB1", "/dev/serial/by-id/usb-Box_A", "", "", ""}};
  EXPECT_EQ(portmap::Device(1), QStringLiteral("/dev/serial/by-id/usb-Box_A"));
  EXPECT_EQ(portmap::Device(3), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(portmap::Device(4), QStringLiteral("/dev/ttyUSB7"));

  // The environment is the whole map.
  mapPorts({{3, QStringLiteral("/dev/pts/77")}, {5, QStringLiteral("/dev/pts/78")}});
  EXPECT_EQ(portmap::Device(1), QString());
  EXPECT_EQ(portmap::Device(3), QStringLiteral("/dev/pts/77"));
  EXPECT_EQ(portmap::Device(5), QStringLiteral("/dev/pts/78"));
  EXPECT_EQ(portmap::NumberOf(QStringLiteral("/dev/pts/78")), 5);
  SetPortInfoProvider(nullptr);
}

TEST_F(PortTest, OnlyTerminalsAreUsableDevices) {
  Pty pty;
  EXPECT_EQ(CheckSerialDevice(pty.path()), DeviceState::Usable);
  EXPECT_EQ(CheckSerialDevice(QStringLiteral("/dev/null")), DeviceState::Missing);
  EXPECT_EQ(CheckSerialDevice(QStringLiteral("/nope")), DeviceState::Missing);
  EXPECT_EQ(CheckSerialDevice(QString()), DeviceState::Missing);
  // Held exclusively by another program (root may open it all the same; the serial port's
  // lock then refuses it).
  pty.holdOpen();
  if (::geteuid() != 0) {
    EXPECT_EQ(CheckSerialDevice(pty.path()), DeviceState::Busy);
  }
}

}  // namespace
