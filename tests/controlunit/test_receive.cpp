// The receiver on its own: characters straight into DRZ_Receive.
#include <gtest/gtest.h>

#include "controlunit/culink.h"
#include "controlunit/cureceive.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/controlunit/cutest.h"

namespace {

using Laps = std::vector<int>;

class CuReceive : public CuTest {};

TEST_F(CuReceive, EachNewLapFrameReachesTheEngineOnce) {
  QString withJ = lap('5');
  withJ.insert(5, QLatin1Char('J'));
  QString wrongCheck = lap('3');
  wrongCheck[11] = QChar(wrongCheck.at(11).unicode() ^ 1);
  QString withXoff = lap('4');
  withXoff.insert(3, QChar(0x13));
  const struct {
    const char* name;
    QString chars;
    Laps expected;
  } cases[] = {
      {"the unit's own", "?2003037?>1=$?20030:9211<$", {2, 2}},
      {"repeat", lap('3') + "$" + lap('3') + "$", {3}},
      {"new timer", lap('3', "00000001") + "$" + lap('3', "00000002") + "$", {3, 3}},
      {"status between", lap('3') + "$" + status("999999", '0') + "$" + lap('3') + "$", {3}},
      // The unit repeats a car's frame after another car's: still the same crossing.
      {"repeat after another car",
       lapAt('2', 5000) + "$" + lapAt('3', 5100) + "$" + lapAt('2', 5000) + "$",
       {2, 3}},
      {"two cars, one stamp", lapAt('2', 5000) + "$" + lapAt('3', 5000) + "$", {2, 3}},
      {"# discards", "?4000#" + lap('4') + "$", {4}},
      {"J inside", withJ + "$", {5}},
      {"control byte inside", withXoff + "$", {4}},
      {"wrong check", wrongCheck + "$" + "?2003037?>1<$", {}},
      {"without check", "?20030371$" + lap('6').left(11) + "$", {}},
      {"one too long", lap('6').insert(3, QLatin1Char('0')) + "$", {}},
      {"timer not nibbles", checked("?20030@7001") + "$", {}},
      {"car 0, 9, letter", lap('0') + "$" + lap('9') + "$" + lap('x') + "$", {}},
      {"all eight",
       [] {
         QString s;
         for (char c = '1'; c <= '8'; ++c) s += lap(QLatin1Char(c)) + "$";
         return s;
       }(),
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"not crossed", lap('2', "00000000", '2') + "$" + lap('2', "00000001", '3') + "$", {}},
      {"too short", "?2000$?2$?$", {}},
      {"no ? first", "X" + lap('2').mid(1) + "$", {}},
      {"overlong frame", "?" + QString(70, QLatin1Char('1')) + "$" + lap('6') + "$", {6}},
      {"65 then frame",
       lap('7') + QString(60, QLatin1Char('0')) + "$" + lap('7', "00000009") + "$",
       {7}},
  };
  for (const auto& c : cases) {
    ResetControlUnitLink();
    SetCuLapListener([this](int16_t car) { laps.push_back(car); });
    laps.clear();
    // Frames come on polls, time passing between them.
    const QStringList parts = c.chars.split(QLatin1Char('$'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      time->advanceSeconds(10);
      feed(parts[i]);
      if (i + 1 < parts.size()) feed(QStringLiteral("$"));
    }
    EXPECT_EQ(laps, c.expected) << c.name;
  }
}

TEST_F(CuReceive, OnlyASoundFrameMarksTheLinkAliveNoiseIsTracedInDebugMode) {
  s().bDebug = true;
  QString wrong = status("999999", '7');
  wrong[15] = QChar(wrong.at(15).unicode() ^ 2);
  for (const QString& noise : {wrong, wrong.left(15), QStringLiteral("?"), QString()}) {
    Drz().List1.clear();
    frame(noise);
    EXPECT_FALSE(s().bControlUnit) << noise.toStdString();
    EXPECT_EQ(Drz().List1, QStringList{"$ ; " + noise});
  }
  // No lamp, no start: the start light of a noisy frame is not read.
  EXPECT_FALSE(gRaceArmed);
  EXPECT_EQ(s().iControlUnitKind, 0);
  // Both lengths of the unit's status frame count.
  frame(QStringLiteral("?:>>>>>>0006008<"));
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_EQ(gControlUnit[1].lTankMode, 2);
  s().bControlUnit = false;
  frame(QStringLiteral("?:>>>>>>000500800;"));
  EXPECT_TRUE(s().bControlUnit);
  EXPECT_EQ(gControlUnit[1].lTankMode, 1);
}

TEST_F(CuReceive, TheBufferNeverHoldsMoreThan64Characters) {
  feed(QString(64, QLatin1Char('1')));
  EXPECT_EQ(gCuRxBuffer.size(), 64);
  feed(QStringLiteral("1"));
  EXPECT_TRUE(gCuRxBuffer.isEmpty());
  feed(lap('2') + "$");
  EXPECT_EQ(laps, Laps{2});
}

TEST_F(CuReceive, ALapFrameClearsTheCarsPitAnnouncementEvenWithoutALap) {
  gControlUnit[1].aPitStopAnnounced[4] = true;
  frame(lap('4', "00000000", '2'));
  EXPECT_FALSE(gControlUnit[1].aPitStopAnnounced[4]);
  EXPECT_TRUE(laps.empty());
}

TEST_F(CuReceive, DebugModeTracesFramesNewestFirstAndBoundsTheList) {
  s().bDebug = true;
  frame(QStringLiteral("X1"));
  frame(lap('3'));
  ASSERT_GE(Drz().List1.size(), 2);
  EXPECT_EQ(Drz().List1.at(0), QStringLiteral("ID: 3  String:") + lap('3'));
  EXPECT_EQ(Drz().List1.at(1), QStringLiteral("$ ; X1"));
  for (int i = 0; i < 600; ++i)
    frame(status(QString::number(i % 10) + QString::number(i / 10 % 10) + QString::number(i / 100),
                 '0'));
  EXPECT_EQ(Drz().List1.size(), kCuTraceMax);
  EXPECT_EQ(Drz().List1.at(0), status("995", '0'));
  EXPECT_TRUE(Drz().List1.at(1).startsWith(status("995", '0') + " T:"));
}

TEST_F(CuReceive, AStatusFrameMarksAControlUnitAndIsTracedInEveryMode) {
  MainModel().CmdF[0].bEnabled = true;
  s().tTrackPower.dTankLimit = 20;
  s().tTrackPower.bPowerOffAtFinish = true;
  s().tTrackPower.bFinishPowerOffRunning = true;
  frame(status("??????", '0'));
  const ControlUnitRecord& cu = gControlUnit[1];
  EXPECT_EQ(s().iControlUnitKind, 1);
  EXPECT_EQ(cu.aDeviceNames[0], cu.aDeviceNames[2]);
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
  EXPECT_EQ(s().tTrackPower.dTankLimit, 0);
  EXPECT_FALSE(s().tTrackPower.bPowerOffAtFinish);
  EXPECT_FALSE(s().tTrackPower.bFinishPowerOffRunning);
  ASSERT_EQ(Drz().List1.size(), 1);
  EXPECT_TRUE(Drz().List1.at(0).startsWith(status("??????", '0') + " T:"));
  EXPECT_EQ(fakes.log.count("SetStatusBar"), 1);
  // The same frame again is ignored as a whole.
  frame(status("??????", '0'));
  EXPECT_EQ(Drz().List1.size(), 1);
  EXPECT_EQ(fakes.log.count("SetStatusBar"), 1);
}

TEST_F(CuReceive, FuelModeTable) {
  const struct {
    QChar c;
    int mode;
    const char* text;
    bool on;
  } cases[] = {{'5', 1, "Tank:Normal", true}, {'=', 1, "Tank:Normal", true},
               {'6', 2, "Tank:Real", true},   {'>', 2, "Tank:Real", true},
               {'7', 0, "Tank:AUS", false},   {'0', 0, "Tank:AUS", false}};
  int frameNo = 0;
  for (const auto& c : cases) {
    const int32_t before = gControlUnit[1].lTankMode;
    fakes.log.clear();
    s().tPitStop.bTyreChange = true;
    s().tPitStop.bTopSpeed = true;
    frame(status(QString::number(frameNo++ % 10), '0', c.c));
    const ControlUnitRecord& cu = gControlUnit[1];
    EXPECT_EQ(cu.lTankMode, c.mode) << c.c.toLatin1();
    EXPECT_EQ(cu.aTankModeTexts[c.mode], QString::fromLatin1(c.text));
    EXPECT_EQ(s().tPitStop.bRefuel, c.on);
    EXPECT_EQ(s().tPitStop.bPitStopHardware, c.on);
    EXPECT_FALSE(s().tPitStop.bTyreChange);
    EXPECT_FALSE(s().tPitStop.bTopSpeed);
    EXPECT_EQ(fakes.log.count("IntGridMorePlayerTank"), before != c.mode ? 1 : 0) << c.c.toLatin1();
  }
  // A frame cut short is noise: the mode stays.
  frame(checked(QStringLiteral("?:1111110000")));
  EXPECT_EQ(gControlUnit[1].lTankMode, 0);
  EXPECT_TRUE(gControlUnit[1].aTankModeTexts[1] == QStringLiteral("Tank:Normal"));
}

// A unit race under way, so fuel is read.
class CuFuel : public CuTest {
 protected:
  void SetUp() override {
    CuTest::SetUp();
    gControlUnit[1].bRaceActive = true;
    gReporterOn = true;
  }
  void fuel(const QString& levels, QChar mode = QLatin1Char('5')) {
    frame(status(levels, '0', mode, ++n_));
  }
  int n_ = 0;
};

TEST_F(CuFuel, LevelsBecomePercentWithoutAVirtualTank) {
  fuel("91?@/ ");
  EXPECT_EQ(lane(1).dTankPercent, 60);
  EXPECT_EQ(lane(2).dTankPercent, 7);
  EXPECT_EQ(lane(3).dTankPercent, 100);
  // Characters outside "0".."?" are no level: the lanes keep what they had.
  EXPECT_EQ(lane(4).dTankPercent, 100);
  EXPECT_EQ(lane(5).dTankPercent, 100);
  EXPECT_EQ(lane(6).dTankPercent, 100);
  EXPECT_EQ(gControlUnit[1].aFuel[1], 9);
  EXPECT_EQ(GridCell(1, gGridColumns.iColTank).sText, QStringLiteral("60"));
  // Level 0 empties the tank through the engine's display.
  fuel("0");
  EXPECT_EQ(lane(1).dTankPercent, 0);
  // Short frames update only the cars present; no fuel is read in a pause or before a race.
  gControlUnit[1].bPaused = true;
  fuel("555555");
  EXPECT_EQ(lane(1).dTankPercent, 0);
}

// Without the pit-lane adapter the unit reports every tank empty: nothing is read.
TEST_F(CuFuel, FuelIsReadOnlyWithThePitLaneAdapter) {
  for (QChar mode : {'0', '1', '2', '3', '8', ':', ';'}) {
    fuel("000000", mode);
    EXPECT_EQ(lane(1).dTankPercent, 100) << mode.toLatin1();
    EXPECT_EQ(lane(6).dTankPercent, 100);
  }
  lane(2).dTankPercent = 50;
  fuel("??????", '2');
  EXPECT_EQ(lane(2).dTankPercent, 50);
  gControlUnit[1].iVirtualTankFactor = 3;
  VirtuellerTankZurueckSetzen();
  fuel("000000", '1');
  EXPECT_EQ(gControlUnit[1].aTankState[0], 0);
  EXPECT_EQ(gControlUnit[1].aRefuelCount[1], 0);
  EXPECT_EQ(fakes.log.count("AgentSpeak"), 0);
  EXPECT_TRUE(played().isEmpty());
  gControlUnit[1].iVirtualTankFactor = 0;
  // The unit's own frames with flag 4: fuel 14 for cars 1..6, in both lengths.
  frame(QStringLiteral("?:>>>>>>0006008<"));
  EXPECT_EQ(lane(1).dTankPercent, 93);
  EXPECT_EQ(lane(6).dTankPercent, 93);
  fuel("888888", '4');
  EXPECT_EQ(lane(3).dTankPercent, 53);
  frame(QStringLiteral("?:>>>>>>000600800<"));
  EXPECT_EQ(lane(3).dTankPercent, 93);
}

TEST_F(CuFuel, ARefuelIsAnnouncedOnceWithTheSoundInEveryFrame) {
  fuel("5");
  ASSERT_EQ(lane(1).dTankPercent, 33);
  sound->played.clear();
  fakes.log.clear();
  fuel("7");
  fuel("9");
  fuel("9");  // a changed frame with the same level: no refuel
  EXPECT_EQ(fakes.log.calls("AgentSpeak"),
            QStringList{"AgentSpeak(Anna macht einen Boxenstopp,,false,false)"});
  EXPECT_EQ(played(), QStringList({cusound::kRefuel, cusound::kRefuel}));
  // The next lap frame of the car clears the announcement: the next refuel is announced again.
  frame(lap('1', "00000000", '0'));
  fuel("3");
  fuel("8");
  EXPECT_EQ(fakes.log.count("AgentSpeak"), 2);
  // Without the reporter only the sound.
  gReporterOn = false;
  frame(lap('1', "00000001", '0'));
  fuel("2");
  fuel("9");
  EXPECT_EQ(fakes.log.count("AgentSpeak"), 2);
}

TEST_F(CuFuel, VirtualTankWithFactorTwo) {
  ControlUnitRecord& cu = gControlUnit[1];
  cu.iVirtualTankFactor = 2;
  VirtuellerTankZurueckSetzen();
  fuel("8");
  EXPECT_EQ(lane(1).dTankPercent, 77);  // (30 - 7) / 30
  fuel("1");
  EXPECT_EQ(lane(1).dTankPercent, 50);
  EXPECT_EQ(cu.aTankState[0], 1);
  EXPECT_EQ(cu.aRefuelCount[1], 1);
  sound->played.clear();
  // Until the fill is done the unit still reports the old tank: the fresh one counts.
  fuel("1");
  EXPECT_EQ(lane(1).dTankPercent, 50);
  // The dialog filled the car; its second tank runs down.
  cu.aTankState[0] = 0;
  fuel("1");
  EXPECT_EQ(lane(1).dTankPercent, 3);
  EXPECT_EQ(cu.aTankState[0], 0);
  EXPECT_EQ(cu.aRefuelCount[1], 1);
  fuel("0");
  EXPECT_EQ(lane(1).dTankPercent, 0);
  EXPECT_TRUE(played().isEmpty());
  // A refuel in the unit's pit lane: a full tank clears the used fills, with the sound.
  fuel(">");
  EXPECT_EQ(cu.aRefuelCount[1], 0);
  EXPECT_EQ(lane(1).dTankPercent, 97);
  EXPECT_EQ(played(), QStringList{cusound::kRefuel});
  // "?" changes nothing with a virtual tank.
  fuel("?");
  EXPECT_EQ(lane(1).dTankPercent, 97);
}

// Races started, released, paused and stopped by the unit's start light.
class CuStartLight : public CuTest {
 protected:
  void light(char state) { frame(status("??????", QLatin1Char(state), '5', ++n_)); }
  int lit() const {
    int n = 0;
    for (int i = 0; i < 5; ++i) n += MainModel().ampel.PIC[i] == 2 ? 1 : 0;
    return n;
  }
  int n_ = 0;
};

TEST_F(CuStartLight, StartLampsReleaseAndGo) {
  ControlUnitRecord& cu = gControlUnit[1];
  cu.aRefuelCount[2] = 1;
  light('0');
  EXPECT_FALSE(gRaceArmed);
  light('1');
  EXPECT_TRUE(cu.bRaceActive);
  EXPECT_TRUE(gRaceArmed);
  EXPECT_EQ(cu.aRefuelCount[2], 0);
  EXPECT_EQ(cu.aLastFuel[2], 16);
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
  // The unit's own countdown: no lamp timer of the program.
  EXPECT_FALSE(Timer1().running());
  sound->played.clear();
  light('4');
  EXPECT_EQ(lit(), 3);
  EXPECT_TRUE(MainModel().ampel.bVisible);
  EXPECT_EQ(played(), QStringList(3, cusound::kStartLamp));
  light('6');
  EXPECT_EQ(lit(), 5);
  EXPECT_EQ(played().size(), 8);
  light('7');
  EXPECT_EQ(lit(), 0);
  EXPECT_TRUE(s().bStartPhase);
  EXPECT_TRUE(MainModel().CmdF[2].bEnabled);
  EXPECT_TRUE(TimerZufallAmpel().running());
  EXPECT_EQ(TimerZufallAmpel().interval(), 10);
  time->advanceMs(10);
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(played().contains(cusound::kStart));
  // Lights-out reported again later (a fuel change) does not release the race a second time.
  const double lapStart = lane(1).dLapStart;
  time->advanceSeconds(5);
  light('7');
  EXPECT_FALSE(TimerZufallAmpel().running());
  time->advanceMs(10);
  EXPECT_EQ(lane(1).dLapStart, lapStart);
}

// The laps reach the engine itself: its first crossing starts the lap, the next one counts.
TEST_F(CuStartLight, LapFramesCountLapsInTheEngine) {
  light('1');
  light('7');
  time->advanceSeconds(2);
  ASSERT_TRUE(s().bRaceReleased);
  frame(lapAt('2', 100000));
  frame(lapAt('2', 100000));  // a repeat
  time->advanceSeconds(5);
  frame(lapAt('2', 105000));
  time->advanceSeconds(5);
  frame(lapAt('2', 110000));
  EXPECT_EQ(lane(2).iLaps, 2);
  EXPECT_EQ(lane(3).iLaps, 0);
}

// The laps are the differences of the unit's own stamps, however late each frame came.
TEST_F(CuStartLight, LapTimesComeFromTheUnitsClock) {
  light('1');
  light('7');
  time->advanceSeconds(2);
  ASSERT_TRUE(s().bRaceReleased);
  frame(QStringLiteral("?2003037?>1="));  // car 2 at 226 287 ms
  const Ticks first = time->now();
  time->advanceMs(9763 + 80);             // the next one comes 80 ms late
  frame(QStringLiteral("?20030:9211<"));  // 236 050 ms
  ASSERT_EQ(lane(2).iLaps, 1);
  EXPECT_EQ(lane(2).dLapStart, first + 9763 * kTicksPerMs);
  time->advanceMs(5000 - 80 - 40);  // and this one 40 ms early
  frame(lapAt('2', 241050));
  ASSERT_EQ(lane(2).iLaps, 2);
  EXPECT_DOUBLE_EQ(lane(2).dLastLapTime, 5.0);
  // The unit was reset: its clock starts again near 0. One frame alone moves nothing; the
  // next one confirms the new offset, and both count; the lap across the reset has no stamps
  // to time it and is no best lap.
  time->advanceSeconds(2);
  const Ticks reset = time->now();
  frame(lapAt('2', 1500));
  frame(lapAt('2', 1500));  // repeated by the unit: no second frame
  ASSERT_EQ(lane(2).iLaps, 2);
  time->advanceMs(4321);
  frame(lapAt('2', 5821));
  ASSERT_EQ(lane(2).iLaps, 4);
  EXPECT_DOUBLE_EQ(lane(2).dBestLap, 4.321);
  EXPECT_EQ(lane(2).dLapStart, reset + 4321 * kTicksPerMs);
  EXPECT_DOUBLE_EQ(lane(2).dLastLapTime, 4.321);
  // A clock far ahead of the time that has passed, in two agreeing frames: no lap, and the
  // laps after them count as stamped.
  time->advanceSeconds(3);
  frame(lapAt('2', 900000));
  time->advanceMs(300);
  frame(lapAt('2', 900300));
  EXPECT_EQ(lane(2).iLaps, 4);
  time->advanceMs(500);
  frame(lapAt('2', 5821 + 3800));
  ASSERT_EQ(lane(2).iLaps, 5);
  EXPECT_DOUBLE_EQ(lane(2).dLastLapTime, 3.8);
  // A new connection keeps the unit's clock: a crossing the unit held while the line was down
  // is timed by its stamp, not by its arrival. It waits until a frame read after the unit's
  // next status frame shows the clock is the old one.
  NewCuConnection();
  time->advanceSeconds(8);
  frame(lapAt('2', 5821 + 3800 + 2500));
  EXPECT_EQ(lane(2).iLaps, 5);
  light('7');
  time->advanceMs(500);
  frame(lapAt('2', 5821 + 3800 + 2500 + 6000));
  EXPECT_EQ(lane(2).iLaps, 7);
  EXPECT_DOUBLE_EQ(lane(2).dBestLap, 2.5);
  EXPECT_DOUBLE_EQ(lane(2).dLastLapTime, 6.0);
}

// The unit's clock cannot run faster than time: during a race with its status frames between
// the crossings, frames of two cars stamped 100 s ahead (check characters right) agree with
// each other but are no laps, and every car's later laps count as stamped. A crossing the unit
// held through a stall of the program (no status frame meanwhile) still mends the offset.
TEST_F(CuStartLight, FramesAheadOfTheTimeThatPassedAreNoLapsHoweverManyAgree) {
  light('1');
  light('7');
  time->advanceSeconds(1);
  ASSERT_TRUE(s().bRaceReleased);
  int64_t unitMs = 200000;
  int serial = 0;
  const auto tick = [&](int ms) {
    time->advanceMs(ms);
    unitMs += ms;
    frame(status("??????", QLatin1Char('7'), '5', ++serial));
  };
  // The first crossings reach the program 2 s late (a stall): the offset is too high.
  for (char car : {'1', '2', '3'}) frame(lapAt(QLatin1Char(car), unitMs - 2000));
  for (int lap = 1; lap <= 3; ++lap) {
    tick(2000);
    for (char car : {'1', '2', '3'}) frame(lapAt(QLatin1Char(car), unitMs));
  }
  for (int car = 1; car <= 3; ++car) ASSERT_EQ(lane(car).iLaps, 3) << car;
  tick(1000);
  frame(lapAt('1', unitMs + 100000));
  tick(100);
  frame(lapAt('2', unitMs + 100000));
  tick(100);
  for (int lap = 1; lap <= 5; ++lap) {
    tick(1800);
    for (char car : {'1', '2', '3'}) frame(lapAt(QLatin1Char(car), unitMs));
    for (int car = 1; car <= 3; ++car) {
      ASSERT_EQ(lane(car).iLaps, 3 + lap) << car;
      EXPECT_DOUBLE_EQ(lane(car).dLastLapTime, lap == 1 ? 3.0 : 1.8) << car;
    }
  }
}

// A slow machine polls nothing for 11 s after the release, then drains the unit's backlog at its
// polls: each of `crossings` comes 2.4 s sooner after its stamp than the one before. Returns the
// laps once a status frame followed the last crossing, at once or 500 ms later.
class CuBacklog : public CuStartLight {
 protected:
  int drained(int crossings, int statusAfterMs) {
    light('1');
    light('7');
    time->advanceSeconds(1);
    EXPECT_TRUE(s().bRaceReleased);
    const int64_t unitAtRelease = 100000;
    time->advanceMs(11000);
    for (int crossing = 0; crossing < crossings; ++crossing) {
      if (crossing > 0) time->advanceMs(200);
      frame(lapAt('1', unitAtRelease + 1000 + 2600 * crossing));
    }
    time->advanceMs(statusAfterMs);
    light('7');
    return lane(1).iLaps;
  }
};

// Every crossing counts, each lap the difference of its stamps: the last one too, which no
// later crossing confirms, once the unit says at once that it holds nothing more.
TEST_F(CuBacklog, DrainedAtASlowMachinesPollsLosesNoCrossing) {
  EXPECT_EQ(drained(5, 100), 4);
  EXPECT_DOUBLE_EQ(lane(1).dLastLapTime, 2.6);
  EXPECT_DOUBLE_EQ(lane(1).dBestLap, 2.6);
}

TEST_F(CuBacklog, TheLastCrossingCountsOnceTheUnitHoldsNothingMore) {
  EXPECT_EQ(drained(4, 100), 3);
  EXPECT_DOUBLE_EQ(lane(1).dLastLapTime, 2.6);
}

// The last one came sooner alone, and the unit did not say at once that it held nothing more:
// it may be noise, and counts nothing.
TEST_F(CuBacklog, ALoneSoonerFrameWithoutAStatusFrameAtOnceCountsNothing) {
  EXPECT_EQ(drained(4, 500), 2);
  EXPECT_DOUBLE_EQ(lane(1).dLastLapTime, 2.6);
}

// A crossing the unit held before the race (a burst at connecting) sets no lasting offset: the
// first lap of the race, from the release, is timed by the best estimate.
TEST_F(CuStartLight, AFrameHeldBeforeTheRaceDoesNotLengthenTheFirstLap) {
  int64_t unit = 100000;
  frame(lapAt('2', unit - 3000));  // held 3 s
  time->advanceMs(1000);
  unit += 1000;
  frame(lapAt('3', unit));
  light('1');
  light('7');
  time->advanceSeconds(2);
  unit += 2000;
  ASSERT_TRUE(s().bRaceReleased);
  const Ticks released = lane(2).dLapStart;
  frame(lapAt('2', unit));
  time->advanceSeconds(5);
  unit += 5000;
  frame(lapAt('2', unit));
  ASSERT_EQ(lane(2).iLaps, 1);
  EXPECT_EQ(SecondsToTicks(lane(2).dLastLapTime), time->now() - released);
}

// One frame that does not fit the unit's clock is noise: ahead of its arrival, far behind the
// others, or behind its own car's last crossing, it makes no lap and moves no offset.
TEST_F(CuStartLight, OneFrameOffTheUnitsClockCountsNoLapAndMovesNothing) {
  light('1');
  light('7');
  time->advanceSeconds(2);
  ASSERT_TRUE(s().bRaceReleased);
  int64_t unitMs = 100000;
  frame(lapAt('2', unitMs));
  frame(lapAt('3', unitMs));
  time->advanceMs(1300);
  unitMs += 1300;
  frame(lapAt('3', unitMs));
  const struct {
    const char* name;
    char car;
    int64_t fromNow;  // ms from the unit's time
  } noise[] = {
      {"5 s ahead", '2', 5000},
      {"1.2 s ahead", '3', 1200},
      {"60 s behind", '2', -60000},
      {"behind its own car's last", '3', -500},
  };
  int laps = lane(3).iLaps;
  for (const auto& n : noise) {
    SCOPED_TRACE(n.name);
    time->advanceMs(300);
    unitMs += 300;
    frame(lapAt(QLatin1Char(n.car), unitMs + n.fromNow));
    EXPECT_EQ(lane(2).iLaps, 0);
    EXPECT_EQ(lane(3).iLaps, laps);
    // The next frame is timed by the unchanged offset.
    time->advanceMs(1000);
    unitMs += 1000;
    frame(lapAt('3', unitMs));
    EXPECT_EQ(lane(3).iLaps, ++laps);
    EXPECT_DOUBLE_EQ(lane(3).dLastLapTime, 1.3);
  }
}

TEST_F(CuStartLight, PauseAndResumeFromTheUnit) {
  ControlUnitRecord& cu = gControlUnit[1];
  light('1');
  light('7');
  time->advanceSeconds(2);
  ASSERT_TRUE(s().bRaceReleased);
  light('1');
  EXPECT_TRUE(cu.bPaused);
  EXPECT_TRUE(s().bPauseActive);
  // The lamps during a pause stay dark unless the restart light is wanted.
  sound->played.clear();
  light('3');
  EXPECT_EQ(lit(), 0);
  EXPECT_TRUE(played().isEmpty());
  light('7');
  EXPECT_FALSE(cu.bPaused);
  EXPECT_FALSE(s().bPauseActive);
  // With the restart light the lamps show.
  s().bPauseStartLight = true;
  light('1');
  ASSERT_TRUE(cu.bPaused);
  light('3');
  EXPECT_EQ(lit(), 2);
}

// The window shows the unit's lamps only while the race waits in its start light or in the
// unit's pause with its light: a stray lamp frame over the grid and lamps out of order in a
// running race open nothing; lights-out after the pause closes it.
TEST_F(CuStartLight, TheWindowShowsLampsOnlyInAStartOrPauseLight) {
  const StartLightState& ampel = MainModel().ampel;
  s().bPauseStartLight = true;
  light('4');
  EXPECT_FALSE(ampel.bVisible);
  EXPECT_EQ(lit(), 0);
  light('0');
  light('1');
  light('7');
  time->advanceSeconds(2);
  ASSERT_TRUE(s().bRaceReleased);
  ASSERT_FALSE(ampel.bVisible);
  sound->played.clear();
  light('6');
  light('3');
  EXPECT_FALSE(ampel.bVisible);
  EXPECT_EQ(lit(), 0);
  EXPECT_TRUE(played().isEmpty());
  EXPECT_FALSE(s().bPauseActive);
  light('7');
  // The unit's pause: its lamps show, its lights-out ends the pause and closes the window.
  light('1');
  ASSERT_TRUE(s().bPauseActive);
  light('4');
  EXPECT_TRUE(ampel.bVisible);
  EXPECT_EQ(lit(), 3);
  light('7');
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_FALSE(ampel.bVisible);
}

TEST_F(CuStartLight, ADecidedRaceIsNotPausedAndNoUnitRaceIgnoresFalseStart) {
  ControlUnitRecord& cu = gControlUnit[1];
  light('9');
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  EXPECT_TRUE(played().isEmpty());
  light('1');
  light('7');
  time->advanceSeconds(2);
  s().bRaceOver = true;
  light('1');
  EXPECT_FALSE(cu.bPaused);
  EXPECT_FALSE(s().bPauseActive);
}

TEST_F(CuStartLight, FalseStartStopsTheRace) {
  light('1');
  light('5');
  sound->played.clear();
  light('9');
  EXPECT_EQ(MainModel().lbl0.sCaption, Msg(MSG_FALSE_START) + "?");
  EXPECT_EQ(MainModel().lbl0.lForeColor, 255);
  EXPECT_TRUE(MainModel().lbl0.bVisible);
  EXPECT_FALSE(gRaceArmed);
  EXPECT_FALSE(gControlUnit[1].bRaceActive);
  EXPECT_EQ(played(), QStringList{cusound::kFalseStart});
}

TEST_F(CuStartLight, ARefusedStartLeavesNothingToRelease) {
  s().iRaceMode = 4;
  fakes.competition.status = -1;
  light('1');
  EXPECT_EQ(prompts->texts(), QStringList{"Rennen ist fertig!"});
  EXPECT_FALSE(gControlUnit[1].bRaceActive);
  light('7');
  EXPECT_FALSE(TimerZufallAmpel().running());
  time->advanceSeconds(1);
  EXPECT_FALSE(s().bRaceReleased);
}

// The unit's start button pressed while the mode window was open: Ok ends the race its Start
// began in the old mode, and the unit's start, still in its lamps, counts for the new one.
TEST_F(CuStartLight, AStartEndedByAModeChangeInItsLampsCountsInTheNewMode) {
  s().iRaceType = 1;
  s().dRaceDuration = 600;
  light('0');
  light('1');
  ASSERT_TRUE(gRaceArmed);
  light('2');
  prompts->answer(vb::Yes);  // "Aktueller Rennmodus ... beenden?"
  ModeWindowValues v = ModeWindowLoad();
  v.iMode = kModeQualifying;
  ModeWindowOk(v);
  ASSERT_EQ(s().iRaceMode, kModeQualifying);
  ASSERT_FALSE(gRaceArmed);
  time->advanceMs(100);
  light('4');
  light('7');
  time->advanceMs(10);
  EXPECT_TRUE(s().bRaceReleased);
  time->advanceSeconds(2);
  frame(lapAt('1', 100000));
  time->advanceSeconds(3);
  frame(lapAt('1', 103000));
  EXPECT_EQ(lane(1).iLaps, 1);
}

// The light at rest, then a lamp: heard in turn it is a stray frame and starts nothing; heard
// after a gap (nothing polled for seconds) the start button came meanwhile, and the race is
// taken up in its lamps.
TEST_F(CuStartLight, ALampAfterRestStartsARaceOnlyAfterAGapInHearing) {
  for (const int gapMs : {100, 3000}) {
    SCOPED_TRACE(gapMs);
    light('0');
    time->advanceMs(gapMs);
    light('4');
    EXPECT_EQ(gControlUnit[1].bRaceActive, gapMs > 100);
    EXPECT_EQ(gRaceArmed, gapMs > 100);
    EXPECT_EQ(lit(), gapMs > 100 ? 3 : 0);
  }
}

// A frame that arrives while the stop's question is open is a frame of its own.
TEST_F(CuStartLight, CharactersDuringANestedQuestionFormTheirOwnFrame) {
  light('1');
  light('7');
  time->advanceSeconds(2);
  ASSERT_TRUE(s().bRaceReleased);
  prompts->onAsk = [this](const PromptRequest&) { frame(lap('2', "00000077")); };
  prompts->answer(vb::No);
  light('9');
  EXPECT_EQ(laps, Laps{2});
  EXPECT_TRUE(gCuRxBuffer.isEmpty());
}

}  // namespace
