#include <gtest/gtest.h>

#include "core/hardware.h"
#include "race/fuel.h"
#include "race/laplog.h"
#include "race/stop.h"
#include "tests/race/pittest.h"

namespace {

class FuelTest : public PitTest {
 protected:
  // A grid race of `laps` laps with one planned stop; lane 1 has driven `done` laps.
  void setUpFuel(int displayType = 1, int done = 4) {
    setUpPits(2, displayType, 20);
    s().dTrackRecord = 10;
    startPits();  // reference 10 s, 20 laps per tank
    for (int i = 1; i <= 2; ++i) {
      lane(i).iLaps = static_cast<int16_t>(done);
      lane(i).dBestLap = 10;
      lane(i).dLastLapTime = 10;
      lane(i).dFuelUsed = 0;
    }
  }
  PitStopSettingsRecord& p() { return s().tPitStop; }
  // One penalty lap as the pause panel gives it: the lane's last lap no longer counts.
  void takePenaltyLap(int laneNumber) {
    lane(laneNumber).iLaps = static_cast<int16_t>(lane(laneNumber).iLaps - 1);
    LapsTakenAway(laneNumber, LapKind::Penalty);
  }
};

TEST_F(FuelTest, OneLapCostsItsShareOfTheTankAgainstTheReference) {
  struct Case {
    double lastLap;
    double use;
  };
  // 100 / 20 laps per tank = 5 % at reference pace; faster costs more, slower less.
  for (const Case& c : {Case{10, 5}, Case{8, 6.25}, Case{12.5, 4}}) {
    SCOPED_TRACE(c.lastLap);
    setUpFuel();
    s().tPitStop.bTyreChange = false;
    lane(1).dLastLapTime = c.lastLap;
    VerbrauchBerechnen(1);
    VerbrauchBerechnen(1);
    EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - 2 * c.use);
    EXPECT_DOUBLE_EQ(lane(1).dFuelUsed, 2 * c.use);
    EXPECT_EQ(lane(1).iLaps, 4);
  }
  // The cell shows the level rounded half to even on its colour.
  lane(1).dLastLapTime = 10;
  lane(1).dTankPercent = 97.5;
  VerbrauchBerechnen(1);
  EXPECT_EQ(tankCell(1).sText, "92");
  lane(1).dTankPercent = 98.5;
  VerbrauchBerechnen(1);
  EXPECT_EQ(tankCell(1).sText, "94");
}

TEST_F(FuelTest, NothingIsChargedWithoutAUsableReference) {
  struct Case {
    const char* name;
    double lastLap, lapsPerTank, refLap, bestLap;
  };
  const Case cases[] = {
      {"no lap yet", -1.0, 20, 10, kNoLaneBestLap},
      {"no laps per tank", 10, 0, 10, 10},
      {"reference not set and no best lap", 10, 20, kNoRecord, kNoLaneBestLap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpFuel();
    lane(1).dLastLapTime = c.lastLap;
    lane(1).dBestLap = c.bestLap;
    p().dLapsPerTank = c.lapsPerTank;
    p().dRefLap = c.refLap;
    lane(1).iTyreLaps = 2;
    VerbrauchBerechnen(1);
    EXPECT_EQ(lane(1).dTankPercent, 100);
    EXPECT_EQ(lane(1).dFuelUsed, 0);
    EXPECT_EQ(lane(1).iLaps, 4);
    EXPECT_TRUE(spoken().isEmpty());
  }
}

TEST_F(FuelTest, WithoutARecordTheFirstBestLapBecomesEveryLanesReference) {
  setUpPits(2, 1, 10);
  s().dTrackRecord = 1E+18;  // no record in the settings file
  p().bTyreChange = false;
  startPits();
  ASSERT_EQ(p().dLapsPerTank, 10);
  lane(1).dBestLap = 9;
  lane(1).dLastLapTime = 9;
  VerbrauchBerechnen(1);
  EXPECT_EQ(p().dRefLap, 9);
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 90);
  lane(2).dBestLap = 12;
  lane(2).dLastLapTime = 12;
  VerbrauchBerechnen(2);
  EXPECT_EQ(p().dRefLap, 9);
  EXPECT_DOUBLE_EQ(lane(2).dTankPercent, 92.5);
}

TEST_F(FuelTest, TimeRaceWithoutAReferenceLearnsItsLapsFromTheFirstBestLap) {
  setUpPits(2);
  s().iRaceType = 1;
  s().dRaceDuration = 600;
  s().dTrackRecord = kNoRecord;
  p().lPitStopCount = 2;
  p().bTyreChange = false;
  startPits();
  lane(1).iLaps = 1;
  lane(1).dBestLap = 10;
  lane(1).dLastLapTime = 10;
  VerbrauchBerechnen(1);
  EXPECT_EQ(p().dRefLap, 10);
  EXPECT_DOUBLE_EQ(p().dEstimatedLaps, 60);
  EXPECT_DOUBLE_EQ(p().dLapsPerTank, 30);
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - 100.0 / 30);
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_TRUE(spoken().isEmpty());
}

// The charge strikes the lap in progress, the one the lane's next counted crossing ends; the
// count it stands on is left alone, so a lap driven with fuel is never the one taken.
TEST_F(FuelTest, AnEmptyTankStrikesTheLapInProgressAtEveryChargeUntilRefuelled) {
  setUpFuel();
  p().bTyreChange = false;
  lane(1).dTankPercent = 5;  // exactly one lap left
  VerbrauchBerechnen(1);
  EXPECT_EQ(lane(1).iLaps, 4);
  EXPECT_EQ(lane(1).dTankPercent, 0);
  EXPECT_EQ(tankCell(1).sText, "0");
  EXPECT_EQ(tankCell(1).lBackColor, colour::kRed);
  EXPECT_EQ(tankCell(1).lForeColor, colour::kBlue);
  EXPECT_EQ(LapEndsStruck(1), LapKind::TankEmpty);
  EXPECT_EQ(LapEndsStruck(1), LapKind::Counted) << "asking settles it";
  VerbrauchBerechnen(1);
  EXPECT_EQ(lane(1).iLaps, 4);
  EXPECT_EQ(LapEndsStruck(1), LapKind::TankEmpty);
  EXPECT_EQ(spoken().size(), 2);
  EXPECT_EQ(spoken()[0], "AgentSpeak(Der Tank von Anna ist leer. Eine Strafrunde!,,false,false)");

  // Without a lap counted yet the count stays at 0; the display still shows the empty tank.
  lane(2).iLaps = 0;
  lane(2).dTankPercent = 1;
  VerbrauchBerechnen(2);
  EXPECT_EQ(lane(2).iLaps, 0);
  EXPECT_EQ(tankCell(2).sText, "0");
}

// A record stands only on a lap that counts: when a penalty lap takes the lap away, the
// record goes back to what stood before it, or to the best lap that still counts.
TEST_F(FuelTest, ARecordOnALapTakenAwayIsTakenBack) {
  struct Case {
    const char* name;
    double bensLap;  // Ben's lap after Anna's record lap
    double record;
    const char* holder;
    double raceBest;
    const char* raceBestDriver;
  };
  const Case cases[] = {
      {"the old record stands again", 10.5, 10, "Alt", 10.2, "Anna"},
      {"a lap beaten by the one taken is the record now", 9.5, 9.5, "Ben", 9.5, "Ben"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpPits(2, 1, 20);
    s().dTrackRecord = 10;
    s().sTrackRecordHolder = "Alt";
    p().bTyreChange = false;
    startPits();
    p().bPitStopHardware = false;  // laps straight from the line
    release();
    firstCrossings();
    lap(1, 10.2);  // Anna: the race's best lap
    lap(1, 9.0);   // Anna: a track record
    ASSERT_EQ(s().sTrackRecordHolder, "Anna");
    lap(2, 20.0);  // Ben: a slow first lap, then the one that matters
    lap(2, c.bensLap);
    fakes.log.clear();
    takePenaltyLap(1);
    ASSERT_EQ(lane(1).iLaps, 1);
    EXPECT_DOUBLE_EQ(s().dTrackRecord, c.record);
    EXPECT_EQ(s().sTrackRecordHolder, c.holder);
    EXPECT_DOUBLE_EQ(s().dRaceBestLap, c.raceBest);
    EXPECT_EQ(s().sRaceBestLapDriver, c.raceBestDriver);
    EXPECT_DOUBLE_EQ(lane(1).dBestLap, 10.2);
    EXPECT_EQ(MainModel().lbl0.sCaption,
              "Streckenrekord von Anna gestrichen: die Runde zählt nicht");
    EXPECT_TRUE(
        fakes.log.has("AgentSpeak(Der Streckenrekord von Anna zählt nicht mehr.,,false,false)"));
    EXPECT_GE(fakes.log.count("SetStatusBar"), 1);
  }
}

// Only the lap taken away takes its record back; a penalty on a lap that set none leaves them.
// A lap run dry is never taken: the record lap before it stands.
TEST_F(FuelTest, ARecordOnALapThatStillCountsStands) {
  setUpPits(2, 1, 20);
  s().dTrackRecord = 10;
  s().sTrackRecordHolder = "Alt";
  p().bTyreChange = false;
  startPits();
  p().bPitStopHardware = false;
  release();
  firstCrossings();
  lap(1, 9.0);   // the record
  lap(1, 11.0);  // its tank runs dry on the next one
  fakes.log.clear();
  lane(1).dTankPercent = 1;
  VerbrauchBerechnen(1);
  ASSERT_EQ(lane(1).iLaps, 2);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 9.0);
  takePenaltyLap(1);
  ASSERT_EQ(lane(1).iLaps, 1);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 9.0);
  EXPECT_EQ(s().sTrackRecordHolder, "Anna");
  EXPECT_EQ(s().sRaceBestLapDriver, "Anna");
  EXPECT_FALSE(
      fakes.log.has("AgentSpeak(Der Streckenrekord von Anna zählt nicht mehr.,,false,false)"));
}

TEST_F(FuelTest, TwoLaneBarIsEmptyOnlyWhenTheLapCostsMoreThanItHolds) {
  setUpFuel(0);
  p().bTyreChange = false;
  widgets(1).BSProBar = 5;  // 5 - 5 is not below 0
  VerbrauchBerechnen(1);
  EXPECT_EQ(widgets(1).BSProBar, 0);
  EXPECT_EQ(lane(1).dTankPercent, 0);
  EXPECT_EQ(lane(1).iLaps, 4);
  EXPECT_TRUE(spoken().isEmpty());

  EXPECT_EQ(LapEndsStruck(1), LapKind::Counted);
  VerbrauchBerechnen(1);  // the next lap is a penalty lap
  EXPECT_EQ(lane(1).iLaps, 4);
  EXPECT_EQ(LapEndsStruck(1), LapKind::TankEmpty);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "STRAFRUNDE");
  EXPECT_EQ(widgets(1).fraBOXSTOP.lBackColor, colour::kRed);
  EXPECT_EQ(widgets(1).BSProBar, 0);
  EXPECT_EQ(spoken(),
            QStringList{"AgentSpeak(Der Tank von Anna ist leer. Eine Strafrunde!,,false,false)"});
}

// The stop fills the two-lane bars for the next race: the penalty captions of this race go
// with them, so no "STRAFRUNDE" stands over a full bar.
TEST_F(FuelTest, TheStopTakesThePenaltyCaptionsWithTheBars) {
  setUpFuel(0);
  p().dEstimatedLaps = 10;
  release();
  widgets(1).BSProBar = 5;
  VerbrauchBerechnen(1);
  VerbrauchBerechnen(1);  // empty: a penalty lap
  LaneRecord& l = lane(2);
  l.iTyreLaps = 1;
  l.dTyreLapSum = 10;
  l.dLastLapTime = 30;
  l.dTyreWear = 240;
  VerbrauchBerechnen(2);  // burst
  ASSERT_EQ(widgets(1).fraBOXSTOP.sCaption, "STRAFRUNDE");
  ASSERT_EQ(widgets(2).fraReifen.sCaption, "STRAFRUNDE Reifen 'geplatzt'");

  RennenStopp(true);
  EXPECT_EQ(widgets(1).BSProBar, 100);
  EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "Im Rennen");
  EXPECT_EQ(widgets(2).ProBarReifen, 100);
  EXPECT_EQ(widgets(2).lblReifen, "100");
  EXPECT_EQ(widgets(2).fraReifen.sCaption, "");
}

TEST_F(FuelTest, TyresWearByTheLapsDeviationFromTheirAverage) {
  setUpFuel();
  p().bRefuel = false;
  p().dEstimatedLaps = 10;  // tyre life 10 laps: at most 10 % and 25.5 wear per lap
  LaneRecord& l = lane(1);
  l.iTyreLaps = -1;  // just changed: the out-lap counts nothing
  VerbrauchBerechnen(1);
  EXPECT_EQ(l.iTyreLaps, 0);
  EXPECT_EQ(l.dTyreLapSum, 0);
  for (int i = 0; i < 3; ++i) VerbrauchBerechnen(1);  // identical laps wear nothing
  EXPECT_EQ(l.iTyreLaps, 3);
  EXPECT_EQ(l.dTyrePercent, 100);
  EXPECT_EQ(l.dTyreWear, 0);

  l.dLastLapTime = 20;  // 60 % off the new average of 12.5 s
  VerbrauchBerechnen(1);
  EXPECT_DOUBLE_EQ(l.dTyrePercent, 90);
  EXPECT_DOUBLE_EQ(l.dTyreWear, 25.5);
  EXPECT_EQ(tyreCell(1).sText, "90");

  l.dLastLapTime = 14;  // average 12.8: 9.375 % off, below both caps
  VerbrauchBerechnen(1);
  EXPECT_DOUBLE_EQ(l.dTyrePercent, 80.625);
  EXPECT_DOUBLE_EQ(l.dTyreWear, 34.875);

  // Without planned stops nothing caps the wear.
  p().lPitStopCount = 0;
  l.iTyreLaps = 0;
  l.dTyreLapSum = 0;
  l.dTyrePercent = 100;
  l.dLastLapTime = 10;
  VerbrauchBerechnen(1);
  l.dLastLapTime = 30;  // average 20: 50 % off
  VerbrauchBerechnen(1);
  EXPECT_DOUBLE_EQ(l.dTyrePercent, 50);
}

TEST_F(FuelTest, BurstTyresCostALap) {
  setUpFuel();
  p().bRefuel = false;
  p().dEstimatedLaps = 10;
  LaneRecord& l = lane(1);
  l.iTyreLaps = 1;
  l.dTyreLapSum = 10;
  l.dTyrePercent = 8;
  l.dLastLapTime = 30;  // far off: the condition loses the cap of 10 %
  VerbrauchBerechnen(1);
  EXPECT_EQ(l.iLaps, 4);
  EXPECT_EQ(LapEndsStruck(1), LapKind::TyresBurst);
  EXPECT_EQ(l.dTyrePercent, 0);
  EXPECT_EQ(tyreCell(1).sText, "0");
  EXPECT_EQ(tyreCell(1).lBackColor, colour::kRed);
  EXPECT_EQ(
      spoken(),
      QStringList{"AgentSpeak(Die Reifen von Anna sind geplatzt. Eine Strafrunde!,,false,false)"});

  // The tyre step waits for a counted lap.
  l.iLaps = 0;
  const int16_t tyreLaps = l.iTyreLaps;
  VerbrauchBerechnen(1);
  EXPECT_EQ(l.iTyreLaps, tyreLaps);
}

TEST_F(FuelTest, TwoLaneTyresFollowTheWearUntilTheyBurst) {
  setUpFuel(0);
  p().bRefuel = false;
  p().dEstimatedLaps = 10;
  LaneRecord& l = lane(1);
  l.iTyreLaps = 1;
  l.dTyreLapSum = 10;
  l.dLastLapTime = 30;  // capped: 25.5 wear
  VerbrauchBerechnen(1);
  EXPECT_DOUBLE_EQ(l.dTyreWear, 25.5);
  EXPECT_EQ(widgets(1).ProBarReifen, 90);
  EXPECT_EQ(widgets(1).lblReifen, "90");
  EXPECT_EQ(widgets(1).ShapeReifenFill, 26 + 50 * 65536);  // 25.5 rounds to even 26
  EXPECT_EQ(l.dTyrePercent, 90);

  l.dTyreWear = 240;
  VerbrauchBerechnen(1);
  EXPECT_EQ(l.iLaps, 4);
  EXPECT_EQ(LapEndsStruck(1), LapKind::TyresBurst);
  EXPECT_EQ(widgets(1).fraReifen.sCaption, "STRAFRUNDE Reifen 'geplatzt'");
  EXPECT_EQ(widgets(1).fraReifen.lBackColor, colour::kRed);
  EXPECT_EQ(widgets(1).lblReifen, "0");
  EXPECT_EQ(widgets(1).ProBarReifen, 0);
  EXPECT_EQ(widgets(1).ShapeReifenFill, 255 + 50 * 65536);
  EXPECT_EQ(l.dTyrePercent, 0);
  EXPECT_EQ(spoken().size(), 1);
}

TEST_F(FuelTest, TheStutterIsRequestedPerPortModeAtOrBelowTheLimits) {
  struct Case {
    const char* name;
    int portMode;
    bool stutterOn;
    double tank, tyres;
    bool requested;
  };
  const Case cases[] = {
      {"port mode 0", 0, true, 2, 100, false},
      {"port mode 2", 2, true, 2, 100, false},
      {"second port, tank low", 3, true, 2, 100, true},
      {"USB box, tyres at the limit", 10, true, 100, 5, true},
      {"stutter off", 3, false, 2, 2, false},
      {"above both limits", 3, true, 50, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpFuel();
    s().iComPort2Mode = static_cast<int16_t>(c.portMode);
    s().tTrackPower.bStutterAtLimits = c.stutterOn;
    p().bRefuel = false;
    p().bTyreChange = true;
    lane(1).dTankPercent = c.tank;
    lane(1).dTyrePercent = c.tyres;
    lane(1).iTyreLaps = -1;  // no wear this lap
    fakes.log.clear();
    VerbrauchBerechnen(1);
    EXPECT_EQ(fakes.log.calls("InitTimerBahnStrom"),
              c.requested ? QStringList{"InitTimerBahnStrom(1,true,300)"} : QStringList{});
  }
}

TEST_F(FuelTest, NothingChangesInAPauseOrWhileTheControlUnitKeepsTheFuel) {
  for (int variant = 0; variant < 2; ++variant) {
    setUpFuel();
    s().iComPort2Mode = 3;
    s().tTrackPower.bStutterAtLimits = true;
    lane(1).dTankPercent = 1;
    if (variant == 0)
      s().bPauseActive = true;
    else
      gControlUnit[1].lTankMode = 1;
    fakes.log.clear();
    VerbrauchBerechnen(1);
    EXPECT_EQ(lane(1).dTankPercent, 1);
    EXPECT_EQ(lane(1).iLaps, 4);
    EXPECT_TRUE(fakes.log.lines.isEmpty());
    s().bPauseActive = false;
    gControlUnit[1].lTankMode = 0;
  }
}

}  // namespace
