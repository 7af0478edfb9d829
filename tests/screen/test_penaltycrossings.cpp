// Laps driven on an empty tank or burst tyres: the lap that does not count is the one driven so,
// listed with its reason from its own crossing on, and never takes the place of a counted lap,
// so the lap-time window adds up to the lane's total and shows the grid's best lap, and the
// two-lane screen keeps saying why.
#include <QGroupBox>
#include <QTableWidget>
#include <cmath>

#include "core/hardware.h"
#include "core/lapround.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/pitstop.h"
#include "screen/chartmodel.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class PenaltyCrossingsTest : public ScreenTest {
 protected:
  // Line contacts of their own with the pit end before the line: each crossing charges the
  // lap before it, ends the pit sequence and counts the lap it ends unless the tank or the
  // tyres ran out on it. A tank lasts 4 laps at the 2 s reference.
  void setUpFuelRace(int lanes, int displayType, bool tyres) {
    setUpRace(lanes, 40);
    SettingsRecord& s = Live();
    s.iDisplayType = static_cast<int16_t>(displayType);
    s.iBoxType = kBox2X2;
    s.iSensorMode = kSensorContacts;
    s.dTrackRecord = 2.0;
    s.bPauseStartLight = false;
    s.bLapChart = displayType == 1;
    PitStopSettingsRecord& p = s.tPitStop;
    p.bPitStopHardware = true;
    p.bRefuel = true;
    p.bTyreChange = tyres;
    p.bPitStopsActive = true;
    p.bPitEndBeforeLine = true;
    p.dPitStandTime = 2.0;
    p.dRefuelRate = 25;
    p.dTyreChangeRate = 25;
    p.lPitStopCount = 10;
    p.dPitDebounce = 0.09;
    main = std::make_unique<FrmMain>();
    SetRaceScreen(main.get());
    if (displayType == 0) main->SaveTwoLaneCaptions();
    main->show();
    if (displayType == 1) {
      main->IntGridMorePlayer();
      main->InitGridMorePlayerResize();
    }
    main->InitGrid();
    if (displayType == 0) main->initPlayer();
    startAndRelease();
    InitBoxenstopp();
    for (int i = 1; i <= lanes; ++i) crossAfter(0.1, i);
  }
  // Every cell of the lane's column, oldest first, and their sum in seconds.
  QStringList column(int lane, double* sum = nullptr) {
    QStringList cells;
    refresh();
    double total = 0;
    QTableWidget* g = main->timeChart()->GridTime();
    for (int r = g->rowCount() - 1; r >= 2; --r) {
      const QTableWidgetItem* it = g->item(r, lane);
      if (!it || it->text().isEmpty()) continue;
      cells << it->text();
      total += ReadLapNumber(it->text());
    }
    if (sum) *sum = std::round(total * 10000) / 10000;
    return cells;
  }
  QString bestHeader(int lane) {
    refresh();
    const QTableWidgetItem* it = main->timeChart()->GridTime()->item(0, lane);
    return it ? it->text() : QString();
  }
  // The window, the grid and the lane record tell one story after every crossing.
  void expectOneAccount(int lane, const QStringList& want) {
    const LaneRecord& l = gLanes[lane];
    double sum = 0;
    EXPECT_EQ(column(lane, &sum), want);
    EXPECT_EQ(sum, std::round(l.dTotalTime * 10000) / 10000) << "the column adds up to the total";
    QString best;
    for (const QString& c : want) {
      if (!c.contains('\n') && (best.isEmpty() || ReadLapNumber(c) < ReadLapNumber(best))) best = c;
    }
    EXPECT_EQ(LapText(l.dBestLap, "###0.000"), best) << "the grid's best lap is one that counts";
    EXPECT_EQ(bestHeader(lane),
              LapText(l.dBestLap, "###0.000") + " in " + QString::number(l.lBestLapNumber));
    int counted = 0;
    for (const QString& c : want) counted += c.contains('\n') ? 0 : 1;
    EXPECT_EQ(counted, l.iLaps) << "the counted laps are the lane's count";
  }
};

TEST_F(PenaltyCrossingsTest, AnEmptyTanksLapsStayListedWithTheirReason) {
  setUpFuelRace(3, 1, false);
  crossAfter(1.0, 1);
  const QString lap1 = LapText(gLanes[1].dLastLapTime, "###0.000");
  for (double t : {1.8, 1.6, 1.5}) crossAfter(t, 1);
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500"});
  const ChartModel& chart = main->chartModel();
  const QString lap4 = chart.data[4][1];
  // The lap of 1,700 empties the tank: its own crossing takes it; the one after it, driven
  // dry, is the fastest yet.
  crossAfter(1.7, 1);
  ASSERT_EQ(gLanes[1].dTankPercent, 0);
  ASSERT_EQ(gLanes[1].iLaps, 4);
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500", "1,700\nTank leer"});
  crossAfter(1.45, 1);
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500", "1,700\nTank leer", "1,450\nTank leer"});
  EXPECT_EQ(bestHeader(1), "1,500 in 4") << "not the 1,450 driven dry";
  EXPECT_EQ(cellText(1, gGridColumns.iColLaps), "36");
  // The chart plots the counted laps only: lap 4 keeps its own time.
  EXPECT_EQ(chart.data[4][1], lap4);
  EXPECT_FALSE(chart.rows >= 5 && chart.hasValue(5, 1));
  // A stop refills it: the lap with the stop counts again.
  crossAfter(0.3, 4);
  crossAfter(4.0, 1);
  ASSERT_EQ(gLanes[1].iLaps, 5);
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500", "1,700\nTank leer", "1,450\nTank leer",
                       "4,300"});
  EXPECT_EQ(cellText(1, gGridColumns.iColLaps), "35");
}

// An empty tank and burst tyres together strike the lap once: the count and every list agree
// after each crossing, and no lap driven with fuel and whole tyres is taken.
TEST_F(PenaltyCrossingsTest, TankAndTyresTogetherStrikeTheLapOnce) {
  setUpFuelRace(3, 1, true);
  Live().tPitStop.lPitStopCount = 1;
  InitBoxenstopp();
  crossAfter(1.0, 1);
  const QString lap1 = LapText(gLanes[1].dLastLapTime, "###0.000");
  for (double t : {1.8, 1.6, 1.5}) crossAfter(t, 1);
  ASSERT_EQ(gLanes[1].iLaps, 4);
  gLanes[1].dTankPercent = 0;
  gLanes[1].dTyrePercent = 0;
  crossAfter(1.4, 1);
  ASSERT_EQ(gLanes[1].iLaps, 4);
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500", "1,400\nTank leer"});
  EXPECT_EQ(cellText(1, gGridColumns.iColLaps), "36");
  crossAfter(1.9, 1);
  ASSERT_EQ(gLanes[1].iLaps, 4);
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500", "1,400\nTank leer", "1,900\nTank leer"});
  EXPECT_EQ(bestHeader(1), "1,500 in 4") << "not the 1,400 driven on an empty tank";
}

// The two-lane screen: the frame's "STRAFRUNDE" outlives the same crossing's stop end, and the
// lap list keeps the lap that did not count under its reason.
TEST_F(PenaltyCrossingsTest, TwoLaneScreenSaysWhyALapDidNotCount) {
  setUpFuelRace(2, 0, false);
  crossAfter(1.0, 1);
  const QString lap1 = LapText(gLanes[1].dLastLapTime, "###0.000");
  for (double t : {1.8, 1.6, 1.5, 1.7, 1.45}) crossAfter(t, 1);
  ASSERT_EQ(gLanes[1].iLaps, 4);
  EXPECT_EQ(MainModel().pit[1].fraBOXSTOP.sCaption, "STRAFRUNDE");
  EXPECT_EQ(main->twoLane()->lblBOXSTOPCaption[1]->text(), "STRAFRUNDE");
  QTableWidget* list = main->twoLane()->Grid[1];
  QStringList lines;
  for (int r = 1; r < list->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < 3; ++c) cells << (list->item(r, c) ? list->item(r, c)->text() : QString());
    if (cells[1].isEmpty()) continue;
    lines << cells[0] + "|" + cells[1] + (cells[0].isEmpty() ? "|" + cells[2] : QString());
  }
  EXPECT_EQ(lines, (QStringList{"|1,450|Tank leer", "|1,700|Tank leer", "4|1,500", "3|1,600",
                                "2|1,800", "1|" + lap1}));
  expectOneAccount(1, {lap1, "1,800", "1,600", "1,500", "1,700\nTank leer", "1,450\nTank leer"});
}

}  // namespace
