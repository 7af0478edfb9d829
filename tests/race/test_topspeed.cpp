#include <gtest/gtest.h>

#include "core/debuglines.h"
#include "core/screenlayout.h"
#include "race/pitcontacts.h"
#include "tests/race/pittest.h"

namespace {

class TopSpeedTest : public PitTest {
 protected:
  QString speedCell(int lane) {
    return GridCell(static_cast<int16_t>(lane), gGridColumns.iColTopSpeed).sText;
  }
  // Two lanes on a contact box: lane 1's pit-end sensor is input 3.
  void setUpTrap(bool sensorsBeforeLine) {
    setUpPits(2);
    s().iBoxType = 4;
    s().tPitStop.bTopSpeed = true;
    s().tPitStop.bRefuel = false;
    s().tPitStop.bTyreChange = false;
    s().tPitStop.bPitStopsActive = false;
    s().tPitStop.bPitEndBeforeLine = sensorsBeforeLine;
    startPits();
    release();
  }
};

TEST_F(TopSpeedTest, TrapTimeBecomesTheLanesTopSpeedRoundedHalfToEven) {
  setUpPits(2);
  InGridTopSpeed(1, 0.1);  // 32 x 0.35 m per 0.1 s
  EXPECT_DOUBLE_EQ(lane(1).dTopSpeed, 403.2);
  EXPECT_EQ(speedCell(1), "403 km/h");

  struct Case {
    double distance, time;
    const char* shown;
  };
  for (const Case& c : {Case{350, 0.1536, "262 km/h"}, Case{380, 0.1024, "428 km/h"}}) {
    lane(2).dTopSpeed = 0;
    s().tPitStop.dTopSpeedDistance = c.distance;
    InGridTopSpeed(2, c.time);
    EXPECT_EQ(speedCell(2), c.shown);
  }

  // Only a strictly higher speed is kept and shown.
  s().tPitStop.dTopSpeedDistance = 350;
  GridCell(1, gGridColumns.iColTopSpeed).sText = "x";
  InGridTopSpeed(1, 0.1);
  InGridTopSpeed(1, 0.2);
  EXPECT_EQ(speedCell(1), "x");
  EXPECT_DOUBLE_EQ(lane(1).dTopSpeed, 403.2);
}

TEST_F(TopSpeedTest, TwoLaneScreenShowsItBehindTheCaptionForItsTwoLanes) {
  setUpPits(3, 0);
  s().aTopSpeedCaption[1] = "TopSpeed : ";
  InGridTopSpeed(1, 0.1);
  EXPECT_EQ(MainModel().lblTopSpeed[1], "TopSpeed : 403 km/h");
  InGridTopSpeed(3, 0.1);  // no label: only the value is kept
  EXPECT_DOUBLE_EQ(lane(3).dTopSpeed, 403.2);
  EXPECT_TRUE(MainModel().lblTopSpeed[3].isEmpty());
}

TEST_F(TopSpeedTest, SensorsAfterTheLineTimeTheCarFromTheLapToThePitEnd) {
  setUpTrap(false);
  s().bDebug = true;
  crossAfter(0.5, 1);  // first crossing opens the trap
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, lane(1).dLastContact);
  crossAfter(0.2, 3);  // before the first lap: the pit end closes it
  EXPECT_NEAR(lane(1).dTopSpeed, 32 * 0.00035 / (0.2 / 3600), 1e-9);
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, 0);

  crossAfter(9.8, 1);  // lap 1: the trap opens at the crossing
  EXPECT_EQ(lane(1).iLaps, 1);
  const Ticks opened = now();
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, opened);
  ClearDebugLines();
  crossAfter(0.1, 3);
  EXPECT_EQ(speedCell(1), "403 km/h");
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, 0);
  EXPECT_EQ(lane(1).iLaps, 1);
  ASSERT_FALSE(DebugLines().isEmpty());
  EXPECT_EQ(DebugLines()[0].toStdString(),
            "TOPSPEED: 1: dExactTimer_Value - .dTimeTopSpeed_Start 1010,6 - 1010,5=0,1");
}

TEST_F(TopSpeedTest, APitEndReachedWithoutATrapTimeMakesTheNextCrossingDisarmIt) {
  setUpTrap(false);
  crossAfter(0.5, 1);
  crossAfter(10, 1);   // lap 1 opens the trap
  crossAfter(0.1, 3);  // and the pit end closes it
  fakes.log.clear();
  crossAfter(5, 3);  // no trap time runs: it waits, with a beep
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, -1);
  EXPECT_EQ(fakes.log.count("Beep"), 1);
  crossAfter(5, 1);  // the line only disarms it
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, 0);
  EXPECT_EQ(lane(1).iLaps, 1);
}

TEST_F(TopSpeedTest, SensorsBeforeTheLineTimeTheCarFromThePitEndToTheLine) {
  setUpTrap(true);
  crossAfter(0.5, 1);  // first crossing: the trap stays idle
  EXPECT_EQ(lane(1).dTimeTopSpeed_Start, 0);
  crossAfter(9.5, 3);  // before the first lap the trap runs from the first crossing
  crossAfter(0.5, 1);  // lap 1 closes the trap and counts
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_NEAR(lane(1).dTopSpeed, 32 * 0.00035 / (10.0 / 3600), 1e-9);
  crossAfter(9.9, 3);
  crossAfter(0.1, 1);
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_EQ(speedCell(1), "403 km/h");
}

TEST_F(TopSpeedTest, NoSpeedWithoutTheOptionOrWithoutPitContacts) {
  setUpTrap(false);
  s().tPitStop.bTopSpeed = false;
  crossAfter(0.5, 1);  // opens the trap even without the option
  EXPECT_GT(lane(1).dTimeTopSpeed_Start, 0);
  crossAfter(0.1, 3);
  crossAfter(9.9, 1);
  crossAfter(0.1, 3);
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(lane(1).dTopSpeed, 0);

  // No pit contacts: the trap opens at the first crossing and nothing ever closes it.
  setUpPits(2);
  s().tPitStop.bPitStopHardware = false;
  s().tPitStop.bTopSpeed = true;
  startPits();
  release();
  crossAfter(0.5, 2);
  const Ticks opened = lane(2).dTimeTopSpeed_Start;
  EXPECT_GT(opened, 0);
  crossAfter(10, 2);
  crossAfter(10, 2);
  EXPECT_EQ(lane(2).iLaps, 2);
  EXPECT_EQ(lane(2).dTimeTopSpeed_Start, opened);
  EXPECT_EQ(lane(2).dTopSpeed, 0);
}

}  // namespace
