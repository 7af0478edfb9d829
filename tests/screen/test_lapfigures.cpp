// One lap, one figure: a lap whose fourth decimal is a 5 shows the same three decimals in every
// window that shows it.
#include <QLabel>
#include <QTableWidget>

#include "competition/results.h"
#include "core/clock.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/laplog.h"
#include "screen/paneltexts.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class LapFiguresTest : public ScreenTest {
 protected:
  // Lane 1 drives laps of 10 s, 22.4985 s and 2.7765 s (lane 2 one slow lap, so lane 1 leads).
  void drive() {
    startAndRelease();
    crossAfter(0.1, 1);
    crossAfter(0.1, 2);
    crossAfter(10, 1);
    crossAfter(22.4985, 1);
    crossAfter(2.7765, 1);
    crossAfter(40, 2);
    refresh();
  }
  QString timeWindowCell(int lap, int lane) {
    QTableWidget* g = main->timeChart()->GridTime();
    for (int r = 0; r < g->rowCount(); ++r) {
      const QTableWidgetItem* n = g->item(r, 0);
      if (n && n->text() == QString::number(lap) && g->item(r, lane))
        return g->item(r, lane)->text();
    }
    return QString();
  }
};

TEST_F(LapFiguresTest, GridLapTimeWindowAndCompetitionShowOneFigure) {
  setUpRace(2, 10);
  window();
  drive();
  const std::vector<double> kept = LapTimesOf(1);
  ASSERT_EQ(kept.size(), 4u);
  // The grid's lap-times cell: best lap over this lap.
  EXPECT_EQ(cellText(1, gGridColumns.iColLapTimes), "2,776\r\n2,776");
  EXPECT_EQ(main->lblRundenBestZeit()->text(), "Bestzeit:  Anna | 2,776sec.");
  EXPECT_EQ(timeWindowCell(2, 1), "22,498");
  EXPECT_EQ(timeWindowCell(3, 1), "2,776");
  EXPECT_TRUE(main->timeChart()->GridTime()->item(0, 1)->text().startsWith("2,776 in "));
  EXPECT_EQ(ResultTime(kept[2]), "22,498");
  EXPECT_EQ(ResultTime(kept[3]), "2,776");
}

TEST_F(LapFiguresTest, TwoLaneLabelsListAndLapTimeWindowShowOneFigure) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  raceScreen();
  drive();
  TwoLaneScreen* t = main->twoLane();
  EXPECT_TRUE(t->lblLRunde[1]->text().startsWith("Letzte Runde :     0:2,776min:sec."))
      << t->lblLRunde[1]->text().toStdString();
  EXPECT_TRUE(t->lblSRunde[1]->text().contains("0:2,776min:sec."))
      << t->lblSRunde[1]->text().toStdString();
  ASSERT_GE(t->Grid[1]->rowCount(), 4);
  EXPECT_EQ(t->Grid[1]->item(1, 1)->text(), "2,776");
  EXPECT_EQ(t->Grid[1]->item(2, 1)->text(), "22,498");
  EXPECT_EQ(timeWindowCell(2, 1), "22,498");
  EXPECT_EQ(timeWindowCell(3, 1), "2,776");
}

// A lane's only counted lap ends on the half millisecond: its total is that lap, so both read
// the same on the grid and on the two-lane screen.
class OneLapTest : public LapFiguresTest, public ::testing::WithParamInterface<int> {};

TEST_P(OneLapTest, TheLapAndItsTotalShowOneFigure) {
  const int display = GetParam();
  setUpRace(2, 10);
  Live().iDisplayType = static_cast<int16_t>(display);
  raceScreen();
  startAndRelease();
  crossAfter(2, 1);  // the lane's first crossing starts its first lap
  time->advanceTo(gLanes[1].dLapStart + SecondsToTicks(15.2945));
  CarEvent(1, 0);
  refresh();
  ASSERT_EQ(LapTimesOf(1).size(), 2u);
  ASSERT_EQ(gLanes[1].iLaps, 1);
  if (display == 1) {
    EXPECT_EQ(cellText(1, gGridColumns.iColLapTimes), "15,294\r\n15,294");
    EXPECT_EQ(cellText(1, gGridColumns.iColTotalTime), "0:15,294 min:sec.");
  } else {
    TwoLaneScreen* t = main->twoLane();
    EXPECT_TRUE(t->lblLRunde[1]->text().contains("0:15,294min:sec."))
        << t->lblLRunde[1]->text().toStdString();
    EXPECT_EQ(t->lblGesZeit[1]->text(), "Gesamt Zeit: 0:15,294min:sec.");
  }
}

INSTANTIATE_TEST_SUITE_P(GridAndTwoLane, OneLapTest, ::testing::Values(1, 0));

// Two totals on the same lap whose difference ends in a half millisecond (10,1234 and 15,9819
// show as 10,123 and 15,982): the gap is what the shown totals differ by, 5,859, not the
// rounded difference 5,858.
TEST_F(LapFiguresTest, TwoLaneGapIsTheDifferenceOfTheTotalsShown) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  raceScreen();
  startAndRelease();
  const Ticks release = SecondsToTicks(Live().dRaceStartTime);
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  time->advance(release + SecondsToTicks(10.1234) - GetExactSeconds());
  CarEvent(1, 0);
  crossAfter(5.8585, 2);
  ASSERT_EQ(gLanes[1].iLaps, 1);
  ASSERT_EQ(gLanes[2].iLaps, 1);
  TwoLaneScreen* t = main->twoLane();
  EXPECT_TRUE(t->lblGesZeit[1]->text().endsWith("0:10,123min:sec."))
      << t->lblGesZeit[1]->text().toStdString();
  EXPECT_TRUE(t->lblGesZeit[2]->text().endsWith("0:15,982min:sec."))
      << t->lblGesZeit[2]->text().toStdString();
  EXPECT_EQ(t->lblGAP[2]->text(), "Rückstand (GAP): 5,859 sec.");
  EXPECT_EQ(t->lblPOSGAP[2]->text(), "GAP: 0:5,859 min:sec.");
}

// A gap that is a difference of two crossing times carries a few ulps of noise: it is rounded
// as the lap it equals.
TEST_F(LapFiguresTest, GapOfNoisyTotalsRoundsAsTheLap) {
  LaneRecord l;
  l.sDriverName = QStringLiteral("Ben");
  l.iPlace = 2;
  l.dGapTime = -(100.1234 + 22.4985 - 100.1234);  // 22.498500000000007
  const paneltexts::GapCell c =
      paneltexts::GapCellFor(l, paneltexts::kNoPicture, QStringLiteral("###0.000"));
  EXPECT_EQ(c.text, "Ben\r\nGAP: 22,498 sec.");
}

}  // namespace
