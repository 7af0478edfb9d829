/*
 * Checks how naming a driver or a car and switching a lane on or off reach the lane data, the main
 * window model and the calls relayed to the screen. Cases call a roster function, then compare
 * lane fields, grid cells and the order of calls in the fake log. The display type matters: with
 * type 0 a new name relays nothing, while the grid screen also updates its cells, chart and
 * pictures.
 */
#include <gtest/gtest.h>

#include "core/screenlayout.h"
#include "race/model.h"
#include "race/roster.h"
#include "tests/race/racetest.h"

namespace {

class RosterTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(4);
    // A different colour per lane lets the chart entry prove whose colour was passed: lane 2 must
    // give 1002.
    for (int i = 1; i <= kMaxLanes; ++i) lane(i).lBackColor = 1000 + i;
  }
  const CellState& cell(int row, int col) {
    return GridCell(static_cast<int16_t>(row), static_cast<int16_t>(col));
  }
};

TEST_F(RosterTest, TwoLaneScreenChangesTheLaneAndTheButtonOnly) {
  s().iDisplayType = 0;
  lane(1).iDriverTotalLaps = 17;
  // The 40 laps passed here are ignored on this screen; the total stays at 17.
  SetDriverName(1, "Zoe", 12, 40);
  EXPECT_EQ(lane(1).sDriverName, "Zoe");
  EXPECT_EQ(lane(1).lDriverIdNum, 12);
  EXPECT_EQ(MainModel().CmdCaption[1], "Zoe");
  EXPECT_EQ(lane(1).iDriverTotalLaps, 17);

  // The two-lane screen has no button for lane 3, and shows no car.
  SetDriverName(3, "Yann", 0);
  EXPECT_EQ(lane(3).sDriverName, "Yann");
  SetCarName(2, "Porsche", 7);
  EXPECT_EQ(lane(2).sCarName, "Porsche");
  EXPECT_EQ(lane(2).lCarIdNum, 7);

  EXPECT_TRUE(fakes.log.lines.isEmpty());
  EXPECT_TRUE(MainModel().GridMore.empty());
}

TEST_F(RosterTest, GridScreenShowsNameCarChartAndPictures) {
  SetDriverName(2, "Zoe", 12, 40);
  EXPECT_EQ(lane(2).sDriverName, "Zoe");
  EXPECT_EQ(lane(2).lDriverIdNum, 12);
  EXPECT_EQ(lane(2).iDriverTotalLaps, 40);
  EXPECT_EQ(cell(2, gGridColumns.iColName).sText, "Zoe");
  // The whole list is compared, so the order counts too: chart first, then the driver's picture.
  EXPECT_EQ(fakes.log.lines,
            (QStringList{"MSChartSetName_Color(2,Zoe,1002)", "FahrerBildZuweisung(2)"}));

  fakes.log.clear();
  SetCarName(3, "Ferrari", 5);
  EXPECT_EQ(lane(3).sCarName, "Ferrari");
  EXPECT_EQ(lane(3).lCarIdNum, 5);
  EXPECT_EQ(cell(3, gGridColumns.iColCar).sText, "Ferrari");
  EXPECT_EQ(fakes.log.lines, QStringList{"CarBildZuweisung(3)"});
}

TEST_F(RosterTest, GridScreenKeepsAtLeastZeroLapsInTheDriversTotal) {
  const struct {
    int16_t given;
    int16_t kept;
  } cases[] = {{25, 25}, {0, 0}, {-4, 0}};
  for (const auto& c : cases) {
    // 99 is put back before each call, so a total that was never written would show up as 99 and
    // not as 0.
    lane(1).iDriverTotalLaps = 99;
    SetDriverName(1, "Zoe", 0, c.given);
    EXPECT_EQ(lane(1).iDriverTotalLaps, c.kept) << c.given;
  }
  lane(1).iDriverTotalLaps = 99;
  SetDriverName(1, "Zoe", 0);  // no total given
  EXPECT_EQ(lane(1).iDriverTotalLaps, 0);
}

TEST_F(RosterTest, ANumberThatNamesNoLaneChangesNothing) {
  for (int16_t index : {0, -1, 9}) {
    SetDriverName(index, "Zoe", 1, 5);
    SetCarName(index, "Ferrari", 1);
  }
  // Slot 0 exists in the lane table, so a write through index 0 would land there without any
  // error.
  EXPECT_EQ(lane(0).sDriverName, "");
  EXPECT_TRUE(fakes.log.lines.isEmpty());
  EXPECT_TRUE(MainModel().GridMore.empty());
}

TEST_F(RosterTest, LaneSwitchTogglesOnBothScreens) {
  // The lane switch must lay out the player grid, the chart and the time grid in this order.
  const QStringList relays{"InitGridMorePlayerResize()", "InitChart()", "TimeGridResize_Set()"};
  for (int16_t displayType : {0, 1}) {
    SCOPED_TRACE(displayType);
    s().iDisplayType = displayType;
    // The menu's tick is the opposite of bInactive, so it starts ticked for a lane in use.
    MainModel().mnuAktivChecked[3] = true;
    fakes.log.clear();

    mnuAktiv_Click(3);
    EXPECT_TRUE(lane(3).bInactive);
    EXPECT_FALSE(MainModel().mnuAktivChecked[3]);
    EXPECT_TRUE(cell(3, gGridColumns.iColName).bStrikeThrough);
    EXPECT_TRUE(cell(3, gGridColumns.iColLane).bStrikeThrough);
    EXPECT_EQ(fakes.log.lines, relays);

    mnuAktiv_Click(3);
    EXPECT_FALSE(lane(3).bInactive);
    EXPECT_TRUE(MainModel().mnuAktivChecked[3]);
    EXPECT_FALSE(cell(3, gGridColumns.iColName).bStrikeThrough);
    EXPECT_FALSE(cell(3, gGridColumns.iColLane).bStrikeThrough);
    // The log is not cleared between the two clicks, so the three calls appear twice.
    EXPECT_EQ(fakes.log.lines, relays + relays);
    EXPECT_FALSE(lane(2).bInactive);
  }
}

// A lane switched off after a race loses its row; its place badge must not stay behind
// over the row that moves up into its place.
TEST_F(RosterTest, ADeactivatedLaneTakesItsPlaceBadgeAlong) {
  MainModel().PicPlatz[3].iPicture = 9;
  MainModel().PicPlatz[3].bVisible = true;
  MainModel().PicPlatz[2].bVisible = true;
  mnuAktiv_Click(3);
  EXPECT_FALSE(MainModel().PicPlatz[3].bVisible);
  EXPECT_TRUE(MainModel().PicPlatz[2].bVisible) << "the other lanes keep theirs";
  mnuAktiv_Click(3);
  EXPECT_FALSE(MainModel().PicPlatz[3].bVisible) << "back on, the badge waits for the next place";
}

TEST_F(RosterTest, LaneSwitchWithoutALaneOnlyLaysOutAgain) {
  for (int16_t index : {0, 9}) {
    fakes.log.clear();
    mnuAktiv_Click(index);
    // Even an index that names no lane runs the layout calls; only the toggle itself is skipped.
    EXPECT_EQ(fakes.log.lines,
              (QStringList{"InitGridMorePlayerResize()", "InitChart()", "TimeGridResize_Set()"}));
  }
  for (int i = 0; i <= kMaxLanes; ++i) EXPECT_FALSE(lane(i).bInactive) << i;
  EXPECT_TRUE(MainModel().GridMore.empty());
}

TEST_F(RosterTest, ADeactivatedLaneIsFinishedAndCountsNoLaps) {
  mnuAktiv_Click(2);
  startAndRelease();
  EXPECT_TRUE(lane(2).bFinished);
  // Neither crossing may start the lane: a finished lane ignores them, so no lap can follow.
  cross(2);
  crossAfter(5, 2);
  EXPECT_FALSE(lane(2).bStarted);
  EXPECT_EQ(lane(2).iLaps, 0);
}

}  // namespace
