#include <gtest/gtest.h>

#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "screen/laptexts.h"
#include "tests/screen/printers.h"
#include "testsupport.h"

using namespace laptexts;

namespace {

const QString kFmt = QStringLiteral("###0.000");

TEST(LapTexts, LapTimesChooseOneFormForBothLines) {
  struct Case {
    double best, lap;
    const char* text;
  } cases[] = {
      {7.1234, 7.4561, "7,123\r\n7,456"},
      {58.2, 61.3, "58,200\r\n61,300"},  // one below a minute: both seconds
      // 59.9996 rounds to 60,000: both minutes, each of the rounded lap, as the lap-time
      // window shows it (never "0:60,000")
      {62, 59.9996, "1:2,000\r\n1:0,000"},
      {62, 61.2345, "1:2,000\r\n1:1,234"},  // the half as in the seconds form
      {62.4561, 65.1234, "1:2,456\r\n1:5,123"},
      {59.9994, 75.5, "59,999\r\n75,500"},
      {0.0005, 0.0015, "0,000\r\n0,002"},  // halves to even on three decimals
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LapTimesText(c.best, c.lap, kFmt), c.text) << c.best << " " << c.lap;
  }
  EXPECT_EQ(TotalTimeText(45.123), "0:45,123 min:sec.");
  EXPECT_EQ(TotalTimeText(75.5), "1:15,500 min:sec.");
  // An hour and more keeps counting minutes and keeps the thousandths, as the results do.
  EXPECT_EQ(TotalTimeText(3609.519), "60:9,519 min:sec.");
  EXPECT_EQ(TotalTimeText(3725.5), "62:5,500 min:sec.");
  EXPECT_EQ(SecondsText(7.1234, kFmt), "7,123");
}

TEST(LapTexts, LapsBySortOfRace) {
  EXPECT_EQ(LapsText(0, 10, 3), "7");
  EXPECT_EQ(LapsText(0, 10, 10), "0");  // a lane through with the race shows 0 to go
  EXPECT_EQ(LapsText(1, 10, 12), "12");
}

TEST(LapTexts, Speeds) {
  const double d = LapDistanceKm(32, 10);  // 0.32 km
  EXPECT_DOUBLE_EQ(*SpeedForTime(d, 11.52), 100);
  EXPECT_FALSE(SpeedForTime(d, 0));
  EXPECT_EQ(WholeSpeed(102.5), "102");
  EXPECT_EQ(WholeSpeed(103.5), "104");
  EXPECT_EQ(WholeSpeed(12345.4), "12345") << "no thousands separator";
  EXPECT_EQ(AverageSpeedText(2, 23.04, d), "100");
  EXPECT_EQ(AverageSpeedText(0, 0, d), "");
  EXPECT_EQ(AverageSpeed(2, 0, d), 0);
  // Penalty laps below the laps driven: no counted distance, no negative speed.
  EXPECT_EQ(AverageSpeedText(0, 23.04, d), "0");
  EXPECT_EQ(AverageSpeedText(-1, 23.04, d), "0");
  EXPECT_EQ(AverageSpeed(-3, 23.04, d), 0);
  // Best lap 11.52 s gives 100 km/h over the lap speed 90.4.
  EXPECT_EQ(SpeedViewText(90.4, 11.52, d), "100\r\n\r\n90\r\nkm/h");
  EXPECT_EQ(SpeedViewText(90.4, 0, d), "90\r\n\r\n90\r\nkm/h");
}

TEST(LapTexts, RaceBestLapLabel) {
  EXPECT_EQ(RaceBestLapText(7.1234, "Anna", kFmt), QStringLiteral("Bestzeit:  Anna | 7,123sec."));
  EXPECT_FALSE(RaceBestLapText(kNoBestLap, "Anna", kFmt));
  EXPECT_FALSE(RaceBestLapText(5e30, "Anna", kFmt));
}

class GridCellsTest : public TalmekoTest {};

TEST_F(GridCellsTest, RowOfOneLap) {
  SettingsRecord& s = Live();
  s.iScale = 32;
  s.dTrackLength = 10;
  s.sTimeFormat = kFmt;
  s.iRaceType = 0;
  s.iRaceLaps = 20;
  LaneRecord& l = gLanes[3];
  l.sDriverName = QStringLiteral("Cleo");
  l.iLaps = 2;
  l.dTotalTime = 23.04;
  l.dBestLap = 11.52;
  l.dLapSpeed = 90.4;
  l.iDriverTotalLaps = 17;

  GridLapCells c = GridCellsForLap(3, 2, 12.74, 11.52, 23.04, false);
  EXPECT_EQ(c.laps, "18");
  EXPECT_FALSE(c.totalLaps);
  EXPECT_EQ(c.lapTimes, "11,520\r\n12,740");
  EXPECT_EQ(c.total, "0:23,040 min:sec.");
  EXPECT_EQ(c.average, "100 km/h");

  s.iRaceMode = 4;
  s.iRaceType = 1;
  c = GridCellsForLap(3, 2, 12.74, 11.52, 23.04, true);
  EXPECT_EQ(c.laps, "2");
  EXPECT_EQ(c.totalLaps, "17");
  EXPECT_EQ(c.lapTimes, "100\r\n\r\n90\r\nkm/h");

  s.iRaceMode = 0;
  s.iRaceType = 0;
  // A redraw without a lap of its own (penalty laps, a lane rotation): the lane's best and
  // last lap, never a 0,000 nobody drove.
  l.dLastLapTime = 12.74;
  c = GridCellsForLap(3, 1, 0, 11.52, 23.04, false);
  EXPECT_EQ(c.lapTimes, "11,520\r\n12,740");
  EXPECT_EQ(c.total, "0:23,040 min:sec.");
  l.dLastLapTime = -1;  // none known: the best lap alone
  c = GridCellsForLap(3, 1, 0, 11.52, 23.04, false);
  EXPECT_EQ(c.lapTimes, "11,520\r\n");

  // A lane without a single lap (penalty laps given in a pause redraw it, a run's start passes
  // 0 as lap and best): every time cell empty, in both views.
  l.dBestLap = kNoLaneBestLap;
  l.dLapSpeed = 0;
  l.dTotalTime = 0;
  for (const double best : {kNoLaneBestLap, 0.0}) {
    for (const bool speedView : {false, true}) {
      c = GridCellsForLap(3, 0, 0, best, 0, speedView);
      EXPECT_EQ(c.lapTimes, "") << best << speedView;
      EXPECT_EQ(c.total, "");
      EXPECT_EQ(c.average, "");
      EXPECT_EQ(c.laps, "20");
    }
  }
  // Nobody on the lane: no laps to go either.
  l.sDriverName.clear();
  EXPECT_EQ(GridCellsForLap(3, 0, 0, kNoLaneBestLap, 0, false).laps, "");
  l.sDriverName = QStringLiteral("Cleo");
  c = GridCellsForLap(3, 1, 75.5, kNoLaneBestLap, 0, false);
  EXPECT_EQ(c.lapTimes, "\r\n1:15,500") << "the lap alone chooses the form";
  // A lap that leaves the count at 0 only paid back penalty laps: no last lap to show.
  c = GridCellsForLap(3, 0, 75.5, kNoLaneBestLap, 0, false);
  EXPECT_EQ(c.lapTimes, "");
}

// The total beside a lane's lap lists is what its laps add up to as shown, every lap rounded
// once, taken ones too; a group lap race's average counts the earlier runs' laps with the
// earlier runs' time.
TEST_F(GridCellsTest, TotalIsTheSumOfTheShownLapsAndTheAverageOneSpan) {
  SettingsRecord& s = Live();
  s.iScale = 32;
  s.dTrackLength = 10;
  s.sTimeFormat = kFmt;
  s.iRaceType = 0;
  s.iRaceLaps = 20;
  ClearLapLog();
  const Ticks lap = SecondsToTicks(2.0006);  // 2,001 as shown
  AddToLapLog({3, 1, lap, 0});
  AddToLapLog({3, 2, SecondsToTicks(1.5), 0, 0, LapKind::TankEmpty});
  AddToLapLog({3, 2, lap, 0});
  LaneRecord& l = gLanes[3];
  l.iLaps = 2;
  l.dTotalTime = 2 * 2.0006 + 1.5;  // 5,501 rounded once
  l.dBestLap = 2.0006;
  GridLapCells c = GridCellsForLap(3, 2, 2.0006, 2.0006, l.dTotalTime, false);
  EXPECT_EQ(c.total, "0:5,502 min:sec.");

  // Run 2 of a group race: 3 laps before in 30 s, 2 laps now.
  ClearLapLog();
  AddToLapLog({3, 1, SecondsToTicks(10), 0});
  AddToLapLog({3, 2, SecondsToTicks(10), 0});
  l.dEarlierTime = 30;
  l.iEarlierLaps = 3;
  l.dTotalTime = 50;
  c = GridCellsForLap(3, 2, 10, 10, 50, false);
  EXPECT_EQ(c.total, "0:50,000 min:sec.");
  // 5 laps of 320 m in 50 s, not 2.
  EXPECT_EQ(c.average, "115 km/h");
  ClearLapLog();
  l = LaneRecord{};
}

}  // namespace
