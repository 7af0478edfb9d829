// The link through a real QSerialPort on pseudo-terminals, with a simulated control unit.
#include <gtest/gtest.h>

#include <termios.h>

#include "controlunit/culink.h"
#include "controlunit/cuprotocol.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/controlunit/ptytest.h"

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

TEST_F(CuLink, OpensWithTheLineSettingsAndPollsOnlyOnceTheUnitSpeaks) {
  CuSimulator& unit = addUnit(4);
  ASSERT_EQ(OpenControlUnitPort(4, MSCommDRZ(), true), 0);
  settle();
  termios t{};
  ASSERT_EQ(::tcgetattr(unit.masterFd(), &t), 0);
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_iflag & IXON);
  EXPECT_TRUE(t.c_iflag & IXOFF);
  EXPECT_EQ(gControlUnit[1].aDeviceNames[0], QStringLiteral("DRZ Carrera"));
  EXPECT_EQ(ports.closedFirstPort, QList<int>{4});

  // One poll and nothing more until the unit answers.
  advanceMs(1000);
  EXPECT_EQ(unit.received, QByteArray("\"?"));
  EXPECT_FALSE(Timer1DRZ().running());

  // The unit's first character starts the poll: one every 100 ms from then on.
  unit.idle = Frame(CuTest::status("999999", '0'));
  unit.send("#");
  settle();
  EXPECT_TRUE(Timer1DRZ().running());
  for (int i = 1; i <= 5; ++i) {
    advanceMs(100);
    EXPECT_EQ(unit.polls, 1 + i);
  }
  EXPECT_EQ(unit.received, QByteArray("\"?").repeated(6));
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_EQ(s().iControlUnitKind, 1);
}

TEST_F(CuLink, LapFramesThroughThePortCountOnceEach) {
  CuSimulator& unit = addUnit(2);
  const QString status1 = CuTest::status("99999A", '0');  // "A" is no fuel level
  for (const QString& f : {lap('3', "00000001"), lap('3', "00000001"), status1,
                           lap('3', "00000001"), QStringLiteral("?3000#") + lap('4', "00000002"),
                           QStringLiteral("?5000J000001"), lap('9', "00000003"),
                           lap('0', "00000003"), lap('3', "00000004"), lap('6', "00000004", '2')}) {
    unit.answers.push_back(Frame(f));
  }
  unit.idle = Frame(lap('6', "00000004", '2'));  // the unit repeats its last lap frame
  ASSERT_EQ(OpenControlUnitPort(2, MSCommDRZ(), true), 0);
  advanceMs(2000);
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

TEST_F(CuLink, WatchdogReportsAnOpenPortThatNeverAnswers) {
  addUnit(1);
  ASSERT_EQ(OpenControlUnitPort(1, MSCommDRZ(), true), 0);
  prompts->answer(mb2::kNo);
  advanceMs(9990, 100);
  EXPECT_TRUE(prompts->asked().empty());
  advanceMs(10);
  ASSERT_EQ(prompts->asked().size(), 1u);
  const PromptRequest& q = prompts->asked().front();
  EXPECT_EQ(q.kind, PromptKind::MsgBox2);
  EXPECT_EQ(q.text, kLostDrz);
  EXPECT_EQ(q.style, 4);
  EXPECT_EQ(q.title, QStringLiteral("talmeko"));
  EXPECT_FALSE(s().bControlUnit);
  EXPECT_FALSE(Timer1DRZ().running());
  EXPECT_FALSE(Timer_OUT1DRZ().running());
  EXPECT_EQ(fakes.log.count("SetStatusBar"), 1);
  advanceMs(30000, 1000);
  EXPECT_EQ(prompts->asked().size(), 1u);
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

}  // namespace
