// Laps reach the grid, the gap panel, the best-lap label, the status bar, the lap chart and the
// lap-time window at the window's next refresh, on the program's clock: none is lost between
// two refreshes, a run of laps never puts the refresh off, and the last laps of a race that
// ends or is stopped still arrive.
#include <QCoreApplication>
#include <QLabel>
#include <QLineSeries>
#include <QTableWidget>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/lanes.h"
#include "race/stop.h"
#include "screen/chartview.h"
#include "screen/timechart.h"
#include "tests/screen/screentest.h"

namespace {

class RefreshTest : public ScreenTest {
 protected:
  static constexpr int kLaps = 50;
  void SetUp() override {
    ScreenTest::SetUp();
    setUpRace(3, kLaps);
    Live().bLapChart = true;
    Live().dDeadTime = 0.001;
    window();
    main->InitGrid();
    startAndRelease();
    for (int lane = 1; lane <= 3; ++lane) crossAfter(0.1, lane);
    settle(FrmMain::kChartRefreshMs);
  }
  // Time goes on by `ms`; what the timers posted meanwhile runs, as the event loop would.
  void settle(int ms) {
    time->advanceMs(ms);
    QCoreApplication::sendPostedEvents(main.get());
  }
  void lapAfter(int ms, int lane) {
    settle(ms);
    CarEvent(static_cast<int16_t>(lane), 0);
  }
  // Laps the grid shows the lane has driven (it shows the laps to go).
  int laps(int lane) const {
    bool number = false;
    const int toGo = cellText(lane, gGridColumns.iColLaps).toInt(&number);
    return number ? kLaps - toGo : 0;
  }
  int points(int lane) const { return static_cast<int>(main->MSChart1()->lineSeries(lane)->count()); }
  // Laps the lap-time window lists for the lane.
  int listed(int lane) const {
    QTableWidget* g = main->timeChart()->GridTime();
    int n = 0;
    for (int r = 2; r < g->rowCount(); ++r) {
      const QTableWidgetItem* it = g->item(r, lane);
      n += it && !it->text().isEmpty() ? 1 : 0;
    }
    return n;
  }
};

TEST_F(RefreshTest, EveryLapBetweenTwoRefreshesIsShownAtTheNext) {
  lapAfter(5000, 1);
  lapAfter(10, 2);
  lapAfter(10, 3);
  lapAfter(10, 1);
  ASSERT_EQ(gLanes[1].iLaps, 2);
  settle(FrmMain::kDisplayRefreshMs);
  EXPECT_EQ(laps(1), 2);
  EXPECT_EQ(laps(2), 1);
  EXPECT_EQ(laps(3), 1);
  EXPECT_TRUE(main->lblRundenBestZeit()->text().startsWith("Bestzeit:  ")) << "the best lap";
  const QTableWidget* gap = main->GridGAPMore();
  EXPECT_TRUE(gap->item(1, 1)->text().startsWith("Anna\r\n")) << "the gap panel's leader";
  EXPECT_EQ(listed(1), 2) << "the lap-time window";
  EXPECT_EQ(listed(2), 1);
  EXPECT_EQ(listed(3), 1);
  // The chart's points come at its own slower refresh, every one of them.
  settle(FrmMain::kChartRefreshMs);
  EXPECT_EQ(points(1), 2);
  EXPECT_EQ(points(2), 1);
  EXPECT_EQ(points(3), 1);

  // A lap after a refresh sets the next one going.
  lapAfter(10, 2);
  settle(FrmMain::kDisplayRefreshMs);
  EXPECT_EQ(laps(2), 2);
  settle(FrmMain::kChartRefreshMs);
  EXPECT_EQ(points(2), 2);
}

TEST_F(RefreshTest, LapsInARowNeverPutTheRefreshOff) {
  // A lap every 10 ms for half a second: each lap shows within one refresh period.
  const int behind = FrmMain::kDisplayRefreshMs / 10;
  for (int k = 0; k < 50; ++k) {
    lapAfter(10, 1 + k % 3);  // lap k: lane 1 + k % 3, its lap k / 3 + 1
    const int j = k - behind;
    if (j >= 0) {
      EXPECT_GE(laps(1 + j % 3), j / 3 + 1) << "lap " << j << " at lap " << k;
    }
  }
  for (int k = 0; k < 3; ++k) EXPECT_GE(points(1 + k), 1) << "the chart draws during the run";
}

TEST_F(RefreshTest, TheLastLapsBeforeAStopAreShown) {
  lapAfter(5000, 1);
  lapAfter(10, 2);
  RennenStopp(true);
  settle(FrmMain::kChartRefreshMs);
  EXPECT_EQ(laps(1), 1);
  EXPECT_EQ(laps(2), 1);
  EXPECT_EQ(points(1), 1);
  EXPECT_EQ(points(2), 1);
  EXPECT_EQ(listed(1), 1);
}

TEST_F(RefreshTest, ALapStillWaitingAtTheNextStartStaysWithItsOwnRace) {
  lapAfter(5000, 1);
  RennenStopp(true);
  startAndRelease();
  refresh();
  EXPECT_EQ(listed(1), 0) << "the new race has no lap yet";
}

}  // namespace
