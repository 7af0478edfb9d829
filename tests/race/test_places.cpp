#include <gtest/gtest.h>

#include <vector>

#include "race/places.h"
#include "tests/race/racetest.h"

namespace {

class PlacesTest : public RaceTest {
 protected:
  struct LaneIn {
    int16_t laps;
    double total;
    bool started = true;
    int16_t earlierLaps = 0;  // a group lap race's earlier runs
  };
  struct LaneOut {
    int16_t place;
    double gapLaps;
    double gapTime;
  };
  void setLanes(const std::vector<LaneIn>& lanes) {
    s().iLaneCount = static_cast<int16_t>(lanes.size());
    for (size_t i = 0; i < lanes.size(); ++i) {
      LaneRecord& l = lane(static_cast<int>(i) + 1);
      l.iLaps = lanes[i].laps;
      l.dTotalTime = lanes[i].total;
      l.bStarted = lanes[i].started;
      l.iEarlierLaps = lanes[i].earlierLaps;
    }
  }
};

TEST_F(PlacesTest, GapCalcRanksByLapsThenTotalTime) {
  struct Case {
    const char* name;
    std::vector<LaneIn> in;
    std::vector<LaneOut> out;
  };
  const Case cases[] = {
      // Nobody has a time: no gap, not the placeholder of a missing total.
      {"no lap yet", {{0, 0}, {0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
      {"no lap yet, one total", {{0, 12.5}, {0, 0}}, {{0, 0, 0}, {0, 0, 12.5}}},
      // The leader's gap is its total cut to whole milliseconds minus its total.
      {"five and four laps", {{5, 65.4321}, {4, 60}}, {{1, 0, 65.432 - 65.4321}, {2, 1, 0}}},
      {"equal laps", {{5, 66.0}, {5, 65.5}}, {{2, 0, -0.5}, {1, 0, 0}}},
      // Totals rank as they are shown, rounded to the millisecond: no place above a smaller
      // total on the screen or on paper.
      {"rounded totals decide", {{5, 65.4329}, {5, 65.4321}},
       {{2, 0, 65.432 - 65.4329}, {1, 0, 65.432 - 65.4321}}},
      {"equal as shown: lane order",
       {{5, 65.4324}, {5, 65.4316}},
       {{1, 0, 65.432 - 65.4324}, {2, 0, 65.432 - 65.4316}}},
      {"totals of fewer decimals", {{3, 9.5}, {3, 9.12}}, {{2, 0, 9.12 - 9.5}, {1, 0, 0}}},
      {"a whole-second total", {{2, 8}, {2, 7.9999}}, {{1, 0, 0}, {2, 0, 8 - 7.9999}}},
      // A group lap race counts the laps of its earlier runs too.
      {"earlier runs' laps", {{3, 30, true, 2}, {4, 29}}, {{1, 0, 0}, {2, 1, 0}}},
      {"a lane with laps that has not crossed yet",
       {{3, 30}, {4, 35, false}, {3, 31}},
       {{2, 1, 0}, {0, 0, 30 - 35}, {3, 1, 0}}},
      {"penalty laps below zero", {{-1, 20}, {2, 20}}, {{0, 3, 0}, {1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setLanes(c.in);
    for (int i = 1; i <= LaneCount(); ++i) lane(i).iPlace = static_cast<int16_t>(i + 4);
    GAPCalc();
    for (size_t i = 0; i < c.out.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const LaneRecord& l = lane(static_cast<int>(i) + 1);
      EXPECT_EQ(l.iPlace, c.out[i].place);
      EXPECT_DOUBLE_EQ(l.dGapLaps, c.out[i].gapLaps);
      EXPECT_NEAR(l.dGapTime, c.out[i].gapTime, 1e-9);
      EXPECT_EQ(s().aPreviousPlace[i + 1], static_cast<int16_t>(i + 5));
    }
  }
}

TEST_F(PlacesTest, ControlUnitTowerShowsTheLeadersLaps) {
  setLanes({{4, 40}, {5, 52}, {5, 51}});
  GAPCalc();
  EXPECT_EQ(fakes.log.count("SETTower"), 0);
  s().iControlUnitKind = 1;
  GAPCalc();
  EXPECT_EQ(fakes.log.calls("SETTower"), QStringList{"SETTower(5)"});
  // No lane placed, nothing sent.
  setLanes({{0, 0}, {0, 0}});
  fakes.log.clear();
  GAPCalc();
  EXPECT_EQ(fakes.log.count("SETTower"), 0);
}

TEST_F(PlacesTest, BestLapRankingSharesTheHigherPlace) {
  setLanes({{3, 30}, {3, 31}, {2, 25}, {0, 0}});
  lane(1).dBestLap = 9.8;
  lane(2).dBestLap = 10.1;
  lane(3).dBestLap = 9.8;
  lane(4).dBestLap = kNoLaneBestLap;
  s().bBestLapRanking = true;
  GAPCalc();
  EXPECT_EQ(lane(1).iPlace, 2);
  EXPECT_EQ(lane(3).iPlace, 2);
  EXPECT_EQ(lane(2).iPlace, 3);
  // Without a timed lap a lane has no place, as when places follow the laps.
  EXPECT_EQ(lane(4).iPlace, 0);
  // Nobody is laps behind: the gap is the best laps' difference.
  EXPECT_DOUBLE_EQ(lane(3).dGapLaps, 0);
  EXPECT_DOUBLE_EQ(lane(3).dGapTime, 0);
  EXPECT_NEAR(lane(2).dGapTime, 9.8 - 10.1, 1e-9);
  EXPECT_DOUBLE_EQ(lane(4).dGapTime, 0);
}

TEST_F(PlacesTest, BestLapRankingLeavesLanesThatNeverCrossedWithoutAPlace) {
  // Eight lanes, only lanes 1 and 2 drive; the others still show the race start's values.
  std::vector<LaneIn> in(8, LaneIn{0, 0, false});
  in[0] = {4, 40};
  in[1] = {5, 45};
  setLanes(in);
  for (int i = 1; i <= 8; ++i) lane(i).dBestLap = kNoLaneBestLap;
  lane(1).dBestLap = 9.5;
  lane(2).dBestLap = 8.75;
  s().bBestLapRanking = true;
  GAPCalc();
  EXPECT_EQ(lane(2).iPlace, 1);
  EXPECT_EQ(lane(1).iPlace, 2);
  for (int i = 3; i <= 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lane(i).iPlace, 0);
  }
  // The race clock's end of a time race places by best lap alone.
  for (int i = 1; i <= 8; ++i) lane(i).iPlace = 5;
  BestRoundTime();
  EXPECT_EQ(lane(2).iPlace, 1);
  EXPECT_EQ(lane(8).iPlace, 0);
}

}  // namespace
