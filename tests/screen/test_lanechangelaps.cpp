// A lane change in a pause moves each driver with all his laps: the lap-time window, the chart,
// the two-lane lap list and the printout show every driver's own laps under his name, and
// their best laps agree with the grid.
#include <QMap>
#include <QTableWidget>
#include <QTest>

#include "core/lapround.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/laplog.h"
#include "records/finishedrace.h"
#include "screen/chartmodel.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class LaneChangeLapsTest : public ScreenTest, public ::testing::WithParamInterface<int> {
 protected:
  // Lane i drives i + 1 laps, each a little different, before the pause and two after it.
  void drive(int lanes) {
    for (int i = 1; i <= lanes; ++i) crossAfter(0.1, i);
    for (int lap = 1; lap <= lanes + 1; ++lap)
      for (int i = 1; i <= lanes; ++i)
        if (lap <= i + 1) cross(i, 2.0 + 0.1 * i + 0.01 * lap);
  }
  void cross(int lane, double seconds) {
    crossAfter(seconds, lane);
    drove[gLanes[lane].sDriverName] << LapText(gLanes[lane].dLastLapTime, "###0.000");
  }
  // A key a second after the last one (the pause key takes no bounce).
  void key(Qt::Key k) {
    time->advanceSeconds(1);
    QTest::keyClick(main.get(), k);
  }
  // The lap-time window's column of `lane`, oldest lap first.
  QStringList column(int lane) {
    QStringList laps;
    QTableWidget* g = main->timeChart()->GridTime();
    for (int r = g->rowCount() - 1; r >= 2; --r) {
      const QTableWidgetItem* it = g->item(r, lane);
      if (it && !it->text().isEmpty()) laps << it->text();
    }
    return laps;
  }
  QString timeCell(int row, int lane) {
    const QTableWidgetItem* it = main->timeChart()->GridTime()->item(row, lane);
    return it ? it->text() : QString();
  }
  // What each driver drove, by name, in the table's time format.
  QMap<QString, QStringList> drove;
};

TEST_P(LaneChangeLapsTest, EveryListShowsEachDriversOwnLaps) {
  const int lanes = GetParam();
  setUpRace(lanes, 50);
  Live().bLapChart = true;
  Live().bPauseStartLight = false;
  window();
  main->InitGrid();
  main->InitChart();
  startAndRelease();
  drive(lanes);

  key(Qt::Key_Space);
  ASSERT_TRUE(Live().bPauseActive);
  const QString first = gLanes[1].sDriverName;
  key(Qt::Key_F4);
  ASSERT_EQ(gLanes[lanes].sDriverName, first) << "the drivers moved a lane on";
  key(Qt::Key_Space);
  ASSERT_FALSE(Live().bPauseActive);
  for (int i = 1; i <= lanes; ++i) cross(i, 3.0 + 0.1 * i);
  refresh();

  const PrintedRace printed = CurrentRace();
  const ChartModel& chart = main->chartModel();
  for (int i = 1; i <= lanes; ++i) {
    const LaneRecord& l = gLanes[i];
    SCOPED_TRACE(l.sDriverName.toStdString());
    const QStringList own = drove.value(l.sDriverName);
    ASSERT_EQ(own.size(), l.iLaps);
    EXPECT_EQ(timeCell(1, i), l.sDriverName) << "the column's name";
    EXPECT_EQ(column(i), own) << "the lap-time window";
    EXPECT_EQ(timeCell(0, i),
              LapText(l.dBestLap, "###0.000") + " in " + QString::number(l.lBestLapNumber))
        << "the best-lap row agrees with the grid";
    EXPECT_EQ(chart.seriesName[static_cast<size_t>(i)], l.sDriverName) << "the legend";
    QStringList points, printedLaps;
    for (int r = 1; r <= l.iLaps; ++r) {
      points << LapText(chart.value(r, i), "###0.000");
      printedLaps << LapText(printed.lanes[i].laps.at(static_cast<size_t>(r)), "###0.000");
    }
    EXPECT_EQ(points, own) << "the chart's line";
    EXPECT_FALSE(chart.hasValue(l.iLaps + 1, i)) << "no point of another driver beyond";
    EXPECT_EQ(printedLaps, own) << "the printout";
    EXPECT_EQ(printed.lanes[i].laps.size(), static_cast<size_t>(l.iLaps) + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneChangeLapsTest, ::testing::Values(4, 8));

// The two-lane screen's lap lists change sides with their drivers.
TEST_F(LaneChangeLapsTest, TwoLaneListsFollowTheirDrivers) {
  setUpRace(2, 50);
  Live().iDisplayType = 0;
  Live().bPauseStartLight = false;
  raceScreen();
  startAndRelease();
  drive(2);
  key(Qt::Key_Space);
  key(Qt::Key_F4);
  key(Qt::Key_Space);
  for (int i = 1; i <= 2; ++i) {
    QTableWidget* list = main->twoLane()->Grid[i];
    QStringList times;
    for (int r = list->rowCount() - 1; r >= 1; --r)
      if (list->item(r, 1) && !list->item(r, 1)->text().isEmpty())
        times << list->item(r, 1)->text();
    EXPECT_EQ(times, drove.value(gLanes[i].sDriverName)) << i;
  }
}

}  // namespace
