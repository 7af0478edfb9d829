#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <array>
#include <map>
#include <stdexcept>

#include "core/colors.h"
#include "core/hardware.h"
#include "core/prompt.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/pitstop.h"
#include "race/raceclock.h"
#include "race/state.h"
#include "race/stop.h"
#include "tests/race/runtest.h"

namespace {

const QString kPauseOn = QStringLiteral("pause.wav");
const QString kPauseOff = QStringLiteral("weiter.wav");
const QString kLamp = QStringLiteral("beep.wav");

class PauseTest : public RunningRaceTest {
 protected:
  void SetUp() override {
    RunningRaceTest::SetUp();
    setUpRace(3, 20);
    s().iSoundPauseOn = 8;
    s().aSounds[8].sFile = kPauseOn;
    s().iSoundPauseOff = 9;
    s().aSounds[9].sFile = kPauseOff;
    s().iSoundStartLamp = 6;
    s().aSounds[6].sFile = kLamp;
  }
  void cutPowerInPauses(int16_t portMode, int16_t runOnSeconds) {
    s().tTrackPower.bPowerOffInPause = true;
    s().iComPort2Mode = portMode;
    s().iPauseDelay = runOnSeconds;
  }
  std::array<Ticks, kMaxLanes + 1> lapStarts() {
    std::array<Ticks, kMaxLanes + 1> out{};
    for (int i = 1; i <= kMaxLanes; ++i) out[static_cast<size_t>(i)] = lane(i).dLapStart;
    return out;
  }
  QStringList powerCalls() {
    QStringList out;
    for (const QString& l : fakes.log.lines) {
      if (l.startsWith("BahnStromSpur") || l.startsWith("UsbAllLanes")) out << l;
    }
    return out;
  }
};

TEST_F(PauseTest, EndOfAPauseMovesTheLapStartsByThePauseLessTheAllowance) {
  const struct {
    int32_t allowanceMs;
    Ticks lapShift;
  } cases[] = {
      {2000, SecondsToTicks(10.5)}, {0, SecondsToTicks(12.5)}, {-500, SecondsToTicks(12.5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowanceMs);
    s().lPauseTimeAddMs = c.allowanceMs;
    runRace();
    firstCrossings();
    lap(1, 10);
    lane(4).dLapStart = 777;  // above the lane count
    const auto before = lapStarts();
    const double raceStart = s().dRaceStartTime;
    PauseStart();
    ASSERT_TRUE(s().bPauseActive);
    time->advanceSeconds(12.5);
    PauseStopp();
    EXPECT_FALSE(s().bPauseActive);
    EXPECT_EQ(s().dPauseDuration, 12.5);
    for (int i = 1; i <= 3; ++i)
      EXPECT_EQ(lane(i).dLapStart - before[static_cast<size_t>(i)], c.lapShift) << i;
    EXPECT_EQ(lane(4).dLapStart, 777);
    EXPECT_EQ(SecondsToTicks(s().dRaceStartTime) - SecondsToTicks(raceStart), SecondsToTicks(12.5));

    // The next lap is timed without the pause (and with the allowance).
    const Ticks lapStart = lane(2).dLapStart;
    crossAfter(4, 2);
    EXPECT_EQ(SecondsToTicks(lane(2).dLastLapTime), now() - lapStart);
    RennenStopp(true);
  }
}

TEST_F(PauseTest, AFailingStepIsLoggedWithItsPlaceAndThePauseStillEnds) {
  s().sDataFolder = dataFolder();
  s().bPausePanel = true;
  runRace();
  firstCrossings();
  PauseStart();
  ASSERT_TRUE(s().bPauseActive);
  fakes.screen.onPauseFocus = [] { throw std::out_of_range("focus"); };
  time->advanceSeconds(3);
  PauseStopp();
  fakes.screen.onPauseFocus = nullptr;
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_EQ(s().dPauseDuration, 3);

  QFile f(dataFolder() + "/talmeko-error.txt");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines[0].contains(QRegularExpression(
      R"(Fehler im Unterprogramm: PauseStopp \(pause\.cpp:\d+\)\tFehlernummer: 9\t)")))
      << lines[0].toStdString();
}

TEST_F(PauseTest, EventsDuringAPauseChangeNothing) {
  s().tPitStop.bPitStopHardware = true;
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);
  time->advanceSeconds(2);
  PauseStart();
  const double elapsed = s().dRaceElapsed;
  const std::array<LaneRecord, kMaxLanes + 1> before = gLanes;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i <= 4; ++i) crossAfter(3, i);
    cross(1, 3);  // a pit entry
  }
  for (int i = 1; i <= kMaxLanes; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lane(i).iLaps, before[static_cast<size_t>(i)].iLaps);
    EXPECT_EQ(lane(i).dLapStart, before[static_cast<size_t>(i)].dLapStart);
    EXPECT_EQ(lane(i).dLastContact, before[static_cast<size_t>(i)].dLastContact);
    EXPECT_EQ(lane(i).dTotalTime, before[static_cast<size_t>(i)].dTotalTime);
    EXPECT_EQ(lane(i).bStarted, before[static_cast<size_t>(i)].bStarted);
    EXPECT_EQ(lane(i).iPitSequence, before[static_cast<size_t>(i)].iPitSequence);
  }
  EXPECT_EQ(MainModel().lbl0.sCaption, "PAUSE aktiv");
  EXPECT_EQ(s().dRaceElapsed, elapsed);  // the race clock stands

  // After the pause the clock goes on from where it stood.
  PauseStopp();
  time->advanceSeconds(5);
  EXPECT_NEAR(s().dRaceElapsed, elapsed + 5, 0.2);
  EXPECT_TRUE(s().bRaceClockRunning);
}

TEST_F(PauseTest, PauseShowsItselfItsPanelAndItsLampsAndTheEndTakesThemBack) {
  setUpRace(4, 20);
  lane(2).bInactive = true;
  lane(4).sDriverName.clear();
  s().bPausePanel = true;
  gUsbBox[1].bAlive = true;
  gUsbBox[1].bTrafficLight = true;
  runRace();
  fakes.log.clear();
  sound->played.clear();
  PauseStart();
  const MainWindowModel& m = MainModel();
  EXPECT_EQ(m.lbl0.sCaption, "PAUSE aktiv");
  EXPECT_EQ(m.lbl0.lForeColor, colour::kMagenta);
  EXPECT_TRUE(m.lbl0.bVisible);
  EXPECT_TRUE(m.CmdF[3].bEnabled);  // lane change during the pause
  EXPECT_EQ(sound->played, QStringList{kPauseOn});
  EXPECT_EQ(fakes.log.lines,
            (QStringList{"SetPauseFocus()", "SetUsbPauseLamp(true)", "SetUsbGoLamp(false)"}));
  EXPECT_TRUE(m.pausePanel.bVisible);
  const QString blanks(120, QLatin1Char(' '));
  EXPECT_EQ(m.pausePanel.lstDriverStrafe,
            (QStringList{"Anna" + blanks + "1", "Cleo" + blanks + "3"}));
  EXPECT_EQ(m.pausePanel.lstDriverChecked, (std::vector<bool>{false, false}));

  fakes.log.clear();
  sound->played.clear();
  PauseStopp();
  EXPECT_FALSE(m.lbl0.bVisible);
  EXPECT_FALSE(m.CmdF[3].bEnabled);
  EXPECT_FALSE(m.pausePanel.bVisible);
  EXPECT_EQ(sound->played, QStringList{kPauseOff});
  EXPECT_EQ(fakes.log.lines,
            (QStringList{"SetPauseFocus()", "SetUsbPauseLamp(false)", "SetUsbGoLamp(true)"}));

  // In a group race the lanes are the group race's to change.
  s().iRaceMode = kModeGroupRace;
  PauseStart();
  EXPECT_FALSE(m.CmdF[3].bEnabled);
  PauseStopp();
}

TEST_F(PauseTest, RunOnCutsThePowerAtOnceWhileLapsStillCount) {
  const struct {
    const char* name;
    int16_t portMode;
    bool boxAlive;
    QStringList off, on;
  } cases[] = {
      {"second port",
       3,
       false,
       {"BahnStromSpur1(true)", "BahnStromSpur2(true)"},
       {"BahnStromSpur1(false)", "BahnStromSpur2(false)"}},
      {"USB box", 10, true, {"UsbAllLanesOff()"}, {"UsbAllLanesOn()"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cutPowerInPauses(c.portMode, 3);
    gUsbBox[1].bAlive = c.boxAlive;
    runRace();
    firstCrossings();
    fakes.log.clear();
    QStringList powerAtOnce;
    QString label;
    int32_t colour = 0;
    at(1, [&] { powerAtOnce = powerCalls(); });
    at(1500, [&] {
      label = MainModel().lbl0.sCaption;
      colour = MainModel().lbl0.lForeColor;
      cross(1);
    });
    const Ticks requested = now();
    PauseStart();
    EXPECT_EQ(now() - requested, 3 * kTicksPerSecond);
    EXPECT_EQ(powerAtOnce, c.off);
    EXPECT_EQ(label, "Nachlaufzeit aktiv");
    EXPECT_EQ(colour, 255);
    EXPECT_EQ(lane(1).iLaps, 1);  // counted during the run-on
    EXPECT_TRUE(s().bPauseActive);
    EXPECT_EQ(MainModel().lbl0.sCaption, "PAUSE aktiv");
    EXPECT_TRUE(s().tTrackPower.bPausePowerOff);

    fakes.log.clear();
    PauseStopp();
    EXPECT_EQ(powerCalls(), c.on);
    EXPECT_FALSE(s().tTrackPower.bPausePowerOff);
    RennenStopp(true);
  }
}

TEST_F(PauseTest, PauseStoppDuringTheRunOnCancelsThePause) {
  cutPowerInPauses(3, 5);
  runRace();
  at(1000, [] { PauseStopp(); });
  const Ticks requested = now();
  PauseStart();
  EXPECT_LT(now() - requested, 2 * kTicksPerSecond);  // does not wait out the run-on
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_FALSE(gPauseRunOnPending);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  EXPECT_FALSE(s().tTrackPower.bPausePowerOff);
  EXPECT_EQ(fakes.log.calls("BahnStromSpur1"),
            (QStringList{"BahnStromSpur1(true)", "BahnStromSpur1(false)"}));
}

TEST_F(PauseTest, ASecondRequestDuringTheRunOnBeginsThePauseOnce) {
  cutPowerInPauses(3, 3);
  runRace();
  sound->played.clear();
  Ticks secondAt = 0;
  at(1000, [&] {
    secondAt = now();
    PauseStart();  // the power is off already: the pause begins at once
  });
  PauseStart();
  EXPECT_TRUE(s().bPauseActive);
  EXPECT_EQ(SecondsToTicks(s().dPauseStart), secondAt);
  EXPECT_EQ(sound->played, QStringList{kPauseOn});
  EXPECT_EQ(MainModel().lbl0.sCaption, "PAUSE aktiv");
  EXPECT_TRUE(MainModel().lbl0.bVisible);
}

TEST_F(PauseTest, NoPauseBeforeTheReleaseAndAStoppWithoutPauseOnlyRestoresOutputs) {
  cutPowerInPauses(3, 2);
  PauseStart();  // no race: the power goes and the run-on is waited, but no pause
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_TRUE(s().tTrackPower.bPausePowerOff);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  EXPECT_EQ(powerCalls(), (QStringList{"BahnStromSpur1(true)", "BahnStromSpur2(true)"}));

  // A race runs, an earlier pause ended long ago; an end request without a pause (the
  // control unit's lights) must not move anything.
  s().tTrackPower.bPowerOffInPause = false;
  runRace();
  PauseStart();
  time->advanceSeconds(4);
  PauseStopp();
  s().tTrackPower.bPowerOffInPause = true;
  s().tTrackPower.bPausePowerOff = true;
  time->advanceSeconds(30);
  const auto before = lapStarts();
  const double raceStart = s().dRaceStartTime;
  fakes.log.clear();
  sound->played.clear();
  PauseStopp();
  EXPECT_EQ(lapStarts(), before);
  EXPECT_EQ(s().dRaceStartTime, raceStart);
  EXPECT_EQ(s().dPauseDuration, 4);
  EXPECT_TRUE(sound->played.isEmpty());
  EXPECT_EQ(powerCalls(), (QStringList{"BahnStromSpur1(false)", "BahnStromSpur2(false)"}));
  EXPECT_FALSE(s().tTrackPower.bPausePowerOff);
}

TEST_F(PauseTest, RestartLightCountsTheRaceBackInAndBelongsToThePause) {
  s().bPauseStartLight = true;
  runRace();
  firstCrossings();
  PauseStart();
  time->advanceSeconds(10);
  sound->played.clear();
  std::array<int, 5> litAt{};
  std::array<int16_t, 5> sideLight{};
  bool driverButtonHidden = false;
  for (int second = 0; second < 5; ++second) {
    at(second * 1000 + 500, [&, second] {
      for (int16_t pic : MainModel().ampel.PIC) litAt[static_cast<size_t>(second)] += pic == 2;
      sideLight[static_cast<size_t>(second)] = MainModel().ampel.PIC2ER;
      driverButtonHidden = !MainModel().CmdVisible[2];
      cross(1);  // ignored: still the pause
    });
  }
  const Ticks requested = now();
  PauseStopp();
  EXPECT_EQ(now() - requested, 5 * kTicksPerSecond);
  EXPECT_EQ(litAt, (std::array<int, 5>{1, 2, 3, 4, 5}));
  // The side light is red while the lamps count in (it showed green since the release).
  EXPECT_EQ(sideLight, (std::array<int16_t, 5>{3, 3, 3, 3, 3}));
  EXPECT_TRUE(driverButtonHidden);
  EXPECT_TRUE(MainModel().CmdVisible[2]);
  EXPECT_FALSE(MainModel().ampel.bVisible);
  EXPECT_EQ(sound->played, (QStringList{kLamp, kLamp, kLamp, kLamp, kLamp, kPauseOff}));
  EXPECT_EQ(lane(1).iLaps, 0);
  EXPECT_EQ(s().dPauseDuration, 15);

  // With a control unit as the lap source the race resumes at once.
  s().bControlUnit = true;
  PauseStart();
  const Ticks again = now();
  PauseStopp();
  EXPECT_EQ(now(), again);
  EXPECT_FALSE(s().bPauseActive);
}

TEST_F(PauseTest, ASecondEndRequestDuringTheRestartLightEndsThePauseOnceAndHidesTheLight) {
  s().bPauseStartLight = true;
  runRace();
  firstCrossings();
  PauseStart();
  time->advanceSeconds(10);
  const auto before = lapStarts();
  sound->played.clear();
  at(2500, [this] { key(80); });  // P again while the lamps count in
  PauseStopp();
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_EQ(s().dPauseDuration, 12.5);
  EXPECT_EQ(lane(1).dLapStart - before[1], SecondsToTicks(12.5));
  EXPECT_EQ(sound->played, (QStringList{kLamp, kLamp, kLamp, kPauseOff}));
  // The race runs on: the light must not stay over it.
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_FALSE(MainModel().ampel.bVisible);
  EXPECT_TRUE(MainModel().CmdVisible[2]);
}

TEST_F(PauseTest, AStopDuringAPauseEndsItWithoutTheRestartLight) {
  s().bPauseStartLight = true;
  cutPowerInPauses(10, 0);
  gUsbBox[1].bAlive = true;
  gUsbBox[1].bTrafficLight = true;
  s().tPitStop.bPitStopHardware = true;
  s().tPitStop.bPitStopsActive = true;
  s().tPitStop.bRefuel = true;
  runRace();
  BoxStoppTimerStarten(1, 8000);  // Anna stands in the pit
  PauseStart();
  ASSERT_TRUE(s().bPauseActive);
  time->advanceSeconds(5);
  fakes.log.clear();
  sound->played.clear();
  const Ticks stopped = now();
  RennenStopp(true);
  EXPECT_EQ(now(), stopped);
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_FALSE(s().tTrackPower.bPausePowerOff);
  EXPECT_EQ(sound->played, QStringList{kPauseOff});
  EXPECT_TRUE(fakes.log.has("UsbAllLanesOn()"));
  // The go lamp stays off after the race.
  EXPECT_EQ(fakes.log.calls("SetUsbGoLamp"), QStringList{"SetUsbGoLamp(false)"});
  EXPECT_FALSE(MainModel().CmdF[2].bEnabled);
  // The pit stop ended with the race: no service after it.
  EXPECT_FALSE(StandTimerRunning(1));
  EXPECT_FALSE(ServiceTimerRunning(1));

  // A stop during the restart light ends the pause there.
  runRace();
  PauseStart();
  sound->played.clear();
  at(2500, [] { RennenStopp(true); });
  const Ticks resumed = now();
  PauseStopp();
  EXPECT_EQ(now() - resumed,
            3 * kTicksPerSecond);  // the lamp lit before the stop still had its second
  EXPECT_FALSE(s().bPauseActive);
  EXPECT_FALSE(MainModel().ampel.bVisible);
  EXPECT_TRUE(MainModel().CmdVisible[2]);
  EXPECT_EQ(sound->played, (QStringList{kLamp, kLamp, kLamp, kPauseOff}));
}

TEST_F(PauseTest, PenaltyLapsTakeTheNumberTheBoxHolds) {
  const struct {
    const char* text;
    int16_t laps;
  } cases[] = {{"3", 3}, {"0", 0}, {"9", 9},  {"a", 0},  {"", 0},  {" ", 0},
               {"-", 0}, {",", 0}, {"7x", 7}, {"12", 9}, {"&H", 0}};
  for (const auto& c : cases) EXPECT_EQ(PenaltyLaps(QString::fromUtf8(c.text)), c.laps) << c.text;
}

TEST_F(PauseTest, PenaltyLapsComeOffTheTickedDriversAndThePlacesFollow) {
  s().bPausePanel = true;
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);
  lap(1, 10);  // Anna 2 laps, Ben 1, Cleo 0
  lane(1).iDriverTotalLaps = 40;
  ASSERT_EQ(lane(1).iPlace, 1);
  PauseStart();
  PausePanelState& panel = MainModel().pausePanel;
  ASSERT_EQ(panel.lstDriverStrafe.size(), 3);
  panel.lstDriverChecked = {true, false, false};

  panel.vSStrafe = 3;
  vSStrafe_Change();
  EXPECT_EQ(panel.txtStrafe, "3");
  fakes.log.clear();
  fakes.screen.inGrid.clear();
  cmdStrafe_Click();
  EXPECT_EQ(lane(1).iLaps, 0);  // at most the laps driven
  EXPECT_EQ(lane(1).iDriverTotalLaps, 38);
  EXPECT_EQ(lane(2).iLaps, 1);
  EXPECT_EQ(lane(1).iPlace, 0);  // no laps: no place
  EXPECT_EQ(lane(2).iPlace, 1);
  ASSERT_EQ(fakes.screen.inGrid.size(), 1u);
  EXPECT_EQ(fakes.screen.inGrid[0].lane, 1);
  EXPECT_EQ(fakes.screen.inGrid[0].laps, 0);
  EXPECT_TRUE(fakes.screen.inGrid[0].redrawOnly);
  EXPECT_EQ(fakes.log.lines.mid(fakes.log.lines.size() - 2),
            (QStringList{"GAPAnzeigen()", "SetStatusBar()"}));

  // The ticks stay: a second click takes the laps again, none left; a letter takes none.
  cmdStrafe_Click();
  EXPECT_EQ(lane(1).iLaps, 0);
  EXPECT_EQ(lane(1).iDriverTotalLaps, 38);
  panel.lstDriverChecked = {false, true, true};
  panel.txtStrafe = "x";
  cmdStrafe_Click();
  EXPECT_EQ(lane(2).iLaps, 1);
  EXPECT_EQ(lane(3).iLaps, 0);

  // Finished and deactivated lanes are not in the list of the next pause.
  PauseStopp();
  lane(2).bFinished = true;
  lane(3).bInactive = true;
  PauseStart();
  EXPECT_EQ(panel.lstDriverStrafe, QStringList{"Anna" + QString(120, QLatin1Char(' ')) + "1"});
}

// The laps a penalty takes are the lane's last ones: the lists of lap times (lap-time window,
// printout, a heat's store) hold the counted laps only, and the next laps take their numbers.
TEST_F(PauseTest, PenaltyLapsLeaveOnlyTheCountedLapsInTheLapLists) {
  s().bPausePanel = true;
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);
  lap(1, 12);
  lap(1, 13);  // Anna 3 laps, Ben 1
  PauseStart();
  MainModel().pausePanel.lstDriverChecked = {true, false, false};
  MainModel().pausePanel.txtStrafe = "2";
  cmdStrafe_Click();
  ASSERT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(LapTimesOf(1), (std::vector<double>{0, 10}));
  EXPECT_EQ(LapTimesOf(2), (std::vector<double>{0, 11}));
  PauseStopp();
  lap(1, 14);
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_EQ(LapTimesOf(1), (std::vector<double>{0, 10, 14}));

  // More than the laps driven: all of them go, no lap of the lane is listed, and the next
  // lap is the first again.
  PauseStart();
  MainModel().pausePanel.lstDriverChecked = {true, false, false};
  MainModel().pausePanel.txtStrafe = "3";
  cmdStrafe_Click();
  ASSERT_EQ(lane(1).iLaps, 0);
  EXPECT_EQ(LapTimesOf(1), (std::vector<double>{0}));
  PauseStopp();
  lap(1, 15);
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(LapTimesOf(1), (std::vector<double>{0, 15}));
  EXPECT_EQ(LapTimesOf(2), (std::vector<double>{0, 11}));
}

// A lane change in the pause moves whole lane records: the penalty follows the ticked driver
// to his new lane, whether he was ticked before or after the change, and nobody else loses laps.
TEST_F(PauseTest, PenaltyLapsFollowTheTickedDriverThroughLaneChangesInThePause) {
  const struct {
    int changesBeforeTick;
    int changesAfterTick;
    bool lane2Inactive;  // the rotation passes it by
    const char* ticked;
  } cases[] = {
      {1, 0, false, "Anna"}, {0, 1, false, "Anna"}, {1, 1, false, "Cleo"}, {0, 2, false, "Ben"},
      {3, 0, false, "Anna"}, {0, 1, true, "Cleo"},  {2, 1, false, "Ben"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changesBeforeTick << "+" << c.changesAfterTick << " "
                                    << c.ticked << (c.lane2Inactive ? " lane 2 off" : ""));
    setUpRace(3, 20);
    s().bPausePanel = true;
    for (int i = 1; i <= 3; ++i) lane(i).bInactive = false;
    lane(2).bInactive = c.lane2Inactive;
    runRace();
    firstCrossings();
    for (int i = 0; i < 5; ++i) {
      lap(1, 10);
      if (!c.lane2Inactive) lap(2, 11);
      lap(3, 12);
    }
    std::map<QString, int16_t> lapsBefore;
    for (int i = 1; i <= 3; ++i) lapsBefore[lane(i).sDriverName] = lane(i).iLaps;
    PauseStart();
    PausePanelState& panel = MainModel().pausePanel;
    auto f4 = [&](int times) {
      for (int i = 0; i < times; ++i) key(115);  // F4
    };
    f4(c.changesBeforeTick);
    const QString ticked = QString::fromUtf8(c.ticked);
    int item = -1;
    for (int i = 0; i < panel.lstDriverStrafe.size(); ++i)
      if (panel.lstDriverStrafe[i].startsWith(ticked + ' ')) item = i;
    ASSERT_GE(item, 0);
    panel.lstDriverChecked.assign(static_cast<size_t>(panel.lstDriverStrafe.size()), false);
    panel.lstDriverChecked[static_cast<size_t>(item)] = true;
    f4(c.changesAfterTick);
    panel.txtStrafe = "2";
    cmdStrafe_Click();

    // The list names each driver's lane as it stands, in the order it had, ticks kept.
    for (int i = 0; i < panel.lstDriverStrafe.size(); ++i) {
      const QString text = panel.lstDriverStrafe[i];
      const int onLane = text.right(1).toInt();
      EXPECT_TRUE(text.startsWith(lane(onLane).sDriverName + ' '))
          << text.simplified().toStdString();
    }
    EXPECT_EQ(panel.lstDriverChecked[static_cast<size_t>(item)], true);
    for (int i = 1; i <= 3; ++i) {
      if (lane(i).bInactive) continue;
      const QString name = lane(i).sDriverName;
      EXPECT_EQ(lane(i).iLaps, lapsBefore[name] - (name == ticked ? 2 : 0)) << name.toStdString();
    }
    PauseStopp();
    RennenStopp(true);
  }
}

}  // namespace
