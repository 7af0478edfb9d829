// What the lane panels show belongs to the lane's driver and to one lap: the last lap shown
// with its own speed after penalty laps, no figures of another driver after a lane change
// between races, and a full tank before the first race.
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/state.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

class LaneFiguresTest : public ScreenTest {
 protected:
  void twoLaneRace(int laps) {
    setUpRace(2, laps);
    Live().iDisplayType = 0;
    Live().bPausePanel = true;
    Live().bPauseStartLight = false;
    raceScreen();
  }
  // Penalty laps for the first driver listed on the pause panel, within a pause.
  void penaltyForLane1(const QString& laps) {
    PauseStart();
    MainModel().pausePanel.txtStrafe = laps;
    MainModel().pausePanel.lstDriverChecked = {true, false};
    cmdStrafe_Click();
    PauseStopp();
  }
};

// Lane 1's lap 1 is slow, its lap 2 fast; a penalty lap takes lap 2 away. "Letzte Runde" then
// shows lap 1 again, exactly as it did right after lap 1: its time with its speed, not lap 2's.
// The faster last lap (dark blue) is then lane 2's 5 s lap.
TEST_F(LaneFiguresTest, PenaltyLapsLeaveTheLastCountedLapWithItsOwnSpeed) {
  twoLaneRace(10);
  TwoLaneScreen* t = main->twoLane();
  const auto colour = [t](int lane) {
    return t->lblLRunde[lane]->palette().color(QPalette::WindowText);
  };
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(6.565, 1);
  const QString afterLap1 = t->lblLRunde[1]->text();
  ASSERT_TRUE(afterLap1.contains("min:sec. | ")) << afterLap1.toStdString();
  crossAfter(1.0, 2);
  crossAfter(1.0, 1);  // lane 1's lap 2: 2 s
  crossAfter(4.0, 2);  // lane 2's lap 2: 5 s
  ASSERT_NE(t->lblLRunde[1]->text(), afterLap1);
  ASSERT_EQ(colour(1), QColor(0, 0, 128));
  penaltyForLane1("1");
  ASSERT_EQ(gLanes[1].iLaps, 1);
  EXPECT_EQ(t->lblLRunde[1]->text(), afterLap1);
  EXPECT_EQ(colour(1), QColor(Qt::black));
  EXPECT_EQ(colour(2), QColor(0, 0, 128));
}

// A lap race driven to its end, then F4 between races: only the names change lanes, so the
// race's times, laps, place pictures and lap lists leave the panels instead of standing under
// the other driver.
TEST_F(LaneFiguresTest, LaneChangeBetweenRacesTakesTheLastRaceOffThePanels) {
  twoLaneRace(1);
  TwoLaneScreen* t = main->twoLane();
  startAndRelease();
  const QString emptyTotal = t->lblGesZeit[1]->text();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(5.0, 1);
  crossAfter(1.0, 2);
  ASSERT_FALSE(Live().bRaceReleased) << "the race ends with the second finisher";
  ASSERT_TRUE(t->picDriver[1]->isVisible());
  ASSERT_NE(t->lblGesZeit[1]->text(), emptyTotal);

  QTest::keyClick(main.get(), Qt::Key_F4);
  EXPECT_EQ(gLanes[1].sDriverName, "Ben");
  EXPECT_EQ(t->Cmd[1]->text(), "Ben");
  for (int lane : {1, 2}) {
    SCOPED_TRACE(lane);
    EXPECT_EQ(t->lblGesZeit[lane]->text(), emptyTotal);
    EXPECT_FALSE(t->lblLRunde[lane]->text().contains("min:sec."));
    EXPECT_FALSE(t->picDriver[lane]->isVisible());
    EXPECT_FALSE(MainModel().picDriver[static_cast<size_t>(lane)].bVisible);
    EXPECT_LE(t->Grid[lane]->rowCount(), 2);
    EXPECT_FALSE(t->Grid[lane]->item(1, 0) && !t->Grid[lane]->item(1, 0)->text().isEmpty());
    EXPECT_EQ(gLanes[lane].iLaps, 0);
  }
}

// Before the first race, with refuelling on, the grid's tank column shows a full tank, as the
// two-lane screen's bar does.
TEST_F(LaneFiguresTest, TheTankColumnIsFullBeforeTheFirstRace) {
  setUpRace(3, 10);
  PitStopSettingsRecord& p = Live().tPitStop;
  p.bPitStopHardware = true;
  p.bRefuel = true;
  p.bTyreChange = true;
  window();
  CmdF_Click(1);  // the options closed with pit stops on
  for (int lane = 1; lane <= 3; ++lane) {
    SCOPED_TRACE(lane);
    EXPECT_EQ(cellText(lane, gGridColumns.iColTank), "100");
    EXPECT_EQ(cellText(lane, gGridColumns.iColTyres), "100");
  }
}

}  // namespace
