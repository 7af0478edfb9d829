// In a group race each driver keeps his colour through the runs, on the grid, the gap panel and
// the chart; when the group race is over the lanes have their own colours again.
#include <QMap>
#include <QTableWidget>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/buttons.h"
#include "race/grouprace.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/stop.h"
#include "race/modes.h"
#include "screen/chartmodel.h"
#include "tests/screen/screentest.h"

namespace {

QColor ToColour(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class GroupColoursTest : public ScreenTest {
 protected:
  // Every lane drives the race's laps, lane k a little slower than lane k-1.
  void driveRun() {
    for (int i = 1; i <= LaneCount(); ++i) crossAfter(0.1, i);
    for (int lap = 1; lap <= Live().iRaceLaps; ++lap)
      for (int i = 1; i <= LaneCount(); ++i) crossAfter(4.0 + 0.1 * i, i);
  }
  QColor nameCell(int lane) {
    return main->GridMore()->item(lane, gGridColumns.iColName)->background().color();
  }
  // The place cell of the gap panel that shows lane `lane`'s driver.
  QColor gapPlace(int lane) {
    return main->GridGAPMore()->item(gLanes[lane].iPlace, 0)->background().color();
  }
  // Each driver's colour, and that the whole screen shows it on his lane.
  void expectColours(const QMap<QString, int32_t>& colourOf, const char* when) {
    SCOPED_TRACE(when);
    const ChartModel& chart = main->chartModel();
    for (int i = 1; i <= LaneCount(); ++i) {
      const QString name = gLanes[i].sDriverName;
      SCOPED_TRACE(name.toStdString());
      const QColor want = ToColour(colourOf.value(name));
      EXPECT_EQ(ToColour(gLanes[i].lBackColor), want);
      EXPECT_EQ(nameCell(i), want) << "grid";
      EXPECT_EQ(ToColour(chart.seriesColor[static_cast<size_t>(i)]), want) << "chart";
      EXPECT_EQ(chart.seriesName[static_cast<size_t>(i)], name) << "legend";
      if (gLanes[i].iPlace > 0) {
        EXPECT_EQ(gapPlace(i), want) << "gap panel";
      }
    }
  }
};

TEST_F(GroupColoursTest, DriversKeepTheirColoursAndTheLanesGetTheirsBack) {
  setUpRace(3, 2);
  Live().iRaceMode = kModeGroupRace;
  Live().bLapChart = true;
  window();
  QMap<QString, int32_t> colourOf, laneColour;
  for (int i = 1; i <= 3; ++i) {
    colourOf[gLanes[i].sDriverName] = gLanes[i].lBackColor;
    laneColour[QString::number(i)] = gLanes[i].lBackColor;
  }
  ASSERT_EQ(colourOf.size(), 3);
  ASSERT_NE(colourOf.value("Anna"), colourOf.value("Ben"));
  expectColours(colourOf, "before the first run");

  QString gapLeader;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    startAndRelease();
    expectColours(colourOf, "at the run's start");
    driveRun();
    ASSERT_FALSE(Live().bRaceReleased) << "the run ended by itself";
    gapLeader = main->GridGAPMore()->item(1, 1)->text();
    if (run < 3) {
      ASSERT_EQ(Live().iGroupRunsLeft, 3 - run);
      ASSERT_EQ(gLanes[1].sDriverName, run == 1 ? "Ben" : "Cleo") << "the drivers rotated";
      expectColours(colourOf, "after the rotation");
      // Folding and unfolding the chart saves the display settings: the lanes' own colours.
      main->DiagrammDisplay(false, false);
      main->DiagrammDisplay(false, false);
      expectColours(colourOf, "after a save");
    }
  }
  ASSERT_EQ(Live().iGroupRunsLeft, 0) << "the group race is over";
  EXPECT_EQ(main->GridGAPMore()->item(1, 1)->text(), gapLeader) << "the results stay";
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(ToColour(gLanes[i].lBackColor), ToColour(laneColour.value(QString::number(i)))) << i;
    EXPECT_EQ(nameCell(i), ToColour(laneColour.value(QString::number(i)))) << i;
    EXPECT_EQ(gapPlace(i), ToColour(laneColour.value(QString::number(i)))) << i;
    EXPECT_EQ(ToColour(main->chartModel().seriesColor[static_cast<size_t>(i)]),
              ToColour(laneColour.value(QString::number(i))))
        << i;
  }
}

// Outside a group race a rebuild gives every lane its own colour, as before.
TEST_F(GroupColoursTest, ARebuildOutsideAGroupRaceGivesTheLanesTheirColours) {
  setUpRace(2, 2);
  window();
  const int32_t own1 = gLanes[1].lBackColor, own2 = gLanes[2].lBackColor;
  std::swap(gLanes[1], gLanes[2]);
  main->IntGridMorePlayer();
  EXPECT_EQ(gLanes[1].lBackColor, own1);
  EXPECT_EQ(gLanes[2].lBackColor, own2);
}

// A lane change in a pause of a normal race moves whole records: each driver takes his colours,
// his tank and tyres (in their racing colours) and his top speed to his new lane; the next
// Start gives the lanes their own colours again.
TEST_F(GroupColoursTest, ALaneChangeInAPauseTakesColoursAndPitFiguresAlong) {
  setUpRace(2, 20);
  PitStopSettingsRecord& p = Live().tPitStop;
  p.bPitStopHardware = true;
  p.bRefuel = true;
  p.bTyreChange = true;
  p.bPitStopsActive = true;
  p.bTopSpeed = true;
  window();
  const int32_t own1 = gLanes[1].lBackColor, own2 = gLanes[2].lBackColor;
  ASSERT_NE(own1, own2);
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  gLanes[1].dTankPercent = 40;
  gLanes[2].dTankPercent = 80;
  gLanes[1].dTopSpeed = 101.4;
  auto tank = [this](int lane) { return main->GridMore()->item(lane, gGridColumns.iColTank); };
  const QColor racingFore = tank(1)->foreground().color();
  ASSERT_EQ(racingFore, QColor(Qt::blue));
  PauseStart();
  ASSERT_TRUE(MainModel().CmdF[3].bEnabled);
  CmdF_Click(3);
  ASSERT_EQ(gLanes[1].sDriverName, "Ben");
  EXPECT_EQ(nameCell(1), ToColour(own2)) << "Ben's colour on lane 1";
  EXPECT_EQ(nameCell(2), ToColour(own1));
  EXPECT_EQ(tank(1)->text(), "80");
  EXPECT_EQ(tank(2)->text(), "40");
  EXPECT_EQ(tank(1)->foreground().color(), racingFore);
  EXPECT_EQ(main->GridMore()->item(2, gGridColumns.iColTopSpeed)->text(), "101 km/h");
  PauseStopp();
  crossAfter(4.0, 1);
  EXPECT_EQ(nameCell(1), ToColour(own2)) << "through the race";
  EXPECT_EQ(tank(1)->foreground().color(), racingFore);
  RennenStopp(true);
  startAndRelease();
  EXPECT_EQ(nameCell(1), ToColour(own1)) << "the next race: the lane's own colour";
  RennenStopp(true);
}

}  // namespace
