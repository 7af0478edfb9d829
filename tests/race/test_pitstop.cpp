/*
 * Drives pit stops on simulated time, with speech, beeps and sounds recorded instead of played.
 * BoxStoppTimerStarten starts a lane's stand timer; when it runs out the stop counts as made and,
 * for a lane in the race, a service timer ticks every 999 ms and moves the fuel or tyre values by
 * 25 a tick until BoxStoppTimerStoppen ends it. Settings that the start evaluates must be changed
 * between setUpPits and startPits. The service is checked on two displays: grid cells by default,
 * and the two-lane widgets when setUpPits gets 0 as its second argument.
 */
#include <gtest/gtest.h>

#include "core/hardware.h"
#include "core/helpers.h"
#include "race/buttons.h"
#include "race/modes.h"
#include "race/pitstop.h"
#include "race/stop.h"
#include "tests/race/pittest.h"

namespace {

class PitStopTest : public PitTest {};

TEST_F(PitStopTest, StandTimeThenServiceFillsTheTankWithItsSounds) {
  setUpPits(2);
  s().tPitStop.bTyreChange = false;
  startPits();
  // The level is seeded in the lane record and in the cell, so the number and the shown text agree
  // before the stop begins.
  lane(1).dTankPercent = 90;
  tankCell(1).sText = "90";

  BoxStoppTimerStarten(1, 0);
  // The contact is noted and coloured at once, but the stop counts as made only when the stand
  // time is over.
  EXPECT_TRUE(lane(1).bContact1Passed);
  EXPECT_EQ(tankCell(1).lBackColor, colour::kMagenta);
  time->advanceMs(1999);
  EXPECT_FALSE(lane(1).bPitStopMade);
  time->advanceMs(1);  // the stand time of 2 s has passed
  EXPECT_TRUE(lane(1).bPitStopMade);
  // The timers hand over here: the stand timer has stopped after firing, and the service ticks
  // count from this moment.
  EXPECT_FALSE(StandTimerRunning(1));
  EXPECT_TRUE(ServiceTimerRunning(1));
  EXPECT_EQ(tankCell(1).sText, "tanken 90");
  EXPECT_EQ(tankCell(1).lBackColor, colour::kYellow);
  EXPECT_TRUE(fakes.log.has("AgentSpeak(Anna macht einen Boxenstopp,,false,false)"));

  time->advanceMs(998);
  EXPECT_EQ(lane(1).dTankPercent, 90);
  time->advanceMs(1);  // first service tick: 90 + 25 passes 100
  EXPECT_EQ(lane(1).dTankPercent, 100);
  EXPECT_EQ(tankCell(1).sText, "100");
  EXPECT_EQ(tankCell(1).lBackColor, colour::kGreen);
  // Only the full-tank sound plays, because the first tick already fills the tank. In the two-lane
  // test a tick that falls short of 100 plays kRefuel first.
  EXPECT_EQ(sound->played, QStringList{sounds::kTankFull});
  time->advanceMs(3 * 999);  // a full tank stays full and silent
  EXPECT_EQ(sound->played, QStringList{sounds::kTankFull});

  BoxStoppTimerStoppen(1);
  EXPECT_FALSE(ServiceTimerRunning(1));
  EXPECT_FALSE(lane(1).bPitStopMade);
  EXPECT_FALSE(lane(1).bContact1Passed);
  EXPECT_EQ(lane(1).iPitSequence, 0);
  EXPECT_EQ(tankCell(1).lForeColor, colour::kBlue);
  // Five seconds would hold five more service ticks, so the unchanged sound count shows that the
  // timer has stopped for good.
  time->advanceSeconds(5);
  EXPECT_EQ(sound->played.size(), 1);
}

TEST_F(PitStopTest, TwoLaneScreenFillsTheBarUntilTheTankIsFull) {
  setUpPits(2, 0);
  s().tPitStop.bTyreChange = false;
  startPits();
  EXPECT_TRUE(widgets(1).fraBOXSTOP.bVisible);
  EXPECT_FALSE(widgets(1).fraReifen.bVisible);
  // On this screen the bar holds the level the service works from: only the bar is seeded, and the
  // tick writes its result to dTankPercent as well, 70 + 25 = 95.
  widgets(1).BSProBar = 70;

  BoxStoppTimerStarten(1, 0);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "BOXENSTOPP einlegen?");
  EXPECT_EQ(widgets(1).fraBOXSTOP.lBackColor, colour::kMagenta);
  time->advanceMs(2000);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "BOXENSTOPP: Auto wird getankt!");
  EXPECT_EQ(widgets(1).fraBOXSTOP.lBackColor, colour::kYellow);

  time->advanceMs(999);
  EXPECT_EQ(widgets(1).BSProBar, 95);
  EXPECT_EQ(lane(1).dTankPercent, 95);
  time->advanceMs(999);
  EXPECT_EQ(widgets(1).BSProBar, 100);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "Tank voll !");
  EXPECT_EQ(widgets(1).fraBOXSTOP.lBackColor, colour::kGreen);
  // A tick on a full tank still changes the caption, by one more exclamation mark, but adds no
  // sound: kRefuel came at 95 and kTankFull at 100.
  time->advanceMs(999);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "Tank voll !!");
  EXPECT_EQ(sound->played, (QStringList{sounds::kRefuel, sounds::kTankFull}));

  BoxStoppTimerStoppen(1);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "Im Rennen");
  EXPECT_EQ(widgets(1).fraBOXSTOP.lBackColor, colour::kWhite);
}

TEST_F(PitStopTest, GridTyreChangeCompletesWithTwoBeeps) {
  setUpPits(2);
  s().tPitStop.bRefuel = false;
  startPits();
  LaneRecord& l = lane(1);
  // 80 + 25 passes 100, so a single tick completes the change. Wear, laps and lap sum start at
  // nonzero values so that their reset can be seen.
  l.dTyrePercent = 80;
  tyreCell(1).sText = "80";
  l.dTyreWear = 51;
  l.iTyreLaps = 6;
  l.dTyreLapSum = 60;

  BoxStoppTimerStarten(1, 0);
  time->advanceMs(2000);
  EXPECT_EQ(tyreCell(1).sText, "wechsel80");
  // Drops what the start of the stop logged, so the beeps counted below belong to service ticks.
  fakes.log.clear();
  time->advanceMs(999);
  EXPECT_EQ(l.dTyrePercent, 100);
  EXPECT_EQ(l.dTyreWear, 0);
  // A finished change leaves -1 here, whereas InitBoxenstopp sets the same counter to 0.
  EXPECT_EQ(l.iTyreLaps, -1);
  EXPECT_EQ(l.dTyreLapSum, 0);
  EXPECT_EQ(tyreCell(1).sText, "100");
  EXPECT_EQ(fakes.log.count("Beep"), 2);
  time->advanceMs(999);  // still standing after the change: two beeps a tick
  EXPECT_EQ(fakes.log.count("Beep"), 4);

  // A tyre set at 50 only rises by the rate, with one beep.
  l.dTyrePercent = 50;
  fakes.log.clear();
  time->advanceMs(999);
  EXPECT_EQ(l.dTyrePercent, 75);
  EXPECT_EQ(tyreCell(1).sText, "75");
  EXPECT_EQ(fakes.log.count("Beep"), 1);
}

TEST_F(PitStopTest, TwoLaneTyreWearFallsTickByTickUntilTheChangeIsDone) {
  setUpPits(2, 0);
  s().tPitStop.bRefuel = false;
  startPits();
  LaneRecord& l = lane(1);
  // The two-lane screen works from dTyreWear, which falls from 255 by 25 a tick; dTyrePercent is
  // derived from it. The grid raises dTyrePercent directly.
  l.dTyreWear = 255;
  l.iTyreLaps = 9;

  BoxStoppTimerStarten(1, 0);
  EXPECT_EQ(widgets(1).fraReifen.sCaption, "?");
  time->advanceMs(2000);
  EXPECT_EQ(widgets(1).fraReifen.sCaption, "Reifenwechsel!");
  fakes.log.clear();
  time->advanceMs(999);
  EXPECT_EQ(l.dTyreWear, 230);
  // 230 / 255 of the wear is 90 %, so 10 % is left.
  EXPECT_EQ(widgets(1).lblReifen, "10");
  EXPECT_EQ(widgets(1).ProBarReifen, 10);
  EXPECT_EQ(widgets(1).ShapeReifenFill, 230 + 50 * 65536);
  EXPECT_EQ(l.dTyrePercent, 10);
  EXPECT_EQ(fakes.log.count("Beep"), 1);

  time->advanceMs(10 * 999);  // eleven ticks bring the wear to 0 or below
  EXPECT_LE(l.dTyreWear, 0);
  // The wear is now 255 - 11 * 25 = -20, yet the change is not finished: the tick that passes 0
  // still counts as progress, and the next one finds the wear used up and resets it.
  EXPECT_NE(widgets(1).fraReifen.sCaption, "Reifen gewechselt!");
  time->advanceMs(999);  // the twelfth completes the change
  EXPECT_EQ(widgets(1).fraReifen.sCaption, "Reifen gewechselt!");
  EXPECT_EQ(widgets(1).fraReifen.lBackColor, colour::kGreen);
  EXPECT_EQ(widgets(1).ProBarReifen, 100);
  EXPECT_EQ(widgets(1).lblReifen, "100");
  EXPECT_EQ(widgets(1).ShapeReifenFill, 0);
  EXPECT_EQ(l.dTyreWear, 0);
  EXPECT_EQ(l.iTyreLaps, -1);
  EXPECT_EQ(l.dTyrePercent, 100);
  // Eleven beeps in twelve ticks, whereas on the grid the completing tick alone beeps twice.
  EXPECT_EQ(fakes.log.count("Beep"), 11);
}

TEST_F(PitStopTest, APauseHoldsTheStandTimeAndTheService) {
  setUpPits(2);
  startPits();
  lane(1).dTankPercent = 10;
  BoxStoppTimerStarten(1, 0);
  time->advanceMs(1000);
  s().bPauseActive = true;
  time->advanceMs(4000);  // the ticks at 2 s and 4 s fall into the pause
  EXPECT_FALSE(lane(1).bPitStopMade);
  EXPECT_TRUE(StandTimerRunning(1));
  s().bPauseActive = false;
  // The stand timer keeps its 2 s rhythm through the pause. 5 s have gone by since the start, so
  // the next tick is due at 6 s, which is 999 + 1 ms from here.
  time->advanceMs(999);
  EXPECT_FALSE(lane(1).bPitStopMade);
  time->advanceMs(1);  // first tick after the pause
  EXPECT_TRUE(lane(1).bPitStopMade);

  s().bPauseActive = true;
  // Five service ticks fall into the pause and do nothing. They are not made up later: the level
  // then rises by one step only, from 10 to 35.
  time->advanceMs(5 * 999);
  EXPECT_EQ(lane(1).dTankPercent, 10);
  // Nor does a stop during the pause end the pit stop.
  BoxStoppTimerStoppen(1);
  // The request to stop is dropped, not kept for later, so the service goes on after the pause.
  EXPECT_TRUE(ServiceTimerRunning(1));
  s().bPauseActive = false;
  time->advanceMs(999);
  EXPECT_EQ(lane(1).dTankPercent, 35);
}

TEST_F(PitStopTest, ServiceIsForLanesInTheRaceOnly) {
  setUpPits(2);
  startPits();
  // Lane 3 lies above the lane count of 2. Its stand time still runs and marks the stop as made,
  // but neither service nor announcement follows.
  BoxStoppTimerStarten(3, 0);
  time->advanceMs(2000);
  EXPECT_TRUE(lane(3).bPitStopMade);
  EXPECT_FALSE(ServiceTimerRunning(3));
  EXPECT_FALSE(fakes.log.has("AgentSpeak(Cleo macht einen Boxenstopp,,false,false)"));
  // Lane 5 and above have their own timers on an eight-lane track.
  s().iLaneCount = 8;
  BoxStoppTimerStarten(7, 0);
  time->advanceMs(2000);
  EXPECT_TRUE(ServiceTimerRunning(7));
}

TEST_F(PitStopTest, PitLaneEntryUsesItsOwnDelayAndNothingRunsWithoutPitStops) {
  setUpPits(2);
  startPits();
  // A nonzero second argument replaces the stand time, so this stop is made after 100 ms instead
  // of 2 s.
  BoxStoppTimerStarten(2, 100);
  time->advanceMs(100);
  EXPECT_TRUE(lane(2).bPitStopMade);

  s().tPitStop.bRefuel = false;
  s().tPitStop.bTyreChange = false;
  // With refuelling and tyre change both off the call leaves the lane alone: no timer starts and
  // no contact is noted.
  BoxStoppTimerStarten(1, 0);
  EXPECT_FALSE(StandTimerRunning(1));
  EXPECT_FALSE(lane(1).bContact1Passed);
}

TEST_F(PitStopTest, InitBoxenstoppComputesThePerRaceFuelValues) {
  // Inputs come first, then the expected results. Duration and lap times share one unit, so 600 /
  // 30 gives 20 laps, and 20 laps over 2 stops give 10 laps per tank.
  struct Case {
    const char* name;
    int raceType;
    double duration, preset, record;
    int stops;
    double refLap, estimated, lapsPerTank;
  };
  // A preset beats the record: 600 / 25 = 24 laps, and over 3 stops 8 per tank. A lap race takes
  // its 10 laps directly, so it gets 10 / 2 = 5 even without a reference lap.
  const Case cases[] = {
      {"lap race of 10 laps", 0, 0, 0, 30, 2, 30, 10, 5},
      {"time race from the record", 1, 600, 0, 30, 2, 30, 20, 10},
      {"time race from the preset", 1, 600, 25, 30, 3, 25, 24, 8},
      {"no planned stops keeps the laps per tank", 1, 600, 0, 30, 0, 30, 20, 7},
      // Unknown until the first best lap: no estimate from a "not set" record.
      {"time race without a reference", 1, 600, 0, kNoRecord, 2, kNoRecord, 0, 0},
      {"lap race without a reference", 0, 0, 0, 1E+18, 2, 1E+18, 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpPits(2);
    s().iRaceType = static_cast<int16_t>(c.raceType);
    s().dRaceDuration = c.duration;
    s().dTrackRecord = c.record;
    PitStopSettingsRecord& p = s().tPitStop;
    p.dRefLapPreset = c.preset;
    p.lPitStopCount = c.stops;
    // Stale values: 99 has to be replaced in each case, while 7 survives only where no stops are
    // planned and there is nothing to divide by.
    p.dEstimatedLaps = 99;
    p.dLapsPerTank = 7;
    lane(1).iTyreLaps = 4;
    lane(1).dTyreLapSum = 40;
    startPits();
    EXPECT_DOUBLE_EQ(p.dRefLap, c.refLap);
    EXPECT_DOUBLE_EQ(p.dEstimatedLaps, c.estimated);
    EXPECT_DOUBLE_EQ(p.dLapsPerTank, c.lapsPerTank);
    EXPECT_EQ(lane(1).iTyreLaps, 0);
    EXPECT_EQ(lane(1).dTyreLapSum, 0);
  }

  // Without pit-stop hardware nothing is set up.
  s().tPitStop.bPitStopHardware = false;
  // 1 serves as a marker that the computation would overwrite.
  s().tPitStop.dRefLap = 1;
  InitBoxenstopp();
  EXPECT_EQ(s().tPitStop.dRefLap, 1);
}

TEST_F(PitStopTest, InitBoxenstoppEndsEveryStopAndResetsTheDisplays) {
  setUpPits(2);
  startPits();
  BoxStoppTimerStarten(1, 0);
  time->advanceMs(2000);
  ASSERT_TRUE(ServiceTimerRunning(1));
  InitBoxenstopp();
  EXPECT_FALSE(ServiceTimerRunning(1));
  EXPECT_FALSE(lane(1).bPitStopMade);
  EXPECT_EQ(tankCell(1).sText, "100");
  EXPECT_EQ(tankCell(1).lForeColor, colour::kBlue);
  // After the reset the background follows the level through BlendColor, unlike the plain kGreen
  // that the service paints on a full tank.
  EXPECT_EQ(tankCell(1).lBackColor,
            static_cast<int32_t>(BlendColor(100, colour::kGreen, colour::kRed)));
  EXPECT_EQ(tyreCell(2).sText, "100");

  // Two-lane screen: the fuel frame shows only while pit stops are in use.
  setUpPits(2, 0);
  s().tPitStop.bPitStopsActive = false;
  s().tPitStop.bTyreChange = false;
  widgets(1).BSProBar = 12;
  // Set to the opposite of the expected result, like the bar's 12, so that the reset has something
  // to change.
  widgets(1).fraReifen.bVisible = true;
  startPits();
  EXPECT_FALSE(widgets(1).fraBOXSTOP.bVisible);
  EXPECT_EQ(widgets(1).BSProBar, 100);
  EXPECT_FALSE(widgets(1).fraReifen.bVisible);
}

TEST_F(PitStopTest, ServiceEndsTheStutterOnceTheLevelsAreBackAtTheLimits) {
  // The port mode decides what is needed to end the stutter: mode 3 needs bStutterAtLimits, mode
  // 10 needs an answering box whatever that setting says, and mode 2 ends nothing.
  struct Case {
    const char* name;
    int portMode;
    bool stutterOn, boxAlive;
    double tankLimit;
    bool ended;
  };
  const Case cases[] = {
      {"second port", 3, true, false, 5, true},
      {"second port without stutter", 3, false, false, 5, false},
      {"USB box answering", 10, false, true, 5, true},
      {"USB box silent", 10, true, false, 5, false},
      {"power not switchable", 2, true, true, 5, false},
      {"tank still below its limit", 3, true, false, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpPits(2);
    s().iComPort2Mode = static_cast<int16_t>(c.portMode);
    s().tTrackPower.bStutterAtLimits = c.stutterOn;
    s().tTrackPower.dTankLimit = c.tankLimit;
    gUsbBox[1].bAlive = c.boxAlive;
    startPits();
    // One tick lifts the tank from 10 to 35, which is above the limit of 5 but below the limit of
    // 50 in the last case.
    lane(1).dTankPercent = 10;
    lane(1).dTyrePercent = 100;
    BoxStoppTimerStarten(1, 0);
    time->advanceMs(2000);
    // Cleared just before the tick, so the call looked for below can only come from the service.
    fakes.log.clear();
    time->advanceMs(999);  // tank 35, tyres 100
    EXPECT_EQ(fakes.log.has("InitTimerBahnStrom(1,false,0)"), c.ended);
    BoxStoppTimerStoppen(1);
  }
}

// The control unit reports the tanks: closing the options, a start or a stop paints none of its
// own; a tank shows as the unit last reported it, or nothing until it has.
TEST_F(PitStopTest, TheUnitsTanksShowAsReportedOrNothing) {
  setUpPits(2);
  s().tPitStop.bTyreChange = false;
  gControlUnit[1].lTankMode = kFuelNormal;
  // Empty cells make anything painted by the options or the start show up at once.
  tankCell(1) = CellState{};
  tankCell(2) = CellState{};
  CmdF_Click(1);
  EXPECT_EQ(tankCell(1).sText, "");
  EXPECT_EQ(tankCell(2).sText, "");
  // Lane 2 gets a report and lane 1 none, so the loop checks both that a reported value stays and
  // that an unreported one remains blank.
  lane(2).dTankPercent = 60;
  TankCUAnzeigeDisplay(2);
  for (const char* how : {"options", "start"}) {
    SCOPED_TRACE(how);
    // The std::string makes this a comparison of text; two plain char pointers would be compared
    // by address.
    if (how == std::string("options")) CmdF_Click(1); else startPits();
    EXPECT_EQ(tankCell(1).sText, "");
    EXPECT_EQ(tankCell(2).sText, "60");
  }
}

TEST_F(PitStopTest, ControlUnitFuelIsShownRoundedAndAnEmptyTankAnnounced) {
  setUpPits(2);
  startPits();
  struct Case {
    double fuel;
    const char* text;
  };
  for (const Case& c : {Case{44.5, "44"}, Case{45.5, "46"}, Case{0.4, "0"}}) {
    lane(1).dTankPercent = c.fuel;
    TankCUAnzeigeDisplay(1);
    EXPECT_EQ(tankCell(1).sText, c.text) << c.fuel;
  }
  // Halves go to the even neighbour, so 44.5 shows 44 and 45.5 shows 46. A tank of 0.4 also shows
  // 0 but is not empty, hence no speech yet.
  EXPECT_TRUE(spoken().isEmpty());

  lane(1).iLaps = 7;
  // A value below 0 is raised to 0 in the record as well as on the display. The lap count is set
  // to 7 to show that the announcement itself does not change it.
  lane(1).dTankPercent = -3;
  TankCUAnzeigeDisplay(1);
  EXPECT_EQ(tankCell(1).sText, "0");
  EXPECT_EQ(tankCell(1).lBackColor, colour::kRed);
  EXPECT_EQ(tankCell(1).lForeColor, colour::kBlue);
  EXPECT_EQ(lane(1).dTankPercent, 0);
  EXPECT_EQ(lane(1).iLaps, 7);
  EXPECT_EQ(spoken(),
            QStringList{"AgentSpeak(Der Tank von Anna ist leer. Eine Strafrunde!,,false,false)"});
}

// A lane change in a pause moves each driver with his car's tank, tyres and top speed: the
// cells show them on the new lane, in their racing colours, on either screen.
TEST_F(PitStopTest, ALaneChangeInAPauseTakesTankTyresAndTopSpeedAlong) {
  for (int display : {1, 0}) {
    SCOPED_TRACE(display);
    setUpPits(2, display);
    s().iRaceMode = kModeNormal;
    startPits();
    release();
    // Index 0 is padding, because lanes count from 1.
    const double tank[3] = {0, 40, 80};
    const double tyres[3] = {0, 70, 0};  // lane 2's tyres burst
    const double top[3] = {0, 101.4, 88.6};
    for (int i = 1; i <= 2; ++i) {
      lane(i).dTankPercent = tank[i];
      lane(i).dTyrePercent = tyres[i];
      lane(i).dTopSpeed = top[i];
      // The two-lane screen keeps levels in its widgets, so they have to match the record before
      // the lanes are swapped.
      widgets(i).BSProBar = static_cast<float>(tank[i]);
      widgets(i).lblReifen = QString::number(tyres[i]);
    }
    s().bPauseActive = true;
    MainModel().CmdF[3].bEnabled = true;
    // F1 + 3 is F4, the key that belongs to CmdF[3], enabled just above.
    int16_t f4 = vk::kF1 + 3;
    Form_KeyDown(f4, 0);
    ASSERT_EQ(lane(1).sDriverName, "Ben");
    if (display == 1) {
      EXPECT_EQ(tankCell(1).sText, "80");
      EXPECT_EQ(tankCell(1).lForeColor, colour::kBlue);
      EXPECT_EQ(tankCell(2).sText, "40");
      EXPECT_EQ(tankCell(2).lForeColor, colour::kBlue);
      EXPECT_EQ(tyreCell(1).sText, "0");
      EXPECT_EQ(tyreCell(1).lBackColor, colour::kRed);
      EXPECT_EQ(tyreCell(2).sText, "70");
      // Speeds show as whole numbers: 88.6 becomes 89 and 101.4 becomes 101, each now on the other
      // lane.
      EXPECT_EQ(GridCell(1, gGridColumns.iColTopSpeed).sText, "89 km/h");
      EXPECT_EQ(GridCell(2, gGridColumns.iColTopSpeed).sText, "101 km/h");
    } else {
      EXPECT_EQ(widgets(1).BSProBar, 80);
      EXPECT_EQ(widgets(2).lblReifen, "70");
      EXPECT_TRUE(MainModel().lblTopSpeed[1].endsWith("89 km/h"));
      EXPECT_TRUE(MainModel().lblTopSpeed[2].endsWith("101 km/h"));
    }
    s().bPauseActive = false;
    // Ends the race, so the next pass can set up the other screen without one still running.
    RennenStopp(true);
  }
}

}  // namespace
