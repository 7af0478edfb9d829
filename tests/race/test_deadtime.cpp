// Dead times of any size from the settings file, through the real release of a race.
#include <gtest/gtest.h>

#include <cmath>

#include "race/start.h"
#include "tests/race/racetest.h"

namespace {

struct DeadTimeCase {
  double deadTime;
  int laps;
};

class DeadTimeTest : public RaceTest, public ::testing::WithParamInterface<DeadTimeCase> {};

TEST_P(DeadTimeTest, FourCrossingsOneMillisecondApartAfterTheRelease) {
  setUpRace(1);
  s().lStartDelayMax = 1;
  s().dDeadTime = GetParam().deadTime;
  ASSERT_TRUE(CmdF_Start());
  for (int ms = 0; ms < 20000 && !s().bRaceReleased; ++ms) time->advanceMs(1);
  ASSERT_TRUE(s().bRaceReleased);

  for (int i = 0; i < 4; ++i) crossAfter(0.001, 1);
  EXPECT_TRUE(lane(1).bStarted);  // the first crossing only starts the lap
  EXPECT_EQ(lane(1).iLaps, GetParam().laps);
}

INSTANTIATE_TEST_SUITE_P(
    AnySize, DeadTimeTest,
    ::testing::Values(DeadTimeCase{1E+300, 0},    // no second crossing counts
                      DeadTimeCase{INFINITY, 0},  //
                      DeadTimeCase{9.3E+14, 0},   // just beyond what a tick count holds
                      DeadTimeCase{NAN, 3},       // as 0
                      DeadTimeCase{0, 3},         //
                      DeadTimeCase{-1E+300, 3},   // negative: nothing is blocked
                      DeadTimeCase{0.001, 3},     // exactly the dead time is enough
                      DeadTimeCase{0.0015, 1}));  // a crossing 1 ms after the last is blocked

}  // namespace
