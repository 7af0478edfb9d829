// The link through a real QSerialPort on pseudo-terminals, with a simulated control unit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <termios.h>
#include <thread>

#include "controlunit/cucommands.h"
#include "controlunit/cudialog.h"
#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "controlunit/cuservice.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/start.h"
#include "race/state.h"
#include "timing/bytereader.h"
#include "tests/controlunit/fakeport.h"
#include "tests/controlunit/ptytest.h"
#include "tests/controlunit/timedunit.h"
#include "ui/msgbox2.h"

namespace {

using Laps = std::vector<int>;

QByteArray Frame(const QString& text) { return (text + QLatin1Char('$')).toLatin1(); }

const QString kLostCu = QStringLiteral(
    "CU Carrera nicht vorhanden!\r\nBitte Comport prüfen und ggf. zuweisen bzw. "
    "anschliessen\r\nNochmal versuchen?");
const QString kLostDrz = QStringLiteral(
    "DRZ Carrera nicht vorhanden!\r\nBitte Comport prüfen und ggf. zuweisen bzw. "
    "anschliessen\r\nNochmal versuchen?");

class CuLink : public PtyTest {};

TEST_F(CuLink, OpensWithTheLineSettingsAndPollsEvery100msAnsweredOrNot) {
  CuSimulator& unit = addUnit(4);
  ASSERT_EQ(OpenControlUnitPort(4, MSCommDRZ(), true), 0);
  settle();
  termios t{};
  ASSERT_EQ(::tcgetattr(unit.masterFd(), &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  // No flow control: a stray XOFF byte must not stop the polls.
  EXPECT_FALSE(t.c_iflag & IXON);
  EXPECT_FALSE(t.c_iflag & IXOFF);
  EXPECT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("DRZ Carrera"));
  EXPECT_EQ(ports.closedFirstPort, QList<int>{4});

  // Polled from the open on, though nothing answers yet: a unit switched on later is heard.
  advanceMs(1000);
  EXPECT_TRUE(Timer1DRZ().running());
  EXPECT_EQ(unit.polls, 11);
  EXPECT_EQ(unit.received, QByteArray("\"?").repeated(11));

  // The unit answers: the polls go on at the same pace.
  unit.idle = Frame(CuTest::status("999999", '0'));
  for (int i = 1; i <= 5; ++i) {
    advanceMs(100);
    EXPECT_EQ(unit.polls, 11 + i);
  }
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_EQ(s().iControlUnitKind, 1);
}

// The unit pulled out while it is polled: the port's read fails and the port is closed after
// the port's own notification has returned; the unit is asked about once 10 s have passed
// without a character, and the program goes on.
TEST_F(CuLink, AUnitPulledOutClosesThePortAndIsAskedAbout) {
  prompts->answer(mb2::kNo);
  int port = 0;
  for (const int pullMs : {1500, 4000, 8000}) {
    SCOPED_TRACE(pullMs);
    prompts->clear();
    prompts->answer(mb2::kNo);
    CuSimulator& unit = addUnit(++port);
    const Ticks opened = time->now();
    ASSERT_EQ(OpenControlUnitPort(static_cast<int16_t>(port), MSCommDRZ(), true), 0);
    advanceMs(pullMs);
    const int polls = unit.polls;
    EXPECT_GE(polls, pullMs / 100);
    unit.pullOut();
    advanceMs(500);
    EXPECT_FALSE(MSCommDRZ().isOpen());
    EXPECT_TRUE(prompts->asked().empty());
    while (prompts->asked().empty() && time->now() - opened < 20 * kTicksPerSecond) advanceMs(10);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked().front().text, kLostDrz);
    EXPECT_EQ(time->now() - opened, 10 * kTicksPerSecond);
    EXPECT_FALSE(s().bControlUnit);
  }
}

// A unit pulled out may show first as a poll that cannot be written: the port is closed and
// opened again by the polls; a unit that answers again is no lost unit.
TEST_F(CuLink, AWriteThatFailsIsAPullNotALostUnit) {
  FakeCuPort port;
  SetCuPort(&port);
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  const QByteArray status = Frame(CuTest::status("999999", '0'));
  for (int t = 0; t < 20000; t += 100) {
    port.failWrites = t >= 2000 && t < 2500;
    if (t == 2100) {
      EXPECT_FALSE(port.isOpen());
    }
    if (port.isOpen() && !port.failWrites) MSCommDRZ_OnComm(status);
    advanceMs(100);
  }
  EXPECT_TRUE(port.isOpen());
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(s().bControlUnit);
  SetCuPort(nullptr);
}

TEST_F(CuLink, LapFramesThroughThePortCountOnceEach) {
  CuSimulator& unit = addUnit(2);
  const QString status1 = CuTest::status("99999A", '0');  // "A" is no fuel level
  QString withJ = lap('5', "00000002");
  withJ.insert(6, QLatin1Char('J'));
  for (const QString& f :
       {lap('3', "00000001"), lap('3', "00000001"), status1, lap('3', "00000001"),
        QStringLiteral("?3000#") + lap('4', "00000002"), withJ, lap('9', "00000003"),
        lap('0', "00000003"), lap('3', "00000004"), lap('6', "00000004", '2')}) {
    unit.answers.push_back(Frame(f));
  }
  unit.idle = Frame(lap('6', "00000004", '2'));  // the unit repeats its last lap frame
  ASSERT_EQ(OpenControlUnitPort(2, MSCommDRZ(), true), 0);
  // Crossings around a light at rest: the unit races, and what it sent first waits until its
  // clock is mapped (no later status frame here: the longest wait).
  advanceMs(12000);
  EXPECT_EQ(laps, Laps({3, 4, 5, 3}));
  EXPECT_EQ(lane(6).dTankPercent, 100);
}

TEST_F(CuLink, AutoDetectFindsTheUnitBehindTwoSilentPorts) {
  CuSimulator& first = addUnit(1);
  CuSimulator& second = addUnit(2);
  CuSimulator& unit = addUnit(3);
  unit.idle = Frame(CuTest::status("??????", '0'));
  // The system lists port 2 twice and the free ports repeat 2 and 1: each is tried once.
  ports.system = {first.slavePath(), second.slavePath(), second.slavePath()};
  ports.free = {"3", "2", "1", ""};
  s().iLaneCount = 4;
  s().iDisplayType = 0;
  s().iSensorMode = 2;
  s().tPitStop.bTopSpeed = true;
  gUsbBox[1].bConnected = true;
  const Ticks started = time->now();
  EXPECT_EQ(DRZAutoDetect(0), 3);
  EXPECT_EQ(time->now() - started, 3 * kTicksPerSecond);
  EXPECT_EQ(first.received, QByteArray("\"?\"?"));
  EXPECT_EQ(second.received, QByteArray("\"?\"?"));
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_EQ(s().iLaneCount, 8);
  EXPECT_TRUE(s().tPitStop.bPitStopHardware);
  EXPECT_EQ(s().iDisplayType, 1);
  EXPECT_FALSE(s().tPitStop.bTopSpeed);
  EXPECT_EQ(s().iSensorMode, 0);
  EXPECT_FALSE(gUsbBox[1].bConnected);
  EXPECT_EQ(MSCommDRZ().portNumber(), 3);
  EXPECT_TRUE(MSCommDRZ().isOpen());
}

TEST_F(CuLink, AutoDetectOverSilentPortsOrNoneFindsNothing) {
  addUnit(5);
  s().iLaneCount = 4;
  EXPECT_EQ(DRZAutoDetect(5), 0);
  EXPECT_FALSE(s().bControlUnit);
  EXPECT_EQ(s().iLaneCount, 4);
  // The last candidate stays open with the link's settings.
  EXPECT_TRUE(MSCommDRZ().isOpen());
  ports.free = {""};
  ports.system.clear();
  const Ticks started = time->now();
  EXPECT_EQ(DRZAutoDetect(0), 0);
  EXPECT_EQ(time->now(), started);
  // A port number without a device is skipped at once.
  EXPECT_EQ(DRZAutoDetect(7), 0);
  EXPECT_EQ(time->now(), started);
}

TEST_F(CuLink, AutoDetectIsNotEnteredTwice) {
  CuSimulator& unit = addUnit(1);
  int nested = -1;
  unit.idle = Frame(CuTest::status("??????", '0'));
  prompts->onAsk = nullptr;
  SetCuLapListener(nullptr);
  // A second search started from an event during the probe returns at once.
  ProgramTimer probe([&nested] { nested = DRZAutoDetect(1); });
  probe.setInterval(500);
  EXPECT_EQ(DRZAutoDetect(1), 1);
  EXPECT_EQ(nested, 0);
}

// A port search probes a unit that shows its start light, its lights-out or a crossing: it is
// found, but nothing it sends is a lap source's frame until it is chosen. No race starts, no
// lamp lights, nothing counts, and its port is closed and polled no more after the probe.
TEST_F(CuLink, AProbedUnitStartsAndCountsNothing) {
  const struct {
    char light;
    bool crossing;
  } cases[] = {{'7', false}, {'4', false}, {'1', false}, {'7', true}};
  int16_t port = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("light ") + c.light + (c.crossing ? " with a crossing" : ""));
    CuSimulator& unit = addUnit(++port);
    unit.idle = Frame(CuTest::status("??????", QLatin1Char(c.light)));
    if (c.crossing) {
      unit.answers.push_back(Frame(CuTest::lapAt(QLatin1Char('1'), 1000)));
      unit.answers.push_back(Frame(CuTest::lapAt(QLatin1Char('1'), 3600)));
    }
    laps.clear();
    SetFunctionButton(0, true);
    EXPECT_EQ(DRZAutoDetect(port, true), port);
    EXPECT_TRUE(s().bControlUnit);
    // Named by its status frames (the probe's polls heard crossings only otherwise).
    if (!c.crossing) {
      EXPECT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("CU Carrera"));
    }
    EXPECT_FALSE(MSCommDRZ().isOpen());
    const int polls = unit.polls;
    advanceMs(3000);
    EXPECT_EQ(unit.polls, polls) << "polled after the probe";
    EXPECT_FALSE(gControlUnit[1].bRaceActive);
    EXPECT_FALSE(s().bStartPhase);
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_FALSE(MainModel().ampel.bVisible);
    EXPECT_TRUE(MainModel().CmdF[0].bEnabled);
    EXPECT_TRUE(laps.empty());
    EXPECT_TRUE(prompts->asked().empty());
  }
}

TEST_F(CuLink, WatchdogReportsAnOpenPortThatNeverAnswers) {
  CuSimulator& unit = addUnit(1);
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  prompts->answer(mb2::kNo);
  // While the question is open the status bar says the link is down.
  int redrawsAsked = -1;
  prompts->onAsk = [&](const PromptRequest&) {
    EXPECT_TRUE(gControlUnit[1].bLinkDown);
    redrawsAsked = fakes.log.count("SetStatusBar");
  };
  advanceMs(9990, 100);
  EXPECT_TRUE(prompts->asked().empty());
  // Polled all the while: the poll at the open and one every 100 ms.
  EXPECT_EQ(unit.polls, 100);
  advanceMs(10);
  ASSERT_EQ(prompts->asked().size(), 1u);
  const PromptRequest& q = prompts->asked().front();
  EXPECT_EQ(q.kind, PromptKind::MsgBox2);
  EXPECT_EQ(q.text, kLostDrz);
  EXPECT_EQ(q.style, 4);
  EXPECT_EQ(q.title, QStringLiteral("Talmeko"));
  EXPECT_FALSE(s().bControlUnit);
  EXPECT_FALSE(Timer1DRZ().running());
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  EXPECT_EQ(redrawsAsked, 1);
  EXPECT_EQ(fakes.log.count("SetStatusBar"), 2);
  EXPECT_TRUE(gControlUnit[1].bLinkDown);
  advanceMs(30000, 1000);
  EXPECT_EQ(prompts->asked().size(), 1u);
}

// A program starved of time (a busy machine) sends no poll for 12 s, and its watchdog comes
// before its next poll: that silence was the program's. The unit, polled again, answers, and
// nobody asks about it.
TEST_F(CuLink, AProgramStarvedOfTimeTakesNotItsOwnSilenceForTheUnits) {
  CuSimulator& unit = addUnit(1);
  unit.idle = Frame(CuTest::status("999999", '0'));
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(3000, 100);
  ASSERT_TRUE(s().bControlUnit);
  Timer1DRZ().setInterval(60000);
  advanceMs(12000, 100);
  Timer1DRZ().setInterval(kCuPollMs);
  advanceMs(5000, 100);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_TRUE(Timer_OUT1DRZ().running());
}

TEST_F(CuLink, WatchdogLeavesALiveUnitAloneAndReportsOneThatFallsSilent) {
  CuSimulator& unit = addUnit(1);
  // Every poll gets a new status frame, as a running unit sends them.
  for (int i = 0; i < 200; ++i)
    unit.answers.push_back(Frame(CuTest::status(QString::number(i % 10), '0')));
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(19000, 100);
  EXPECT_TRUE(prompts->asked().empty());
  // The script is used up: the unit falls silent and is reported, with Yes polling again.
  prompts->answer(mb2::kYes);
  advanceMs(20000, 100);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked().front().text, kLostCu);
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_TRUE(Timer1DRZ().running());
  EXPECT_TRUE(Timer_OUT1DRZ().running());
  EXPECT_GE(fakes.log.count("SetStatusBar"), 2);
}

// The unit pulled out while its question is open: no second question over the first, and
// after "Nein" none at all, until the user connects again.
TEST_F(CuLink, OneQuestionAtATimeAndNeinStopsAskingUntilTheUserConnects) {
  CuSimulator& unit = addUnit(1);
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  bool pulled = false;
  prompts->onAsk = [&](const PromptRequest&) {
    if (pulled) return;
    pulled = true;
    // The box is open for 25 s; 1 s in, the unit is pulled out.
    advanceMs(1000, 100);
    unit.pullOut();
    advanceMs(24000, 100);
  };
  prompts->answer(mb2::kNo);
  advanceMs(10100, 100);
  ASSERT_TRUE(pulled);
  EXPECT_EQ(prompts->asked().size(), 1u);
  EXPECT_FALSE(MSCommDRZ().isOpen());
  // Commands and the debug panel still write to the closed port: no question.
  frmDRZ::cmdSBefehl_Click();
  advanceMs(60000, 1000);
  EXPECT_EQ(prompts->asked().size(), 1u);
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  // The user connects again (the wizard, the options): a unit that does not answer is asked
  // about once more.
  prompts->answer(mb2::kNo);
  CuSimulator& back = replug(1);
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(10100, 100);
  EXPECT_EQ(prompts->asked().size(), 2u);
  advanceMs(30000, 1000);
  EXPECT_EQ(prompts->asked().size(), 2u);
  // The unit speaks again: it is polled and watched, and asked about when it falls silent.
  back.idle = Frame(CuTest::status("999999", '0'));
  back.send(back.idle);
  advanceMs(5000, 100);
  EXPECT_TRUE(Timer1DRZ().running());
  EXPECT_FALSE(gControlUnit[1].bLinkDown);
  EXPECT_EQ(prompts->asked().size(), 2u);
  back.idle.clear();
  prompts->answer(mb2::kNo);
  advanceMs(10100, 100);
  EXPECT_EQ(prompts->asked().size(), 3u);
}

// Connected again (the wizard's OK, start-up) to a unit whose status has not changed: it is
// still named a Control Unit, on the status bar too.
TEST_F(CuLink, AUnitConnectedAgainIsNamedByItsUnchangedStatusFrames) {
  CuSimulator& unit = addUnit(1);
  unit.idle = Frame(CuTest::status("999999", '0'));
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(1000, 100);
  ASSERT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("CU Carrera"));
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  const int redraws = fakes.log.count("SetStatusBar");
  advanceMs(1000, 100);
  EXPECT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("CU Carrera"));
  EXPECT_EQ(s().iControlUnitKind, 1);
  EXPECT_GT(fakes.log.count("SetStatusBar"), redraws);
}

TEST_F(CuLink, WatchdogReportsAClosedPortTenSecondsAfterASend) {
  EXPECT_NE(OpenControlUnitPort(6, MSCommDRZ(), true), 0);  // no device behind port 6
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  frmDRZ::cmdSBefehl_Click();
  EXPECT_TRUE(Timer_OUT1DRZ().running());
  // A further send does not restart the countdown.
  advanceMs(5000);
  frmDRZ::cmdSBefehl_Click();
  prompts->answer(mb2::kYes);
  advanceMs(5000);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked().front().text, kLostDrz);
  // Yes: polling again; the port still cannot open, so every poll re-arms the watchdog.
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_TRUE(Timer1DRZ().running());
}

TEST_F(CuLink, DebugPanelSendsAndSendsAlways) {
  CuSimulator& unit = addUnit(5);
  Drz().txtSende = QStringLiteral("  \"J60921$ ");
  frmDRZ::cmdPort_Click();  // port "5"
  settle();
  EXPECT_EQ(unit.received, QByteArray("\"?"));
  frmDRZ::cmdSBefehl_Click();
  settle();
  EXPECT_EQ(unit.received, QByteArray("\"?\"J60921$"));
  frmDRZ::Check1_Click(true);
  advanceMs(200);
  EXPECT_EQ(unit.commands.size(), 5);
  EXPECT_NE(Drz().sCaption, QStringLiteral("DRZ"));
  frmDRZ::Check1_Click(false);
  advanceMs(200);
  EXPECT_EQ(unit.commands.size(), 5);
}

// A unit on a track: the cars cross the line at their own pace on the unit's clock, each
// crossing is reported on the next two polls (the unit repeats a timer frame), status frames
// with the start light in between.
class Track {
 public:
  // clockMs: the unit's clock as the track begins.
  Track(CuSimulator& unit, int cars, std::function<int64_t()> lapMs, int64_t clockMs = 100000)
      : cars_(cars), lapMs_(std::move(lapMs)), origin_(CurrentTimeBackend().now()), base_(clockMs) {
    unit.onPoll = [this] { return answer(); };
  }
  char light = '0';
  // When set, the light as the unit answers (in place of light).
  std::function<char()> lightNow;
  // A unit switched off takes no poll; one that misses polls answers every n-th only.
  bool on = true;
  int answerEvery = 1;
  // Frames sent in place of the next answers (line noise), the script going on after them.
  std::deque<QByteArray> extra;
  // Status frames that differ each time (as fuel levels change while cars drive).
  bool changingStatus = false;
  // The cars start lapping, or stop; the first crosses firstMs after the go, the next 250 ms
  // apart.
  void go(bool on = true, int firstMs = 250) {
    running_ = on;
    for (int car = 1; on && car <= cars_; ++car) next_[car] = clock() + firstMs + 250 * (car - 1);
  }
  // Each car's crossings, in the unit's ms, and when they were, in ms after the track began.
  std::map<int, std::vector<int64_t>> stamps;
  std::map<int, std::vector<int64_t>> realMs;
  // By car, the index in stamps of its first crossing after the unit restarted.
  std::map<int, size_t> restarts;

  // The unit's clock, in ms.
  int64_t clock() const { return base_ + (CurrentTimeBackend().now() - origin_) / kTicksPerMs; }

  // The unit plugged back on another terminal: it goes on where it was, with what it held.
  void attach(CuSimulator& unit) {
    unit.onPoll = [this] { return answer(); };
  }
  // The unit switched off and on: its clock starts again near 0 and what it held is lost (or,
  // reset without losing anything, kept with its old stamps); the cars lap on.
  void restartClock(bool keepHeld = false) {
    queueCrossings();
    // The one already sent once reached the program before the unit went.
    if (!keepHeld && repeats_ > 0) queue_.erase(queue_.begin());
    for (const Held& h : queue_) {
      if (keepHeld) break;
      std::vector<int64_t>& st = stamps[h.car];
      std::vector<int64_t>& real = realMs[h.car];
      const auto at = std::find(st.begin(), st.end(), h.stamp);
      real.erase(real.begin() + (at - st.begin()));
      st.erase(at);
    }
    if (!keepHeld) queue_.clear();
    repeats_ = 0;
    const int64_t delta = 300 - clock();
    base_ += delta;
    for (auto& [car, next] : next_) next += delta;
    for (int car = 1; car <= cars_; ++car) restarts[car] = stamps[car].size();
  }

 private:
  void queueCrossings() {
    const int64_t now = clock();
    for (int car = 1; running_ && car <= cars_; ++car) {
      for (; next_[car] <= now; next_[car] += lapMs_()) {
        // In the order the cars crossed, across a restart of the clock too.
        const int64_t real = next_[car] - base_;
        const auto at = std::upper_bound(queue_.begin(), queue_.end(), real,
                                         [](int64_t t, const Held& q) { return t < q.real; });
        queue_.insert(at, {car, next_[car], real});
        stamps[car].push_back(next_[car]);
        realMs[car].push_back(real);
      }
    }
  }

  QByteArray answer() {
    if (!on || ++polls_ % answerEvery != 0) return QByteArray();
    if (!extra.empty()) {
      const QByteArray frame = extra.front();
      extra.pop_front();
      return frame;
    }
    queueCrossings();
    if (queue_.empty())
      return Frame(CuTest::status(">>>>>>", QLatin1Char(lightNow ? lightNow() : light), '6',
                                  changingStatus ? polls_ : 0));
    const int car = queue_.front().car;
    const int64_t at = queue_.front().stamp;
    if (++repeats_ == 2) {
      queue_.erase(queue_.begin());
      repeats_ = 0;
    }
    return Frame(CuTest::lapAt(QChar(static_cast<char16_t>('0' + car)), at));
  }

  int cars_;
  std::function<int64_t()> lapMs_;
  Ticks origin_;
  int64_t base_;
  bool running_ = false;
  std::map<int, int64_t> next_;
  struct Held {
    int car;
    int64_t stamp;
    int64_t real;
  };
  std::vector<Held> queue_;
  int repeats_ = 0;
  int polls_ = 0;
};

// A race started and released by the unit's start light, then lapping.
class CuTrack : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    s().iRaceLaps = 10000;
    s().dDeadTime = 0.5;
    prompts->answer(mb2::kYes);
  }
  void TearDown() override {
    SetControlUnitLink(&fakes.controlUnit);
    PtyTest::TearDown();
  }
  void startRace(Track& track, int stepMs) {
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    lights(track, stepMs);
  }
  // The unit's start light from the start button to lights-out; the cars go.
  void lights(Track& track, int stepMs) {
    for (char light : {'0', '1', '2', '3', '4', '5', '6', '7'}) {
      track.light = light;
      advanceMs(500, stepMs);
    }
    ASSERT_TRUE(s().bRaceReleased);
    track.go();
  }
  // Every lap after the first (which runs from the release) is the difference of two stamps.
  void expectLapsFromStamps(Track& track, int cars) {
    std::map<int, std::vector<double>> times;
    for (const auto& g : fakes.screen.inGrid)
      if (!g.redrawOnly && g.laps > 0) times[g.lane].push_back(g.lap);
    for (int car = 1; car <= cars; ++car) {
      const std::vector<int64_t>& st = track.stamps[car];
      ASSERT_GE(times[car].size(), 20u) << car;
      ASSERT_LE(times[car].size() + 1, st.size()) << car;
      for (size_t k = 1; k < times[car].size(); ++k)
        EXPECT_EQ(SecondsToTicks(times[car][k]), (st[k + 1] - st[k]) * kTicksPerMs)
            << "car " << car << " lap " << k + 1;
      EXPECT_EQ(lane(car).iLaps, static_cast<int>(times[car].size()));
    }
  }
  LaneRecord& lane(int i) { return gLanes[i]; }
  ControlUnitService realLink;
};

// With the position tower on, every lap sends the leader's count and polling pauses for it;
// the link stays up because what arrives meanwhile is no silence.
TEST_F(CuTrack, TowerOnForTenMinutesWithALapEverySecondNeitherStallsNorAsks) {
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(49);
  Track track(unit, 3, [&random] { return 900 + static_cast<int64_t>(random() % 300); });
  gControlUnit[1].bPositionTower = true;
  SetControlUnitLink(&realLink);
  startRace(track, 100);
  advanceMs(600000, 100);
  track.go(false);
  advanceMs(3000, 100);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_TRUE(Timer1DRZ().running());
  expectLapsFromStamps(track, 3);
  for (int car = 1; car <= 3; ++car) EXPECT_GE(lane(car).iLaps, 500);
  // The tower shows the leader's count (above 199: 100 and its last two digits).
  int leader = 0;
  for (int car = 1; car <= 3; ++car) leader = std::max<int>(leader, lane(car).iLaps);
  const int shown = leader >= 200 ? 100 + leader % 100 : leader;
  QStringList tower;
  for (const QString& c : unit.commands)
    if (c.startsWith("\"J")) tower << c;
  ASSERT_GE(tower.size(), 200);
  EXPECT_EQ(tower.at(tower.size() - 2), BuildCuCommand(17, 7, shown >> 4, 1));
  EXPECT_EQ(tower.last(), BuildCuCommand(18, 7, shown & 15, 1));
}

// Each answer anywhere from at once to the slowest a unit answers.
TEST_F(CuTrack, LapsAnsweredAfterRandomDelaysAreTheStampsDifferences) {
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(4949);
  unit.answerDelayMs = [&random] { return static_cast<int>(random() % 91); };
  Track track(unit, 3, [&random] { return 1500 + static_cast<int64_t>(random() % 2500); });
  startRace(track, 10);
  advanceMs(60000, 10);
  EXPECT_TRUE(prompts->asked().empty());
  expectLapsFromStamps(track, 3);
}

// The unit's 32-bit clock wraps 8 s into the race: the laps across the wrap are the
// differences of the stamps modulo 2^32, and count as any other.
TEST_F(CuTrack, LapsAcrossTheWrapOfTheUnitsClockAreTheStampsDifferences) {
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(4950);
  Track track(unit, 3, [&random] { return 600 + static_cast<int64_t>(random() % 600); },
              (int64_t{1} << 32) - 12000);
  startRace(track, 10);
  advanceMs(24000, 10);
  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_GT(track.clock(), int64_t{1} << 32);
  expectLapsFromStamps(track, 3);
}

// The unit pulled out mid-race and plugged back 5 s later: it is taken up again without a
// question; the crossings it held come in a burst and are timed by its stamps, none lost. A
// unit that was restarted meanwhile (power cycled, or reset keeping what it held) starts a new
// clock: each car's lap across the restart counts, but has no stamps to time it and never
// becomes a best lap; its length comes from the new clock as the least delayed frame after
// the replug maps it.
class CuReplug : public CuTrack {
 protected:
  void pullAndReplug(bool restarted, bool keepHeld = false, int pullAtMs = 20000, int awayMs = 5000,
                     int cars = 3) {
    CuSimulator& unit = addUnit(3);
    std::mt19937 random(61);
    Track track(unit, cars, [&random] { return 1500 + static_cast<int64_t>(random() % 1000); });
    startRace(track, 10);
    advanceMs(pullAtMs, 10);
    unit.pullOut();
    advanceMs(awayMs / 2, 10);
    if (restarted) track.restartClock(keepHeld);
    advanceMs(awayMs - awayMs / 2, 10);
    track.attach(replug(3));
    advanceMs(25000, 10);
    track.go(false);
    advanceMs(6000, 10);
    EXPECT_TRUE(prompts->asked().empty());
    ASSERT_TRUE(MSCommDRZ().isOpen());
    EXPECT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("CU Carrera"));

    std::map<int, std::vector<double>> times;
    for (const auto& g : fakes.screen.inGrid)
      if (!g.redrawOnly && g.laps > 0) times[g.lane].push_back(g.lap);
    for (int car = 1; car <= cars; ++car) {
      SCOPED_TRACE(car);
      const std::vector<int64_t>& st = track.stamps[car];
      // Every crossing but the first (which ends the lap from the release) is a lap.
      ASSERT_EQ(times[car].size() + 1, st.size());
      EXPECT_EQ(lane(car).iLaps, static_cast<int>(times[car].size()));
      const size_t across = restarted ? track.restarts[car] - 1 : 0;
      const std::vector<int64_t>& real = track.realMs[car];
      double best = times[car][0];
      for (size_t k = 1; k < times[car].size(); ++k) {
        if (restarted && k == across) {
          EXPECT_NEAR(times[car][k], (real[k + 1] - real[k]) / 1000.0, 0.3) << "lap across";
          continue;
        }
        EXPECT_EQ(SecondsToTicks(times[car][k]), (st[k + 1] - st[k]) * kTicksPerMs)
            << "lap " << k + 1;
        best = std::min(best, times[car][k]);
      }
      EXPECT_DOUBLE_EQ(lane(car).dBestLap, best);
    }
  }
};

TEST_F(CuReplug, AUnitThatKeptItsClockTimesWhatItHeldByItsStamps) { pullAndReplug(false); }

TEST_F(CuReplug, AUnitThatRestartedStartsANewClockAndItsLapAcrossIsNoBestLap) {
  pullAndReplug(true);
}

TEST_F(CuReplug, AUnitResetKeepingWhatItHeldCountsEveryCrossing) {
  pullAndReplug(true, true, 15000, 5500);
}

TEST_F(CuReplug, AUnitPowerCycledFifteenSecondsInBackSixSecondsLater) {
  pullAndReplug(true, false, 15000, 6000);
}

// Two cars: the held crossings on the new clock lie seconds apart, yet come in one burst.
TEST_F(CuReplug, TwoCarsPowerCycledFifteenSecondsIn) { pullAndReplug(true, false, 15000, 5500, 2); }

TEST_F(CuReplug, TwoCarsPowerCycledSixteenSecondsIn) { pullAndReplug(true, false, 16000, 5500, 2); }

TEST_F(CuReplug, TwoCarsPowerCycledSeventeenSecondsIn) {
  pullAndReplug(true, false, 17000, 5500, 2);
}

// The unit pulled during its start light, or before it, and back by itself: no question, and
// what it did while away is followed here: its start and its release are the race's, and every
// crossing it held counts, timed by its stamps; the first lap from a release the link did not
// see is no best lap. One that stays away is asked about, and taken up once it is back.
class CuPulledInLight : public CuTrack {
 protected:
  // On the test's clock: the start button at 8 s, a lamp each 500 ms from 8.5 s, lights-out
  // at 11 s.
  void pulled(int pullAt, int backAt, size_t questions = 0) {
    plugged({{pullAt, backAt}}, questions);
  }
  // The unit pulled and plugged back at each pair of times (ms on the test's clock, steps of
  // 10 ms), the lamps' pace and lights-out moved by lightShift ms.
  void plugged(const std::vector<std::pair<int, int>>& away, size_t questions = 0,
               int lightShift = 0, unsigned seed = 17) {
    // The unit on the line now: each plug-back is a new terminal, and the next pull takes that.
    CuSimulator* unit = &addUnit(3);
    int now = 0;
    const auto answering = [this, &now](CuSimulator& u) {
      if (lateAnswers) u.answerDelayMs = [this, &now] { return lateAnswers(now); };
    };
    answering(*unit);
    std::mt19937 random(seed);
    Track track(*unit, 2, [&random] { return 1500 + static_cast<int64_t>(random() % 1000); });
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    Ticks releasedAt = 0;
    const int goAt = 11000 + lightShift;
    bool releaseSeen = true;
    for (int t = 0; t < 45000; t += 10) {
      if (t == stallFrom) {
        // The machine stalls: the program's timers come due, but nothing it sent is answered
        // or read until it runs again. The unit's lights-out may come meanwhile.
        int stalled = stallMs;
        // The unit answered the last poll before the stall at once; the program reads that
        // answer only when it runs again.
        if (staleAnswer)
          track.extra.push_back(Frame(CuTest::status(">>>>>>", QLatin1Char(track.light), '6')));
        if (t < goAt && goAt < t + stallMs) {
          time->advanceMs(goAt - t);
          track.light = '7';
          track.go(true, firstCrossingMs);
          releasedAt = time->now();
          stalled -= goAt - t;
        }
        time->advanceMs(stalled);
        t += stallMs;
      }
      now = t;
      for (const auto& [pullAt, backAt] : away) {
        if (t == pullAt) unit->pullOut();
        if (t == backAt) {
          unit = &replug(3);
          answering(*unit);
          track.attach(*unit);
        }
        if (pullAt <= goAt && goAt < backAt) releaseSeen = false;
      }
      if (stallFrom >= 0 && stallFrom <= goAt && goAt < stallFrom + stallMs) releaseSeen = false;
      char light = t >= 8000 ? '1' : '0';
      for (int lamp = 1; lamp <= 5; ++lamp)
        if (t >= 8000 + (500 + lightShift / 5) * lamp) light = static_cast<char>('1' + lamp);
      if (t >= goAt) light = '7';
      track.light = light;
      if (t == goAt) {
        track.go(true, firstCrossingMs);
        releasedAt = time->now();
      }
      advanceMs(10, 10);
    }
    track.go(false);
    advanceMs(5000, 10);
    EXPECT_EQ(prompts->asked().size(), questions);
    ASSERT_TRUE(s().bRaceReleased);
    // Away from the light at rest over the whole of it, nothing tells its pace: the release
    // lies between the whole light at the quickest lamps (half a second each) after the pull
    // and car 1's first crossing, no more than a lap of it before that crossing, and the
    // estimate is off by no more than half of that.
    double tolerance = 0.3;
    if (!releaseSeen && !away.empty() && away.front().first < 8000) {
      const std::vector<int64_t>& real = track.realMs[1];
      const int64_t earliest =
          std::max<int64_t>(away.front().first + 6 * 500, 2 * real[0] - real[1]);
      tolerance = std::max(tolerance, (real[0] - earliest) / 2000.0 + 0.05);
    }
    EXPECT_NEAR(s().dRaceStartTime, TicksToSeconds(releasedAt), std::max(0.6, tolerance));
    std::map<int, std::vector<double>> times;
    for (const auto& g : fakes.screen.inGrid)
      if (!g.redrawOnly && g.laps > 0) times[g.lane].push_back(g.lap);
    for (int car = 1; car <= 2; ++car) {
      SCOPED_TRACE(car);
      const std::vector<int64_t>& st = track.stamps[car];
      ASSERT_GE(st.size(), 10u);
      ASSERT_EQ(times[car].size() + 1, st.size());
      EXPECT_EQ(lane(car).iLaps, static_cast<int>(times[car].size()));
      double best = releaseSeen ? times[car][0] : 1e9;
      for (size_t k = 1; k < times[car].size(); ++k) {
        EXPECT_EQ(SecondsToTicks(times[car][k]), (st[k + 1] - st[k]) * kTicksPerMs)
            << "lap " << k + 1;
        best = std::min(best, times[car][k]);
      }
      EXPECT_DOUBLE_EQ(lane(car).dBestLap, best);
      // The total runs from the release to the last crossing.
      EXPECT_NEAR(lane(car).dTotalTime, (track.realMs[car].back() - goAt) / 1000.0, tolerance);
    }
  }
  // When set, how late the unit's answer to a poll at t (ms on the test's clock) leaves.
  std::function<int(int)> lateAnswers;
  // When set, the machine stalls at stallFrom (ms on the test's clock) for stallMs.
  int stallFrom = -1;
  int stallMs = 0;
  // ... and the unit's answer to the poll before it waits to be read until it ends.
  bool staleAnswer = false;
  // The first crossing this long after lights-out.
  int firstCrossingMs = 250;
};

TEST_F(CuPulledInLight, TwoSecondsAfterTheFirstLampBackTwoSecondsLater) { pulled(10500, 12500); }

TEST_F(CuPulledInLight, TwoSecondsAfterTheFirstLampBackFiveSecondsLater) { pulled(10500, 15500); }

TEST_F(CuPulledInLight, FourSecondsAfterTheFirstLampBackThreeSecondsLater) { pulled(12500, 15500); }

TEST_F(CuPulledInLight, SixSecondsBeforeTheLightBackTwoSecondsBeforeIt) { pulled(2000, 6000); }

TEST_F(CuPulledInLight, BeforeTheLightBackDuringIt) { pulled(3000, 9700); }

TEST_F(CuPulledInLight, StaysAwayIsAskedAboutAndTakenUpOnceBack) { pulled(10500, 24000, 1); }

// A busy machine hears its fourth lamp 300 ms late, its fifth in time, and then it is pulled:
// the lamps' pace is taken over every lamp heard, so the release it estimates stays the unit's.
TEST_F(CuPulledInLight, OneLampHeardLateMovesTheEstimatedReleaseLittle) {
  lateAnswers = [](int t) { return t >= 9400 && t < 9600 ? 300 : 0; };
  pulled(10200, 13000);
}

// A loose plug: away as its fifth lamp comes on, back to hear it late and its sixth in time,
// then away over the release. A lamp heard first after a gap came on somewhere in that gap and
// times nothing.
TEST_F(CuPulledInLight, ALampHeardOnlyAfterAGapTimesNothing) {
  plugged({{9700, 10200}, {10600, 13000}});
}

// A stalled machine hears its fifth lamp only 450 ms after it came on, and the unit is pulled
// over the release: that lamp came on somewhere in the stall and times nothing.
TEST_F(CuPulledInLight, ALampHeardOnlyAfterAStallTimesNothing) {
  stallFrom = 10050;
  stallMs = 900;
  pulled(10960, 13000);
}

// A busy machine stalls for 2 s over the unit's release, no plug pulled: the release lies in
// the stall and is timed by the pace of the lamps heard before it, not by when the program read
// the lights-out; the crossings the unit held meanwhile are timed by their stamps.
class CuStalledOverTheRelease : public CuPulledInLight, public testing::WithParamInterface<int> {};

TEST_P(CuStalledOverTheRelease, IsTimedByTheUnitNotByTheRead) {
  stallFrom = GetParam();
  stallMs = 2000;
  plugged({});
}

// The stall also stops the reader: the answer to the last poll before it, still showing the
// lamps, is read as the program runs again, and lights-out comes on the next poll. That
// lights-out came somewhere in the stall, not as it was read: the race is timed from the
// lamps' pace, and every total runs from the unit's release.
class CuStalledWithAStaleAnswer : public CuStalledOverTheRelease {};

TEST_P(CuStalledWithAStaleAnswer, IsTimedByTheUnitNotByTheRead) {
  stallFrom = GetParam();
  stallMs = 2000;
  staleAnswer = true;
  firstCrossingMs = 2500;
  plugged({});
}

// The unit shows lights-out for 100 ms only, then its light at rest (or 8, a state of no meaning
// here) while its race runs, and the machine stalls for 2 s from 0.4 s after lights-out or from
// 0.3 s before it (the answer to the poll before the stall read as it runs again): the lamps
// were seen and the unit is found past them with crossings stamped after lights-out. That is
// the race's start: taken up as a race, every crossing counted by the unit's stamps. With laps
// shorter than the stall, a car's first lap ends among the crossings the unit held through it.
class CuStalledAfterABriefLightsOut
    : public CuTrack,
      public testing::WithParamInterface<std::tuple<int, char, int, int>> {};

TEST_P(CuStalledAfterABriefLightsOut, IsARaceCountedByTheStamps) {
  const auto [from, rest, firstMs, lapMs] = GetParam();
  SCOPED_TRACE(testing::Message() << "stalled from " << from << ", then " << rest
                                  << ", first crossing " << firstMs << ", laps from " << lapMs);
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(29);
  Track track(unit, 2,
              [&random, lapMs = lapMs] { return lapMs + static_cast<int64_t>(random() % 600); });
  const Ticks start = CurrentTimeBackend().now();
  // The start button at 8 s, a lamp each 500 ms, lights-out at 11 s shown for 100 ms.
  constexpr int kGoAt = 11000;
  track.lightNow = [&, rest = rest] {
    const int64_t t = (CurrentTimeBackend().now() - start) / kTicksPerMs;
    char light = t >= 8000 ? '1' : '0';
    for (int lamp = 1; lamp <= 5; ++lamp)
      if (t >= 8000 + 500 * lamp) light = static_cast<char>('1' + lamp);
    if (t >= kGoAt) light = t < kGoAt + 100 ? '7' : rest;
    return light;
  };
  // The cars cross first this long after lights-out, each 250 ms after the one before.
  track.go(true, kGoAt + firstMs);
  stallAt = start + (kGoAt + from) * kTicksPerMs;
  stallMs = 2000;
  // The unit answers a poll written as the stall begins at once; that answer is read only as
  // the program runs again.
  const Ticks stallFrom = stallAt;
  unit.answerDelayMs = [stallFrom] {
    const Ticks now = CurrentTimeBackend().now();
    return now > stallFrom - kTicksPerMs && now <= stallFrom ? 1 : 0;
  };
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(40000);
  track.go(false);
  advanceMs(5000);
  std::map<int, double> firstLap;
  for (const auto& g : fakes.screen.inGrid)
    if (!g.redrawOnly && g.laps == 1) firstLap[g.lane] = g.lap;

  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_TRUE(s().bRaceReleased);
  // A race seen to start, no free driving taken up.
  EXPECT_FALSE(gRaceTakenUpByItself);
  const Ticks goAt = start + kGoAt * kTicksPerMs;
  EXPECT_LE(SecondsToTicks(s().dRaceStartTime), goAt + 100 * kTicksPerMs);
  EXPECT_GE(SecondsToTicks(s().dRaceStartTime), goAt - 600 * kTicksPerMs);
  const auto releaseMs =
      static_cast<double>(SecondsToTicks(s().dRaceStartTime) - start) / kTicksPerMs;
  for (int car = 1; car <= 2; ++car) {
    SCOPED_TRACE(car);
    const std::vector<int64_t>& st = track.stamps[car];
    ASSERT_GE(st.size(), 10u);
    EXPECT_EQ(lane(car).iLaps + 1, static_cast<int>(st.size()));
    EXPECT_NEAR(lane(car).dTotalTime, (track.realMs[car].back() - kGoAt) / 1000.0, 0.2);
    // From the release as taken here, the first lap and the total end where the unit's stamps
    // say, also when the crossing came in the stall.
    const std::vector<int64_t>& real = track.realMs[car];
    EXPECT_NEAR(firstLap[car], (real[1] - releaseMs) / 1000.0, 0.1);
    EXPECT_NEAR(lane(car).dTotalTime, (real.back() - releaseMs) / 1000.0, 0.1);
  }
}

std::string BriefLightsOutName(
    const testing::TestParamInfo<std::tuple<int, char, int, int>>& info) {
  const int from = std::get<0>(info.param);
  const int lapMs = std::get<3>(info.param);
  return (from < 0 ? "Before" : "After") + std::to_string(std::abs(from)) + "Then" +
         std::string(1, std::get<1>(info.param)) + "FirstCrossing" +
         std::to_string(std::get<2>(info.param)) +
         (lapMs == 2400 ? "" : "LapsFrom" + std::to_string(lapMs));
}

INSTANTIATE_TEST_SUITE_P(Stall, CuStalledAfterABriefLightsOut,
                         testing::Combine(testing::Values(400, -300), testing::Values('0', '8'),
                                          testing::Values(1700, 600), testing::Values(2400)),
                         BriefLightsOutName);

// Laps shorter than the stall: the first ends inside it, its crossing held by the unit, and the
// clock must not be mapped from the held frames (the first lap would keep their hold).
INSTANTIATE_TEST_SUITE_P(ShortLaps, CuStalledAfterABriefLightsOut,
                         testing::Combine(testing::Values(100, 400, -300),
                                          testing::Values('0', '7'), testing::Values(300),
                                          testing::Values(800)),
                         BriefLightsOutName);

// A busy start-up: the program hears the unit at rest at its first poll, or at its start
// button (pressed before or after that poll), and then stalls (its window still coming up) over
// the unit's lamps. It runs again in
// the lamps or after lights-out (shown on, or only briefly and then at rest or 8), the answer to
// its poll before the stall still showing what it heard: the start or the release was missed,
// not a lamp without a race nor a start given up. The race is taken up, and every crossing the
// unit sent counts, by its stamps.
class CuStalledOverTheStartLight
    : public CuTrack,
      public testing::WithParamInterface<std::tuple<int, int, int, char>> {
 public:
  static std::string Name(const testing::TestParamInfo<ParamType>& info) {
    return "Button" + std::to_string(std::get<0>(info.param)) + "For" +
           std::to_string(std::get<2>(info.param)) + "Then" +
           std::string(1, std::get<3>(info.param));
  }
};

TEST_P(CuStalledOverTheStartLight, TakesTheRaceUpAndCountsEveryCrossing) {
  const auto [buttonAt, from, stalled, rest] = GetParam();
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(31);
  Track track(unit, 4, [&random] { return 2600 + static_cast<int64_t>(random() % 500); });
  const Ticks start = CurrentTimeBackend().now();
  // The start button at buttonAt ms after the first poll, a lamp each 500 ms, lights-out 2.5 s
  // after the button (shown on, or for 100 ms and then `rest`).
  const int kGoAt = buttonAt + 2500;
  track.lightNow = [&, rest = rest, buttonAt = buttonAt] {
    const int64_t t = (CurrentTimeBackend().now() - start) / kTicksPerMs;
    char light = t >= buttonAt ? '1' : '0';
    for (int lamp = 1; lamp <= 5; ++lamp)
      if (t >= buttonAt + 500 * lamp) light = static_cast<char>('1' + lamp);
    if (t >= kGoAt) light = t < kGoAt + 100 ? '7' : rest;
    return light;
  };
  track.go(true, kGoAt + 1500);
  stallAt = start + from * kTicksPerMs;
  stallMs = stalled;
  // From 0: the stall comes before the answer to the first poll is read, the first frame heard.
  track.on = from > 0;
  atStall = [&] {
    track.on = true;
    track.extra.push_back(Frame(CuTest::status(">>>>>>", track.lightNow(), '6')));
  };
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(30000);
  track.go(false);
  advanceMs(5000);

  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_TRUE(gControlUnit[1].bRaceActive);
  ASSERT_TRUE(s().bRaceReleased);
  const double goAt = TicksToSeconds(start + kGoAt * kTicksPerMs);
  EXPECT_NEAR(s().dRaceStartTime, goAt, 1.3);
  for (int car = 1; car <= 4; ++car) {
    SCOPED_TRACE(car);
    const std::vector<int64_t>& st = track.stamps[car];
    ASSERT_GE(st.size(), 8u);
    EXPECT_EQ(lane(car).iLaps + 1, static_cast<int>(st.size()));
    EXPECT_NEAR(lane(car).dTotalTime, (track.realMs[car].back() - kGoAt) / 1000.0, 1.3);
  }
}

INSTANTIATE_TEST_SUITE_P(AtRest, CuStalledOverTheStartLight,
                         testing::Combine(testing::Values(1000), testing::Values(50),
                                          testing::Values(1700, 2700, 3600),
                                          testing::Values('7', '0')),
                         CuStalledOverTheStartLight::Name);

INSTANTIATE_TEST_SUITE_P(AtItsStartButton, CuStalledOverTheStartLight,
                         testing::Values(std::make_tuple(0, 0, 2600, '0'),
                                         std::make_tuple(0, 0, 2600, '8')),
                         CuStalledOverTheStartLight::Name);

INSTANTIATE_TEST_SUITE_P(From, CuStalledOverTheRelease, testing::Values(9300, 10300, 10700, 10950));
INSTANTIATE_TEST_SUITE_P(From, CuStalledWithAStaleAnswer, testing::Values(10700, 10950));

// A loose plug: pulled for about half a second and back for as long, again and again for 8 s,
// from a moment between before its start light and well into the race, jittered run by run;
// the unit's clock kept. It comes back by itself each time: no question, no crossing lost,
// every lap the difference of its stamps.
class CuLoosePlug : public CuPulledInLight, public testing::WithParamInterface<int> {};

TEST_P(CuLoosePlug, LosesNoCrossing) {
  std::mt19937 random(static_cast<unsigned>(131 + GetParam()));
  const int from = 6000 + static_cast<int>(random() % 1501) * 10;
  const int half = 400 + static_cast<int>(random() % 21) * 10;
  std::vector<std::pair<int, int>> away;
  for (int t = from; t < from + 8000; t += 2 * half) away.emplace_back(t, t + half);
  SCOPED_TRACE(testing::Message() << "pulled from " << from << " for " << half << " ms each");
  plugged(away, 0, 0, 17 + static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Jittered, CuLoosePlug, testing::Range(0, 12));

// Pulled before its start light begins and away across its release, back 9 s later: no lamp
// was heard, so the release is estimated from the laps it sends once back, never taken from
// the pull; every crossing it held counts.
TEST_F(CuPulledInLight, BeforeTheLightAwayAcrossTheRelease) { pulled(5000, 14000); }

TEST_F(CuPulledInLight, JustBeforeTheLightAwayAcrossTheRelease) { pulled(7500, 16500); }

// Pulled before its start light, back 9.4 s later, and its first answers after the replug come
// 600 ms late (more than 10 s after its last one): a port that opens again has the unit back,
// so nobody asks about it while it is slow to answer, and every crossing it held counts.
TEST_F(CuPulledInLight, BeforeTheLightBackWithLateFirstAnswers) {
  lateAnswers = [](int t) { return t >= 14400 && t < 15300 ? 600 : 0; };
  pulled(5000, 14400);
}

// Pulled about 2 s after its first lamp and back about 3 s later, the timing jittered run by
// run: every crossing it held counts, timed by its stamps.
class CuPulledAfterTheFirstLamp : public CuPulledInLight,
                                  public testing::WithParamInterface<int> {};

TEST_P(CuPulledAfterTheFirstLamp, CountsEveryCrossing) {
  std::mt19937 random(static_cast<unsigned>(71 + GetParam()));
  const int pullAt = 10500 + static_cast<int>(random() % 61) * 10 - 300;
  const int backAt = pullAt + 3000 + static_cast<int>(random() % 41) * 10 - 200;
  const int shift = static_cast<int>(random() % 21) * 10 - 100;
  SCOPED_TRACE(testing::Message() << "pulled " << pullAt << " back " << backAt << " lights-out +"
                                  << shift);
  plugged({{pullAt, backAt}}, 0, shift, 17 + static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Jittered, CuPulledAfterTheFirstLamp, testing::Range(0, 8));

// The program hears the unit first while its race is under way (started late, or again after a
// crash): in its light, after its release, or long after it. The race is taken up at once as
// the unit has it, every crossing the unit reports from then on counts, laps from its stamps;
// a release not heard is estimated from the first laps (the first lap is no best lap).
class CuFirstHeard : public CuTrack {
 protected:
  // The unit's start button at 500 ms, a lamp each 500 ms, lights-out at 3 s; the program's
  // first poll at openAt. A unit may show lights-out only for `goShownMs` and then `racing`
  // while its race runs (its light at rest, or a state the program does not know).
  void firstPollAt(int openAt, int pullAt = -1, int backAt = -1, char racing = '7',
                   int goShownMs = 0) {
    CuSimulator* unit = &addUnit(3);
    std::mt19937 random(23);
    Track track(*unit, 2, [&random] { return 1500 + static_cast<int64_t>(random() % 1000); });
    const int goAt = 3000;
    Ticks releasedAt = 0;
    for (int t = 0; t < 22000; t += 10) {
      if (t == openAt) {
        ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
      }
      if (t == pullAt) unit->pullOut();
      if (t == backAt) track.attach(replug(3));
      char light = t >= 500 ? '1' : '0';
      for (int lamp = 1; lamp <= 5; ++lamp)
        if (t >= 500 + 500 * lamp) light = static_cast<char>('1' + lamp);
      if (t >= goAt) light = t < goAt + goShownMs ? '7' : racing;
      track.light = light;
      if (t == goAt) {
        track.go();
        releasedAt = time->now();
      }
      advanceMs(10, 10);
    }
    track.go(false);
    advanceMs(5000, 10);
    EXPECT_TRUE(prompts->asked().empty());
    ASSERT_TRUE(gControlUnit[1].bRaceActive);
    ASSERT_TRUE(s().bRaceReleased);
    const bool releaseHeard = openAt < goAt;
    // Heard: its time; estimated: within half a lap of it.
    EXPECT_NEAR(s().dRaceStartTime, TicksToSeconds(releasedAt), releaseHeard ? 0.3 : 1.3);
    std::map<int, std::vector<double>> times;
    for (const auto& g : fakes.screen.inGrid)
      if (!g.redrawOnly && g.laps > 0) times[g.lane].push_back(g.lap);
    for (int car = 1; car <= 2; ++car) {
      SCOPED_TRACE(car);
      const std::vector<int64_t>& st = track.stamps[car];
      ASSERT_GE(st.size(), 8u);
      ASSERT_EQ(times[car].size() + 1, st.size());
      EXPECT_EQ(lane(car).iLaps, static_cast<int>(times[car].size()));
      double best = releaseHeard ? times[car][0] : 1e9;
      for (size_t k = 1; k < times[car].size(); ++k) {
        EXPECT_EQ(SecondsToTicks(times[car][k]), (st[k + 1] - st[k]) * kTicksPerMs)
            << "lap " << k + 1;
        best = std::min(best, times[car][k]);
      }
      EXPECT_DOUBLE_EQ(lane(car).dBestLap, best);
      EXPECT_NEAR(lane(car).dTotalTime, (track.realMs[car].back() - goAt) / 1000.0,
                  releaseHeard ? 0.3 : 1.3);
    }
  }
};

TEST_F(CuFirstHeard, InItsLight) { firstPollAt(1700); }

TEST_F(CuFirstHeard, BetweenItsReleaseAndTheFirstCrossing) { firstPollAt(3100); }

TEST_F(CuFirstHeard, SixSecondsAfterItsRelease) { firstPollAt(9000); }

// Taken up after its release and then pulled and plugged back: the replug starts nothing again.
TEST_F(CuFirstHeard, AfterItsReleaseThenPulledAndBack) { firstPollAt(5000, 12000, 15000); }

// A unit whose light shows lights-out only briefly and then rests (or shows a state the program
// does not know) while its race runs: its lamps heard and lights-out missed, its lights-out
// missed at the first poll, or only its laps heard.
TEST_F(CuFirstHeard, InItsLightThenAtRestWithoutLightsOut) { firstPollAt(1700, -1, -1, '0'); }

TEST_F(CuFirstHeard, AtRestBetweenItsReleaseAndTheFirstCrossing) {
  firstPollAt(3100, -1, -1, '0', 50);
}

TEST_F(CuFirstHeard, ShowingEightSixSecondsAfterItsRelease) {
  firstPollAt(9000, -1, -1, '8', 300);
}

TEST_F(CuFirstHeard, AtRestAfterItsReleaseThenPulledAndBack) {
  firstPollAt(5000, 12000, 15000, '0', 300);
}

// The director stops the race while the unit is pulled out (in its light or racing), and the
// unit comes back still racing: the stop holds. Nothing starts by itself, its held crossings
// count nowhere, and only the unit's next start button starts a race again.
class CuStoppedWhileAway : public CuTrack {
 protected:
  // `racing`: what the unit's light shows while its race runs, from 300 ms after lights-out.
  void stopWhileAway(int pullAt, char racing = '7') {
    const int awayMs = 8000;
    CuSimulator* unit = &addUnit(3);
    std::mt19937 random(29);
    Track track(*unit, 2, [&random] { return 1500 + static_cast<int64_t>(random() % 1000); });
    track.changingStatus = racing != '7';
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    const int goAt = 3000;
    for (int t = 0; t < pullAt + awayMs + 12000; t += 10) {
      if (t == pullAt) unit->pullOut();
      if (t == pullAt + 1000) {
        ASSERT_TRUE(gControlUnit[1].bRaceActive);
        CmdF_Click(2);  // "Ja" to the abort
        ASSERT_FALSE(gControlUnit[1].bRaceActive);
        ASSERT_FALSE(gRaceArmed);
      }
      if (t == pullAt + awayMs) track.attach(replug(3));
      char light = t >= 500 ? '1' : '0';
      for (int lamp = 1; lamp <= 5; ++lamp)
        if (t >= 500 + 500 * lamp) light = static_cast<char>('1' + lamp);
      if (t >= goAt) light = t < goAt + 300 ? '7' : racing;
      track.light = light;
      if (t == goAt) track.go();
      advanceMs(10, 10);
    }
    EXPECT_LE(prompts->asked().size(), 1u);  // the abort's own question at most
    EXPECT_GE(linkReceived.value(3), 200);      // it was heard again, crossings and all
    EXPECT_FALSE(gControlUnit[1].bRaceActive);
    EXPECT_FALSE(gRaceArmed);
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_FALSE(MainModel().CmdF[2].bEnabled);
    const int laps[] = {lane(1).iLaps, lane(2).iLaps};
    // Its crossings after the stop count nowhere.
    advanceMs(5000, 10);
    EXPECT_EQ(lane(1).iLaps, laps[0]);
    EXPECT_EQ(lane(2).iLaps, laps[1]);
    // The unit's next start button is a new race.
    track.go(false);
    for (char light : {'0', '1', '2', '7'}) {
      track.light = light;
      advanceMs(500, 10);
    }
    EXPECT_TRUE(gControlUnit[1].bRaceActive);
    EXPECT_TRUE(s().bRaceReleased);
  }
};

TEST_F(CuStoppedWhileAway, PulledInItsLight) { stopWhileAway(1800); }

TEST_F(CuStoppedWhileAway, PulledWhileRacing) { stopWhileAway(7000); }

TEST_F(CuStoppedWhileAway, PulledWhileRacingWithItsLightAtRest) { stopWhileAway(7000, '0'); }

// A unit with six cars whose tanks it reports: it takes a fill command (parameter 2) as the
// car's new level, and a driving car burns one level every `burnMs`.
class TankUnit {
 public:
  TankUnit(CuSimulator& unit, int burnMs, int startLevel)
      : unit_(unit), burnMs_(burnMs), last_(CurrentTimeBackend().now()) {
    levels.fill(startLevel);
    unit.onPoll = [this] { return answer(); };
  }
  char light = '0';
  bool driving = false;
  bool takesFills = true;
  bool changingFrames = true;  // a counter in the characters nobody reads
  std::array<int, 6> levels{};
  std::array<int, 6> fills{};  // fill commands for each car address

 private:
  QByteArray answer() {
    for (; seen_ < unit_.commands.size(); ++seen_) {
      const QString c = unit_.commands.at(seen_);
      if (!c.startsWith("\"J") || c.size() != 8) continue;
      const int address = (c.at(3).unicode() - '0') * 16 + (c.at(2).unicode() - '0');
      if ((address & 31) != 2) continue;
      const int car = address >> 5;
      if (car > 5) continue;
      ++fills[car];
      if (takesFills) levels[car] = c.at(4).unicode() - '0';
    }
    const Ticks now = CurrentTimeBackend().now();
    while (driving && now - last_ >= burnMs_ * kTicksPerMs) {
      last_ += burnMs_ * kTicksPerMs;
      for (int& l : levels) l = std::max(0, l - 1);
    }
    if (!driving) last_ = now;
    QString fuel;
    for (int l : levels) fuel += QChar(static_cast<char16_t>('0' + l));
    return Frame(CuTest::status(fuel, QLatin1Char(light), '5', changingFrames ? ++serial_ : 0));
  }
  CuSimulator& unit_;
  int burnMs_;
  Ticks last_;
  qsizetype seen_ = 0;
  int serial_ = 0;
};

class CuTank : public PtyTest {
 protected:
  void SetUp() override {
    PtyTest::SetUp();
    s().iRaceLaps = 10000;
    for (int i = 1; i <= 6; ++i) gLanes[i].dTankPercent = 100;
  }
  // The factor set in the dialog, the race started and released by the unit's start light.
  void race(TankUnit& tank, const char* factor) {
    frmCUDialog::txtTankV_Change(QString::fromLatin1(factor));
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    for (char light : {'1', '2', '3', '4', '5', '6', '7'}) {
      tank.light = light;
      advanceMs(500, 50);
    }
    ASSERT_TRUE(s().bRaceReleased);
    tank.driving = true;
  }
};

// Factor 3: each car gets two fresh unit tanks, each when the unit reports it at level 1, and
// runs dry on the third; the lane shows the fuel over all three.
TEST_F(CuTank, FactorThreeFillsEachCarTwiceThenItRunsDry) {
  TankUnit tank(addUnit(3), 600, 15);
  race(tank, "3");
  const ControlUnitRecord& cu = gControlUnit[1];
  std::array<int, 7> halfway{};
  for (int t = 0; t < 80; ++t) {
    advanceMs(1000, 50);
    // Between the fills the lane's fuel only falls.
    for (int i = 1; i <= 6; ++i) {
      if (t > 0) {
        EXPECT_LE(gLanes[i].dTankPercent, halfway[i]) << "car " << i << " at " << t;
      }
      halfway[i] = static_cast<int>(gLanes[i].dTankPercent);
    }
  }
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(tank.fills[k], 2);
    EXPECT_EQ(cu.aRefuelCount[k + 1], 2);
    EXPECT_EQ(tank.levels[k], 0);
    EXPECT_EQ(gLanes[k + 1].dTankPercent, 0);
  }
  EXPECT_TRUE(prompts->asked().empty());
}

// The unit reports level 1 from the start light on and keeps it after the fills it
// acknowledges: one fill round for cars 0..5, the fresh tank shown while it is on its way; a
// further round only comes with a new report of level 1 once the first fill is done, and none
// beyond the factor's tanks.
class CuTankAtOne : public CuTank {
 protected:
  void keepsLevelOne(bool changingFrames, int fills, double percent) {
    TankUnit tank(addUnit(3), 600, 1);
    tank.takesFills = false;
    tank.changingFrames = changingFrames;
    race(tank, "3");
    tank.driving = false;
    advanceMs(70000, 100);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(tank.fills[k], fills) << k;
      EXPECT_EQ(gLanes[k + 1].dTankPercent, percent) << k;
    }
  }
};

// Its status frame never changes after lights-out: a repeated frame is no new report.
TEST_F(CuTankAtOne, SameFrameGetsOneRound) { keepsLevelOne(false, 1, 67); }

TEST_F(CuTankAtOne, NewFramesGetTwoRoundsAndNoMore) { keepsLevelOne(true, 2, 2); }

// A unit switched on after the program opened its port is polled all the while and races;
// one that stays off longer is asked about every 10 s ("Ja": try again) until it answers.
class CuLateUnit : public CuTrack {
 protected:
  void switchedOnAfter(int lateMs, size_t questions) {
    CuSimulator& unit = addUnit(3);
    std::mt19937 random(7);
    Track track(unit, 2, [&random] { return 1500 + static_cast<int64_t>(random() % 1000); });
    track.on = false;
    for (size_t i = 0; i < questions; ++i) prompts->answer(mb2::kYes);
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    advanceMs(lateMs, 100);
    // One poll a 100 ms but at each question (answered at once here).
    EXPECT_GE(unit.polls, lateMs / 100 - 1 - static_cast<int>(questions));
    EXPECT_EQ(prompts->asked().size(), questions);
    track.on = true;
    lights(track, 10);
    advanceMs(60000, 10);
    EXPECT_EQ(prompts->asked().size(), questions);
    expectLapsFromStamps(track, 2);
  }
};

TEST_F(CuLateUnit, ThreeSecondsLateRacesWithoutAQuestion) { switchedOnAfter(3000, 0); }

TEST_F(CuLateUnit, FortyFiveSecondsLateRacesAfterFourQuestions) { switchedOnAfter(45000, 4); }

// The unit's false start opens the stop's question; the unit answers every poll while it stays
// open 10 s: nobody asks about the unit, the polls go on, the tower's count sent meanwhile is
// acknowledged at its first writing, and the frames that came are handled after the answer.
TEST_F(CuTrack, AQuestionOpenAfterAFalseStartKeepsTheLinkAndItsCommands) {
  CuSimulator& unit = addUnit(3);
  Track track(unit, 2, [] { return 2000; });
  gControlUnit[1].bPositionTower = true;
  SetControlUnitLink(&realLink);
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  for (char light : {'0', '1', '7'}) {
    track.light = light;
    advanceMs(500, 10);
  }
  ASSERT_TRUE(s().bRaceReleased);
  track.go();
  advanceMs(5000, 10);
  int pollsWhileOpen = -1;
  prompts->onAsk = [&](const PromptRequest& q) {
    if (!q.text.contains(QStringLiteral("abgebrochen"))) return;
    const int polls = unit.polls;
    SETTower(42);
    advanceMs(10000, 100);
    pollsWhileOpen = unit.polls - polls;
  };
  track.light = '9';
  advanceMs(3000, 10);
  for (const PromptRequest& q : prompts->asked())
    EXPECT_FALSE(q.text.contains(QStringLiteral("nicht vorhanden"))) << q.text.toStdString();
  ASSERT_GE(pollsWhileOpen, 0) << "no stop question";
  EXPECT_GE(pollsWhileOpen, 95);
  EXPECT_EQ(unit.commands.count(BuildCuCommand(17, 7, 2, 1)), 1);
  EXPECT_EQ(unit.commands.count(BuildCuCommand(18, 7, 10, 1)), 1);
  EXPECT_EQ(CuCommandsQueued(), 0);
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_TRUE(Timer1DRZ().running());
}

// A unit that answers every third poll only is still polled every 100 ms, and its queued
// crossings come through with their own stamps.
TEST_F(CuTrack, AUnitAnsweringEveryThirdPollIsPolledEvery100ms) {
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(33);
  Track track(unit, 3, [&random] { return 2500 + static_cast<int64_t>(random() % 2000); });
  track.answerEvery = 3;
  startRace(track, 10);
  const int before = unit.polls;
  advanceMs(90000, 10);
  EXPECT_NEAR(unit.polls - before, 900, 1);
  EXPECT_TRUE(prompts->asked().empty());
  expectLapsFromStamps(track, 3);
}

// One lap frame whose stamp lies 5 s ahead (line noise with a fitting check character) makes
// no lap and moves no other: every lap stays the difference of its car's stamps.
TEST_F(CuTrack, OneFrameFarAheadMovesNoLap) {
  CuSimulator& unit = addUnit(3);
  std::mt19937 random(66);
  unit.answerDelayMs = [&random] { return static_cast<int>(random() % 91); };
  Track track(unit, 3, [&random] { return 1500 + static_cast<int64_t>(random() % 2500); });
  startRace(track, 10);
  advanceMs(20000, 10);
  track.extra.push_back(Frame(CuTest::lapAt('2', track.clock() + 5000)));
  advanceMs(50000, 10);
  EXPECT_TRUE(prompts->asked().empty());
  expectLapsFromStamps(track, 3);
}

// The unit's own frames with noise between them: a wrong check character, an XOFF byte of
// line noise, the short and the long status frame.
TEST_F(CuLink, TheUnitsOwnFramesAndLineNoise) {
  CuSimulator& unit = addUnit(2);
  gReporterOn = true;
  auto light = [](char state) { return Frame(CuTest::status(">>>>>>", QLatin1Char(state), '6')); };
  unit.answers = {light('1'), light('7')};
  for (int i = 0; i < 20; ++i) unit.answers.push_back(light('7'));
  unit.answers.push_back(Frame(CuTest::lapAt('2', 216287)));  // its first crossing
  for (int i = 0; i < 100; ++i) unit.answers.push_back(QByteArray("\x13"));
  unit.answers.push_back("?2003037?>1=$");  // car 2 at 226 287 ms: lap 1, from the release
  unit.answers.push_back("?2003037?>1=$");  // the unit repeats it
  unit.answers.push_back("\x13");
  unit.answers.push_back("?2003037?>1<$");  // wrong check character
  for (int i = 0; i < 96; ++i) unit.answers.push_back(QByteArray("\x13"));
  unit.answers.push_back("?20030\x13:9211<$");  // 236 050 ms, an XOFF byte inside
  unit.answers.push_back("?20030:9211<$");
  unit.answers.push_back("?20030:9211=$");  // wrong check character
  unit.answers.push_back("?2003:9211<$");   // one short
  unit.answers.push_back("?:>>>>>>000600800<$");
  unit.answers.push_back("?:00000000020084$");  // fuel 0 without the pit-lane adapter
  unit.idle = "\x13";
  ASSERT_EQ(OpenControlUnitPort(2, MSCommDRZ(), true), 0);
  advanceMs(25000);
  EXPECT_EQ(laps, Laps({2, 2, 2}));
  EXPECT_EQ(gLanes[2].iLaps, 2);
  EXPECT_GT(gLanes[2].dLastLapTime, 9.763 - 1e-9);
  EXPECT_LT(gLanes[2].dLastLapTime, 9.763 + 1e-9);
  // The XOFF bytes stopped nothing: the polls went on all the time, and nobody asked.
  EXPECT_GE(unit.polls, 240);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(Timer1DRZ().running());
  for (int car = 1; car <= 6; ++car) EXPECT_EQ(gLanes[car].dTankPercent, 93) << car;
  for (const QString& said : fakes.log.calls("AgentSpeak"))
    EXPECT_FALSE(said.contains(QStringLiteral("leer"))) << said.toStdString();
}

TEST_F(CuLink, AutoDetectOverTwelveSilentPortsFindsNothingAndAsksNothing) {
  QStringList paths;
  for (int n = 1; n <= 12; ++n) paths << addUnit(n).slavePath();
  ports.system = paths;
  s().iLaneCount = 4;
  prompts->answer(mb2::kYes);
  waitStepMs(250);
  const Ticks started = time->now();
  EXPECT_EQ(DRZAutoDetect(0), 0);
  EXPECT_EQ(time->now() - started, 12 * kTicksPerSecond);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(s().iLaneCount, 4);
  EXPECT_FALSE(s().bControlUnit);
  for (const auto& u : units) EXPECT_EQ(u->received, QByteArray("\"?\"?"));
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  advanceMs(60000, 1000);
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(CuLink, AfterAutoDetectTheWatchdogStartsAfresh) {
  addUnit(1);
  CuSimulator& unit = addUnit(2);
  ports.system = {units[0]->slavePath(), unit.slavePath()};
  unit.idle = Frame(CuTest::status("??????", '0'));
  EXPECT_EQ(DRZAutoDetect(0), 2);
  EXPECT_TRUE(Timer_OUT1DRZ().running());
  // The unit falls silent: lost 10 s after its last character, not earlier.
  unit.idle.clear();
  advanceMs(200);
  prompts->answer(mb2::kNo);
  advanceMs(9300, 100);
  EXPECT_TRUE(prompts->asked().empty());
  advanceMs(600, 100);
  EXPECT_EQ(prompts->asked().size(), 1u);
}

// A frame every three seconds is under a hundred characters in ten seconds, and still no
// silence; the unit is lost a whole period after its last character.
TEST_F(CuLink, WatchdogMeasuresSilence) {
  CuSimulator& unit = addUnit(1);
  for (int i = 0; i < 400; ++i)
    unit.answers.push_back(i % 30 == 0 ? Frame(CuTest::status("5", '0', '5', i)) : QByteArray());
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  prompts->answer(mb2::kNo);
  Ticks lastCharacter = time->now();
  qint64 sent = unit.sentBytes;
  while (prompts->asked().empty() && time->now() - lastCharacter < 20 * kTicksPerSecond) {
    advanceMs(100, 50);
    if (unit.sentBytes != sent) {
      sent = unit.sentBytes;
      lastCharacter = time->now();
    }
  }
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_GE(unit.polls, 380);
  const Ticks quiet = time->now() - lastCharacter;
  EXPECT_GE(quiet, 9900 * kTicksPerMs);
  EXPECT_LE(quiet, 10100 * kTicksPerMs);
}

// The unit pulled out and asked about: while the question is open the status bar names it as
// the question does.
TEST_F(CuLink, WhileAskedAboutTheStatusBarNamesTheUnitAsTheQuestionDoes) {
  CuSimulator& unit = addUnit(1);
  unit.idle = Frame(CuTest::status("999999", '0'));
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(1000, 100);
  unit.pullOut();
  QString named, drawn;
  fakes.screen.onStatusBar = [&] { drawn = gControlUnit[1].aDeviceNames[0]; };
  prompts->onAsk = [&](const PromptRequest&) { named = drawn; };
  prompts->answer(mb2::kNo);
  advanceMs(12000, 100);
  fakes.screen.onStatusBar = nullptr;
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked().front().text, kLostCu);
  // The status bar as it stands behind the question.
  EXPECT_EQ(named, QStringLiteral("CU Carrera"));
}

// The real question box, open while the program's time runs on (a real timer moves the
// virtual time in its wait).
class RealBoxes final : public PromptBackend {
 public:
  PromptAnswer ask(const PromptRequest& request) override {
    asked.push_back(request);
    if (onOpen) onOpen();
    PromptAnswer a = ShowMsgBox2(request);
    answers.push_back(a.result);
    return a;
  }
  std::function<void()> onOpen;
  std::vector<PromptRequest> asked;
  std::vector<int> answers;
};

// The unit stays away until it is asked about, then is plugged back while the question is open:
// the port is tried meanwhile, the unit polled and taken up, and the question closes by itself.
TEST_F(CuLink, AUnitBackWhileItsQuestionIsOpenClosesIt) {
  CuSimulator& unit = addUnit(1);
  const QByteArray idle = Frame(CuTest::status("999999", '0'));
  unit.idle = idle;
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  advanceMs(1000, 100);
  unit.pullOut();
  RealBoxes boxes;
  SetPromptBackend(&boxes);
  CuSimulator* back = nullptr;
  Ticks openedAt = 0;
  Ticks closedAt = 0;
  bool stepping = false;
  QTimer drive;
  drive.setInterval(1);
  QObject::connect(&drive, &QTimer::timeout, [&] {
    if (stepping) return;
    stepping = true;
    advanceMs(10, 10);
    if (!back && time->now() - openedAt >= 3 * kTicksPerSecond) {
      back = &replug(1);
      back->idle = idle;
    }
    // Never closed: the test answers "Nein" itself after 30 s.
    if (time->now() - openedAt >= 30 * kTicksPerSecond) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<FrmMsgBox*>(w); box && box->isVisible())
          box->button(2)->click();
    }
    stepping = false;
  });
  boxes.onOpen = [&] {
    openedAt = time->now();
    drive.start();
  };
  const Ticks giveUp = time->now() + 20 * kTicksPerSecond;
  while (boxes.asked.empty() && time->now() < giveUp) advanceMs(100);
  drive.stop();
  closedAt = time->now();
  SetPromptBackend(prompts.get());
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked.front().text, kLostCu);
  ASSERT_TRUE(back);
  ASSERT_EQ(boxes.answers.size(), 1u);
  EXPECT_EQ(boxes.answers.front(), mb2::kYes);
  EXPECT_LT(closedAt - openedAt, 5 * kTicksPerSecond);
  EXPECT_GE(back->polls, 1);
  advanceMs(3000, 100);
  EXPECT_TRUE(MSCommDRZ().isOpen());
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_FALSE(gControlUnit[1].bLinkDown);
  EXPECT_TRUE(Timer1DRZ().running());
  EXPECT_GE(back->polls, 30);
  EXPECT_EQ(boxes.asked.size(), 1u);
}

// Connected through a port search: the status frame the search heard does not make the unit's
// identical ones repeats once it is connected for good (the search put the settings back).
TEST_F(CuLink, AfterASearchTheUnitIsTakenUpAsWithoutOne) {
  CuSimulator& unit = addUnit(2);
  unit.idle = Frame(CuTest::status(">>>>>>", '0', '6'));
  const ControlUnitRecord before = gControlUnit[1];
  SetFunctionButton(0, true);
  ASSERT_EQ(DRZAutoDetect(2), 2);
  // What the search changed, put back as it found it; the unit's port closed.
  gControlUnit[1] = before;
  s().bControlUnit = false;
  s().iControlUnitKind = 0;
  SetFunctionButton(0, true);
  MSCommDRZ().close();
  Timer1DRZ().setEnabled(false);
  Timer_OUT1DRZ().setEnabled(false);
  advanceMs(500, 100);
  ASSERT_EQ(OpenControlUnitPort(2, MSCommDRZ(), true), 0);
  advanceMs(1000, 100);
  EXPECT_EQ(gControlUnit[1].lTankMode, 2);
  EXPECT_EQ(gControlUnit[1].aTankModeTexts[2], QStringLiteral("Tank:Real"));
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
  EXPECT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("CU Carrera"));
}

// The stop's question open after the unit's false start while the cars lap on: each crossing
// meanwhile counts at once and its tower command goes out while the question is open, in order.
TEST_F(CuTrack, TowerCommandsForCrossingsDuringTheStopQuestionGoOutWhileItIsOpen) {
  CuSimulator& unit = addUnit(3);
  Track track(unit, 2, [] { return 2000; });
  gControlUnit[1].bPositionTower = true;
  SetControlUnitLink(&realLink);
  startRace(track, 10);
  advanceMs(5000, 10);
  QStringList whileOpen;
  int lapsBefore = 0;
  int lapsWhileOpen = 0;
  prompts->onAsk = [&](const PromptRequest& q) {
    if (!q.text.contains(QStringLiteral("abgebrochen"))) return;
    const qsizetype sent = unit.commands.size();
    lapsBefore = lane(1).iLaps + lane(2).iLaps;
    // In steps of 100 ms: the port's wait around the question measures real time.
    advanceMs(10000, 100);
    lapsWhileOpen = lane(1).iLaps + lane(2).iLaps - lapsBefore;
    whileOpen = unit.commands.mid(sent);
  };
  track.light = '9';
  advanceMs(3000, 10);
  ASSERT_GE(lapsWhileOpen, 8);
  // Each lap's leader count, high half then low half, in order.
  QStringList tower;
  for (const QString& c : whileOpen)
    if (c.startsWith("\"J")) tower << c;
  ASSERT_GE(tower.size(), 2 * (lapsWhileOpen - 2));
  for (qsizetype i = 0; i + 1 < tower.size(); i += 2) {
    EXPECT_TRUE(tower[i].startsWith(BuildCuCommand(17, 7, 0, 1).left(4))) << i;
    EXPECT_TRUE(tower[i + 1].startsWith(BuildCuCommand(18, 7, 0, 1).left(4))) << i;
  }
  const int leader = std::max<int>(lane(1).iLaps, lane(2).iLaps);
  EXPECT_EQ(tower.last(), BuildCuCommand(18, 7, leader & 15, 1));
  EXPECT_EQ(CuCommandsQueued(), 0);
}

// The port's reader, taken for the program's; the bytes it has taken off the line since the
// open, waited for (up to 2 s) while the GUI thread does nothing else.
QtCuPort& Reader() {
  return dynamic_cast<QtCuPort&>(dynamic_cast<CountedPort&>(MSCommDRZ()).inner());
}
bool TakenOffTheLine(int64_t bytes) {
  QElapsedTimer busy;
  busy.start();
  while (Reader().bytesTaken() < bytes && busy.elapsed() < 2000) std::this_thread::yield();
  return Reader().bytesTaken() >= bytes;
}

// What the unit writes is taken off the line at once by the port's reader, however long the
// GUI thread is busy: a frame written just before the plug goes still reaches the link (the
// bytes left on a line that goes away are lost with it).
TEST_F(CuLink, WhatTheUnitWroteIsReadAtOnceWhileTheProgramIsBusy) {
  CuSimulator& unit = addUnit(3);
  unit.idle = Frame(CuTest::status("999999", '0'));
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(500);
  ASSERT_TRUE(s().bControlUnit);
  const QString last = CuTest::status("999999", '0', '5', 7);
  // No event of the program runs from here until after the pull.
  const int64_t before = Reader().bytesTaken();
  unit.send(Frame(last));
  EXPECT_TRUE(TakenOffTheLine(before + Frame(last).size()))
      << "the frame waited on the line for the GUI thread";
  unit.pullOut();
  advanceMs(300);
  EXPECT_EQ(Drz().sLastStatusFrame.toStdString(), last.toStdString());
}

// The port closes right after the unit wrote, the program busy meanwhile: the first write after
// a pull finds the line gone, or the user connects anew. What the reader had taken off the line
// is the unit's all the same and is evaluated before the link goes on, however little time the
// reader had to hand it on.
TEST_F(CuLink, WhatTheReaderTookBeforeTheCloseIsEvaluated) {
  for (const bool pulled : {true, false}) {
    SCOPED_TRACE(pulled ? "pulled, a write fails" : "connected anew");
    CuSimulator& unit = pulled ? addUnit(3) : replug(3);
    unit.idle = Frame(CuTest::status("999999", '0'));
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    advanceMs(500);
    ASSERT_TRUE(s().bControlUnit);
    const QString last = CuTest::status("999999", '0', '5', pulled ? 7 : 8);
    const int64_t before = Reader().bytesTaken();
    unit.send(Frame(last));
    ASSERT_TRUE(TakenOffTheLine(before + Frame(last).size()));
    if (pulled) {
      unit.pullOut();
      SendToControlUnit(QStringLiteral("\"?"), MSCommDRZ());
      EXPECT_FALSE(MSCommDRZ().isOpen());
    } else {
      // The debug panel's "Port".
      Drz().txtPort = QStringLiteral("3");
      frmDRZ::cmdPort_Click();
      EXPECT_TRUE(MSCommDRZ().isOpen());
    }
    ASSERT_EQ(Drz().sLastStatusFrame.toStdString(), last.toStdString());
    advanceMs(300);
  }
}

// Holds every port reader that starts back, as a starved machine does, until it is opened (at
// the latest after ten seconds, so that a link that waits for its reader ends all the same).
class ReaderStartGate {
 public:
  ReaderStartGate() : state_(std::make_shared<State>()) {
    ByteReader::SetStartGate([state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->changed.wait_for(lock, std::chrono::seconds(10), [&] { return state->open; });
    });
  }
  ~ReaderStartGate() {
    ByteReader::SetStartGate(nullptr);
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->open = true;
    }
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
  };
  std::shared_ptr<State> state_;
};

// The port's reader slow to get going (a starved machine) while the unit answers at once and
// is pulled soon after: the bytes left on a line that goes are lost with it, so the link polls
// only once its reader listens. Plugged back, it is polled and read as ever.
TEST_F(CuLink, NoPollGoesOutBeforeThePortsReaderListens) {
  CuSimulator& unit = addUnit(3);
  unit.idle = Frame(CuTest::status("999999", '0'));
  {
    ReaderStartGate gate;
    ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
    // Three polls' time, the unit answering at once; nothing waits for what it sent.
    for (int i = 0; i < 30; ++i) {
      time->advance(10 * kTicksPerMs);
      unit.service(1);
    }
    unit.pullOut();
  }
  advanceMs(300);
  EXPECT_EQ(linkReceived[3], unit.sentBytes) << "answers the unit wrote were lost unread";
  CuSimulator& back = replug(3);
  back.idle = unit.idle;
  advanceMs(1500);
  EXPECT_GE(back.polls, 8);
  EXPECT_GT(linkReceived[3], 0);
  EXPECT_TRUE(s().bControlUnit);
}

// A frame is timed by when the port's reader took it off the line, not by when the program got
// to it: the lights-out the unit wrote while the program was busy (still starting up, say, with
// the answer to its first poll) releases the race as of its arrival.
TEST_F(CuLink, AFrameIsTimedByItsArrivalNotByWhenTheProgramGotToIt) {
  CuSimulator& unit = addUnit(3);
  unit.idle = Frame(CuTest::status(">>>>>>", '1', '6'));
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(1000);
  ASSERT_TRUE(gControlUnit[1].bRaceActive);
  for (const char lamps : {'2', '3', '4', '5', '6'}) {
    unit.idle = Frame(CuTest::status(">>>>>>", QLatin1Char(lamps), '6'));
    advanceMs(500);
  }
  ASSERT_FALSE(s().bRaceReleased);
  const QByteArray go = Frame(CuTest::status(">>>>>>", '7', '6'));
  unit.idle = go;
  std::vector<std::pair<QByteArray, Ticks>> handed;
  CuPort& port = MSCommDRZ();
  auto forward = port.onReceived;
  port.onReceived = [&handed, forward](const QByteArray& data, Ticks readAt) {
    handed.emplace_back(data, readAt);
    forward(data, readAt);
  };
  const Ticks goAt = time->now();
  const int64_t before = Reader().bytesTaken();
  unit.send(go);
  ASSERT_TRUE(TakenOffTheLine(before + go.size()));
  // The program gets to it a second later: its timers come due, nothing else runs.
  time->advanceMs(1000);
  advanceMs(500);
  ASSERT_FALSE(handed.empty());
  EXPECT_EQ(handed.front().first, go);
  EXPECT_EQ(handed.front().second, goAt);
  ASSERT_TRUE(s().bRaceReleased);
  EXPECT_EQ(SecondsToTicks(s().dRaceStartTime), goAt);
}
}  // namespace

// A port search while the unit is the lap source: the search closes its line, probes every port
// and opens the line again. What the unit showed meanwhile (its start button, a lamp,
// lights-out, a crossing) starts no race, and its light back at rest releases none; a race
// started here in its light before the search is released only by lights-out.
struct SearchedOver {
  const char* name;
  char before;     // the light before the search (the start button and a lamp heard: a race here)
  char during;     // from the search's begin
  char after;      // from the reopening, for a second, then rest
  bool crossing;   // a car crosses during the search
  bool released;   // a race here released afterwards
};

class CuSearchedOver : public CuTrack, public testing::WithParamInterface<SearchedOver> {};

TEST_P(CuSearchedOver, StartsAndReleasesNothingTheDirectorDidNotStart) {
  const SearchedOver c = GetParam();
  CuSimulator& unit = addUnit(3);
  addUnit(4).idle.clear();  // another port, silent
  char light = '0';
  std::deque<QByteArray> held;
  unit.onPoll = [&] {
    if (!held.empty()) {
      QByteArray f = held.front();
      held.pop_front();
      return f;
    }
    return Frame(CuTest::status("??????", QLatin1Char(light)));
  };
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(1000);
  if (c.before != '0') {
    light = '1';
    advanceMs(500);
    light = c.before;
    advanceMs(500);
    ASSERT_TRUE(gControlUnit[1].bRaceActive);
  }
  const bool raceBefore = gControlUnit[1].bRaceActive;
  light = c.during;
  if (c.crossing) {
    // Sent on two polls: the probe's takes one.
    for (int i = 0; i < 2; ++i) held.push_back(Frame(CuTest::lapAt(QLatin1Char('1'), 123456)));
  }
  // The search as the port window runs it: every port probed, then the unit raced with taken up
  // again on its port.
  EXPECT_EQ(DRZAutoDetect(4, true), 0);
  EXPECT_EQ(DRZAutoDetect(3, true), 3);
  light = c.after;
  EXPECT_EQ(DRZAutoDetect(3, false), 3);
  advanceMs(1000);
  light = '0';
  advanceMs(3000);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(laps.empty());
  EXPECT_EQ(gControlUnit[1].bRaceActive, raceBefore);
  EXPECT_EQ(s().bRaceReleased, c.released);
  if (!raceBefore) {
    EXPECT_FALSE(gRaceArmed);
    EXPECT_FALSE(MainModel().ampel.bVisible);
    EXPECT_FALSE(MainModel().CmdF[2].bEnabled);
    // The unit is polled again and its next start is a race.
    light = '1';
    advanceMs(500);
    EXPECT_TRUE(gControlUnit[1].bRaceActive);
  }
}

// A race started here whose light goes out while a long search runs (3 s a port probed, on a
// busy machine): the release lies between the last frame before the search and the first after
// it, where the lamps heard before put it, not at the search's start (lap 1 was 7 s long).
TEST_F(CuTrack, ALightsOutDuringASearchIsDatedByTheLampsAroundIt) {
  CuSimulator& unit = addUnit(3);
  addUnit(4).idle.clear();  // another port, silent
  const Ticks origin = CurrentTimeBackend().now();
  constexpr int64_t kButtonMs = 1000, kGoMs = kButtonMs + 3000;
  auto light = [&] {
    const int64_t t = (CurrentTimeBackend().now() - origin) / kTicksPerMs;
    char l = t < kButtonMs ? '0' : '1';
    for (int lamp = 1; lamp <= 5; ++lamp)
      if (t >= kButtonMs + 500 * lamp) l = static_cast<char>('1' + lamp);
    return t >= kGoMs ? '7' : l;
  };
  unit.onPoll = [&] { return Frame(CuTest::status("??????", QLatin1Char(light()))); };
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(kButtonMs + 1250);  // the button and two lamps heard as they came on
  ASSERT_TRUE(gControlUnit[1].bRaceActive);
  SetCuProbeMilliseconds(3000);
  EXPECT_EQ(DRZAutoDetect(4, true), 0);
  EXPECT_EQ(DRZAutoDetect(3, true), 3);
  EXPECT_EQ(DRZAutoDetect(3, false), 3);
  advanceMs(2000);
  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_TRUE(s().bRaceReleased);
  EXPECT_NEAR(s().dRaceStartTime, TicksToSeconds(origin + kGoMs * kTicksPerMs), 0.3);
}

// ... with one lamp heard before the search (lamps a second after the button and 700 ms apart,
// each answered 8 ms after its poll): no pace was heard, so the rest of the light and the first
// laps bound the release (between a lap before car 1's first crossing and the rest of the light
// at a second a lamp: 4,6-7 s), and it is settled in their middle (a second a lamp supposed put
// it 1,5 s late, at the end of that).
TEST_F(CuTrack, ALightsOutDuringASearchAfterOneLampIsSettledByTheFirstLaps) {
  CuSimulator& unit = addUnit(3);
  addUnit(4).idle.clear();  // another port, silent
  unit.answerDelayMs = [] { return 8; };
  TimedUnit track(unit);
  const Ticks origin = CurrentTimeBackend().now();
  constexpr int64_t kButtonMs = 1000, kGoMs = kButtonMs + 1000 + 5 * 700;
  const auto ms = [origin] { return (CurrentTimeBackend().now() - origin) / kTicksPerMs; };
  unit.onPoll = [&, answer = unit.onPoll] {
    const int64_t t = ms();
    track.light = t < kButtonMs ? '0' : '1';
    for (int lamp = 0; lamp < 5; ++lamp)
      if (t >= kButtonMs + 1000 + 700 * lamp) track.light = static_cast<char>('2' + lamp);
    if (t >= kGoMs) track.light = '7';
    return answer();
  };
  for (int k = 0; k < 4; ++k)
    track.crossings.push_back({1, origin + (kGoMs + 1700 + 2600 * k) * kTicksPerMs});
  ASSERT_EQ(OpenControlUnitPort(3, MSCommDRZ(), true), 0);
  advanceMs(2300);  // the button and lamp 2 heard
  ASSERT_TRUE(gControlUnit[1].bRaceActive);
  SetCuProbeMilliseconds(3000);
  EXPECT_EQ(DRZAutoDetect(4, true), 0);
  EXPECT_EQ(DRZAutoDetect(3, true), 3);
  EXPECT_EQ(DRZAutoDetect(3, false), 3);
  advanceMs(kGoMs + 10000 - ms());
  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_TRUE(s().bRaceReleased);
  EXPECT_EQ(gLanes[1].iLaps, 3);
  EXPECT_NEAR(s().dRaceStartTime, TicksToSeconds(origin + kGoMs * kTicksPerMs), 1.2);
}

INSTANTIATE_TEST_SUITE_P(
    Search, CuSearchedOver,
    testing::Values(SearchedOver{"ButtonThenRest", '0', '1', '1', false, false},
                    SearchedOver{"LampThenRest", '0', '4', '4', false, false},
                    SearchedOver{"LightsOutThenRest", '0', '7', '7', false, false},
                    SearchedOver{"LampsBackToRest", '0', '4', '0', false, false},
                    SearchedOver{"ACarCrossing", '0', '0', '0', true, false},
                    SearchedOver{"ACarCrossingAtLightsOut", '0', '7', '7', true, false},
                    SearchedOver{"StartedHereBackToRest", '2', '4', '0', false, false},
                    SearchedOver{"StartedHereLightsOut", '2', '7', '7', false, true}),
    [](const testing::TestParamInfo<SearchedOver>& i) { return std::string(i.param.name); });
