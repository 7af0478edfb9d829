// What the race screen says stays true: a lap without a time shows none, figures, place badges
// and clock stand or go together, an empty lane shows nothing, and a Start without a lap
// source is not made.
#include <QLabel>
#include <QLineSeries>
#include <QTableWidget>
#include <QTest>

#include "core/clock.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/grouprace.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/roster.h"
#include "race/state.h"
#include "screen/chartview.h"
#include "screen/paneltexts.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class ScreenSaysTest : public ScreenTest {
 protected:
  std::vector<int> chartLaps(int column) {
    std::vector<int> rows;
    const ChartModel& m = main->chartModel();
    for (int r = 1; r <= m.rows; ++r)
      if (m.hasValue(r, column)) rows.push_back(r);
    return rows;
  }
  // A lap of lane `lane` the source could not time, `seconds` after the last event.
  void untimedAfter(double seconds, int lane) {
    time->advanceSeconds(seconds);
    CarEventAt(static_cast<int16_t>(lane), GetExactSeconds(), 0, false);
  }
  bool badgeShown(int lane) {
    const QLabel* pic = main->PicPlatz(lane);
    return pic && pic->isVisible();
  }
  QString lapTimes(int lane) { return cellText(lane, gGridColumns.iColLapTimes); }
  // Lap `lap` of lane `lane` in the lap-time window, and in the lane's two-lane lap list.
  QString timeWindowCell(int lap, int lane) {
    const QTableWidget* g = main->timeChart()->GridTime();
    for (int r = 0; r < g->rowCount(); ++r) {
      const QTableWidgetItem* n = g->item(r, 0);
      if (n && n->text() == QString::number(lap) && g->item(r, lane))
        return g->item(r, lane)->text();
    }
    return "(none)";
  }
  QStringList lapListLine(int lap, int lane) {
    const QTableWidget* g = main->twoLane()->Grid[lane];
    for (int r = 1; r < g->rowCount(); ++r) {
      if (!g->item(r, 0) || g->item(r, 0)->text() != QString::number(lap)) continue;
      QStringList line;
      for (int c = 0; c < 3; ++c) line << (g->item(r, c) ? g->item(r, c)->text() : QString());
      return line;
    }
    return {};
  }
  QString laps(int lane) { return cellText(lane, gGridColumns.iColLaps); }
  // A race of two lanes with the lap chart, released, each car across the line once.
  void chartedRaceUnderWay() {
    setUpRace(2, 10);
    Live().bLapChart = true;
    window();
    main->InitGrid();
    startAndRelease();
    crossAfter(0.1, 1);
    crossAfter(0.1, 2);
  }
};

// The source counted the lap but could not time it: the last-lap cell shows the mark, the
// chart gets no point for it, also when it is laid out anew from the lap log.
TEST_F(ScreenSaysTest, AnUntimedLapShowsAMarkAndNoChartPoint) {
  chartedRaceUnderWay();
  crossAfter(4.5, 1);
  untimedAfter(4.0, 1);
  refresh();
  ASSERT_EQ(gLanes[1].iLaps, 2);
  EXPECT_TRUE(lapTimes(1).endsWith("\r\n--")) << lapTimes(1).toStdString();
  EXPECT_FALSE(lapTimes(1).contains("4,000"));
  EXPECT_EQ(chartLaps(1), (std::vector<int>{1}));

  // In the speed view the lap has no speed either.
  main->mnuRZ_V(1)->trigger();
  untimedAfter(4.0, 1);
  refresh();
  EXPECT_TRUE(lapTimes(1).endsWith("\r\n\r\n--\r\nkm/h")) << lapTimes(1).toStdString();
  main->mnuRZ_V(0)->trigger();

  crossAfter(4.6, 1);
  refresh();
  EXPECT_EQ(lapTimes(1), "4,600\r\n4,600");
  EXPECT_EQ(chartLaps(1), (std::vector<int>{1, 4}));
  main->IntGridMorePlayerKeepingRace();
  EXPECT_EQ(chartLaps(1), (std::vector<int>{1, 4}));
}

// An untimed first lap (a release only estimated) plots nothing at lap 1: the chart's starting
// zero would read as its time.
TEST_F(ScreenSaysTest, AnUntimedFirstLapLeavesNoChartPoint) {
  chartedRaceUnderWay();
  untimedAfter(4.5, 1);
  crossAfter(0.2, 2);
  refresh();
  ASSERT_EQ(gLanes[1].iLaps, 1);
  EXPECT_EQ(chartLaps(1), (std::vector<int>{}));
  EXPECT_EQ(chartLaps(2), (std::vector<int>{1}));
  crossAfter(4.0, 1);
  refresh();
  EXPECT_EQ(chartLaps(1), (std::vector<int>{2}));
  // Its second lap is the line's only point so far: it shows as a point.
  QLineSeries* line = main->MSChart1()->lineSeries(1);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->count(), 1);
  EXPECT_TRUE(line->pointsVisible());
  crossAfter(4.1, 1);
  refresh();
  EXPECT_EQ(line->count(), 2);
  EXPECT_FALSE(line->pointsVisible());
  main->IntGridMorePlayerKeepingRace();
  EXPECT_EQ(chartLaps(1), (std::vector<int>{2, 3}));
  EXPECT_EQ(chartLaps(2), (std::vector<int>{1}));
}

TEST_F(ScreenSaysTest, AnUntimedLapShowsAMarkOnTheTwoLaneScreen) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  raceScreen();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(4.5, 1);
  untimedAfter(4.0, 1);
  refresh();
  const QString caption = Live().aLastLapCaption[1];
  EXPECT_EQ(main->twoLane()->lblLRunde[1]->text(), caption + "--");
}

// The lap lists show the mark for an untimed lap as it comes and when laid out anew (a lane
// change in a pause), and never take it for a best lap.
TEST_F(ScreenSaysTest, AnUntimedLapShowsAMarkInTheLapLists) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  Live().bPausePanel = true;
  raceScreen();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(4.5, 1);
  untimedAfter(4.0, 1);
  crossAfter(4.8, 1);
  refresh();
  EXPECT_EQ(timeWindowCell(2, 1), "--");
  EXPECT_EQ(timeWindowCell(3, 1), "4,800");
  const QString best = main->timeChart()->GridTime()->item(0, 1)->text();
  EXPECT_TRUE(best.startsWith("4,800 in 3")) << best.toStdString();
  EXPECT_EQ(lapListLine(2, 1), (QStringList{"2", "--", ""}));
  EXPECT_EQ(lapListLine(3, 1).value(1), "4,800");

  PauseStart();
  SpurWechsel(true);  // Anna's laps go to lane 2 with her
  refresh();
  ASSERT_EQ(gLanes[2].sDriverName, "Anna");
  EXPECT_EQ(timeWindowCell(2, 2), "--");
  EXPECT_EQ(timeWindowCell(3, 2), "4,800");
  EXPECT_EQ(lapListLine(2, 2), (QStringList{"2", "--", ""}));
  PauseStopp();
}

// Stopped by hand (Ja, Ja), the race stands on the grid: the driver register closed without a
// pick (F7) leaves its figures, its place badges and its clock. Another driver on a lane
// clears the figures: the badges go with them and the clock shows the coming race, without
// the banner of the race stopped.
TEST_F(ScreenSaysTest, FiguresBadgesAndClockStandAndGoTogether) {
  setUpRace(2, 2);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(4.0, 1);
  crossAfter(0.5, 2);
  crossAfter(4.0, 1);  // lane 1 finished, lane 2 on its way
  prompts->answer(vb::Yes);
  prompts->answer(vb::Yes);
  CmdF_Click(2);
  refresh();
  ASSERT_EQ(MainModel().lbl0.sCaption, "Rennabbruch !");
  const QString clock = main->lblZeitMore()->text();
  ASSERT_NE(clock, "0:0,000");
  const QString lane1 = laps(1), times1 = lapTimes(1),
                total1 = cellText(1, gGridColumns.iColTotalTime);
  ASSERT_EQ(lane1, "0");
  ASSERT_TRUE(badgeShown(1));
  const bool badge2 = badgeShown(2);
  const std::vector<int> points = chartLaps(1);
  ASSERT_EQ(points, (std::vector<int>{1, 2}));

  CmdF_Click(5);  // the register closed without a pick
  refresh();
  EXPECT_EQ(laps(1), lane1);
  EXPECT_EQ(lapTimes(1), times1);
  EXPECT_EQ(cellText(1, gGridColumns.iColTotalTime), total1);
  EXPECT_TRUE(badgeShown(1));
  EXPECT_EQ(badgeShown(2), badge2);
  EXPECT_EQ(chartLaps(1), points);
  EXPECT_TRUE(main->lblRundenBestZeit()->text().contains("Anna"));
  EXPECT_EQ(main->lblZeitMore()->text(), clock);
  EXPECT_EQ(MainModel().lbl0.sCaption, "Rennabbruch !");

  SetDriverName(1, QStringLiteral("Zoe"), 0, 0);
  refresh();
  EXPECT_EQ(laps(1), "");
  EXPECT_EQ(lapTimes(1), "");
  EXPECT_FALSE(badgeShown(1));
  EXPECT_FALSE(badgeShown(2));
  EXPECT_EQ(main->lblZeitMore()->text(), "0:0,000");
  EXPECT_FALSE(MainModel().lbl0.bVisible);
}

// An empty lane shows no laps to go and no place: at a competition heat's start and after a
// lane change in a pause, where a started lane without a lap keeps its first crossing's mark.
TEST_F(ScreenSaysTest, AnEmptyLaneShowsNothing) {
  setUpRace(3, 3);
  gLanes[3].sDriverName.clear();
  window();
  // A heat's start redraws every lane.
  for (int16_t n = 1; n <= 3; ++n) {
    double none = 0;
    main->InGrid(n, 0, 0, 0, 0, none, true);
  }
  EXPECT_EQ(laps(1), "3");
  EXPECT_EQ(laps(3), "");

  Live().bPausePanel = true;
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(4.0, 1);
  ASSERT_EQ(laps(2), "--");
  PauseStart();
  SpurWechsel(true);  // lane 2's record to lane 1, the empty lane 3 to lane 2, lane 1's to 3
  refresh();
  ASSERT_EQ(gLanes[1].sDriverName, "Ben");
  EXPECT_EQ(laps(1), "--");
  EXPECT_EQ(laps(2), "");
  EXPECT_EQ(laps(3), "2");
  for (int lane = 1; lane <= 3; ++lane) {
    MainModel().PicPlatz[static_cast<size_t>(lane)] = {7, true};  // place 0, shown
    main->PicPLATZGridSetzen(static_cast<int16_t>(lane), gGridColumns.iColLane,
                             static_cast<int16_t>(lane));
  }
  EXPECT_FALSE(badgeShown(1));
  EXPECT_FALSE(badgeShown(2));
  EXPECT_TRUE(badgeShown(3));
  PauseStopp();
}

// No port, no camera, no network, no box, no control unit, no simulation: the status bar says
// so, and F1 or the Start button tells the director instead of starting a race nobody counts.
TEST_F(ScreenSaysTest, WithoutALapSourceTheStatusBarSaysSoAndStartRefuses) {
  setUpRace(2, 5);
  Live().iComPort = 0;
  window();
  main->SetStatusBar();
  EXPECT_EQ(main->panel("TalmekoBox")->text(), paneltexts::kNoLapSourceText);
  QTest::keyClick(main.get(), Qt::Key_F1);
  EXPECT_EQ(prompts->texts(), QStringList{paneltexts::kNoLapSourceNotice});
  EXPECT_FALSE(gRaceArmed);
  EXPECT_FALSE(Live().bStartPhase);
  prompts->clear();
  main->CmdF(0)->click();
  EXPECT_EQ(prompts->texts(), QStringList{paneltexts::kNoLapSourceNotice});
  EXPECT_FALSE(gRaceArmed);

  // The simulation counts laps: it is named, and Start starts.
  Live().iSimulation = 2;
  main->SetStatusBar();
  EXPECT_EQ(main->panel("TalmekoBox")->text(), "Simulationsmodus");
  Live().iSimulation = 0;
  Live().iComPort = 3;
  main->SetStatusBar();
  EXPECT_EQ(main->panel("TalmekoBox")->text(), "Talmeko Box vorhanden");
  prompts->clear();
  QTest::keyClick(main.get(), Qt::Key_F1);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(gRaceArmed);
}

}  // namespace
