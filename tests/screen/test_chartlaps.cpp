// The lap chart shows the laps that count: after penalty laps exactly the counted laps, with
// the next lap after them; and its lap axis is labelled at whole laps.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QLineSeries>
#include <QLocale>
#include <QValueAxis>
#include <cmath>

#include "core/basic.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/prompt.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/pause.h"
#include "screen/chartview.h"
#include "tests/screen/screentest.h"

namespace {

class ChartLapsTest : public ScreenTest {
 protected:
  // The x values of lane `column`'s points as drawn.
  std::vector<double> drawnLaps(int column) {
    std::vector<double> xs;
    const QLineSeries* s = main->MSChart1()->lineSeries(column);
    if (!s) return xs;
    for (int i = 0; i < s->count(); ++i) xs.push_back(s->at(i).x());
    return xs;
  }
  // The laps with a value in the chart's table, by column.
  std::vector<int> tableLaps(int column) {
    std::vector<int> rows;
    const ChartModel& m = main->chartModel();
    for (int r = 1; r <= m.rows; ++r)
      if (m.hasValue(r, column)) rows.push_back(r);
    return rows;
  }
};

TEST_F(ChartLapsTest, PenaltyLapsLeaveExactlyTheCountedLaps) {
  setUpRace(2, 50);
  Live().bLapChart = true;
  Live().bPausePanel = true;
  window();
  main->InitGrid();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  const double times[] = {4.5, 4.6, 4.7, 4.8, 4.9};
  for (double t : times) crossAfter(t, 1);
  crossAfter(1.0, 2);
  ASSERT_EQ(gLanes[1].iLaps, 5);
  const ChartModel& m = main->chartModel();
  const QString lap2 = m.data[2][1], lap3 = m.data[3][1];

  PauseStart();
  MainModel().pausePanel.txtStrafe = QStringLiteral("2");
  MainModel().pausePanel.lstDriverChecked = {true, false};
  cmdStrafe_Click();
  ASSERT_EQ(gLanes[1].iLaps, 3);
  EXPECT_EQ(tableLaps(1), (std::vector<int>{1, 2, 3})) << "three counted laps, three points";
  EXPECT_EQ(drawnLaps(1), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(m.data[2][1], lap2) << "the counted laps keep their times";
  EXPECT_EQ(m.data[3][1], lap3);
  EXPECT_EQ(tableLaps(2), (std::vector<int>{1})) << "the other lane keeps its laps";
  PauseStopp();

  crossAfter(6.0, 1);
  ASSERT_EQ(gLanes[1].iLaps, 4);
  refresh();
  EXPECT_EQ(tableLaps(1), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(drawnLaps(1), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(m.data[3][1], lap3) << "the next lap is lap 4, lap 3 stays";

  // More penalty laps than laps: all of them go (no more), no lap counts, the lane is back at
  // the set-up's start.
  PauseStart();
  MainModel().pausePanel.txtStrafe = QStringLiteral("9");
  MainModel().pausePanel.lstDriverChecked = {true, false};
  cmdStrafe_Click();
  PauseStopp();
  ASSERT_EQ(gLanes[1].iLaps, 0);
  EXPECT_EQ(tableLaps(1), (std::vector<int>{1}));
  EXPECT_EQ(m.data[1][1], basic::NumToText(0)) << "the set-up's zero at lap 1";
}

// The lap axis' labelled ticks stand at whole laps, whatever the number of laps.
TEST_F(ChartLapsTest, LapAxisTicksStandAtWholeLaps) {
  setUpRace(2, 200);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  LapChartView* v = main->MSChart1();
  auto ticks = [&] {
    std::vector<double> at;
    const QValueAxis* x = nullptr;
    for (QAbstractAxis* a : v->chart()->axes(Qt::Horizontal))
      if (auto* va = qobject_cast<QValueAxis*>(a)) x = va;
    if (!x) return at;
    if (x->tickType() == QValueAxis::TicksDynamic) {
      const double step = x->tickInterval();
      double t = x->tickAnchor() + std::ceil((x->min() - x->tickAnchor()) / step) * step;
      for (; t <= x->max() + 1e-9; t += step) at.push_back(t);
    } else {
      for (int i = 0; i < x->tickCount(); ++i)
        at.push_back(x->min() + i * (x->max() - x->min()) / (x->tickCount() - 1));
    }
    return at;
  };
  for (int rows : {10, 13, 57, 180}) {
    SCOPED_TRACE(rows);
    for (int r = 1; r <= rows; ++r) main->MSChartAddValue(1, static_cast<int16_t>(r), 5, true, 0);
    const std::vector<double> at = ticks();
    ASSERT_GE(at.size(), 2u);
    for (double t : at) EXPECT_EQ(t, std::round(t)) << "a tick between two laps";
    EXPECT_LE(at.size(), 21u) << "labels that stay apart";
  }
}

// The axes' numbers follow the user's number format.
TEST_F(ChartLapsTest, AxisNumbersInTheUsersFormat) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  setUpRace(2, 20);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  main->MSChartAddValue(1, 1, 7.5, true, 0);
  const QChart* c = main->MSChart1()->chart();
  EXPECT_TRUE(c->localizeNumbers());
  EXPECT_EQ(c->locale().toString(7.5, 'f', 1), "7,5");
  // The lap axis' labels (white) show under its ticks.
  LapChartView* v = main->MSChart1();
  v->resize(600, 250);
  QApplication::processEvents();
  const QImage img = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRectF plot = c->plotArea();
  int white = 0;
  for (int y = static_cast<int>(plot.bottom()) + 8; y < static_cast<int>(plot.bottom()) + 22; ++y)
    for (int x = static_cast<int>(plot.left()); x < static_cast<int>(plot.right()); ++x)
      if (y < img.height() && qGray(img.pixel(x, y)) > 200) ++white;
  EXPECT_GT(white, 20) << "labels under the lap axis";
  QLocale::setDefault(before);
}

}  // namespace

namespace {

// What the race put on the grid screen: every lane's lap cells, the gap rows, the best lap and
// the chart's points.
struct RaceView {
  QStringList cells, gap, chart;
  QString best;
  bool operator==(const RaceView&) const = default;
};

class RebuildTest : public ChartLapsTest {
 protected:
  RaceView view(int lanes) {
    RaceView v;
    const GridColumnsRecord& g = gGridColumns;
    for (int lane = 1; lane <= lanes; ++lane) {
      for (int col : {g.iColLaps, g.iColLapTimes, g.iColTotalTime, g.iColSpeed})
        v.cells << cellText(lane, col);
      const QTableWidgetItem* row = main->GridGAPMore()->item(lane, 1);
      v.gap << (row ? row->text() : QString());
      for (int r : tableLaps(lane)) v.chart << QStringLiteral("%1/%2=%3").arg(lane).arg(r).arg(main->chartModel().value(r, lane));
    }
    v.best = main->lblRundenBestZeit()->text();
    return v;
  }
};

// "Bild maximieren" (or "Bild anzeigen") switched during a race, and a lane switched off,
// rebuild the grid screen: what the race showed stays, the chart keeps every lane's points.
TEST_F(RebuildTest, TheRaceStaysOnTheScreenThroughARebuild) {
  setUpRace(4, 50);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  startAndRelease();
  for (int lane = 1; lane <= 4; ++lane) crossAfter(0.1, lane);
  for (int lap = 0; lap < 3; ++lap)
    for (int lane = 1; lane <= 4; ++lane) crossAfter(1.1 + 0.3 * lane + 0.2 * lap, lane);
  refresh();
  const RaceView before = view(4);
  ASSERT_EQ(before.chart.size(), 12) << before.chart.join(" ").toStdString();
  ASSERT_TRUE(before.best.startsWith("Bestzeit:  Anna |")) << before.best.toStdString();
  ASSERT_FALSE(before.gap[0].isEmpty());

  for (QAction* menu : {main->mnuFahrerBildAnzeigenGridMaximieren(), main->mnuFahrerBildAnzeigenGrid()}) {
    SCOPED_TRACE(menu->text().toStdString());
    menu->trigger();
    QApplication::processEvents();
    const RaceView after = view(4);
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.gap, before.gap);
    EXPECT_EQ(after.chart, before.chart);
    EXPECT_EQ(after.best, before.best);
  }

  main->mnuAktiv(3)->trigger();
  ASSERT_TRUE(gLanes[3].bInactive);
  EXPECT_EQ(view(4).chart, before.chart) << "every lane keeps its points";
  // The next lap goes on from there.
  crossAfter(2, 1);
  EXPECT_EQ(tableLaps(1), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(tableLaps(2), (std::vector<int>{1, 2, 3}));
}

// The place badges stand with the race they belong to: the options' OK and the automatic font
// size switched off and on again lay them over their rows anew; the next start takes them.
TEST_F(RebuildTest, PlaceBadgesStayWithTheirRace) {
  setUpRace(3, 2);
  window();
  main->InitGrid();
  startAndRelease();
  for (int lane = 1; lane <= 3; ++lane) crossAfter(0.1, lane);
  for (int lap = 0; lap < 2; ++lap)
    for (int lane = 1; lane <= 3; ++lane) crossAfter(1.1 + 0.3 * lane, lane);
  refresh();
  ASSERT_FALSE(Live().bRaceReleased);
  const auto overTheirRows = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int lane = 1; lane <= 3; ++lane) {
      const QLabel* pic = main->PicPlatz(lane);
      ASSERT_TRUE(pic) << lane;
      EXPECT_TRUE(pic->isVisible()) << lane;
      const QRect cell = main->GridMore()->visualRect(
          main->GridMore()->model()->index(lane, gGridColumns.iColLane));
      EXPECT_EQ(pic->geometry().topLeft(), cell.topLeft()) << lane;
    }
  };
  overTheirRows("at the end");
  CmdF_Click(1);  // the options, closed
  overTheirRows("after the options");
  prompts->answer(vb::OK);
  main->mnuSchriftSize_Click();
  ASSERT_FALSE(main->mnuSchriftSize()->isChecked());
  overTheirRows("automatic font size off");
  main->mnuSchriftSize_Click();
  overTheirRows("automatic font size on");
  startAndRelease();
  for (int lane = 1; lane <= 3; ++lane) EXPECT_FALSE(main->PicPlatz(lane)->isVisible()) << lane;
}

// The two-lane screen keeps no chart points: switched to the table, the chart shows the race's
// laps all the same.
TEST_F(RebuildTest, TheTableAfterTheTwoLaneScreenChartsTheRace) {
  setUpRace(2, 50);
  Live().bLapChart = true;
  Live().iDisplayType = 0;
  raceScreen();
  startAndRelease();
  for (int lane = 1; lane <= 2; ++lane) crossAfter(0.1, lane);
  for (int lap = 0; lap < 3; ++lap)
    for (int lane = 1; lane <= 2; ++lane) crossAfter(1.2 + 0.3 * lane, lane);
  refresh();
  Live().iDisplayType = 1;
  main->fraMore()->show();
  main->IntGridMorePlayerKeepingRace();
  EXPECT_EQ(tableLaps(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tableLaps(2), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(drawnLaps(2).size(), 3u);
}

// A start still begins with an empty screen and chart.
TEST_F(RebuildTest, ANewStartClearsTheLastRace) {
  setUpRace(2, 50);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  startAndRelease();
  for (int lane = 1; lane <= 2; ++lane) crossAfter(0.1, lane);
  for (int lane = 1; lane <= 2; ++lane) crossAfter(2, lane);
  QTest::keyClick(main.get(), Qt::Key_F3);  // stop
  ASSERT_FALSE(Live().bStartPhase);
  startAndRelease();
  const RaceView v = view(2);
  EXPECT_EQ(v.chart, (QStringList{"1/1=0", "2/1=0"}));
  EXPECT_EQ(v.best, "Bestzeit:");
  EXPECT_EQ(cellText(1, gGridColumns.iColLapTimes), "");
}

}  // namespace
