// The USB timing box over a real pseudo-terminal with a scripted box on its master side:
// every message row and frame kind with the exact bytes written back, split delivery, the
// bounded buffer, the button's lock on virtual time, the senders, and answers that arrive
// while a handler waits.
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <functional>
#include <unistd.h>

#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/raceclock.h"
#include "race/services.h"
#include "race/state.h"
#include "tests/timing/fakebox.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"
#include "timing/usbbox.h"

namespace {

class StatusBarScreen : public RaceScreen {
 public:
  void SetStatusBar() override { ++statusBars; }
  int statusBars = 0;
};

class UsbTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    mapPorts({{4, pty.path()}});
    Live().iComPort = 4;
    Live().bDebug = true;  // one trace line per character: how the tests see it handled
    SetRaceScreen(&screen);
    RaceEntry().RennenStopp = [this](bool q) { calls << QStringLiteral("RennenStopp(%1)").arg(q); };
    RaceEntry().PauseStart = [this] {
      calls << QStringLiteral("PauseStart");
      Live().bPauseActive = true;
    };
    RaceEntry().PauseStopp = [this] {
      calls << QStringLiteral("PauseStopp");
      Live().bPauseActive = false;
    };
    Hooks().IOTESTTK_USB = [this](int16_t n, int16_t k) {
      calls << QStringLiteral("IOTESTTK_USB(%1,%2)").arg(n).arg(k);
    };
    Hooks().SetlblTKUSBStatus = [this](const QString& t, int32_t c) {
      calls << QStringLiteral("Status(%1,%2)").arg(t).arg(c);
    };
    ASSERT_EQ(OpenUsbBoxPort(0), QStringLiteral("0"));
    ASSERT_TRUE(box.waitReceived(1));
    ASSERT_EQ(box.take(), QByteArray("="));
    gBoxName = QStringLiteral("TALMEKO USB");
  }
  void TearDown() override {
    SetRaceScreen(nullptr);
    TimingTest::TearDown();
  }
  // The box sends; returns once every character has been handled.
  void deliver(const QByteArray& bytes) {
    const auto before = DebugLines().size();
    box.send(bytes);
    ASSERT_TRUE(waitFor([&] { return DebugLines().size() >= before + bytes.size(); }))
        << "handled " << DebugLines().size() - before << " of " << bytes.size();
  }
  // What the box received since the last look, once `expected` bytes are there.
  QByteArray written(int expected) {
    box.waitReceived(expected, expected == 0 ? 50 : 2000);
    return box.take();
  }

  Pty pty;
  FakeBox box{pty};
  StatusBarScreen screen;
  UsbBoxRecord& b = gUsbBox[1];
};

TEST_F(UsbTest, MessagesOfTheBox) {
  struct Row {
    const char* what;
    std::function<void()> before;
    QByteArray message;
    QByteArray written;
    std::function<void()> check;
    QStringList calls;
  };
  const std::vector<Row> rows = {
      {"microcontroller box identifies itself",
       [] {},
       "VEROZEZ\r",
       "v",
       [&] {
         EXPECT_EQ(b.sTypeName, QStringLiteral("VEROZEZ"));
         EXPECT_EQ(b.iHardwareKind, 2);
         EXPECT_EQ(b.iMode, 4);
         EXPECT_TRUE(b.bAlive);
         EXPECT_EQ(b.iOutputCount, 9);
         EXPECT_TRUE(b.bTrafficLight);
         EXPECT_EQ(b.iStartLampBase, 10);
         EXPECT_EQ(gUsbRxBuffer, QString());
       },
       {}},
      {"its later version is answered with a query",
       [&] {
         b.iHardwareKind = 2;
         b.sTypeName = QStringLiteral("VEROZEZ");
         b.bConnected = false;
       },
       "V2.7\r",
       "?",
       [&] {
         EXPECT_EQ(b.sVersion, QStringLiteral("V2.7"));
         EXPECT_EQ(b.sTypeName, QStringLiteral("VEROZEZ"));
         EXPECT_EQ(b.iHardwareKind, 2);
         EXPECT_EQ(gBoxName, QStringLiteral("TALMEKO USB"));
         EXPECT_FALSE(b.bConnected);
       },
       {}},
      {"its name text", [&] { b.iHardwareKind = 2; }, "Bremmelsdorf\r", "", [] {}, {}},
      {"version 2.6 is the first generation",
       [&] { gBoxDetecting = true; },
       "V2.6\r",
       "",
       [&] {
         EXPECT_EQ(b.sVersion, QStringLiteral("V2.6"));
         EXPECT_EQ(b.sTypeName, QStringLiteral("4x4"));
         EXPECT_EQ(gBoxName, QStringLiteral("TALMEKO DOD4e4"));
         EXPECT_EQ(b.iHardwareKind, 0);
         EXPECT_TRUE(b.bConnected);
         EXPECT_TRUE(gBoxAnswered);
       },
       {}},
      {"version 2.61 is the second",
       [] {},
       "V2.61\r",
       "",
       [&] {
         EXPECT_EQ(b.sTypeName, QStringLiteral("6+6"));
         EXPECT_EQ(gBoxName, QStringLiteral("TALMEKO USB6+6"));
         EXPECT_EQ(b.iHardwareKind, 1);
         EXPECT_FALSE(gBoxAnswered);  // no detection running
       },
       {}},
      {"version 3 with blanks", [] {}, "V 3\r", "", [&] { EXPECT_EQ(b.iHardwareKind, 1); }, {}},
      {"a version without a number",
       [] {},
       "Vers.\r",
       "",
       [&] {
         EXPECT_EQ(b.sTypeName, QStringLiteral("4x4"));
         EXPECT_EQ(b.sVersion, QStringLiteral("Vers."));
       },
       {}},
      {"the banner", [] {}, "TALMEKO-USB\r", "+v", [] {}, {}},
      {"a banner with a version counts as both",
       [] {},
       "TALMEKO-USB V1.0\r",
       "+v",
       [&] { EXPECT_EQ(b.sTypeName, QStringLiteral("4x4")); },
       {}},
      {"the handshake sends the stored mode",
       [&] { b.iMode = 2; },
       "TKUSB_OK\r",
       "0>2",
       [&] {
         EXPECT_TRUE(b.bAlive);
         EXPECT_EQ(b.iOutputCount, 9);
         EXPECT_TRUE(b.bTrafficLight);
         EXPECT_EQ(b.iStartLampBase, 10);
       },
       {}},
      {"the mode request", [] {}, "MODUS\r", "<", [&] { EXPECT_TRUE(b.bConnected); }, {}},
      {"a mode report outside the test",
       [] {},
       "mod3\r",
       "",
       [&] {
         EXPECT_EQ(b.iMode, 3);
         EXPECT_EQ(screen.statusBars, 1);
       },
       {}},
      {"a mode report in the test",
       [&] { b.bIOTest = true; },
       "mod7\r",
       "",
       [&] { EXPECT_EQ(b.iMode, 7); },
       {"Status(Fehler, kein Modus aktiv!,255)"}},
      {"a mode report without a digit",
       [&] {
         b.bIOTest = true;
         b.iMode = 2;
       },
       "mod\r",
       "",
       [&] { EXPECT_EQ(b.iMode, 0); },
       {"Status(Fehler, kein Modus aktiv!,255)"}},
      {"mode 3 in the test",
       [&] { b.bIOTest = true; },
       "mod3\r",
       "",
       [] {},
       {"Status(Modus : PRO-X Lochzählung Modus,0)"}},
      {"request and report in one message",
       [] {},
       "MODUS mod2\r",
       "<",
       [&] { EXPECT_EQ(b.iMode, 2); },
       {}},
      {"a long press stops the race", [] {}, "RC2Long\r", "", [] {}, {"RennenStopp(1)"}},
      {"a long press without stopping is a short one",
       [&] {
         b.bNoRC2Long = true;
         Live().bStartPhase = true;
         Live().bRaceReleased = true;
       },
       "RC2Long\r",
       "",
       [] {},
       {"PauseStart"}},
      {"the button before a start", [] {}, "RC2\r", "", [] {}, {"CmdF_Click(0)"}},
      {"the button during the countdown",
       [&] { Live().bStartPhase = true; },
       "RC2\r",
       "",
       [] {},
       {"CmdF_Click(0)"}},
      {"a message that matches nothing", [] {}, "hello\r", "", [] {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ResetUsbParser();  // no mode set by an earlier row
    b = UsbBoxRecord{};
    b.iHardwareKind = -1;
    gBoxName = QStringLiteral("TALMEKO USB");
    gBoxDetecting = false;
    gBoxAnswered = false;
    Live().bStartPhase = Live().bRaceReleased = Live().bPauseActive = false;
    Live().dLastButtonTime = 0;
    screen.statusBars = 0;
    calls.clear();
    r.before();
    deliver(r.message);
    EXPECT_EQ(written(static_cast<int>(r.written.size())), r.written);
    r.check();
    EXPECT_EQ(calls, r.calls);
  }
}

// A box that restarted by itself (its supply dipped) reports the mode it fell back to: it is set
// back to the mode the program set, at most once a second, and its frames are read in that
// mode meanwhile, so lanes stay lanes; its handshake brings that mode too, and the settings keep
// it. A report before the program set any mode is the box's mode, as ever.
TEST_F(UsbTest, ABoxThatReportsAnotherModeIsSetBackAndItsFramesReadInTheSetMode) {
  SetUsbBoxMode(kUsbContacts);
  EXPECT_EQ(written(3), QByteArray("0>4"));
  deliver("MODUS\r");
  EXPECT_EQ(written(1), QByteArray("<"));
  deliver("mod0\r");
  EXPECT_EQ(written(3), QByteArray("0>4"));
  EXPECT_EQ(b.iMode, kUsbContacts);
  EXPECT_GE(screen.statusBars, 1);
  deliver("1A\r2A\r3A\r");
  EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(2,0)", "CarEvent(3,0)"}));

  time->advanceMs(500);
  deliver("mod0\r");  // within the second: not answered again
  EXPECT_EQ(written(0), QByteArray());
  time->advanceMs(600);
  deliver("mod2\r");
  EXPECT_EQ(written(3), QByteArray("0>4"));
  deliver("TKUSB_OK\r");
  EXPECT_EQ(written(3), QByteArray("0>4"));
  deliver("mod4\r");  // the box took it
  EXPECT_EQ(written(0), QByteArray());
  EXPECT_EQ(b.iMode, kUsbContacts);

  ResetUsbParser();  // no mode set yet
  deliver("mod2\r");
  EXPECT_EQ(written(0), QByteArray());
  EXPECT_EQ(b.iMode, 2);
}

TEST_F(UsbTest, LapFramesByMode) {
  struct Row {
    int16_t mode;
    bool ioTest;
    QByteArray frame;
    QString call;
  };
  const std::vector<Row> rows = {
      {2, false, "1A\r", "CarEvent(1,1)"},
      {4, false, "1A\r", "CarEvent(1,0)"},
      {0, false, "1A\r", ""},  // no mode: the frame names no lane the program knows
      {1, false, "3C\r", "CarEvent(3,3)"},
      {3, false, "4H\r", "CarEvent(8,4)"},
      {1, false, "xA\r", "CarEvent(1,0)"},
      {2, false, "0I\r", ""},  // car 9
      {4, false, "9A\r", ""},  // lane 9
      {4, false, "0A\r", ""},  // lane 0
      {1, false, "1a\r", ""},  // number 33
      {1, false, "V2\r", ""},  // a three-character message is a frame, never a version
      {4, false, "V2\r", ""},
      {3, true, "2B\r", "IOTESTTK_USB(2,2)"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.frame.toStdString() + " mode " + std::to_string(r.mode));
    time->advanceMs(1000);  // a car's next crossing, not a bounce of the row before
    b.iMode = r.mode;
    b.bIOTest = r.ioTest;
    b.sTypeName.clear();
    calls.clear();
    deliver(r.frame);
    EXPECT_EQ(calls, r.call.isEmpty() ? QStringList() : QStringList{r.call});
    EXPECT_EQ(b.sTypeName, QString());
  }
}

TEST_F(UsbTest, AFrameInPiecesGivesOneLapAndTheLineFeedIsDropped) {
  b.iMode = 4;
  for (const QByteArray& piece : {QByteArray("1"), QByteArray("A"), QByteArray("\r"),
                                  QByteArray("\n"), QByteArray("\0", 1), QByteArray("2B\r\n")}) {
    deliver(piece);
  }
  EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(2,0)"}));
  EXPECT_EQ(gUsbRxBuffer, QString());
  // Each character left its trace line at the end of the list.
  EXPECT_TRUE(DebugLines().first().startsWith(QStringLiteral("1;  -Puffer:1 -Timer:")));
  EXPECT_TRUE(DebugLines().at(3).startsWith(QStringLiteral(";  -Puffer: -Timer:")));
}

TEST_F(UsbTest, AMessageThatNeverEndsIsDroppedOnceAndTheLinkGoesOn) {
  b.iMode = 4;
  Live().bDebug = false;
  box.send(QByteArray(10000, 'x') + "\r" + "1A\r");
  ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }, 5000));
  EXPECT_EQ(calls, QStringList{"CarEvent(1,0)"});
  QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("Fehler im Unterprogramm: TK_USBAuswerten")));
  EXPECT_TRUE(
      lines[0].contains(QStringLiteral("Fehlerbeschreibung: Meldung ohne Zeilenende verworfen")))
      << lines[0].toStdString();
}

// Random bytes from a fixed seed: line noise with a carriage return about every 256 bytes.
QByteArray Noise(int bytes, uint32_t seed) {
  QByteArray noise;
  noise.reserve(bytes);
  for (int i = 0; i < bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise.append(static_cast<char>(seed >> 24));
  }
  return noise;
}

// A megabyte of line noise running straight into frames: a line with noise in it counts for
// nothing, nor does a frame right after a line end that may have been noise (one of a line
// with control bytes); the link is
// back in step with the next line that the box clearly sent. The floods are one log line
// with their count.
TEST_F(UsbTest, AfterNoiseTheLinkComesBackInStepAndTheNoiseIsLoggedOnce) {
  b.iMode = 4;
  Live().bDebug = false;
  struct Case {
    const char* name;
    QByteArray tail;  // how the noise ends, and what the box sends then
    QStringList laps;
  } cases[] = {
      // The noise stopped before the frame: that line is spoilt, its end is the box's.
      {"noise running into a frame", QByteArray(600, '\xA5') + "1A\r2B\r", {"CarEvent(2,0)"}},
      {"a short run with a stray byte", QByteArray("x\x93q") + "1A\r2B\r", {"CarEvent(2,0)"}},
      // Its own carriage return may be noise: the frame after it is not taken either.
      {"noise ending in a carriage return", QByteArray("\x01\r") + "1A\r2B\r", {"CarEvent(2,0)"}},
      // A frame hit by noise: its line end is the box's.
      {"a frame hit by noise", QByteArray("\r1\x93\r") + "2B\r", {"CarEvent(2,0)"}},
      {"a message of the box in between", QByteArray("\rmod4\r") + "1A\r", {"CarEvent(1,0)"}},
      // Text in some code page, no line noise: the carriage return is the box's.
      {"a line of high-bit bytes",
       QByteArray("\r\xE4\xF6\xFC\xDF\xB0\xFF\r") + "1A\r",
       {"CarEvent(1,0)"}},
      {"a frame glued to noise and nothing more", QByteArray("\x81") + "1A\r", {}},
  };
  const QByteArray noise = Noise(1 << 20, 12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // A line of the box's at the end shows when everything is handled.
    const QByteArray all = noise + c.tail + "mod4\r";
    const int bars = screen.statusBars;
    for (qsizetype at = 0; at < all.size();) {
      const ssize_t n = ::write(pty.masterFd(), all.constData() + at,
                                static_cast<size_t>(std::min<qsizetype>(4096, all.size() - at)));
      if (n > 0) at += n;
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return screen.statusBars > bars; }, 5000));
    EXPECT_EQ(calls, c.laps);
    EXPECT_EQ(b.iMode, 4);
    time->advanceMs(5000);  // the next flood comes later
  }
  QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("Fehler im Unterprogramm: TK_USBAuswerten")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("\tAnzahl: ")));
}

// Bursts of noise with the box quiet in between, as a motor's sparks: the first frame the
// box sends after a burst counts, however the burst ended, and the bursts are one fault in
// the log, counted.
TEST_F(UsbTest, TheFirstFrameAfterABurstOfNoiseCountsAndTheBurstsAreOneLogLine) {
  b.iMode = 4;
  Live().bDebug = false;
  struct Case {
    const char* name;
    QByteArray noiseEnd;  // the burst's last bytes
    int quietMs = 200;    // before the car crosses
  } cases[] = {
      {"noise ending in the middle of a line", "\x93q"},
      {"noise ending in a carriage return", "\x01\r"},
      {"noise ending in printable bytes", "\x81xy"},
      {"noise ending in something like a frame's start",
       "\x81"
       "3"},
      // A line of its own that looks clean, but its start is the noise's.
      {"printable bytes after the noise's last carriage return", "\x01\rxy"},
      {"a digit after the noise's last carriage return", "\x93\r5"},
      // A car crossing right after the sparks.
      {"a frame 5 ms after the burst", "\x93q", 5},
      {"a frame 5 ms after a burst ending in printable bytes", "\x01\rxy", 5},
  };
  uint32_t seed = 99;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    const QByteArray noise = Noise(1 << 20, seed++) + c.noiseEnd;
    const uint64_t before = UsbCharsHandled();
    for (qsizetype at = 0; at < noise.size();) {
      const ssize_t n = ::write(pty.masterFd(), noise.constData() + at,
                                static_cast<size_t>(std::min<qsizetype>(4096, noise.size() - at)));
      if (n > 0) at += n;
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return UsbCharsHandled() >= before + noise.size(); }, 20000));
    time->advanceMs(c.quietMs);  // the box is quiet, then a car crosses
    box.send("1A\r");
    // Handled before the clock moves on: its stamp is the moment it came.
    ASSERT_TRUE(waitFor([&] { return UsbCharsHandled() >= before + noise.size() + 3; }));
    time->advanceMs(400);
    box.send("2B\r");
    waitFor([&] { return calls.size() >= 2; });
    EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(2,0)"}));
    time->advanceMs(5000);
  }
  QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QStringList lines =
      QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines[0].contains(QStringLiteral("Fehler im Unterprogramm: TK_USBAuswerten")));
  EXPECT_TRUE(lines[0].contains(QStringLiteral("\tAnzahl: 8,")));
  // Noise, not a fault of the device.
  EXPECT_TRUE(lines[0].contains(QString::fromUtf8("Fehlerbeschreibung: Störung auf der Leitung")))
      << lines[0].toStdString();
}

// Five megabytes of noise through the port make no lap, no button press and no mode, in the
// mode that counts lanes and in one that counts cars.
TEST_F(UsbTest, FiveMegabytesOfNoiseMakeNoLap) {
  Live().bDebug = false;
  Live().bStartPhase = true;  // a button press would pause or stop the race
  Live().bRaceReleased = true;
  // A seed whose noise holds clean frame-sized lines in both modes (about one in 5 MB).
  const QByteArray noise = Noise(5 << 20, 7);
  for (const int16_t mode : {int16_t{4}, int16_t{1}}) {
    SCOPED_TRACE(mode);
    b.iMode = mode;
    calls.clear();
    const QByteArray all = noise + "\rmod" + QByteArray::number(mode) + "\r";
    const int bars = screen.statusBars;
    for (qsizetype at = 0; at < all.size();) {
      const ssize_t n = ::write(pty.masterFd(), all.constData() + at,
                                static_cast<size_t>(std::min<qsizetype>(4096, all.size() - at)));
      if (n > 0) at += n;
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitFor([&] { return screen.statusBars > bars; }, 10000));
    EXPECT_EQ(calls, QStringList());
    EXPECT_EQ(b.iMode, mode);
    EXPECT_FALSE(b.bAlive);
  }
}

// Noise whose last carriage return ended a line the link could trust leaves printable bytes
// before the next frame; the frame, sent after a pause, counts all the same.
TEST_F(UsbTest, AFrameAfterAPauseCountsWhateverTheNoiseLeftBeforeIt) {
  b.iMode = kUsbContacts;
  struct Case {
    const char* name;
    QByteArray burst;
  } cases[] = {
      {"a short noisy line, then a printable byte", QByteArray("\x07\r5")},
      {"a clean line, then printable bytes", QByteArray("xyz\rab")},
      {"a line of high-bit bytes, then a printable byte", QByteArray("\xe4\xf6\r7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    deliver(c.burst);
    time->advanceMs(81);
    deliver("1A\r");
    EXPECT_EQ(calls, QStringList{"CarEvent(1,0)"});
    time->advanceMs(2000);
  }
}

// The settings name one kind of box and the other answers the handshake: its answer names its
// kind and mode, whatever the settings say. A USB box in the microcontroller box's place is
// asked its version (its generation) and set to count the contacts that box counted, whether
// or not it reports a mode of its own; the microcontroller box counts contacts. Its frames
// count on their lanes, and the status bar is redrawn with its mode.
TEST_F(UsbTest, TheBoxThatAnswersNamesItsKindAndModeWhateverTheSettingsSay) {
  const struct Case {
    const char* what;
    int16_t settingsKind;
    int16_t settingsMode;
    QByteArray answer;
    QByteArray reportsMode;  // its answer to "<" ("": none)
    QByteArray written;
    int16_t kind;
  } cases[] = {
      {"a USB box that reports no mode", kUsbMicroBox, kUsbNoMode, "TKUSB_OK\r", "", "-v0>4",
       kUsbSecondGeneration},
      {"a USB box that reports its mode", kUsbMicroBox, kUsbNoMode, "TKUSB_OK\r", "mod4\r",
       "-v0>4", kUsbSecondGeneration},
      {"a USB box in no mode of its own", kUsbMicroBox, kUsbContacts, "TKUSB_OK\r", "mod0\r",
       "-v0>4", kUsbSecondGeneration},
      {"the microcontroller box where the USB box was", kUsbSecondGeneration, kUsbHolePosition,
       "VEROZEZ\r", "", "-v", kUsbMicroBox},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetUsbParser();
    calls.clear();
    b.iHardwareKind = c.settingsKind;
    b.sTypeName = c.settingsKind == kUsbMicroBox ? QStringLiteral("VEROZEZ") : QString();
    b.iMode = c.settingsMode;
    box.on('-', c.answer);
    box.on('v', c.answer.startsWith("V") ? "" : "V3.0\r");
    box.on('<', c.reportsMode);
    screen.statusBars = 0;
    ASSERT_TRUE(PingUsbBox(2));
    pumpEvents(20);
    EXPECT_EQ(written(static_cast<int>(c.written.size())), c.written);
    EXPECT_EQ(b.iHardwareKind, c.kind);
    EXPECT_EQ(b.iMode, kUsbContacts);
    EXPECT_GE(screen.statusBars, 1);
    time->advanceMs(1500);  // the microcontroller box's query waits a second
    deliver("1A\r2A\r3A\r4A\r");
    EXPECT_EQ(calls,
              (QStringList{"CarEvent(1,0)", "CarEvent(2,0)", "CarEvent(3,0)", "CarEvent(4,0)"}));
    time->advanceMs(2000);
  }
}

// A box left without a mode (the settings chose none) counts its frames nowhere, but not
// without a word: the log and the status bar say so, until it has a mode.
TEST_F(UsbTest, FramesWithoutAModeAreCountedNowhereWithAWord) {
  b.iMode = kUsbNoMode;
  deliver("1A\r");
  time->advanceMs(3000);
  deliver("2A\r");
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_GE(screen.statusBars, 1);
  EXPECT_EQ(UsbContactNote(), QStringLiteral("Kein Modus: Runden zählen nicht!"));
  QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(log.readAll());
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("USB-Box ohne Modus"))) << text.toStdString();
  SetUsbBoxMode(kUsbContacts);
  EXPECT_EQ(UsbContactNote(), QString());
}

// A contact whose frames never pause (a box repeating a closed contact every 2 ms) is no car
// crossing the line: once its burst has lasted half a second it is stuck, nothing it sends
// counts, its lane is named in the status bar and the log, and once it has been quiet half a
// second it is free again; the lap it left open counts, untimed. A car's crossing, a burst of
// bounces of a few ms and then quiet, counts as its first frame, timed.
TEST_F(UsbTest, AStuckContactCountsNothingAndIsNamedUntilItIsQuiet) {
  struct Run {
    int lane, from, to, every;  // frames from..to ms, every so many ms (0: one)
  };
  struct Case {
    const char* what;
    std::vector<Run> runs;
    QStringList crossings;  // lane@ms, "-" when untimed
    int stuckAt;            // ms at which lane 1 is named stuck (-1: never)
    int freeAt;             // ms by which it is free again
  };
  const std::vector<Case> cases = {
      {"cars with bounces",
       {{1, 0, 6, 2}, {2, 1000, 1008, 4}, {1, 2500, 2504, 2}, {2, 3500, 3500, 0}, {1, 5000, 5000, 0}},
       {"1@0", "2@1000", "1@2500", "2@3500", "1@5000"},
       -1,
       -1},
      {"stuck from its first crossing for four seconds",
       {{1, 1000, 5000, 2}, {2, 1250, 1250, 0}, {2, 3250, 3250, 0}, {2, 5250, 5250, 0}},
       {"1@1000", "2@1250", "2@3250", "2@5250"},
       2000,
       6000},
      {"stuck, quiet, then the car again",
       {{1, 0, 0, 0}, {1, 2000, 4000, 2}, {1, 6000, 6000, 0}, {1, 8000, 8003, 1}},
       {"1@0", "1@2000", "1@6000-", "1@8000"},
       3000,
       5000},
      {"a contact that repeats every 50 ms", {{1, 0, 3000, 50}}, {"1@0"}, 1000, 4000},
  };
  Live().bDebug = false;
  b.iMode = kUsbContacts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetUsbParser();
    calls.clear();
    stamps.clear();
    timed.clear();
    QFile::remove(dataFolder() + QStringLiteral("/talmeko-error.txt"));
    std::vector<std::pair<int, int>> frames;  // ms, lane
    for (const Run& r : c.runs) {
      for (int ms = r.from; ms <= r.to; ms += r.every > 0 ? r.every : 1) {
        frames.emplace_back(ms, r.lane);
        if (r.every == 0) break;
      }
    }
    const int end = frames.back().first + 1000;
    for (int ms = 0; ms <= end; ms += 500) frames.emplace_back(ms, 0);  // looks at the bar
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    const Ticks start = GetExactSeconds();
    int now = 0;
    bool namedAt = false, freeAt = false;
    for (const auto& [ms, lane] : frames) {
      time->advanceMs(ms - now);
      now = ms;
      if (lane > 0) {
        TK_USBAuswerten(QByteArray::number(lane) + "A\r");
      } else if (ms == c.stuckAt) {
        namedAt = UsbContactNote() == QStringLiteral("Kontakt Spur 1 hängt!");
      } else if (ms == c.freeAt) {
        freeAt = UsbContactNote().isEmpty();
      }
    }
    QStringList got;
    for (size_t i = 0; i < stamps.size(); ++i) {
      got << calls[static_cast<int>(i)].mid(9, 1) + QLatin1Char('@') +
                 QString::number((stamps[i] - start) / kTicksPerMs) + (timed[i] ? "" : "-");
    }
    EXPECT_EQ(got, c.crossings);
    QFile log(dataFolder() + QStringLiteral("/talmeko-error.txt"));
    const QString text = log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : "";
    if (c.stuckAt < 0) {
      EXPECT_EQ(text, QString());
      EXPECT_EQ(UsbContactNote(), QString());
      continue;
    }
    EXPECT_TRUE(namedAt) << "not named stuck at " << c.stuckAt << " ms";
    EXPECT_TRUE(freeAt) << "not free at " << c.freeAt << " ms";
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TK_USBAuswerten Spur 1\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Kontakt hängt"))) << text.toStdString();
  }
}

// The contact rule in the race, for every rate a contact can repeat at and however the program
// read the frames: a contact that reports without a quiet half second is stuck, stays so until
// it has been quiet half a second, and the lap it ended, the laps its repeats made and the lap it
// left open count untimed; a stuck contact makes no false start; a car's bounces are one
// crossing, and a car right after a contact freed counts. A read pause (the program held up:
// nothing is read, so nothing shows the line quiet) hands the frames sent during it on together.
TEST_F(UsbTest, AContactThatReportsWithoutAQuietHalfSecondIsStuckHoweverItRepeatsAndIsRead) {
  struct Run {
    int lane, from, to, every;  // frames from..to ms, every so many ms (0: one)
  };
  struct Case {
    const char* what;
    double deadTime;
    std::vector<Run> runs;
    std::vector<std::pair<int, int>> readPauses;  // nothing read from..to ms
    int lightsAt, releaseAt;                      // -1: released from the start
    QStringList crossings;                        // lane@ms as handed on, "-" when untimed
    int stuckAt;                                  // ms by which lane 1 is named stuck (-1: never)
    int freeAt;                                   // ms by which it is free again
  };
  // Closed 0,6 s and open 0,25 s, six times: never quiet half a second.
  std::vector<Run> flicker;
  for (int k = 0; k < 6; ++k) flicker.push_back({1, k * 850, k * 850 + 600, 2});
  flicker.push_back({1, 5700, 5703, 1});  // the car 0,3 s after the contact is free
  auto repeating = [](int every) { return std::vector<Run>{{1, 0, 3000, every}, {1, 4000, 4000, 0}}; };
  const std::vector<Case> cases = {
      {"bounces of a few ms are one crossing", 0.3,
       {{1, 0, 5, 1}, {2, 700, 704, 2}, {1, 1500, 1503, 1}}, {}, -1, -1,
       {"1@0", "2@700", "1@1500"}, -1, -1},
      {"closed and open in turn, the opening never half a second", 0.3, flicker, {}, -1, -1,
       {"1@0-", "1@5700-"}, 600, 5500},
      {"repeats every 2 ms", 0.3, repeating(2), {}, -1, -1, {"1@0-", "1@4000-"}, 600, 3600},
      {"repeats every 120 ms, dead time 0,3 s", 0.3, repeating(120), {}, -1, -1,
       {"1@0-", "1@120-", "1@240-", "1@360-", "1@480-", "1@4000-"}, 720, 3600},
      {"repeats every 300 ms, dead time 1 s", 1.0, repeating(300), {}, -1, -1,
       {"1@0-", "1@300-", "1@4000-"}, 600, 3600},
      {"repeats every 400 ms, dead time 0,3 s", 0.3, repeating(400), {}, -1, -1,
       {"1@0-", "1@400-", "1@4000-"}, 800, 3600},
      {"a car, then the contact sticks 0,6 s later", 0.3,
       {{1, 0, 3, 1}, {1, 600, 2600, 2}, {1, 3400, 3400, 0}, {1, 5000, 5002, 1}}, {}, -1, -1,
       {"1@0", "1@600-", "1@3400-", "1@5000"}, 1100, 3200},
      {"a read pause of 100 ms inside one closure", 0.3, {{1, 0, 400, 36}, {1, 2000, 2000, 0}},
       {{150, 250}}, -1, -1, {"1@0", "1@2000"}, -1, -1},
      {"read pauses of 0,1 to 0,6 s while it is stuck", 0.3, {{1, 0, 3000, 20}, {1, 4000, 4000, 0}},
       {{300, 400}, {900, 1200}, {1600, 2200}}, -1, -1, {"1@0-", "1@4000-"}, 1300, 3600},
      // Its time lies somewhere in the pause: it counts, untimed, never 0,3 s late.
      {"a car read late after a pause", 0.3, {{1, 0, 2, 1}, {1, 1300, 1304, 1}},
       {{1000, 1600}}, -1, -1, {"1@0", "1@1600-"}, -1, -1},
      {"stuck before the start light: no false start, nothing in the race", 0.3,
       {{1, 0, 4000, 2}, {2, 3500, 3500, 0}, {1, 5000, 5000, 0}}, {{1500, 1700}}, 1000, 3000,
       {"1@0", "2@3500", "1@5000-"}, 600, 4600},
  };
  Live().bDebug = false;
  b.iMode = kUsbContacts;
  SettingsRecord& s = Live();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetUsbParser();
    calls.clear();
    stamps.clear();
    timed.clear();
    s.dDeadTime = c.deadTime;
    const bool startLight = c.lightsAt >= 0;
    s.bStartPhase = s.bRaceReleased = !startLight;
    if (!frmComPort().MSComm3.isOpen()) {
      ASSERT_EQ(frmComPort().MSComm3.open(4), 0);
    }
    std::vector<std::pair<int, int>> frames;  // ms, lane (0: a look, -1: the lights, -2: release)
    for (const Run& r : c.runs) {
      for (int ms = r.from; ms <= r.to; ms += r.every > 0 ? r.every : 1) {
        frames.emplace_back(ms, r.lane);
        if (r.every == 0) break;
      }
    }
    const int end = std::max(frames.back().first, 5000) + 1500;
    for (int ms = 0; ms <= end; ms += 100) frames.emplace_back(ms, 0);
    if (startLight) {
      frames.emplace_back(c.lightsAt, -1);
      frames.emplace_back(c.releaseAt, -2);
    }
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    const Ticks start = GetExactSeconds();
    int now = 0;
    bool named = false, free = false;
    QByteArray batch;
    Ticks heldSince = 0;
    for (const auto& [ms, lane] : frames) {
      time->advanceMs(ms - now);
      now = ms;
      bool paused = false;
      for (const auto& [from, to] : c.readPauses) paused = paused || (ms >= from && ms < to);
      // Held up: nothing is read (the line is not looked at); what the box sends waits, and
      // is read as sent any time since the reader last looked.
      if (paused && frmComPort().MSComm3.isOpen()) {
        frmComPort().MSComm3.close();
        heldSince = GetExactSeconds();
      }
      if (!paused && !frmComPort().MSComm3.isOpen()) {
        ASSERT_EQ(frmComPort().MSComm3.open(4), 0);
        TK_USBAuswerten(std::exchange(batch, QByteArray()), GetExactSeconds(), false, heldSince);
      }
      if (lane == -1) s.bStartPhase = true;
      if (lane == -2) s.bRaceReleased = true;
      if (lane > 0 && paused) batch += QByteArray::number(lane) + "A\r";
      if (lane > 0 && !paused) TK_USBAuswerten(QByteArray::number(lane) + "A\r");
      if (lane == 0 && c.stuckAt >= 0 && ms >= c.stuckAt && ms < c.freeAt)
        named = named || UsbContactNote() == QStringLiteral("Kontakt Spur 1 hängt!");
      if (lane == 0 && c.freeAt >= 0 && ms >= c.freeAt) free = free || UsbContactNote().isEmpty();
    }
    QStringList got;
    for (size_t i = 0; i < stamps.size(); ++i) {
      got << calls[static_cast<int>(i)].mid(9, 1) + QLatin1Char('@') +
                 QString::number((stamps[i] - start) / kTicksPerMs) + (timed[i] ? "" : "-");
    }
    EXPECT_EQ(got, c.crossings);
    if (c.stuckAt < 0) {
      EXPECT_EQ(UsbContactNote(), QString());
      continue;
    }
    EXPECT_TRUE(named) << "not named stuck by " << c.stuckAt << " ms";
    EXPECT_TRUE(free) << "not free by " << c.freeAt << " ms";
  }
  s.bStartPhase = s.bRaceReleased = false;
}

// A busy program: the box's frames wait for the main thread, which takes them in together long
// after the reader stamped them. They are judged by the reader's stamps: a car lapping alone
// every 2,1 s is no stuck contact, and each crossing counts, timed, at its stamp.
TEST_F(UsbTest, FramesABusyProgramTakesInTogetherAreJudgedByTheirStamps) {
  Live().bDebug = false;
  b.iMode = kUsbContacts;
  SettingsRecord& s = Live();
  s.dDeadTime = 0.3;
  s.bStartPhase = s.bRaceReleased = true;
  const Ticks start = GetExactSeconds();
  int64_t taken = frmComPort().MSComm3.readerTaken();
  for (int k = 0; k < 6; ++k) {
    time->advanceMs(2100);
    box.send("1A\r");
    taken += 3;
    for (int i = 0; i < 2000 && frmComPort().MSComm3.readerTaken() < taken; ++i) ::usleep(1000);
    ASSERT_EQ(frmComPort().MSComm3.readerTaken(), taken);
  }
  EXPECT_EQ(calls, QStringList{});  // read and stamped, none taken in yet
  pumpEvents(50);
  time->advanceMs(600);
  EXPECT_EQ(UsbContactNote(), QString());
  ASSERT_EQ(calls, QStringList(6, QStringLiteral("CarEvent(1,0)")));
  EXPECT_EQ(verdicts, QStringList(6, QStringLiteral("ok(1,0)")));
  EXPECT_EQ(timed, std::vector<bool>(6, true));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(stamps[static_cast<size_t>(k)] - start, (k + 1) * 2100 * kTicksPerMs);
  s.bStartPhase = s.bRaceReleased = false;
}

// A box that goes away while a contact is stuck: the contact is still stuck when the box is
// back and sends on, and counts nothing; quiet, it is free, and the car counts again.
TEST_F(UsbTest, AContactStuckWhenTheBoxWentAwayStaysStuckOnceItIsBack) {
  Live().bDebug = false;
  b.iMode = kUsbContacts;
  auto stuckFor = [&](int ms) {
    for (int t = 0; t < ms; t += 2) {
      TK_USBAuswerten("1A\r");
      time->advanceMs(2);
    }
  };
  TK_USBAuswerten("1A\r");
  time->advanceMs(2000);
  stuckFor(1000);
  frmComPort().MSComm3.close();
  UsbBoxWentAway();
  time->advanceMs(3000);
  EXPECT_FALSE(UsbContactNote().isEmpty());
  ASSERT_EQ(frmComPort().MSComm3.open(4), 0);
  stuckFor(2000);
  EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(1,0)"}));
  time->advanceMs(1000);
  EXPECT_EQ(UsbContactNote(), QString());
  TK_USBAuswerten("1A\r");
  ASSERT_EQ(timed.size(), 3u);
  EXPECT_FALSE(timed[2]);
}

// A box that misses start-up's ping (still starting) is asked again every two seconds, also
// while the message is open, and answering then it is the lap source with its kind's mode and
// the lamps as the race stands; its frames count on their lanes.
TEST_F(UsbTest, ABoxThatAnswersOnlyTheSecondPingIsTheLapSourceWithItsModeAndLamps) {
  struct Case {
    const char* name;
    QByteArray answer;
    int16_t kind;  // in the settings, and once it answered
    int16_t mode;
    QByteArray written;  // after the second ping
    QByteArray frames;
    QStringList calls;
  } cases[] = {
      {"the microcontroller box",
       "VEROZEZ\r",
       kUsbMicroBox,
       kUsbContacts,
       "v.kj",
       "1A\r2A\r",
       {"CarEvent(1,0)", "CarEvent(2,0)"}},
      {"the USB box",
       "TKUSB_OK\r",
       kUsbFirstGeneration,
       kUsbHolePosition,
       "0>2.kj",
       "1A\r1B\r",
       {"CarEvent(1,1)", "CarEvent(2,1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetUsbParser();
    calls.clear();
    b.iHardwareKind = c.kind;
    b.iMode = c.mode;
    b.bConnected = true;
    box.on('-', "");
    box.take();
    EXPECT_FALSE(PingUsbBox(2));
    TellUsbBoxMissing();
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("Keine Talmeko USB BOX gefunden!")));
    b.bConnected = false;
    AwaitLateUsbHandshake();
    EXPECT_EQ(written(1), QByteArray("-"));
    box.on('-', c.answer);
    time->advanceMs(2000);  // asked again
    ASSERT_TRUE(waitFor([&] { return b.bAlive; }));
    EXPECT_EQ(written(1 + static_cast<int>(c.written.size())), "-" + c.written);
    EXPECT_TRUE(b.bConnected);
    EXPECT_EQ(b.iHardwareKind, c.kind);
    EXPECT_EQ(b.iMode, c.mode);
    EXPECT_TRUE(b.bTrafficLight);
    deliver(c.frames);
    EXPECT_EQ(calls, c.calls);
    time->advanceMs(4000);  // answered: not asked again
    EXPECT_EQ(written(0), QByteArray());
  }
}

// A time race's end: a crossing the box's reader stamped before it counts before the race
// ends, however late the program would have come to it on its own.
TEST_F(UsbTest, ACrossingStampedBeforeATimeRacesEndCountsBeforeItEnds) {
  SetTimingOutputs(&frmComPort());
  SettingsRecord& s = Live();
  b.iMode = kUsbContacts;
  s.iRaceType = 1;
  s.dRaceDuration = 16;
  s.dRaceStartTime = TicksToSeconds(GetExactSeconds());
  const Ticks end = GetExactSeconds() + 16 * kTicksPerSecond;
  s.bStartPhase = s.bRaceReleased = true;
  bool clockRan = false;
  RaceEntry().CarEventAt = [&](int16_t i, Ticks t, int16_t k, bool) {
    calls << QStringLiteral("CarEvent(%1,%2)").arg(i).arg(k);
    stamps.push_back(t);
    clockRan = s.bRaceClockRunning;
  };
  RaceEntry().CarEventAwaitingVerdict = RaceEntry().CarEventAt;
  StartRaceClock();
  time->advanceMs(15990);
  ASSERT_TRUE(s.bRaceClockRunning);
  const int64_t before = frmComPort().MSComm3.readerTaken();
  box.send("1A\r");
  // Read and stamped, not yet taken by the program (it has not let its events run).
  for (int i = 0; i < 2000 && frmComPort().MSComm3.readerTaken() < before + 3; ++i) ::usleep(1000);
  ASSERT_EQ(frmComPort().MSComm3.readerTaken(), before + 3);
  // The end, the crossing's verdict (its contact quiet half a second) and the tick that ends
  // the race.
  time->advanceMs(800);
  EXPECT_FALSE(s.bRaceClockRunning);
  pumpEvents(50);
  ASSERT_EQ(calls, QStringList{"CarEvent(1,0)"});
  EXPECT_LT(stamps[0], end);
  EXPECT_TRUE(clockRan) << "the race had ended before the crossing came in";
  SetTimingOutputs(nullptr);
}

// Across a time race's end: the clock stands at the end until the crossings before it are judged.
// A car 300 ms before it counts, timed; a contact that sticks 200 ms before it ends a lap that
// counts, untimed, and its repeats after the end count nothing. A crossing still waiting for its
// verdict when the race pauses counts before the pause, untimed.
TEST_F(UsbTest, ACrossingWaitingForItsVerdictCountsBeforeTheEndOrAPauseUntimed) {
  SetTimingOutputs(&frmComPort());
  SettingsRecord& s = Live();
  Live().bDebug = false;
  b.iMode = kUsbContacts;
  s.iRaceType = 1;
  s.dRaceDuration = 16;
  s.dRaceStartTime = TicksToSeconds(GetExactSeconds());
  const Ticks end = GetExactSeconds() + 16 * kTicksPerSecond;
  s.bStartPhase = s.bRaceReleased = true;
  bool clockRan = true;
  RaceEntry().CarEventAt = [&](int16_t i, Ticks t, int16_t k, bool bTimed) {
    calls << QStringLiteral("CarEvent(%1,%2)").arg(i).arg(k);
    stamps.push_back(t);
    timed.push_back(bTimed);
    clockRan = clockRan && s.bRaceClockRunning;
  };
  RaceEntry().CarEventAwaitingVerdict = RaceEntry().CarEventAt;
  StartRaceClock();
  time->advanceMs(15700);
  TK_USBAuswerten("2A\r");
  time->advanceMs(100);
  for (int ms = 0; ms < 1500; ms += 2) {
    TK_USBAuswerten("1A\r");
    time->advanceMs(2);
  }
  EXPECT_FALSE(s.bRaceClockRunning);
  ASSERT_EQ(calls, (QStringList{"CarEvent(2,0)", "CarEvent(1,0)"}));
  EXPECT_LT(stamps[1], end);
  EXPECT_EQ(timed, (std::vector<bool>{true, false}));
  EXPECT_TRUE(clockRan) << "the race had ended before the crossing came in";
  StopRaceClock();

  ResetUsbParser();
  calls.clear();
  timed.clear();
  stamps.clear();
  verdicts.clear();
  s.iRaceType = 0;
  s.bStartPhase = s.bRaceReleased = true;
  s.bPauseActive = false;
  time->advanceMs(2000);
  TK_USBAuswerten("2A\r");
  time->advanceMs(100);
  // Shown at once; its verdict is half a second away.
  EXPECT_EQ(calls, QStringList{"CarEvent(2,0)"});
  EXPECT_EQ(verdicts, QStringList{});
  frmComPort().TakeInHeldLaps();
  EXPECT_EQ(verdicts, QStringList{"untimed(2,0)"});
  EXPECT_EQ(timed, std::vector<bool>{false});
  time->advanceMs(1000);
  EXPECT_EQ(calls.size(), 1);
  s.bStartPhase = s.bRaceReleased = false;
  SetTimingOutputs(nullptr);
}

TEST_F(UsbTest, TheButtonTogglesThePauseAtMostOncePerHalfSecond) {
  SettingsRecord& s = Live();
  s.bStartPhase = true;
  s.bRaceReleased = true;
  deliver("RC2\r");
  time->advance(kTicksPerSecond / 2 - 1);
  deliver("RC2\r");
  EXPECT_EQ(calls, QStringList{"PauseStart"});
  time->advance(1);
  deliver("RC2\r");
  EXPECT_EQ(calls, (QStringList{"PauseStart", "PauseStopp"}));
  EXPECT_EQ(SecondsToTicks(s.dLastButtonTime), GetExactSeconds());
}

TEST_F(UsbTest, Senders) {
  SetUsbOutput(0, true);  // before the handshake: no outputs
  EXPECT_EQ(written(0), QByteArray());
  b.iOutputCount = 9;
  SetUsbOutput(0, true);
  EXPECT_EQ(written(9), QByteArray("ABCDEFGHI"));
  SetUsbOutput(0, false);
  EXPECT_EQ(written(9), QByteArray("abcdefghi"));
  SetUsbOutput(3, false);
  SetUsbOutput(9, true);
  SetUsbOutput(10, true);
  SetUsbOutput(-1, true);
  EXPECT_EQ(written(2), QByteArray("cI"));
  SetUsbBoxMode(7);
  EXPECT_EQ(written(1), QByteArray("0"));
  EXPECT_EQ(b.iMode, 7);
  SetUsbBoxMode(0);
  EXPECT_EQ(written(3), QByteArray("0>0"));
  ResetUsbStartLamps();
  UsbAllLanesOn();
  UsbAllLanesOff();
  SetUsbGoLamp(true);
  SetUsbGoLamp(false);
  SetUsbPauseLamp(true);
  SetUsbPauseLamp(false);
  RequestUsbVersion();
  SendUsbInit();
  EXPECT_EQ(written(9), QByteArray(".,;JjKkv="));
  // The engine's outputs reach the box through the form too.
  frmComPort().SetUsbGoLamp(true);
  EXPECT_EQ(written(1), QByteArray("J"));
}

TEST_F(UsbTest, PingWaitsItsSecondsAndTheAnswerArrivesInsideTheWait) {
  struct Case {
    int16_t seconds;
    int waited;
  };
  for (const Case& c : {Case{0, 2}, Case{-3, 2}, Case{5, 5}}) {
    const Ticks start = GetExactSeconds();
    b.bAlive = true;
    EXPECT_FALSE(PingUsbBox(c.seconds));
    EXPECT_EQ(GetExactSeconds() - start, c.waited * kTicksPerSecond);
    EXPECT_EQ(written(1), QByteArray("-"));
  }
  b.iMode = 3;
  box.on('-', "TKUSB_OK\r");
  EXPECT_TRUE(PingUsbBox(2));
  EXPECT_EQ(written(4), QByteArray("-0>3"));
}

TEST_F(UsbTest, TheBoxGoesOnSendingWhileAHandlerWaits) {
  // The microcontroller box: its version asks for a query, which waits a second; the name and
  // a lap that arrive meanwhile are handled inside that wait.
  box.on('v', "V1.2\r");
  box.on('?', "Bremmelsdorf\r2A\r");
  deliver("VEROZEZ\r");
  ASSERT_TRUE(waitFor([&] { return calls.size() == 1; }));
  EXPECT_EQ(calls, QStringList{"CarEvent(2,0)"});
  EXPECT_EQ(b.sVersion, QStringLiteral("V1.2"));
  EXPECT_EQ(written(2), QByteArray("v?"));
}

TEST_F(UsbTest, OpeningThePort) {
  // Open already: 8005, nothing written, no longer connected.
  b.bConnected = true;
  EXPECT_EQ(OpenUsbBoxPort(0), QStringLiteral("8005"));
  EXPECT_FALSE(b.bConnected);
  EXPECT_EQ(written(0), QByteArray());
  // A port that does not exist: 8002; the mode names are there all the same.
  frmComPort().MSComm3.close();
  b.aModeNames = {};
  EXPECT_EQ(OpenUsbBoxPort(9), QStringLiteral("8002"));
  EXPECT_EQ(b.aModeNames[0], QStringLiteral("kein Modus"));
  EXPECT_EQ(b.aModeNames[3], QStringLiteral("PRO-X Lochzählung"));
  EXPECT_EQ(b.aModeNames[4], QStringLiteral("Kontakt Modus"));
  // Open and identify: "=" then "v".
  OpenUsbBoxAndIdentify();
  EXPECT_EQ(written(2), QByteArray("=v"));
  EXPECT_EQ(frmComPort().MSComm3.serial().baudRate(), 9600);
}

TEST_F(UsbTest, TheBoxStuttersTrackPowerInTheOppositePhase) {
  b.bAlive = true;
  Live().iComPort2Mode = 10;
  Live().tTrackPower.dStutterFactor = 0.5;
  frmComPort().InitTimerBahnStrom(1, true, 300);
  EXPECT_EQ(written(1), QByteArray("a"));
  time->advanceMs(299);
  EXPECT_EQ(written(0), QByteArray());
  time->advanceMs(1);
  EXPECT_EQ(written(1), QByteArray("A"));
  time->advanceMs(149);
  EXPECT_EQ(written(0), QByteArray());
  time->advanceMs(1);
  EXPECT_EQ(written(1), QByteArray("a"));
  frmComPort().InitTimerBahnStrom(1, false, 0);
  EXPECT_EQ(written(1), QByteArray("a"));
}

// The outputs a box gets when it comes back, as the race stands: start lamps while they
// count down, the pause and go lamps, and the power: all lanes through the box in any
// track-power mode, single lanes and the cut after the finish in the box's own.
TEST_F(UsbTest, TheOutputsAsTheRaceStands) {
  struct Row {
    const char* name;
    std::function<void(SettingsRecord&)> race;
    QByteArray sent;
  };
  const std::vector<Row> rows = {
      {"no race, no track power", [](SettingsRecord&) {}, ".kj"},
      {"no race, power through the box", [](SettingsRecord& s) { s.iComPort2Mode = 10; }, ",.kj"},
      {"three start lamps lit",
       [](SettingsRecord& s) {
         s.iComPort2Mode = 10;
         s.bStartPhase = true;
         s.iStartLampCount = 3;
       },
       ",.IHGkj"},
      {"released: a false-start lane, a finished lane, a stuttering lane in its cut",
       [](SettingsRecord& s) {
         s.iComPort2Mode = 10;
         s.bStartPhase = s.bRaceReleased = true;
         s.tTrackPower.aLanePowerCut[2] = true;
         s.tTrackPower.bPowerOffAtFinish = true;
         gLanes[3].bFinished = true;
         frmComPort().TimerBahnStromPause[4].setEnabled(true);
       },
       ",.kJBCD"},
      {"paused with the power cut",
       [](SettingsRecord& s) {
         s.iComPort2Mode = 10;
         s.bStartPhase = s.bRaceReleased = s.bPauseActive = true;
         s.tTrackPower.bPausePowerOff = true;
         s.tTrackPower.aLanePowerCut[1] = true;
       },
       ".Kj;"},
      {"paused, the second port's lines switch single lanes",
       [](SettingsRecord& s) {
         s.iComPort2Mode = 3;
         s.bStartPhase = s.bRaceReleased = s.bPauseActive = true;
         s.tTrackPower.aLanePowerCut[1] = true;
       },
       ",.Kj"},
      {"the master switch",
       [](SettingsRecord& s) {
         s.iComPort2Mode = 3;
         MainModel().chkBSMaster = true;
       },
       ".kj;"},
      {"the cut after the finish",
       [](SettingsRecord& s) {
         s.iComPort2Mode = 10;
         s.tTrackPower.bPowerOffAtFinish = s.tTrackPower.bFinishPowerOffRunning = true;
       },
       ".kj;"},
      {"no start light on the box",
       [this](SettingsRecord& s) {
         b.bTrafficLight = false;
         s.bStartPhase = s.bRaceReleased = s.bPauseActive = true;
       },
       "K"},
  };
  const SettingsRecord idle = Live();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ResetRaceEngine();
    Live() = idle;
    for (auto& t : frmComPort().TimerBahnStromPause) t.setEnabled(false);
    b.bTrafficLight = true;
    b.iStartLampBase = 10;
    r.race(Live());
    SendUsbOutputsNow();
    EXPECT_EQ(written(static_cast<int>(r.sent.size())), r.sent);
  }
}

}  // namespace
