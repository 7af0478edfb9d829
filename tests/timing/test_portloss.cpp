// Devices unplugged and plugged in again during a race: the USB box, a status-line box on the
// first port and the second port, each on a pseudo-terminal behind a link that the test
// points at a new pseudo-terminal for the replug (as a by-id name follows a USB device).
// The race goes on with the other sources, the user is told once, nothing spins while the
// device is away, and the device is used again with its settings once it is back.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <QUuid>
#include <functional>
#include <memory>

#include "core/hardware.h"
#include "core/messages.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/services.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/timing/fakebox.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portloss.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"

namespace {

class CountingScreen : public RaceScreen {
 public:
  void SetStatusBar() override { ++statusBars; }
  int statusBars = 0;
};

// A device behind a fixed name, as a USB device's by-id link: plug() puts a new
// pseudo-terminal behind it, with the settings a terminal starts with, unplug() takes it away
// as pulling the cable does (the program's side reads end of file, and the link goes with the
// device).
class Socket {
 public:
  explicit Socket(const QString& folder)
      : link_(folder + QStringLiteral("/tty") +
              QUuid::createUuid().toString(QUuid::Id128).left(12)) {}
  ~Socket() { unplug(); }
  QString path() const { return link_; }
  void plug(bool withBox = false) {
    pty_ = std::make_unique<Pty>(false);
    QFile::remove(link_);
    ASSERT_TRUE(QFile::link(pty_->path(), link_));
    if (withBox) box_ = std::make_unique<FakeBox>(*pty_);
  }
  void unplug() {
    box_.reset();
    pty_.reset();
    QFile::remove(link_);
  }
  FakeBox& box() { return *box_; }

 private:
  QString link_;
  std::unique_ptr<Pty> pty_;
  std::unique_ptr<FakeBox> box_;
};

// The device message boxes on the screen.
std::vector<QMessageBox*> LossBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box && box->objectName() == QStringLiteral("PortLostMessage") && box->isVisible())
      boxes.push_back(box);
  }
  return boxes;
}

QStringList LossTexts() {
  QStringList texts;
  for (const QMessageBox* box : LossBoxes()) texts << box->text();
  texts.sort();
  return texts;
}

class PortLossTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    SetRaceScreen(&screen);
  }
  void TearDown() override {
    UnloadComPortForm();
    SetRaceScreen(nullptr);
    TimingTest::TearDown();
  }
  QStringList logLines(const QString& name = QStringLiteral("talmeko-error.txt")) {
    QFile f(dataFolder() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  }
  // Retries come every kRetryMs of program time.
  void nextRetry() {
    time->advanceMs(CommPort::kRetryMs);
    pumpEvents(20);
  }
  // A box in contact mode on port 4, open and answering.
  void openContactBox(Socket& usb) {
    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
    mapPorts({{4, usb.path()}});
    Live().iComPort = 4;
    gUsbBox[1].iMode = 4;
    gUsbBox[1].bConnected = true;
    ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
    ASSERT_TRUE(PingUsbBox(1));
  }
  // Pulled out, and after `awayMs` back: it sends `waiting` before the port is open again,
  // which the next retry opens (kRetryMs later).
  void replugWith(Socket& usb, const QByteArray& waiting, int awayMs = 1000) {
    HardwareForm& f = frmComPort();
    usb.unplug();
    ASSERT_TRUE(waitFor([&] { return f.MSComm3.lost(); }));
    pumpEvents(20);
    time->advanceMs(awayMs);
    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
    usb.box().send(waiting);
    pumpEvents(20);
    nextRetry();
    ASSERT_TRUE(f.MSComm3.isOpen());
  }
  CountingScreen screen;
};

TEST_F(PortLossTest, TheUsbBoxPulledOutAndPluggedInAgainDuringARace) {
  Socket usb(dataFolder()), second(dataFolder());
  usb.plug(true);
  second.plug();
  mapPorts({{4, usb.path()}, {6, second.path()}});
  SettingsRecord& s = Live();
  s.iComPort = 4;
  UsbBoxRecord& b = gUsbBox[1];
  b.iMode = 4;
  b.bConnected = true;
  usb.box().on('-', "TKUSB_OK\r");
  HardwareForm& f = frmComPort();
  ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
  ASSERT_TRUE(f.InitComport(6, 1));  // lanes 5 to 8 from the second port
  ASSERT_TRUE(PingUsbBox(1));
  usb.box().take();

  usb.box().send("1A\r");
  ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
  usb.box().send("2A");  // half a frame when the plug is pulled

  usb.unplug();
  ASSERT_TRUE(waitFor([&] { return f.MSComm3.lost(); }));
  pumpEvents(20);
  EXPECT_FALSE(f.MSComm3.isOpen());
  EXPECT_FALSE(b.bAlive);  // the race engine's lamps and power go another way meanwhile
  EXPECT_TRUE(b.bConnected);
  // A box that does not stop the race: not modal, and the race screen keeps the keyboard.
  EXPECT_EQ(LossTexts(), QStringList{"Keine Talmeko USB BOX gefunden!"});
  ASSERT_EQ(LossBoxes().size(), 1u);
  QMessageBox* message = LossBoxes()[0];
  EXPECT_EQ(message->icon(), QMessageBox::Critical);
  EXPECT_EQ(message->windowTitle(), AppTitle());
  EXPECT_EQ(message->windowModality(), Qt::NonModal);
  EXPECT_TRUE(message->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(prompts->texts().isEmpty());
  EXPECT_EQ(LostPortsText(), QStringLiteral("USB-Box an Comport 4 getrennt"));
  EXPECT_GE(screen.statusBars, 1);
  ASSERT_EQ(logLines().size(), 1);  // the box's log and the program's are one file here
  EXPECT_TRUE(logLines()[0].contains("Fehler im Unterprogramm: MSComm3_OnComm\tFehlernummer: 57"));

  // Away: no reads at all, a quiet retry now and then, the race goes on.
  const uint64_t reads = f.MSComm3.readCount();
  pumpEvents(300);
  for (int i = 0; i < 3; ++i) nextRetry();
  EXPECT_EQ(f.MSComm3.readCount(), reads);
  EXPECT_TRUE(f.MSComm3.lost());
  lines(second.path())->inject(comm::kEvCD);
  EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(5,0)"}));
  EXPECT_EQ(LossBoxes().size(), 1u);
  EXPECT_EQ(logLines().size(), 1);

  // Back: opened on the same device, initialised, handshake, its outputs as the race stands
  // (no race: lamps off), mode, the outputs once more; laps count again, the box is gone.
  usb.plug(true);
  usb.box().on('-', "TKUSB_OK\r");
  nextRetry();
  ASSERT_TRUE(f.MSComm3.isOpen());
  EXPECT_FALSE(f.MSComm3.lost());
  EXPECT_EQ(LostPortsText(), QString());
  EXPECT_TRUE(usb.box().waitReceived(11));
  EXPECT_EQ(usb.box().take(), QByteArray("=-.kj0>4.kj"));
  EXPECT_TRUE(b.bAlive);
  EXPECT_TRUE(LossBoxes().empty());
  usb.box().send("3A\r");
  ASSERT_TRUE(waitFor([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls.last(), QStringLiteral("CarEvent(3,0)"));
  EXPECT_TRUE(prompts->texts().isEmpty());
  EXPECT_EQ(logLines().size(), 1);
}

// The box pulled during a burst of crossings and plugged back: what it sent once it was back
// and before the program opened its port again waits in the port's buffer and counts, with
// what comes after. The lap across the gap has no time of its own (the crossings made while
// the box was away are lost), so it counts untimed; so does the lap from a crossing that waited
// (it arrived when the port opened, some time after the car crossed). Then laps are timed again.
TEST_F(PortLossTest, CrossingsSentBeforeTheReopenCountAndTheLapAcrossTheGapIsUntimed) {
  Socket usb(dataFolder());
  ASSERT_NO_FATAL_FAILURE(openContactBox(usb));
  const QByteArray round = "1A\r2A\r3A\r";
  auto burst = [&](qsizetype laps) {
    usb.box().send(round);
    ASSERT_TRUE(waitFor([&] { return calls.size() == laps; }));
  };
  burst(3);
  time->advanceMs(600);  // quiet long enough: a contact that reports again sooner is stuck
  burst(6);

  // Back after three seconds, and the cars go on crossing before the port is open again.
  const Ticks pulled = GetExactSeconds();
  ASSERT_NO_FATAL_FAILURE(replugWith(usb, round, 3000));
  const Ticks reopened = GetExactSeconds();
  ASSERT_TRUE(waitFor([&] { return calls.size() == 9; }));
  time->advanceMs(1000);  // a dead time: the laps from the waiting crossings
  burst(12);
  time->advanceMs(1000);
  burst(15);

  QStringList lanes;
  for (int lap = 0; lap < 5; ++lap)
    lanes << "CarEvent(1,0)"
          << "CarEvent(2,0)"
          << "CarEvent(3,0)";
  EXPECT_EQ(calls, lanes);
  const std::vector<bool> expected = {true,  true,  true,  true,  true, true, false, false,
                                      false, false, false, false, true, true, true};
  EXPECT_EQ(timed, expected);
  // A crossing that waited stands at its arrival, when the port was open again: a box sends
  // nothing while it is away. The live ones at theirs.
  EXPECT_GT(reopened, pulled + 3000 * kTicksPerMs);
  for (size_t i = 6; i <= 8; ++i) EXPECT_EQ(stamps[i], reopened) << i;
  EXPECT_EQ(stamps[9], reopened + 1000 * kTicksPerMs);
  EXPECT_EQ(stamps[12] - stamps[9], 1000 * kTicksPerMs);
}

// A contact that keeps sending (a frame every few milliseconds) while the box is pulled and
// plugged back: every frame that waited for the reopening arrives with it and stands there,
// never earlier, however long the box was away or however short the dead time (one burst of
// their contact: one crossing of them counts); the live frames after it at their own arrival,
// a bounce right after the waiting ones none. The laps from a waiting crossing and across the
// gap count untimed.
TEST_F(PortLossTest, FramesThatWaitedForTheReopeningStandAtTheirArrival) {
  struct Case {
    const char* name;
    int awayMs;
    double deadTime;
  } cases[] = {
      {"four seconds away", 4000, 1.0},
      {"one second away", 1000, 1.0},
      {"a dead time shorter than a retry", 4000, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    stamps.clear();
    timed.clear();
    Live().dDeadTime = c.deadTime;
    Socket usb(dataFolder());
    ASSERT_NO_FATAL_FAILURE(openContactBox(usb));
    usb.box().send("1A\r");
    ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));

    QByteArray waiting;
    for (int i = 0; i < 200; ++i) waiting += "1A\r";
    waiting += "2A\r";  // lane 2's first
    ASSERT_NO_FATAL_FAILURE(replugWith(usb, waiting, c.awayMs));
    const Ticks reopened = GetExactSeconds();
    ASSERT_TRUE(waitFor([&] { return calls.size() >= 3; }));
    pumpEvents(50);
    time->advanceMs(5);
    usb.box().send("1A\r");  // live, right after the reopening: a bounce of the waiting ones
    const uint64_t handled = UsbCharsHandled();
    usb.box().send("2A\r");  // and a bounce of lane 2's: nothing
    ASSERT_TRUE(waitFor([&] { return UsbCharsHandled() >= handled + 3; }));
    for (int lap = 1; lap <= 2; ++lap) {
      time->advanceMs(1000);
      usb.box().send("1A\r");
      ASSERT_TRUE(waitFor([&] { return calls.size() >= static_cast<qsizetype>(3 + lap); }));
    }
    pumpEvents(50);

    ASSERT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(1,0)", "CarEvent(2,0)",
                                  "CarEvent(1,0)", "CarEvent(1,0)"}));
    for (size_t i = 1; i <= 2; ++i) {
      EXPECT_EQ(stamps[i], reopened) << i;
      EXPECT_FALSE(timed[i]) << i;
    }
    EXPECT_EQ(stamps[3], reopened + 1005 * kTicksPerMs);
    EXPECT_EQ(stamps[4], reopened + 2005 * kTicksPerMs);
    // The lap from the waiting crossing untimed; then timed again.
    EXPECT_EQ(std::vector<bool>(timed.begin() + 3, timed.end()), (std::vector<bool>{false, true}));
    UnloadComPortForm();
  }
}

// The USB box (set to mode 2), then the microcontroller box on the same port, then the USB box
// again: each connection takes the kind from the box's own answer. The USB box back gets the
// mode the program set it to, not the other box's contacts, its own version shows, and its
// frames count on the cars they name.
TEST_F(PortLossTest, TheUsbBoxPluggedBackAfterTheOtherKindGetsItsOwnModeAndVersion) {
  HardwareForm& f = frmComPort();
  UsbBoxRecord& b = gUsbBox[1];
  Socket usb(dataFolder());
  usb.plug(true);
  usb.box().on('-', "TKUSB_OK\r");
  mapPorts({{4, usb.path()}});
  Live().iComPort = 4;
  b.bConnected = true;
  b.iHardwareKind = kUsbFirstGeneration;
  b.sVersion = QStringLiteral("V2.6");
  ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
  SetUsbBoxMode(kUsbHolePosition);
  ASSERT_TRUE(PingUsbBox(1));

  auto replug = [&](const QByteArray& handshake, const QByteArray& version) {
    usb.unplug();
    ASSERT_TRUE(waitFor([&] { return f.MSComm3.lost(); }));
    pumpEvents(20);
    time->advanceMs(1000);
    usb.plug(true);
    usb.box().on('-', handshake);
    usb.box().on('v', version);
    nextRetry();
    ASSERT_TRUE(f.MSComm3.isOpen());
    ASSERT_TRUE(waitFor([&] { return b.bAlive; }));
    time->advanceMs(1000);  // the microcontroller box's query waits a second
    pumpEvents(50);
  };
  ASSERT_NO_FATAL_FAILURE(replug("VEROZEZ\r", "V1.5\r"));
  EXPECT_EQ(b.iHardwareKind, kUsbMicroBox);
  EXPECT_EQ(b.iMode, kUsbContacts);
  EXPECT_EQ(b.sVersion, QStringLiteral("V1.5"));
  usb.box().send("1A\r2A\r");
  ASSERT_TRUE(waitFor([&] { return calls.size() == 2; }));

  ASSERT_NO_FATAL_FAILURE(replug("TKUSB_OK\r", "V2.6\r"));
  const QByteArray sent = usb.box().received();
  EXPECT_TRUE(sent.contains("0>2")) << sent.constData();
  EXPECT_FALSE(sent.contains("0>4")) << sent.constData();
  EXPECT_EQ(b.iHardwareKind, kUsbFirstGeneration);
  EXPECT_EQ(b.iMode, kUsbHolePosition);
  EXPECT_EQ(b.sVersion, QStringLiteral("V2.6"));
  usb.box().send("1A\r1B\r");
  ASSERT_TRUE(waitFor([&] { return calls.size() == 4; }));
  EXPECT_EQ(calls,
            (QStringList{"CarEvent(1,0)", "CarEvent(2,0)", "CarEvent(1,1)", "CarEvent(2,1)"}));
}

// The USB box, the lap source, resets itself (its port goes and comes back) while another port
// is probed: it is opened again at once and what it sends is read during the probe, not left
// unread until the choice; and the detection of its own port afterwards (the wizard's OK) knows
// it as the box and sends it no control unit's poll.
TEST_F(PortLossTest, TheBoxResetDuringAProbeIsOpenedAgainAndSentNoUnitsPoll) {
  HardwareForm& f = frmComPort();
  Socket usb(dataFolder());
  ASSERT_NO_FATAL_FAILURE(openContactBox(usb));
  Pty silent;
  mapPorts({{4, usb.path()}, {5, silent.path()}});
  struct Unit : ControlUnitPort {
    int16_t DRZAutoDetect(int16_t p, bool) override {
      probed << p;
      return 0;
    }
    QList<int> probed;
  } unit;
  SetControlUnitPort(&unit);
  gBoxName = QStringLiteral("TALMEKO USB");
  std::vector<std::unique_ptr<ProgramTimer>> timers;
  auto at = [&timers](int ms, std::function<void()> what) {
    auto t = std::make_unique<ProgramTimer>();
    ProgramTimer* raw = t.get();
    t->setOnTimer([raw, what] {
      raw->setEnabled(false);
      what();
    });
    t->setInterval(ms);
    timers.push_back(std::move(t));
  };
  at(500, [&] { usb.unplug(); });
  at(1500, [&] {
    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
  });
  at(3000, [&] { usb.box().send("1A\r"); });
  at(3300, [&] { usb.box().send("2A\r"); });
  const QString found = TalmekoBoxDetect(5);
  EXPECT_EQ(found, QStringLiteral("vorhanden"));
  EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(2,0)"})) << "read only after the probe";
  EXPECT_TRUE(f.MSComm3.isOpen());
  timers.clear();
  EXPECT_EQ(TalmekoBoxDetect(4), gBoxName);
  EXPECT_EQ(unit.probed, QList<int>{5});
  EXPECT_FALSE(usb.box().received().contains("\"?")) << usb.box().received().constData();
  SetControlUnitPort(nullptr);
}

// The status-line ports: the first port's box and the second port, each with its lines as
// they were (the second port here cuts lane 1's power with DTR while it is away).
TEST_F(PortLossTest, StatusLinePortsPulledOutAndPluggedInAgain) {
  struct Case {
    const char* name;
    bool first;
  } cases[] = {{"first port", true}, {"second port", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    prompts->clear();
    Socket a(dataFolder()), b(dataFolder());
    a.plug();
    b.plug();
    mapPorts({{3, a.path()}, {5, b.path()}});
    SettingsRecord& s = Live();
    s.iComPort = 3;
    s.iComPort2 = 5;
    s.iComPort2Mode = c.first ? 1 : 3;
    s.iBoxType = 2;
    HardwareForm& f = frmComPort();
    ASSERT_EQ(f.TalmekoBoxComportFestlegen(3), QString());
    ASSERT_TRUE(f.InitComport(5, s.iComPort2Mode));
    if (!c.first) f.BahnStromSpur1(true);
    Socket& gone = c.first ? a : b;
    Socket& stays = c.first ? b : a;
    CommPort& port = c.first ? f.MSComm1 : f.MSComm2;
    const int number = c.first ? 3 : 5;
    const QString log = QString::fromLatin1(c.first ? "MSComm1_OnComm" : "MSComm2_OnComm");
    const int logBefore = static_cast<int>(logLines().size());

    gone.unplug();
    ASSERT_TRUE(waitFor([&] { return port.lost(); }));
    pumpEvents(20);
    EXPECT_EQ(LossTexts(), QStringList{QString::number(number) +
                                       " : Schnitstelle kann nicht initialisiert werden"});
    EXPECT_EQ(LostPortsText(), QStringLiteral("Comport %1 getrennt").arg(number));
    ASSERT_EQ(logLines().size(), logBefore + 1);
    EXPECT_TRUE(logLines().last().contains("Fehler im Unterprogramm: " + log));

    const uint64_t reads = port.readCount();
    pumpEvents(300);
    nextRetry();
    nextRetry();
    EXPECT_EQ(port.readCount(), reads);
    // The race goes on with the other port: lane 1 from the first, lane 5 from the second.
    lines(stays.path())->inject(comm::kEvCD);
    EXPECT_EQ(calls, QStringList{c.first ? "CarEvent(5,0)" : "CarEvent(1,0)"});
    if (!c.first) f.BahnStromSpur2(true);  // switched while away: taken at the replug

    gone.plug();
    nextRetry();
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(LostPortsText(), QString());
    FakeLines* back = lines(gone.path());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->started);
    if (c.first) {
      EXPECT_FALSE(back->dtr);
    } else {
      EXPECT_TRUE(back->dtr);  // lanes 1 and 2 without power, as the race engine left them
      EXPECT_TRUE(back->rts);
    }
    // The first port's box counts laps again; the second port switches power, no laps.
    calls.clear();
    back->inject(comm::kEvCD);
    EXPECT_EQ(calls, c.first ? QStringList{"CarEvent(1,0)"} : QStringList{});
    EXPECT_TRUE(LossBoxes().empty());
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(logLines().size(), logBefore + 1);
    UnloadComPortForm();
  }
}

TEST_F(PortLossTest, APortClosedOnPurposeIsNotLookedForAndTheNoteGoes) {
  Socket a(dataFolder());
  a.plug();
  mapPorts({{3, a.path()}});
  HardwareForm& f = frmComPort();
  ASSERT_EQ(f.MSComm1.open(3), 0);
  a.unplug();
  ASSERT_TRUE(waitFor([&] { return f.MSComm1.lost(); }));
  EXPECT_FALSE(LostPortsText().isEmpty());
  f.MSComm1.close();  // the wizard takes another port, say
  EXPECT_FALSE(f.MSComm1.lost());
  EXPECT_EQ(LostPortsText(), QString());
  a.plug();
  nextRetry();
  EXPECT_FALSE(f.MSComm1.isOpen());
}

TEST_F(PortLossTest, TheMainWindowsStatusBarShowsTheNoteWhileTheDeviceIsAway) {
  QMainWindow main;
  main.setObjectName(QStringLiteral("frmMain"));
  QLabel* panels[3] = {};
  const char* keys[3] = {"TalmekoBox", "Comport", "RekordZeit"};
  for (int i = 0; i < 3; ++i) {
    panels[i] = new QLabel(QString::fromLatin1(keys[i]), main.statusBar());
    panels[i]->setObjectName(QString::fromLatin1(keys[i]));
    main.statusBar()->addWidget(panels[i], 1);
  }
  Socket a(dataFolder());
  a.plug();
  mapPorts({{3, a.path()}});
  HardwareForm& f = frmComPort();
  ASSERT_EQ(f.MSComm1.open(3), 0);
  a.unplug();
  ASSERT_TRUE(waitFor([&] { return f.MSComm1.lost(); }));
  auto* note = main.statusBar()->findChild<QLabel*>(QStringLiteral("PortLost"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QStringLiteral("Comport 3 getrennt"));
  EXPECT_TRUE(note->isVisibleTo(&main));
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  // In the place of the hardware and interface panels; the others stay.
  EXPECT_FALSE(panels[0]->isVisibleTo(&main));
  EXPECT_FALSE(panels[1]->isVisibleTo(&main));
  EXPECT_TRUE(panels[2]->isVisibleTo(&main));
  a.plug();
  nextRetry();
  EXPECT_FALSE(note->isVisibleTo(&main));
  for (QLabel* p : panels) EXPECT_TRUE(p->isVisibleTo(&main));
}

// The box pulled out and plugged back in a paused race, with the race engine's own pause:
// a box restarts with its power on, so right after the reopen (and again after the
// handshake's mode) it gets the outputs as the race stands, and the pause goes on driving it.
TEST_F(PortLossTest, TheUsbBoxPluggedBackInAPausedRaceGetsItsOutputsAtOnce) {
  struct Case {
    const char* name;
    bool pauseBefore;  // paused before the pull, else while the box is away
    bool endAway;      // the pause ends while the box is away
    QByteArray outputs;
    QByteArray afterwards;  // what the pause's end (or a new pause) sends once it is back
  } cases[] = {
      {"paused before the pull", true, false, ".Kj;", "kJ,"},
      {"paused while away", false, false, ".Kj;", "kJ,"},
      {"the pause ended while away", true, true, ",.kJ", ";Kj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Socket usb(dataFolder());
    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
    mapPorts({{4, usb.path()}});
    SettingsRecord& s = Live();
    s.iComPort = 4;
    s.iComPort2Mode = kPort2UsbPower;
    s.tTrackPower.bPowerOffInPause = true;
    s.iPauseDelay = 0;
    s.bStartPhase = true;
    s.bRaceReleased = true;
    UsbBoxRecord& b = gUsbBox[1];
    b.iMode = 4;
    b.bConnected = true;
    HardwareForm& f = frmComPort();
    SetTimingOutputs(&f);
    ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
    ASSERT_TRUE(PingUsbBox(1));
    usb.box().take();

    if (c.pauseBefore) {
      PauseStart();
      ASSERT_TRUE(usb.box().waitReceived(3));
      EXPECT_EQ(usb.box().take(), QByteArray(";Kj"));
    }
    usb.unplug();
    ASSERT_TRUE(waitFor([&] { return f.MSComm3.lost(); }));
    pumpEvents(20);
    if (!c.pauseBefore) PauseStart();
    if (c.endAway) PauseStopp(false);

    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
    nextRetry();
    ASSERT_TRUE(f.MSComm3.isOpen());
    const QByteArray expected = "=-" + c.outputs + "0>4" + c.outputs;
    EXPECT_TRUE(usb.box().waitReceived(static_cast<int>(expected.size())));
    EXPECT_EQ(usb.box().take(), expected);
    ASSERT_TRUE(b.bAlive);

    if (s.bPauseActive)
      PauseStopp(false);
    else
      PauseStart();
    EXPECT_TRUE(usb.box().waitReceived(3));
    EXPECT_EQ(usb.box().take(), c.afterwards);
    if (s.bPauseActive) PauseStopp(false);
    SetTimingOutputs(nullptr);
    UnloadComPortForm();
  }
}

// A false start with the false-start power cut while the box is away: the lane's cut is part
// of the outputs the box gets once it is back, and the end of the penalty time gives the
// power back, whether the box came back before the release or after it. A box that stays
// away through the penalty left the car its power: a crossing meanwhile is its first one, and
// the penalty's end adds no second.
TEST_F(PortLossTest, AFalseStartWhileTheUsbBoxIsAwayCutsTheLaneOnceItIsBack) {
  struct Case {
    const char* name;
    bool awayAtRelease;
    bool awayThroughPenalty;
    QByteArray outputs;  // after the reopen, and again after the handshake's mode
  } cases[] = {
      {"back before the release", false, false, ",.kjC"},
      {"away at the release", true, false, ",.kJC"},
      {"away through the penalty", true, true, ",.kJ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Socket usb(dataFolder());
    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
    mapPorts({{4, usb.path()}});
    SettingsRecord& s = Live();
    s.iComPort = 4;
    s.iLaneCount = 4;
    s.iComPort2Mode = kPort2UsbPower;
    s.tTrackPower.bFalseStartPowerCut = true;
    s.tTrackPower.iFalseStartPowerOffTime = 5;
    s.tTrackPower.aLanePowerCut = {};
    s.bStartPhase = true;
    s.bRaceReleased = false;
    s.iStartLampCount = 0;
    s.iRaceType = 0;
    s.iRaceLaps = 10;
    for (int lane = 1; lane <= 4; ++lane) {
      ResetLaneForStart(lane);
      gLanes[lane].bFinished = false;
    }
    gRaceArmed = true;
    gLanes[3].sDriverName = QStringLiteral("Bert");
    UsbBoxRecord& b = gUsbBox[1];
    b.iMode = 4;
    b.bConnected = true;
    HardwareForm& f = frmComPort();
    SetTimingOutputs(&f);
    ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
    ASSERT_TRUE(PingUsbBox(1));
    usb.box().take();

    usb.unplug();
    ASSERT_TRUE(waitFor([&] { return f.MSComm3.lost(); }));
    pumpEvents(20);
    CarEvent(3, 0);
    EXPECT_EQ(MainModel().lbl0.sCaption, Msg(MSG_FALSE_START) + QStringLiteral("Bert"));
    if (c.awayAtRelease) TimerZufallAmpel_Timer();
    if (c.awayThroughPenalty) {
      CarEvent(3, 0);
      time->advanceMs(6000);
      pumpEvents(20);
      EXPECT_FALSE(s.tTrackPower.aLanePowerCut[3]);
    }

    usb.plug(true);
    usb.box().on('-', "TKUSB_OK\r");
    nextRetry();
    ASSERT_TRUE(f.MSComm3.isOpen());
    const QByteArray expected = "=-" + c.outputs + "0>4" + c.outputs;
    EXPECT_TRUE(usb.box().waitReceived(static_cast<int>(expected.size())));
    EXPECT_EQ(usb.box().take(), expected);
    ASSERT_TRUE(b.bAlive);

    if (!c.awayAtRelease) TimerZufallAmpel_Timer();
    if (!c.awayThroughPenalty) {
      time->advanceMs(6000);
      pumpEvents(20);
      // The penalty is over: power back.
      EXPECT_TRUE(waitFor([&] { return usb.box().received().endsWith('c'); }));
      EXPECT_FALSE(s.tTrackPower.aLanePowerCut[3]);
    }
    EXPECT_TRUE(gLanes[3].bStarted);
    EXPECT_EQ(gLanes[3].iLaps, 0);
    gRaceArmed = false;
    SetTimingOutputs(nullptr);
    UnloadComPortForm();
  }
}

// The second port switching lanes 1 and 2 through its lines, pulled out and plugged back in a
// race whose pause cuts the power: the lines come back as the race stands at the replug.
TEST_F(PortLossTest, TheSecondPortsLinesComeBackAsThePauseLeftThem) {
  struct Case {
    const char* name;
    bool pauseBefore;
    bool endAway;
    bool cut;
  } cases[] = {
      {"paused before the pull", true, false, true},
      {"paused while away", false, false, true},
      {"the pause ended while away", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Socket second(dataFolder());
    second.plug();
    mapPorts({{5, second.path()}});
    SettingsRecord& s = Live();
    s.iComPort2 = 5;
    s.iComPort2Mode = kPort2PowerLines;
    s.tTrackPower.bPowerOffInPause = true;
    s.iPauseDelay = 0;
    s.bStartPhase = true;
    s.bRaceReleased = true;
    HardwareForm& f = frmComPort();
    SetTimingOutputs(&f);
    ASSERT_TRUE(f.InitComport(5, kPort2PowerLines));
    if (c.pauseBefore) {
      PauseStart();
      EXPECT_TRUE(lines(second.path())->dtr);
      EXPECT_TRUE(lines(second.path())->rts);
    }
    second.unplug();
    ASSERT_TRUE(waitFor([&] { return f.MSComm2.lost(); }));
    pumpEvents(20);
    if (!c.pauseBefore) PauseStart();
    if (c.endAway) PauseStopp(false);

    second.plug();
    nextRetry();
    ASSERT_TRUE(f.MSComm2.isOpen());
    FakeLines* back = lines(second.path());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->dtr, c.cut);
    EXPECT_EQ(back->rts, c.cut);
    if (s.bPauseActive) {
      PauseStopp(false);  // and the lines follow the race again
      EXPECT_FALSE(back->dtr);
      EXPECT_FALSE(back->rts);
    }
    SetTimingOutputs(nullptr);
    UnloadComPortForm();
  }
}

// A loose cable: the device goes and comes back five times. Each device has one box at a
// time, which goes by itself once the device is back; a box the user closed stays closed
// while the device is still away. Every kind of device alike, and two devices away at once
// have a box each.
TEST_F(PortLossTest, ALooseCableLeavesOneBoxPerDeviceAtATimeAndNoneOnceBack) {
  struct Case {
    const char* name;
    int kind;  // 0 the USB box, 1 the first port, 2 the second port
    QString text;
  } cases[] = {
      {"USB box", 0, "Keine Talmeko USB BOX gefunden!"},
      {"first port", 1, "3 : Schnitstelle kann nicht initialisiert werden"},
      {"second port", 2, "5 : Schnitstelle kann nicht initialisiert werden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Socket socket(dataFolder());
    socket.plug(c.kind == 0);
    if (c.kind == 0) socket.box().on('-', "TKUSB_OK\r");
    mapPorts({{3, socket.path()}, {4, socket.path()}, {5, socket.path()}});
    HardwareForm& f = frmComPort();
    CommPort& port = c.kind == 0 ? f.MSComm3 : c.kind == 1 ? f.MSComm1 : f.MSComm2;
    Live().iComPort = 4;
    ASSERT_EQ(c.kind == 0 ? OpenUsbBoxPort(0).toLong() : port.open(c.kind == 1 ? 3 : 5), 0);
    for (int round = 1; round <= 5; ++round) {
      SCOPED_TRACE(round);
      socket.unplug();
      ASSERT_TRUE(waitFor([&] { return port.lost(); }));
      pumpEvents(20);
      EXPECT_EQ(LossTexts(), QStringList{c.text});
      if (round == 3) {
        LossBoxes()[0]->buttons().first()->click();  // the user's OK
        nextRetry();                                 // still away: no new box
        EXPECT_TRUE(LossBoxes().empty());
      }
      socket.plug(c.kind == 0);
      if (c.kind == 0) socket.box().on('-', "TKUSB_OK\r");
      nextRetry();
      ASSERT_TRUE(port.isOpen());
      pumpEvents(20);
      EXPECT_TRUE(LossBoxes().empty());
    }
    EXPECT_TRUE(prompts->texts().isEmpty());
    UnloadComPortForm();
  }

  Socket usb(dataFolder()), first(dataFolder());
  usb.plug(true);
  first.plug();
  mapPorts({{3, first.path()}, {4, usb.path()}});
  Live().iComPort = 4;
  HardwareForm& f = frmComPort();
  ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
  ASSERT_EQ(f.MSComm1.open(3), 0);
  usb.unplug();
  first.unplug();
  ASSERT_TRUE(waitFor([&] { return f.MSComm1.lost() && f.MSComm3.lost(); }));
  pumpEvents(20);
  EXPECT_EQ(LossTexts(), (QStringList{"3 : Schnitstelle kann nicht initialisiert werden",
                                      "Keine Talmeko USB BOX gefunden!"}));
  first.plug();
  nextRetry();
  EXPECT_EQ(LossTexts(), QStringList{"Keine Talmeko USB BOX gefunden!"});
  UnloadComPortForm();  // the program's end takes the last box with it
  pumpEvents(20);
  EXPECT_TRUE(LossBoxes().empty());
}

}  // namespace
