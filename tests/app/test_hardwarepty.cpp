// The hardware start against devices on a real pseudo-terminal: a scripted USB box on the
// master side answers the ping (or stays silent), the program opens the slave as its port; a
// plain timing box; a control unit whose port cannot be opened.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QUuid>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "app/hardwarestart.h"
#include "controlunit/culink.h"
#include "controlunit/cureceive.h"
#include "controlunit/cuserial.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/msgbox2.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/services.h"
#include "screen/paneltexts.h"
#include "testsupport.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/seriallines.h"
#include "timing/winsock.h"

namespace {

// A USB box on the master side of a pseudo-terminal: records what the program sends and
// answers the ping with its handshake when it is switched on.
class PtyBox {
 public:
  explicit PtyBox(bool answers) : answers_(answers) {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    // A name of this box's own, gone once it is pulled out, as a device node is: the
    // terminal's number may go to another test running beside this one at once.
    const QString link = QDir::tempPath() + QStringLiteral("/talmeko-box-") +
                         QUuid::createUuid().toString(QUuid::Id128);
    path_ = QFile::link(QString::fromLocal8Bit(name), link) ? link : QString::fromLocal8Bit(name);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    thread_ = std::thread([this] { run(); });
  }
  ~PtyBox() { pullOut(); }
  // The device pulled out: its side of the line closes.
  void pullOut() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (path_.contains(QStringLiteral("/talmeko-box-"))) QFile::remove(path_);
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    slave_ = master_ = -1;
  }
  QString path() const { return path_; }
  QByteArray received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Bytes it sent that wait in the port, read by nobody yet.
  int unread() const {
    int n = 0;
    return ::ioctl(slave_, FIONREAD, &n) == 0 ? n : 0;
  }
  // The box speaks on its own (a late answer, lap frames).
  void say(const QByteArray& bytes) {
    if (::write(master_, bytes.constData(), static_cast<size_t>(bytes.size())) < 0) return;
  }
  // What arrived once it ends with `tail`, or after a second of real time.
  QByteArray receivedEndingWith(const QByteArray& tail) {
    for (int i = 0; i < 1000 && !received().endsWith(tail); ++i) ::usleep(1000);
    return received();
  }
  // What arrived once it holds `token` at least `count` times: the port's last writes may still
  // wait for the event loop or the kernel on a busy machine, so both get up to five real seconds.
  QByteArray receivedHolding(const QByteArray& token, qsizetype count) {
    for (int i = 0; i < 5000 && received().count(token) < count; ++i) {
      QCoreApplication::processEvents();
      ::usleep(1000);
    }
    return received();
  }

 private:
  void run() {
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      for (ssize_t i = 0; i < n; ++i) {
        received_.append(buf[i]);
        if (buf[i] == '-' && answers_) {
          static constexpr char kHandshake[] = "TKUSB_OK\r";
          if (::write(master_, kHandshake, sizeof kHandshake - 1) < 0) return;
        }
      }
    }
  }

  bool answers_;
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::mutex mutex_;
  QByteArray received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A control unit on the master side of a pseudo-terminal: answers every poll with its status
// frame and counts the polls.
class PtyUnit {
 public:
  PtyUnit() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    path_ = QString::fromLocal8Bit(name);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    thread_ = std::thread([this] { run(); });
  }
  ~PtyUnit() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(slave_);
    ::close(master_);
  }
  QString path() const { return path_; }
  int polls() const { return polls_; }

 private:
  void run() {
    std::string text = "?:>>>>>>0005000";
    int sum = 0;
    for (size_t i = 1; i < text.size(); ++i) sum += static_cast<unsigned char>(text[i]);
    const std::string status = text + static_cast<char>('0' + (sum & 0xF)) + '$';
    std::string pending;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      pending.append(buf, static_cast<size_t>(n));
      for (size_t at; (at = pending.find("\"?")) != std::string::npos;) {
        pending.erase(0, at + 2);
        ++polls_;
        if (::write(master_, status.data(), status.size()) < 0) return;
      }
      if (pending.size() > 64) pending.erase(0, pending.size() - 2);
    }
  }
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  std::atomic<int> polls_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A pseudo-terminal has no modem lines.
class NoLines final : public SerialLines {
 public:
  void setDtr(bool) override {}
  void setRts(bool) override {}
  void start(Handler) override {}
  void stop() override {}
};

// A control unit's port that cannot be opened (its device is gone).
class DeadCuPort final : public CuPort {
 public:
  void setPortNumber(int16_t n) override { number_ = n; }
  int16_t portNumber() const override { return number_; }
  long open() override {
    ++opens;
    return 8002;
  }
  void close() override {}
  bool isOpen() const override { return false; }
  bool write(const QByteArray&) override { return false; }
  int opens = 0;

 private:
  int16_t number_ = 0;
};

// A control unit's port that opens: it counts its opens and the polls written on each.
class CountingCuPort final : public CuPort {
 public:
  void setPortNumber(int16_t n) override { number_ = n; }
  int16_t portNumber() const override { return number_; }
  long open() override {
    ++opens;
    open_ = true;
    return 0;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  bool write(const QByteArray& data) override {
    if (!open_) return false;
    if (data == "\"?") ++polls;
    return true;
  }
  int opens = 0;
  int polls = 0;

 private:
  int16_t number_ = 0;
  bool open_ = false;
};

class HardwarePtyTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    InitMessageTexts();
    InitSettingsDefaults();
    SetSerialLinesFactory([](int, const QString&) { return std::make_unique<NoLines>(); });
    // The box's answer needs a moment of real time to cross the pseudo-terminal.
    time->onWaitStep = [] {
      QCoreApplication::processEvents();
      ::usleep(200);
      QCoreApplication::processEvents();
    };
    SettingsRecord& s = Live();
    s.iComPort = 4;
    s.iComPort2 = 91;
    s.iComPort2Mode = 10;  // track power through the USB box
    gUsbBox[1].bConnected = true;
    gBoxName = QStringLiteral("TALMEKO USB");
  }
  void TearDown() override {
    ResetTimingHooks();
    ResetControlUnitLink();
    UnloadComPortForm();
    SetSerialLinesFactory({});
    qunsetenv("TALMEKO_PORTS");
    TalmekoTest::TearDown();
  }
  void mapPorts(const QString& port4) {
    qputenv("TALMEKO_PORTS", ("4=" + port4 + ";91=/nonexistent/tty91").toLocal8Bit());
  }
  // Lets the events run until the condition holds, for at most a second of real time.
  static bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      QCoreApplication::processEvents();
      ::usleep(1000);
    }
    return done();
  }
  // Virtual seconds the hardware start took.
  double run(HardwareStartResult expected = HardwareStartResult::Continue) {
    const Ticks begin = GetExactSeconds();
    EXPECT_EQ(HardwareStart(nullptr), expected);
    return static_cast<double>(GetExactSeconds() - begin) / kTicksPerSecond;
  }
};

}  // namespace

TEST_F(HardwarePtyTest, AnsweringBoxGetsItsModeAndTakesOverTheSecondPort) {
  PtyBox box(true);
  mapPorts(box.path());
  gUsbBox[1].iHardwareKind = 0;
  IniWriteValue(QStringLiteral("TALMEKO-USB"), QStringLiteral("MODUS"), QStringLiteral("2"),
                Live().sIniFile);
  EXPECT_NEAR(run(), 2.0, 0.1);
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  EXPECT_TRUE(gUsbBox[1].bConnected);
  EXPECT_EQ(gUsbBox[1].iMode, 2);
  // Initialised, pinged, then the mode of the settings file: with the handshake and once more
  // from start-up; never a mode 0 in between.
  EXPECT_EQ(box.receivedEndingWith("0>20>2"), QByteArray("=-0>20>2"));
  // Track power goes through the box: no second serial port.
  EXPECT_EQ(Live().iComPort2, 0);
  EXPECT_TRUE(Live().bComPort2Ready);
}

// A box that answers its handshake late, while the message about the missing box is open or
// after start-up went on: it gets the mode of the settings file, never "0>0", and in contact
// mode each lane's frame counts on its own lane.
TEST_F(HardwarePtyTest, LateHandshakeGetsTheSettingsModeAndEachLaneCounts) {
  for (const bool duringMessage : {true, false}) {
    SCOPED_TRACE(duringMessage);
    prompts->clear();
    PtyBox box(false);
    mapPorts(box.path());
    Live().iComPort = 4;
    Live().iComPort2 = 0;
    gUsbBox[1].bConnected = true;
    gUsbBox[1].iHardwareKind = 0;
    gUsbBox[1].iMode = 0;
    IniWriteValue(QStringLiteral("TALMEKO-USB"), QStringLiteral("MODUS"), QStringLiteral("4"),
                  Live().sIniFile);
    auto answer = [&box] {
      box.say("TKUSB_OK\r");
      return settle([] { return gUsbBox[1].bAlive; });
    };
    prompts->onAsk = [&](const PromptRequest& r) {
      if (duringMessage && r.text == QStringLiteral("Keine Talmeko USB BOX gefunden!")) {
        EXPECT_TRUE(answer());
      }
    };
    run();
    prompts->onAsk = nullptr;
    if (!duringMessage) {
      ASSERT_TRUE(answer());
    }
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("Keine Talmeko USB BOX gefunden!")});
    // The mode, then the lamps as the race stands (none lit).
    const QByteArray sent = box.receivedEndingWith(".kj");
    EXPECT_TRUE(sent.contains("0>4") && sent.indexOf("0>4") < sent.lastIndexOf(".kj"))
        << sent.toStdString();
    EXPECT_FALSE(sent.contains("0>0")) << sent.toStdString();
    EXPECT_EQ(gUsbBox[1].iMode, 4);
    // It did answer: the status bar names the USB box, not a passive one.
    EXPECT_TRUE(gUsbBox[1].bConnected);
    EXPECT_NE(paneltexts::StatusBarTexts().box, QStringLiteral("Talmeko Box vorhanden"));

    QStringList laps;
    RaceEntry().CarEventAt = [&laps](int16_t lane, Ticks, int16_t contact, bool) {
      laps << QStringLiteral("%1/%2").arg(lane).arg(contact);
    };
    box.say("1A\r2A\r3A\r4A\r");
    settle([&laps] { return laps.size() >= 4; });
    EXPECT_EQ(laps.join(' ').toStdString(), "1/0 2/0 3/0 4/0");
    ResetTimingHooks();
    UnloadComPortForm();
  }
}

// The answer comes at the very end of the ping's wait, read by nobody yet: the box is there,
// so no message says otherwise.
TEST_F(HardwarePtyTest, AnAnswerAtTheEndOfThePingsWaitIsNoMissingBox) {
  PtyBox box(false);
  mapPorts(box.path());
  gUsbBox[1].iHardwareKind = 0;
  const Ticks begin = GetExactSeconds();
  bool said = false;
  time->onWaitStep = [&] {
    if (!said && GetExactSeconds() - begin >= 2 * kTicksPerSecond) {
      said = true;
      box.say("TKUSB_OK\r");
      // Arrived at the port (the kernel passes it on a moment later), not handled.
      QElapsedTimer arrival;
      arrival.start();
      while (box.unread() == 0 && !frmComPort().MSComm3.readerBusy() && arrival.elapsed() < 500)
        ::usleep(500);
      return;
    }
    QCoreApplication::processEvents();
    ::usleep(200);
    QCoreApplication::processEvents();
  };
  EXPECT_NEAR(run(), 2.0, 0.1);
  EXPECT_TRUE(said);
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  EXPECT_TRUE(gUsbBox[1].bAlive);
  EXPECT_TRUE(gUsbBox[1].bConnected);
  EXPECT_TRUE(Live().bComPort2Ready);  // track power through the box, as for a prompt answer
}

TEST_F(HardwarePtyTest, SilentBoxIsDroppedAndTheSecondPortStillOpens) {
  struct Case {
    int16_t kind;
    double seconds;  // a box not yet identified gets two seconds first, then three
  };
  for (const Case c : {Case{0, 2.0}, Case{-1, 5.0}}) {
    prompts->clear();
    PtyBox box(false);
    mapPorts(box.path());
    Live().iComPort = 4;
    Live().iComPort2 = 91;
    gUsbBox[1].bConnected = true;
    gUsbBox[1].iHardwareKind = c.kind;
    EXPECT_NEAR(run(), c.seconds, 0.1) << c.kind;
    ASSERT_EQ(prompts->asked().size(), 2u) << c.kind;
    EXPECT_EQ(prompts->asked()[0].text, QStringLiteral("Keine Talmeko USB BOX gefunden!"));
    EXPECT_EQ(prompts->asked()[0].style, vb::Critical);
    EXPECT_EQ(prompts->asked()[1].text,
              QStringLiteral("91 : Schnitstelle kann nicht initialisiert werden"));
    EXPECT_FALSE(gUsbBox[1].bConnected);
    EXPECT_TRUE(box.received().contains('-'));
    UnloadComPortForm();
  }
}

TEST_F(HardwarePtyTest, MissingBoxPortSendsStartUpBackToTheWizard) {
  mapPorts(QStringLiteral("/nonexistent/tty4"));
  gUsbBox[1].iHardwareKind = 0;
  run();
  ASSERT_FALSE(prompts->asked().empty());
  EXPECT_EQ(prompts->asked()[0].text,
            QStringLiteral("Comport 4 für TALMEKO USB\r\n"
                           "Kann nicht geöffnet werden, bitte Einstellungen prüfen"));
  EXPECT_EQ(prompts->asked()[0].style, vb::Critical);
  EXPECT_EQ(Live().iComPort, 0);  // no wizard here: the wait ends without a port
}

TEST_F(HardwarePtyTest, BoxPortHeldByAnotherProgramEndsTheProgram) {
  PtyBox box(true);
  mapPorts(box.path());
  QSerialPort other(box.path());
  ASSERT_TRUE(other.open(QIODevice::ReadWrite));
  gUsbBox[1].iHardwareKind = 0;
  Live().bControlUnit = true;
  run(HardwareStartResult::EndProgram);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            QStringLiteral("Fehler bei der Initalizierung der DOD4e4 BOX \r\nBitte USB BOX von "
                           "USB trennen und neu starten!\r\n\r\nTalmeko wird beendet!"));
  EXPECT_FALSE(Live().bControlUnit);
  Live().bControlUnit = true;
  ReadControlUnitSettings();
  EXPECT_FALSE(Live().bControlUnit);  // saved switched off
}

TEST_F(HardwarePtyTest, PlainTimingBoxTakesTheSettingsBoxTypeAndDtr) {
  struct Case {
    int16_t iBoxTypeIni;
    int16_t iBoxType;
  };
  for (const Case c : {Case{4, 4}, Case{0, 5}}) {
    prompts->clear();
    PtyBox box(false);
    mapPorts(box.path());
    Live().iComPort = 4;
    Live().iComPort2 = 0;
    Live().iBoxTypeIni = c.iBoxTypeIni;
    Live().bControlUnit = false;
    gUsbBox[1].bConnected = false;
    run();
    EXPECT_EQ(Live().iBoxType, c.iBoxType);
    EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(frmComPort().MSComm1.isOpen());
    EXPECT_EQ(frmComPort().MSComm1.portNumber(), 4);
    EXPECT_TRUE(frmComPort().MSComm1.DTREnable());
    UnloadComPortForm();
  }
}

TEST_F(HardwarePtyTest, ControlUnitNowhereGivesTwoMessagesAndStopsTheWatchdog) {
  PtyBox box(false);
  mapPorts(box.path());
  DeadCuPort cuPort;
  SetCuPort(&cuPort);
  Live().bControlUnit = true;
  gUsbBox[1].bConnected = false;
  Timer_OUT1DRZ().setEnabled(true);
  run();
  const QStringList expected = {
      QStringLiteral("Kein DRZ Carrera vorhanden!\r\nAn Comport : 4"),
      QStringLiteral(
          "Kein DRZ Carrera vorhanden!\r\n\r\nBitte PC-Unit mit Kabel zum PC verbinden!\r\n"),
      QStringLiteral("91 : Schnitstelle kann nicht initialisiert werden"),
  };
  EXPECT_EQ(prompts->texts(), expected);
  EXPECT_GE(cuPort.opens, 2);
  EXPECT_EQ(Live().iComPort, 0);
  EXPECT_FALSE(Timer_OUT1DRZ().enabled());
  SetCuPort(nullptr);
}

// A TCP port above 32767 does not fit the port setting, which the settings file leaves at 0:
// the hardware start takes the wide port and has the status bar drawn again, so that a message
// about the port (a program holding it) stands over a bar that names the port, not 0.
TEST_F(HardwarePtyTest, WideTcpPortIsShownInTheStatusBarOnceTaken) {
  struct PortOnScreen : RaceScreen {
    void SetStatusBar() override { shown << NetworkInputPort(); }
    QList<int32_t> shown;
  } screen;
  SetRaceScreen(&screen);
  IniWriteValue(QStringLiteral("SET"), QStringLiteral("COMPORT"), QStringLiteral("-40123"),
                Live().sIniFile);
  Live().iComPort = 0;
  Live().iComPort2 = 0;
  gUsbBox[1].bConnected = false;
  run();
  SetRaceScreen(nullptr);
  EXPECT_EQ(Live().iComPort, INT16_MIN);
  ASSERT_FALSE(screen.shown.isEmpty());
  EXPECT_EQ(screen.shown.last(), 40123);
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  UnloadWinsock();
}

// The control unit named in the settings on a port where nothing answers yet: the port is not
// probed as a box ("=", "-", "v"), it is polled every 100 ms from the start, and pulled out
// during start-up it is asked about with the link's question 10 s after the port was opened.
TEST_F(HardwarePtyTest, NamedControlUnitIsPolledNotProbedAndAskedAboutWhenPulledOut) {
  PtyBox unit(false);
  mapPorts(unit.path());
  Live().bControlUnit = true;
  Live().iComPort2 = 0;
  gUsbBox[1].bConnected = false;
  run();
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  EXPECT_TRUE(Live().bControlUnit);
  ASSERT_TRUE(MSCommDRZ().isOpen());
  EXPECT_EQ(MSCommDRZ().portNumber(), 4);
  const Ticks opened = time->now();
  time->wait(1500 * kTicksPerMs);
  const QByteArray polls = unit.receivedHolding("\"?", 15);
  EXPECT_GE(polls.count("\"?"), 15);
  EXPECT_EQ(QString::fromLatin1(polls).remove(QStringLiteral("\"?")), QString());
  unit.pullOut();
  prompts->answer(mb2::kNo);
  while (prompts->asked().empty() && time->now() - opened < 15 * kTicksPerSecond)
    time->wait(100 * kTicksPerMs);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked().front().text,
            QStringLiteral("DRZ Carrera nicht vorhanden!\r\nBitte Comport prüfen und ggf. "
                           "zuweisen bzw. anschliessen\r\nNochmal versuchen?"));
  EXPECT_NEAR(static_cast<double>(time->now() - opened) / kTicksPerSecond, 10.0, 0.15);
  EXPECT_FALSE(MSCommDRZ().isOpen());
  EXPECT_FALSE(Live().bControlUnit);
  EXPECT_FALSE(Timer1DRZ().running());
}

// Start-up opens the named unit's port once: the answer to its first poll (late, on a
// machine stalled right after it) finds that poll still open, not one of a port opened again.
TEST_F(HardwarePtyTest, NamedControlUnitsPortIsOpenedOnce) {
  PtyBox box(false);
  mapPorts(box.path());
  CountingCuPort cuPort;
  SetCuPort(&cuPort);
  Live().bControlUnit = true;
  Live().iComPort2 = 0;
  gUsbBox[1].bConnected = false;
  run();
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  EXPECT_EQ(cuPort.opens, 1);
  EXPECT_TRUE(cuPort.isOpen());
  EXPECT_GE(cuPort.polls, 1);
  EXPECT_FALSE(CuPollsAnswered());
  SetCuPort(nullptr);
}

// The settings name the unit on a port that another program holds, and a unit answers on
// another port: start-up searches every port, names the port where the unit answered, stores
// it, and polls it; the held port gets nothing and nobody is asked about the unit.
TEST_F(HardwarePtyTest, ControlUnitOnAPortAnotherProgramHoldsIsFoundWhereItAnswers) {
  PtyBox held(false);
  PtyUnit unit;
  qputenv("TALMEKO_PORTS", ("4=" + held.path() + ";5=" + unit.path()).toLocal8Bit());
  QSerialPort other(held.path());
  ASSERT_TRUE(other.open(QIODevice::ReadWrite));
  Live().bControlUnit = true;
  Live().iComPort2 = 0;
  Live().lMaxComPort = 6;
  gUsbBox[1].bConnected = false;
  run();
  EXPECT_EQ(Live().iComPort, 5);
  EXPECT_TRUE(prompts->texts().filter(QStringLiteral(" an Comport:5")).size() == 1)
      << prompts->texts().join('|').toStdString();
  EXPECT_EQ(IniReadValue(QStringLiteral("SET"), QStringLiteral("COMPORT"), Live().sIniFile),
            QStringLiteral("5"));
  ASSERT_TRUE(MSCommDRZ().isOpen());
  EXPECT_EQ(MSCommDRZ().portNumber(), 5);
  const int polled = unit.polls();
  prompts->clear();
  for (int i = 0; i < 30; ++i) time->wait(500 * kTicksPerMs);
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join('|').toStdString();
  EXPECT_TRUE(settle([&] { return unit.polls() > polled + 10; }));
  EXPECT_TRUE(held.received().isEmpty());
}
