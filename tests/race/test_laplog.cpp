// A lane's shown total goes on from the laps it already added up: it stays the sum of its
// driver's logged laps through a new race, a driver moved to another lane and a group race's
// next run with time carried over.
#include <gtest/gtest.h>

#include "race/laplog.h"
#include "tests/race/racetest.h"

namespace {

class LapLogTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(2);
  }
  void log(int lane, int lap, Ticks time) {
    AddToLapLog({static_cast<int16_t>(lane), static_cast<int16_t>(lap), time, 0, 0,
                 LapKind::Counted, true});
  }
  // The total as the laps of the lane's driver add up, from scratch.
  double added(int lane) const {
    const LaneRecord& l = gLanes[lane];
    return ShownTotalOf(LapsOf(lane), l.dEarlierTime, l.dTotalTime);
  }
};

TEST_F(LapLogTest, TheShownTotalIsAlwaysTheLoggedLapsAddedUp) {
  ClearLapLog();
  EXPECT_EQ(ShownTotal(1), added(1)) << "no lap yet";
  for (int k = 1; k <= 5; ++k) {
    log(1, k, 12345 + k);
    log(2, k, 20010);
    ASSERT_EQ(ShownTotal(1), added(1)) << "lap " << k;
    ASSERT_EQ(ShownTotal(2), added(2)) << "lap " << k;
  }
  EXPECT_DOUBLE_EQ(ShownTotal(2), 10.005);

  // The drivers change lanes: each lane's total is its new driver's.
  gLanes[1].iLapLogDriver = 2;
  gLanes[2].iLapLogDriver = 1;
  EXPECT_EQ(ShownTotal(1), added(1));
  EXPECT_DOUBLE_EQ(ShownTotal(1), 10.005);
  gLanes[1].iLapLogDriver = 1;
  gLanes[2].iLapLogDriver = 2;

  // A new race, longer than the last before the total is asked: only its own laps.
  ClearLapLog();
  for (int k = 1; k <= 12; ++k) log(1, k, 30000);
  EXPECT_DOUBLE_EQ(ShownTotal(1), 36.0);
  EXPECT_EQ(ShownTotal(1), added(1));

  // A group race's next run carries a time over.
  gLanes[1].dEarlierTime = 100.0004;
  log(1, 13, 10000);
  EXPECT_EQ(ShownTotal(1), added(1));
}

}  // namespace
