// After penalty laps every display agrees on the laps that count: the gap panel lists only
// lanes with a place, the average speed is never negative, and the lap-time window lists the
// laps taken as penalty laps, never as counted ones, with the next lap after them.
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "core/lapround.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/model.h"
#include "race/pause.h"
#include "screen/chartmodel.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class PenaltyDisplaysTest : public ScreenTest {
 protected:
  void penalty(int lanePosition, const QString& laps, int lanes) {
    PauseStart();
    MainModel().pausePanel.txtStrafe = laps;
    std::vector<bool> ticks(static_cast<size_t>(lanes), false);
    ticks[static_cast<size_t>(lanePosition)] = true;
    MainModel().pausePanel.lstDriverChecked = ticks;
    cmdStrafe_Click();
    PauseStopp();
  }
  QStringList gapRows() {
    refresh();
    QStringList rows;
    QTableWidget* g = main->GridGAPMore();
    for (int r = 1; r < g->rowCount(); ++r) rows << g->item(r, 1)->text().section("\r\n", 0, 0);
    return rows;
  }
  // Lap number and lane's time of each lap row of the lap-time window, newest first.
  QStringList lapRows(int lane) {
    refresh();
    QStringList rows;
    QTableWidget* g = main->timeChart()->GridTime();
    for (int r = 2; r < g->rowCount(); ++r) {
      const QTableWidgetItem* n = g->item(r, 0);
      const QTableWidgetItem* t = g->item(r, lane);
      rows << (n ? n->text() : QString()) + ":" + (t ? t->text() : QString());
    }
    return rows;
  }
  // What a lane's column lists, counted or not, in seconds.
  double listedSum(int lane) {
    refresh();
    double sum = 0;
    QTableWidget* g = main->timeChart()->GridTime();
    for (int r = 2; r < g->rowCount(); ++r)
      if (const QTableWidgetItem* t = g->item(r, lane)) sum += ReadLapNumber(t->text());
    return std::round(sum * 1000) / 1000;
  }
  QString errorLog() {
    QFile log(QDir(dataFolder()).filePath("talmeko-error.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
  }
  QString bestHeader(int lane) {
    refresh();
    const QTableWidgetItem* it = main->timeChart()->GridTime()->item(0, lane);
    return it ? it->text() : QString();
  }
};

TEST_F(PenaltyDisplaysTest, GapPanelSpeedAndLapTimeWindowShowTheCountedLaps) {
  setUpRace(3, 50);
  Live().bPausePanel = true;
  Live().sTimeFormat = "###0.000";
  window();
  main->InitGrid();
  startAndRelease();
  for (int lane = 1; lane <= 3; ++lane) crossAfter(0.1, lane);
  crossAfter(5.0, 1);  // Anna lap 1
  crossAfter(0.5, 2);  // Ben lap 1
  crossAfter(0.5, 3);  // Cleo lap 1
  crossAfter(4.0, 1);  // Anna lap 2
  crossAfter(4.5, 1);  // Anna lap 3
  ASSERT_EQ(gapRows(), (QStringList{"Anna", "Ben", "Cleo"}));

  // Ben loses his one lap (a penalty takes no more): 0, no place. Cleo moves up; Ben's old
  // row is gone and nobody is twice.
  penalty(1, "2", 3);
  ASSERT_EQ(gLanes[2].iLaps, 0);
  ASSERT_EQ(gLanes[2].iPlace, 0);
  EXPECT_EQ(gapRows(), (QStringList{"Anna", "Cleo", ""}));
  EXPECT_EQ(cellText(2, gGridColumns.iColSpeed), "0 km/h") << "no negative speed";

  // Ben's lap stays listed, marked, in a row of its own after the laps he still has (none).
  EXPECT_EQ(lapRows(1), (QStringList{"3:4,500", "2:5,000", "1:6,300", "Strafrunde:"}));
  EXPECT_EQ(lapRows(2), (QStringList{"3:", "2:", "1:", "Strafrunde:6,800\nStrafrunde"}));
  EXPECT_EQ(bestHeader(2), "");

  // Anna loses 2 of her 3 laps: they stay listed as penalty laps after lap 1, so her column
  // still adds up to her total; the next lap is lap 2. Her best lap (lap 3) goes with them:
  // the header and the grid name the best lap that still counts.
  EXPECT_EQ(bestHeader(1), "4,500 in 3");
  penalty(0, "2", 3);
  ASSERT_EQ(gLanes[1].iLaps, 1);
  EXPECT_EQ(lapRows(1), (QStringList{"Strafrunde:4,500\nStrafrunde", "Strafrunde:5,000\nStrafrunde",
                                     "1:6,300", "Strafrunde:"}));
  EXPECT_EQ(listedSum(1), gLanes[1].dTotalTime);
  EXPECT_EQ(listedSum(2), gLanes[2].dTotalTime);
  EXPECT_EQ(bestHeader(1), "6,300 in 1");
  EXPECT_EQ(cellText(1, gGridColumns.iColLapTimes), "6,300\r\n6,300")
      << "the grid's best and last lap are laps that count";
  EXPECT_EQ(bestHeader(2), "");
  EXPECT_EQ(bestHeader(3), "7,300 in 1") << "a lane without penalty keeps its header";
  crossAfter(6.0, 1);
  EXPECT_EQ(lapRows(1).first(), "2:6,000");
  EXPECT_EQ(bestHeader(1), "6,000 in 2") << "the best counted, not the lap taken away";
  crossAfter(3.0, 1);
  EXPECT_EQ(bestHeader(1), "3,000 in 3");
  EXPECT_EQ(listedSum(1), gLanes[1].dTotalTime);
}

// The two-lane screen's lap list drops the lines of the laps taken away too.
TEST_F(PenaltyDisplaysTest, TwoLaneLapListKeepsTheCountedLaps) {
  setUpRace(2, 50);
  Live().bPausePanel = true;
  Live().iDisplayType = 0;
  raceScreen();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  for (double t : {5.0, 5.5, 6.0}) crossAfter(t, 1);
  QTableWidget* list = main->twoLane()->Grid[1];
  auto laps = [list] {
    QStringList out;
    for (int r = 1; r < list->rowCount(); ++r)
      if (list->item(r, 0) && !list->item(r, 0)->text().isEmpty()) out << list->item(r, 0)->text();
    return out;
  };
  ASSERT_EQ(laps(), (QStringList{"3", "2", "1"}));
  penalty(0, "2", 2);
  EXPECT_EQ(laps(), QStringList{"1"});
  crossAfter(4.0, 1);
  EXPECT_EQ(laps(), (QStringList{"2", "1"}));
}

// More penalty laps than laps driven, set through the pause panel: the penalty takes the laps
// driven and no more, so the lanes stand at 0 with no lap that counts and the grid shows no
// best or last lap (the laps taken are listed as penalty laps); the next laps count from the
// first again, and nothing logs an error.
TEST_F(PenaltyDisplaysTest, PenaltyBeyondTheLapsDrivenLeavesNoLapShown) {
  setUpRace(3, 50);
  Live().bPausePanel = true;
  Live().bPauseStartLight = false;
  Live().bLapChart = true;
  window();
  main->InitGrid();
  main->InitChart();
  startAndRelease();
  for (int lane = 1; lane <= 3; ++lane) crossAfter(0.1, lane);
  crossAfter(3.5, 1);
  crossAfter(0.5, 2);
  crossAfter(2.0, 1);  // Anna 2 laps, Ben 1
  const auto key = [this](Qt::Key k) {
    time->advanceSeconds(1);
    QTest::keyClick(main.get(), k);
  };
  key(Qt::Key_Space);
  ASSERT_TRUE(main->fraPauseOptWindows()->isVisible());
  main->vSStrafe()->setValue(3);
  main->lstDriverStrafe()->item(0)->setCheckState(Qt::Checked);
  main->lstDriverStrafe()->item(1)->setCheckState(Qt::Checked);
  QTest::mouseClick(main->cmdStrafe(), Qt::LeftButton);
  key(Qt::Key_Space);
  ASSERT_EQ(gLanes[1].iLaps, 0);
  ASSERT_EQ(gLanes[2].iLaps, 0);
  const GridColumnsRecord& g = gGridColumns;
  for (int lane : {1, 2}) {
    SCOPED_TRACE(lane);
    EXPECT_EQ(cellText(lane, g.iColLapTimes), "") << "no best or last lap: none counts";
    EXPECT_EQ(bestHeader(lane), "");
    EXPECT_EQ(listedSum(lane), gLanes[lane].dTotalTime) << "the laps taken stay listed";
  }
  // The next laps are laps 1 and 2 again, and they count.
  crossAfter(2.5, 1);
  crossAfter(0.1, 2);
  refresh();
  EXPECT_EQ(gLanes[1].iLaps, 1);
  EXPECT_EQ(gLanes[2].iLaps, 1);
  for (int lane : {1, 2}) {
    SCOPED_TRACE(lane);
    const QString lap1 = LapText(gLanes[lane].dLastLapTime, "###0.000");
    EXPECT_EQ(bestHeader(lane), lap1 + " in 1");
    EXPECT_EQ(cellText(lane, g.iColLapTimes), lap1 + "\r\n" + lap1);
    EXPECT_NEAR(listedSum(lane), gLanes[lane].dTotalTime, 1e-9);
  }
  EXPECT_EQ(errorLog(), "");
}

}  // namespace
