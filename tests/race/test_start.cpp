/*
 * Drives a race start from the button to the release and checks each stage on a scripted clock.
 * CmdF_Start either refuses or resets the lanes; then Timer1 walks five lamps, TimerZufallAmpel
 * waits a random number of whole seconds, and its event releases the race, stamps the lanes and
 * starts the race clock. Training and qualifying skip the lights, and a control unit can run them
 * itself. Other cases cover crossings before the release, with and without a power cut, and the
 * simulation that follows the release. Exact instants are tested by stopping one tick early and
 * then advancing by one.
 */
#include <gtest/gtest.h>

#include "core/hardware.h"
#include "core/random.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/race/racetest.h"

namespace {

const QString kLamp = QStringLiteral("beep.wav");
const QString kGo = QStringLiteral("go.wav");
// One lamp step. Five of them take 4995 ms, so with the shortest delay of 1000 ms the release
// comes 5995 ms after Start.
constexpr Ticks kLampTicks = 999 * kTicksPerMs;

// Two lanes, a longest delay of 2 s, and separate sounds for lamp and release, so the list of
// played sounds tells which stage was reached.
class StartTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(2);
    s().lStartDelayMax = 2;
    s().iSoundStartLamp = 6;
    s().aSounds[6].sFile = kLamp;
    s().iSoundStart = 7;
    s().aSounds[7].sFile = kGo;
  }
  void useUsbStartLight() {
    // The release looks at bAlive, too: a box that answers keeps the RTS line out of use. Lamp k
    // switches output iStartLampBase - k, here 9 down to 5.
    gUsbBox[1].bAlive = true;
    gUsbBox[1].bTrafficLight = true;
    gUsbBox[1].iStartLampBase = 10;
  }
  // Start, then the five lamps; the release timer is armed afterwards.
  Ticks startAndCountDown() {
    // Returns the moment Start was pressed, not the current time, which is then five lamp steps
    // later. Callers add the lamps and the delay to it to get the release.
    const Ticks pressed = now();
    EXPECT_TRUE(CmdF_Start());
    time->advance(5 * kLampTicks);
    return pressed;
  }
};

TEST_F(StartTest, ResetsTheLanesInUseForANewRace) {
  lane(2).sDriverName.clear();  // no driver: finished from the start on
  // Three lanes are filled with old figures although only two race, so lane 3 shows whether the
  // reset stops at the lane count.
  for (int i = 1; i <= 3; ++i) {
    lane(i).iLaps = 7;
    lane(i).dTotalTime = 55;
    lane(i).bStarted = true;
    lane(i).dBestLap = 9;
    lane(i).iPlace = 2;
    lane(i).dTankPercent = 12;
    lane(i).bPitStopMade = true;
    lane(i).iIntervalIndex = 9;
  }
  s().dRaceBestLap = 9;
  s().sRaceBestLapDriver = "Anna";
  s().bRaceOver = true;
  s().bWinnerShown = true;
  s().dRaceElapsed = 300;

  ASSERT_TRUE(CmdF_Start());

  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(lane(i).bStarted);
    EXPECT_EQ(lane(i).iLaps, 0);
    EXPECT_EQ(lane(i).dTotalTime, 0);
    EXPECT_EQ(lane(i).dBestLap, kNoLaneBestLap);
    // The reset value is -1 here, not 0 as for the total time.
    EXPECT_EQ(lane(i).dLastLapTime, -1.0);
    EXPECT_EQ(lane(i).iPlace, 0);
    EXPECT_EQ(lane(i).dTankPercent, 100.0);
    EXPECT_EQ(lane(i).dTyrePercent, 100.0);
    EXPECT_FALSE(lane(i).bPitStopMade);
    EXPECT_EQ(lane(i).iIntervalIndex, 1);
  }
  EXPECT_FALSE(lane(1).bFinished);
  EXPECT_TRUE(lane(2).bFinished);
  EXPECT_EQ(lane(3).iLaps, 7);  // above the lane count
  EXPECT_EQ(s().dRaceBestLap, kNoBestLap);
  EXPECT_TRUE(s().sRaceBestLapDriver.isEmpty());
  EXPECT_FALSE(s().bRaceOver);
  EXPECT_FALSE(s().bWinnerShown);
  EXPECT_EQ(s().dRaceElapsed, 0);
  EXPECT_TRUE(gRaceArmed);

  const MainWindowModel& m = MainModel();
  // Button 2 stays usable as the way to stop the race; the other buttons checked here are locked.
  for (int b : {0, 1, 3, 5, 6}) EXPECT_FALSE(m.CmdF[b].bEnabled) << b;
  EXPECT_TRUE(m.CmdF[2].bEnabled);
  EXPECT_FALSE(m.chkBSMasterEnabled);
  EXPECT_FALSE(m.lbl0.bVisible);
  EXPECT_TRUE(fakes.log.has("LoadPointsTable()"));
  EXPECT_TRUE(fakes.log.has("IntGridMorePlayer()"));
}

TEST_F(StartTest, KeepsWhatTheGroupRaceAndTheCompetitionCarryOver) {
  struct Case {
    int16_t mode, raceType;
    int16_t runsLeft;
    int16_t laps;
    double total;
    const char* modeCaption;  // nullptr: the design caption stays
    int16_t runsLeftAfter;
  } cases[] = {
      {3, 0, 0, 0, 0, "Modus (F8)\r\n1 / 4", 4},   // a new group race starts from nothing
      {3, 1, 0, 0, 0, "Modus (F8)\r\n1 / 4", 4},   // timed, too
      {3, 1, 2, 7, 55, "Modus (F8)\r\n3 / 4", 2},  // a timed group race adds laps over the runs
      {4, 0, 0, 7, 55, nullptr, 0},
  };
  setUpRace(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.raceType);
    // Restores the design caption, which the mode 4 case expects after the group races have
    // overwritten it.
    ResetMainModel();
    fakes.log.clear();
    s().iRaceMode = c.mode;
    s().iRaceType = c.raceType;
    s().iGroupRunsLeft = c.runsLeft;
    // Every lane carries 7 laps and 55 s into the start, so kept figures can be told from cleared
    // ones.
    for (int i = 1; i <= 4; ++i) {
      lane(i).iLaps = 7;
      lane(i).dTotalTime = 55;
    }
    ASSERT_TRUE(CmdF_Start());
    EXPECT_EQ(lane(1).iLaps, c.laps);
    EXPECT_EQ(lane(1).dTotalTime, c.total);
    // Each lane is shown again with what it carries.
    EXPECT_TRUE(
        fakes.log.has(QStringLiteral("InGrid(4,%1,0,0,%2,0,true)").arg(c.laps).arg(c.total)));
    // A group race's run is a race like any other: nobody changes options, lanes or drivers
    // under it. The competition sets its buttons itself.
    for (int b : {1, 3, 5}) EXPECT_EQ(MainModel().CmdF[b].bEnabled, c.mode == 4) << b;
    const QString design = QStringLiteral("Modus (F8)");
    // The run number follows from the runs left: with 2 of 4 left it is 4 - 2 + 1 = 3, and a fresh
    // group race with 4 left shows 1.
    EXPECT_EQ(MainModel().CmdF[6].sCaption,
              c.modeCaption ? QString::fromUtf8(c.modeCaption) : design);
    // Start does not use up a run: 2 left stay 2. Only a group race with none left is filled up to
    // 4.
    EXPECT_EQ(s().iGroupRunsLeft, c.runsLeftAfter);
  }
}

TEST_F(StartTest, WalksTheLampsAndReleasesEveryLane) {
  useUsbStartLight();
  lane(5).iLaps = 4;
  // A draw of 0.0 gives the shortest delay, one second, which makes the release time known in
  // advance.
  ScriptRandom({0.0});
  const Ticks pressed = now();
  ASSERT_TRUE(CmdF_Start());

  const MainWindowModel& m = MainModel();
  EXPECT_TRUE(m.ampel.bVisible);
  for (int16_t picture : m.ampel.PIC) EXPECT_EQ(picture, 1);
  EXPECT_EQ(m.ampel.PIC2ER, 3);
  // The box's lamps are reset once, however many picture boxes the window has.
  EXPECT_EQ(fakes.log.count("ResetUsbStartLamps"), 1);
  EXPECT_EQ(fakes.log.calls("SetUsbGoLamp"), QStringList{"SetUsbGoLamp(false)"});
  // Pressing Start alone does not open the start phase; the first lamp does.
  EXPECT_FALSE(s().bStartPhase);
  EXPECT_TRUE(sound->played.isEmpty());
  fakes.log.clear();

  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    // One tick before its time the lamp must still be off, so the step can be neither early nor
    // late.
    time->advanceTo(pressed + k * kLampTicks - 1);
    EXPECT_EQ(m.ampel.PIC[k - 1], 1);
    time->advance(1);
    EXPECT_EQ(m.ampel.PIC[k - 1], 2);
    EXPECT_EQ(s().iStartLampCount, k);
    EXPECT_TRUE(s().bStartPhase);
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_EQ(sound->played, QStringList(k, kLamp));
    EXPECT_EQ(fakes.log.lines.last(), QStringLiteral("SetUsbOutput(%1,true)").arg(10 - k));
  }
  // The fifth lamp hands over from Timer1 to the release timer, which starts with the full random
  // delay.
  EXPECT_FALSE(Timer1().running());
  EXPECT_EQ(TimerZufallAmpel().interval(), 1000);

  const Ticks released = pressed + 5 * kLampTicks + 1000 * kTicksPerMs;
  time->advanceTo(released - 1);
  EXPECT_FALSE(s().bRaceReleased);
  fakes.log.clear();
  time->advance(1);  // the release, then its second of the go picture

  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_EQ(sound->played.last(), kGo);
  // The stamps go to every lane up to kMaxLanes, also those above the lane count, while their lap
  // counts stay untouched, as lane 5 shows.
  for (int i = 1; i <= kMaxLanes; ++i) {
    EXPECT_EQ(lane(i).dLapStart, released) << i;
    EXPECT_EQ(lane(i).dLastContact, released - kTicksPerSecond) << i;  // a dead time earlier
  }
  EXPECT_EQ(lane(5).iLaps, 4);
  // dRaceStartTime is kept in seconds and has to be converted before it can be compared with
  // ticks.
  EXPECT_EQ(SecondsToTicks(s().dRaceStartTime), released);
  EXPECT_TRUE(s().bRaceClockRunning);
  EXPECT_TRUE(TimerHalfSec().running());
  EXPECT_EQ(fakes.log.calls("ResetUsbStartLamps").size(), 1);
  EXPECT_TRUE(fakes.log.has("SetUsbGoLamp(true)"));
  EXPECT_EQ(m.ampel.PIC2ER, 4);
  for (int16_t picture : m.ampel.PIC) EXPECT_EQ(picture, 1);
  // The release handler itself waits a second for the go picture, so advancing by a single tick
  // returns a whole second later.
  EXPECT_EQ(now(), released + kTicksPerSecond);
  EXPECT_FALSE(m.ampel.bVisible);
  EXPECT_TRUE(fakes.log.calls("SetRtsEnable").isEmpty());  // the box answers: RTS left alone
}

TEST_F(StartTest, ReleasesAfterWholeSecondsFromOneToTheLongestDelay) {
  // The expected delays agree with the whole part of r * maxDelay, plus 1, with a maximum below 1
  // treated as 1. For 2 s, r = 0.4999 gives 0.9998, so 1 s, while r = 0.5 gives exactly 1, so 2 s.
  // For 60 s, r = 0.99999 gives 59.9994, so 60 s and never 61.
  struct Case {
    int32_t maxDelay;
    double r;
    int delayMs;
  } cases[] = {
      {2, 0.0, 1000},  {2, 0.4999, 1000},    {2, 0.5, 2000},  {2, 0.99999, 2000},
      {0, 0.99, 1000}, {60, 0.99999, 60000}, {-3, 0.7, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.maxDelay).arg(c.r).toStdString());
    s().lStartDelayMax = c.maxDelay;
    ScriptRandom({c.r});
    const Ticks pressed = startAndCountDown();
    EXPECT_EQ(TimerZufallAmpel().interval(), c.delayMs);
    const Ticks released = pressed + 5 * kLampTicks + c.delayMs * kTicksPerMs;
    time->advanceTo(released - 1);
    // The pass before left the race released, so this also proves that a new Start takes the
    // release back.
    EXPECT_FALSE(s().bRaceReleased);
    time->advance(1);
    EXPECT_TRUE(s().bRaceReleased);
    EXPECT_EQ(lane(1).dLapStart, released);
  }
}

TEST_F(StartTest, DrivesTheFirstPortsRtsLineFromStartToRelease) {
  // The line is driven only if neither debug mode is on nor the box answers.
  struct Case {
    bool debug, boxAnswers;
    bool drives;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug * 10 + c.boxAnswers);
    fakes.log.clear();
    s().bDebug = c.debug;
    // The state outlives the release, so it must be cleared or the next pass would still find 1.
    s().iRtsState = 0;
    gUsbBox[1].bAlive = c.boxAnswers;
    ScriptRandom({0.0});
    startAndCountDown();
    EXPECT_EQ(fakes.log.calls("SetRtsEnable"),
              c.drives ? QStringList{"SetRtsEnable(true)"} : QStringList{});
    EXPECT_EQ(s().iRtsState, c.drives ? 1 : 0);
    time->advanceSeconds(2);
    // The random delay was scripted to one second, so two seconds cover the release, which drops
    // the line again.
    EXPECT_EQ(
        fakes.log.calls("SetRtsEnable"),
        c.drives ? QStringList({"SetRtsEnable(true)", "SetRtsEnable(false)"}) : QStringList{});
    EXPECT_EQ(s().iRtsState, c.drives ? 1 : 0);  // kept until the stop
    // No box lamps without the box's start light.
    EXPECT_TRUE(fakes.log.calls("SetUsbOutput").isEmpty());
  }
}

TEST_F(StartTest, SecondStartDuringTheCountdownDropsTheFirstRelease) {
  // The first draw gives 2 s (0.99 * 2 = 1.98, whole part 1, plus 1), the second 1 s.
  ScriptRandom({0.99, 0.0});
  startAndCountDown();  // release armed for 2 s
  time->advanceMs(1500);
  const Ticks again = now();
  ASSERT_TRUE(CmdF_Start());
  // Start must disarm the pending release timer. With 1500 of its 2000 ms gone, it would otherwise
  // fire 500 ms into the new countdown.
  EXPECT_FALSE(TimerZufallAmpel().running());
  EXPECT_EQ(s().iStartLampCount, 0);

  time->advanceMs(600);  // the first release would have come here
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(lane(1).dLapStart, 0);

  // Lamps and delay are counted from the second press; nothing of the first countdown carries
  // over.
  const Ticks released = again + 5 * kLampTicks + kTicksPerSecond;
  time->advanceTo(released);
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_EQ(lane(1).dLapStart, released);
}

TEST_F(StartTest, RefusesWhileTheAfterFinishCutRuns) {
  gReporterOn = true;
  gReporterIdleInterval = 30000;
  s().tTrackPower.bPowerOffAtFinish = true;
  s().tTrackPower.bFinishPowerOffRunning = true;
  lane(1).iLaps = 7;

  EXPECT_FALSE(CmdF_Start());

  EXPECT_EQ(MainModel().lbl0.sCaption, "Bahnstromabschaltung noch aktiv");
  EXPECT_TRUE(MainModel().lbl0.bVisible);
  // This refusal comes after the column widths are saved and the idle timer is set, unlike that of
  // a finished heat, which leaves the log empty.
  EXPECT_TRUE(fakes.log.has("SaveColumnWidths()"));
  EXPECT_TRUE(fakes.log.has("SetIdleTimer(30000,false)"));
  EXPECT_EQ(lane(1).iLaps, 7);
  EXPECT_FALSE(gRaceArmed);
  // The refused start must not cancel the running cut.
  EXPECT_TRUE(s().tTrackPower.bFinishPowerOffRunning);
  EXPECT_TRUE(MainModel().chkBSMasterEnabled);
  EXPECT_FALSE(Timer1().running());
  EXPECT_FALSE(MainModel().ampel.bVisible);
}

TEST_F(StartTest, RefusesAFinishedHeatBeforeChangingAnything) {
  s().iRaceMode = 4;
  s().iComPort2Mode = 3;
  fakes.competition.status = -1;
  // Set so that a start which touched the master power switch before asking for the heat's status
  // would be noticed.
  MainModel().chkBSMaster = true;
  lane(1).iLaps = 7;
  lane(1).bStarted = true;

  EXPECT_FALSE(CmdF_Start());

  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Rennen ist fertig!");
  EXPECT_EQ(prompts->asked()[0].style, vb::OKOnly | vb::Information);
  EXPECT_TRUE(fakes.log.lines.isEmpty());  // no power command, no screen call
  EXPECT_TRUE(MainModel().chkBSMaster);
  EXPECT_TRUE(MainModel().chkBSMasterEnabled);
  EXPECT_EQ(lane(1).iLaps, 7);
  EXPECT_TRUE(lane(1).bStarted);
  EXPECT_FALSE(MainModel().CmdF[2].bEnabled);
  EXPECT_FALSE(gRaceArmed);

  // A heat not yet driven starts.
  fakes.competition.status = 0;
  EXPECT_TRUE(CmdF_Start());
  EXPECT_TRUE(MainModel().CmdF[2].bEnabled);
}

TEST_F(StartTest, TrainingAndQualifyingStartWithoutLight) {
  // A count-down needs both a limit above 0 and the limited flag. Limited with 0 minutes, or 10
  // minutes without the flag, is an open session, with its own caption and no clock.
  struct Case {
    bool training;
    int16_t limit;
    bool limited;
    const char* caption;
    int32_t colour;
  } cases[] = {
      {true, 0, true, "F R E I E S - T R A I N I N G", 65535},
      {true, 10, true, "T R A I N I N G", 65535},
      {true, 10, false, "F R E I E S - T R A I N I N G", 65535},
      {false, 0, false, "OFFENES - Q U A L I F Y I N G", 16711680},
      {false, 5, true, "Q U A L I F Y I N G", 16711680},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // A clock left running by a limited session would spoil the next case, which may expect none.
    StopRaceClock();
    time->advanceSeconds(5);
    gTrainingMode = c.training;
    gQualifyingMode = !c.training;
    s().iRaceMode = c.training ? 1 : 2;
    gTrainingLimit = gQualifyingLimit = c.limit;
    gTrainingLimited = gQualifyingLimited = c.limited;
    const Ticks pressed = now();
    ASSERT_TRUE(CmdF_Start());
    const bool clock = c.limit > 0 && c.limited;
    EXPECT_EQ(MainModel().lbl0.sCaption, QString::fromUtf8(c.caption));
    EXPECT_EQ(MainModel().lbl0.lForeColor, c.colour);
    EXPECT_TRUE(MainModel().lbl0.bVisible);
    EXPECT_FALSE(MainModel().ampel.bVisible);
    EXPECT_FALSE(Timer1().running());
    EXPECT_EQ(s().bRaceClockRunning, clock);
    EXPECT_EQ(TimerHalfSec().running(), clock);
    for (int i = 1; i <= kMaxLanes; ++i) {
      // Without lights there is no release to wait for, so the lanes are stamped with the moment
      // of the press.
      EXPECT_EQ(lane(i).dLapStart, pressed) << i;
      EXPECT_EQ(lane(i).dLastContact, pressed) << i;
    }
    EXPECT_EQ(SecondsToTicks(s().dRaceStartTime), pressed);
  }
  // The first crossing releases the session; lap 1 runs from the Start.
  const Ticks pressed = now();
  crossAfter(2, 1);
  crossAfter(10, 1);
  EXPECT_EQ(lane(1).iLaps, 1);
  // The lap lasts 2 + 10 = 12 s: it is measured from Start, not from the crossing that released
  // the session.
  EXPECT_EQ(SecondsToTicks(lane(1).dLastLapTime), now() - pressed);
}

TEST_F(StartTest, ControlUnitLightLeavesTheCountdownToTheUnit) {
  s().iControlUnitKind = 1;
  fakes.controlUnit.dialogVisible = true;
  ASSERT_TRUE(CmdF_Start());
  EXPECT_TRUE(fakes.log.has("CUDialog_Visible(false)"));
  EXPECT_TRUE(MainModel().ampel.bVisible);
  // Ten seconds would be enough for all five lamps, so a count still at 0 proves that the
  // program's own lamp timer stays out of it.
  time->advanceSeconds(10);
  EXPECT_FALSE(s().bStartPhase);
  EXPECT_EQ(s().iStartLampCount, 0);

  // The unit's lights go out.
  s().bStartPhase = true;
  TimerZufallAmpel().setInterval(10);
  TimerZufallAmpel().setEnabled(true);
  const Ticks lightsOut = now();
  time->advanceMs(10);
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_EQ(lane(1).dLapStart, lightsOut + 10 * kTicksPerMs);
}

TEST_F(StartTest, FalseStartWithoutPowerCutStopsTheRace) {
  startAndCountDown();
  // The delay is at least one second, so 100 ms after the last lamp is still before the release,
  // whatever was drawn.
  time->advanceMs(100);
  cross(2);
  EXPECT_EQ(MainModel().lbl0.sCaption, QString::fromUtf8("F R Ü H S T A R T von Ben"));
  EXPECT_EQ(sound->played.last(), sounds::kFalseStart);
  EXPECT_FALSE(s().bStartPhase);
  // Whatever the stop leaves running, no release follows.
  time->advanceSeconds(10);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(lane(1).dLapStart, 0);
  EXPECT_FALSE(TimerHalfSec().running());
}

TEST_F(StartTest, FalseStartCutLastsThePenaltyTimeAfterTheRelease) {
  // The port mode decides how power is cut: mode 3 has a command each for lanes 1 and 2, while
  // mode 10 with an answering box switches an output, here number 3 for lane 3.
  struct Case {
    int16_t portMode;
    bool boxAnswers;
    int falseStarter;
    const char* cut;      // the command at the false start
    const char* restore;  // the command when the penalty time has passed
  } cases[] = {
      {3, false, 1, "BahnStromSpur1(true)", "BahnStromSpur1(false)"},
      {3, false, 2, "BahnStromSpur2(true)", "BahnStromSpur2(false)"},
      {10, true, 3, "SetUsbOutput(3,true)", "SetUsbOutput(3,false)"},
  };
  setUpRace(3);
  s().tTrackPower.bFalseStartPowerCut = true;
  s().tTrackPower.iFalseStartPowerOffTime = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.falseStarter);
    s().iComPort2Mode = c.portMode;
    gUsbBox[1].bAlive = c.boxAnswers;
    fakes.log.clear();
    ScriptRandom({0.0});
    const Ticks pressed = startAndCountDown();
    cross(c.falseStarter);
    EXPECT_EQ(fakes.log.lines.last(), c.cut);
    EXPECT_TRUE(s().tTrackPower.aLanePowerCut[c.falseStarter]);
    EXPECT_TRUE(s().bStartPhase);  // the race goes on

    const Ticks released = pressed + 5 * kLampTicks + kTicksPerSecond;
    // The penalty counts from the release, not from the false start, and the second of the go
    // picture lies within it.
    time->advanceTo(released + 2 * kTicksPerSecond - 1);
    EXPECT_TRUE(s().bRaceReleased);
    EXPECT_FALSE(lane(c.falseStarter).bStarted);
    EXPECT_FALSE(fakes.log.has(c.restore));
    time->advance(1);
    EXPECT_TRUE(fakes.log.has(c.restore));
    EXPECT_FALSE(s().tTrackPower.aLanePowerCut[c.falseStarter]);
    // The lane counts as started now; its next crossing is lap 1, timed from the release.
    EXPECT_TRUE(lane(c.falseStarter).bStarted);
    crossAfter(9, c.falseStarter);
    EXPECT_EQ(lane(c.falseStarter).iLaps, 1);
    // 2 s of penalty and 9 s of driving make 11 s; the penalty is part of the first lap.
    EXPECT_DOUBLE_EQ(lane(c.falseStarter).dLastLapTime, 11.0);
  }
}

TEST_F(StartTest, FalseStartCutOnALaneWithoutALineStaysUntilTheNextStart) {
  setUpRace(3);
  // Mode 3 has no power line for lane 3. The lane is still marked as cut, but the end of the
  // penalty time neither clears the mark nor counts the lane as started.
  s().iComPort2Mode = 3;
  s().tTrackPower.bFalseStartPowerCut = true;
  s().tTrackPower.iFalseStartPowerOffTime = 2;
  startAndCountDown();
  cross(3);
  // Longer than the longest delay of 2 s and the penalty of 2 s together, so a restore would have
  // happened by now.
  time->advanceSeconds(10);
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(s().tTrackPower.aLanePowerCut[3]);
  EXPECT_FALSE(lane(3).bStarted);
  ASSERT_TRUE(CmdF_Start());
  EXPECT_FALSE(s().tTrackPower.aLanePowerCut[3]);
}

TEST_F(StartTest, NoPenaltyTimeGivesThePowerBackAtTheRelease) {
  s().iComPort2Mode = 3;
  s().tTrackPower.bFalseStartPowerCut = true;
  s().tTrackPower.iFalseStartPowerOffTime = 0;
  ScriptRandom({0.0});
  const Ticks pressed = startAndCountDown();
  cross(1);
  time->advanceSeconds(3);
  EXPECT_TRUE(fakes.log.has("BahnStromSpur1(false)"));
  EXPECT_FALSE(s().tTrackPower.aLanePowerCut[1]);
  // The last contact is the release itself here, not one second before it as for lanes released
  // without a false start.
  EXPECT_EQ(lane(1).dLastContact, pressed + 5 * kLampTicks + kTicksPerSecond);
}

TEST_F(StartTest, ReleaseAnnouncesTheStartAndRunsTheSimulation) {
  gReporterOn = true;
  s().iSimulation = 1;
  // The draws are used in order: 0.0 for the release delay, then an interval and a lane for each
  // simulated crossing. The intervals agree with 1000 + 2000 * r ms: 0.12345 gives 1246.9, set as
  // 1247, and 0.5 gives 2000. On two lanes, 0.75 picks lane 2 and 0.0 picks lane 1.
  ScriptRandom({0.0, 0.12345, 0.75, 0.5, 0.0});
  const Ticks pressed = startAndCountDown();
  const Ticks released = pressed + 5 * kLampTicks + kTicksPerSecond;
  // The simulation starts only after the go picture's second, so its first event comes 1 + 3 = 4 s
  // after the release.
  time->advanceTo(released + kTicksPerSecond);
  EXPECT_TRUE(fakes.log.has("InitAgnetTextfeld(2,0)"));
  EXPECT_TRUE(fakes.log.has("AgentSpeakField(2,0,true,false,false)"));
  EXPECT_TRUE(TimerSimulation().running());

  // First event 3 s after the simulation began; the next interval keeps its fraction.
  time->advanceTo(released + 4 * kTicksPerSecond);
  EXPECT_EQ(TimerSimulation().interval(), 1247);
  EXPECT_TRUE(lane(2).bStarted);
  EXPECT_FALSE(lane(1).bStarted);
  time->advanceMs(1247);
  EXPECT_EQ(TimerSimulation().interval(), 2000);
  EXPECT_TRUE(lane(1).bStarted);
}

TEST_F(StartTest, StopDuringTheGoSecondStartsNoSimulation) {
  gReporterOn = true;
  s().iSimulation = 1;
  ProgramTimer stopper;
  stopper.setOnTimer([&stopper] {
    // Switched off first so that the stop is pressed once and not again at every interval.
    stopper.setEnabled(false);
    CmdF_Click(2);
  });
  ScriptRandom({0.0});
  // That is 6495 ms after Start: the release comes at 5995 ms and its wait ends at 6995 ms. The
  // stop therefore runs inside the release handler's wait, and the handler must notice it before
  // it goes on to the announcement and the simulation.
  stopper.setInterval(5 * 999 + 1000 + 500);  // half a second after the release
  CmdF_Start();
  time->advanceSeconds(10);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_FALSE(TimerSimulation().running());
  EXPECT_TRUE(fakes.log.calls("AgentSpeakField").isEmpty());
}

}  // namespace
