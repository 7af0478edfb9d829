/*
 * Drives the chart model's free functions directly, without a chart view, and reads the outcome
 * from the model's fields. Each test begins with a new model set up for four series and ten rows,
 * both counted from 1. The tag holds the running maximum as text from one added lap to the next,
 * so the order of calls within a test decides the expected axis.
 */
#include <gtest/gtest.h>

#include "race/lanes.h"
#include "screen/chartmodel.h"
#include "tests/screen/printers.h"
#include "testsupport.h"

namespace {

class ChartModelTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    MSChartIni(m, 4, 10, 10, 3);
  }
  ChartModel m;
};

TEST_F(ChartModelTest, SetUpBeforeAnyLap) {
  EXPECT_EQ(m.rows, 10);
  EXPECT_EQ(m.columns, 4);
  EXPECT_EQ(m.rowLabels[10], "10");
  EXPECT_EQ(m.data[1][3], "0") << "lap 1 of each series starts at 0";
  EXPECT_EQ(m.yMax, 0) << "the running maximum 0 asks for an axis of 0";
  EXPECT_EQ(m.yTitle, "Zeit [s]");
  EXPECT_FALSE(m.xTitleVisible);
  EXPECT_EQ(m.backdrop, 0x808080);
  EXPECT_TRUE(m.legendVisible);
}

TEST_F(ChartModelTest, AutomaticScalingSequence) {
  struct Step {
    double lap;
    const char* tag;
    double yMax;
    // 12.3 + 0.5 rounds to 13, which is odd, so the axis ends at 14 with 28 half-second divisions;
    // 12.9 gives 13 again.
    int divisions;
  } steps[] = {{12.3, "13", 14, 28}, {12.9, "13", 14, 28}, {14.2, "15", 16, 32}};
  int row = 2;
  for (const Step& s : steps) {
    MSChartAddValue(m, 1, row++, s.lap, true, 0);
    EXPECT_EQ(m.tag, s.tag) << s.lap;
    EXPECT_EQ(m.yMax, s.yMax) << s.lap;
    EXPECT_EQ(m.divisions, s.divisions) << s.lap;
  }
  EXPECT_EQ(m.data[2][1], "12,3");
  // A new race keeps the maximum.
  MSChartIni(m, 4, 10, 10, 3);
  EXPECT_EQ(m.tag, "15");
  EXPECT_EQ(m.yMax, 16);
  MSChartAddValue(m, 2, 2, 9, true, 0);
  EXPECT_EQ(m.yMax, 16) << "never lowered";

  // A new model is needed because m still holds 16. 8.0 + 0.5 is a tie that rounds to the even 8,
  // so nothing is added.
  ChartModel fresh;
  MSChartIni(fresh, 2, 10, 10, 3);
  MSChartAddValue(fresh, 1, 2, 8.0, true, 0);
  EXPECT_EQ(fresh.tag, "8");
  EXPECT_EQ(fresh.yMax, 8);
  EXPECT_EQ(fresh.divisions, 16);
}

TEST_F(ChartModelTest, FixedMaxima) {
  struct Case {
    double fixed, yMax;
    int divisions;
  } cases[] = {{12, 12, 12},     {13, 14, 14},     {12.5, 12.5, 12},
               {13.5, 13.5, 14}, {11.5, 11.5, 12}, {12.6, 13.6, 14}};
  for (const Case& c : cases) {
    MSChartAddValue(m, 1, 3, 20, false, c.fixed);
    EXPECT_EQ(m.yMax, c.yMax) << c.fixed;
    EXPECT_EQ(m.divisions, c.divisions) << c.fixed;
    EXPECT_FALSE(m.autoScale);
  }
  EXPECT_EQ(m.tag, "") << "fixed scaling leaves the running maximum";
}

TEST_F(ChartModelTest, RowsAndColumns) {
  MSChartAddValue(m, 1, 0, 5, true, 0);
  EXPECT_EQ(m.rows, 10) << "lap 0 adds no point";
  MSChartAddValue(m, 2, 14, 7.5, true, 0);
  EXPECT_EQ(m.rows, 14);
  EXPECT_EQ(m.rowLabels[14], "14");
  EXPECT_EQ(m.rowLabels[12], "") << "only the new last row is labelled";
  EXPECT_TRUE(m.hasValue(14, 2));
  EXPECT_FALSE(m.hasValue(13, 2));
  EXPECT_DOUBLE_EQ(m.value(14, 2), 7.5);
  MSChartAddValue(m, 9, 3, 7.5, true, 0);  // no such series: logged, nothing changes
  EXPECT_EQ(m.columns, 4);
  EXPECT_TRUE(EvenNumber(0));
  EXPECT_TRUE(EvenNumber(-2));
  EXPECT_FALSE(EvenNumber(7));
}

TEST_F(ChartModelTest, TypeMarkersNamesAndColours) {
  // Set before the type changes, since the markers take their colours from the lanes at that
  // moment.
  gLanes[1].lBackColor = 0xFF;
  gLanes[2].lBackColor = 0xFF00;
  MSChartType(m, 9);
  EXPECT_EQ(m.chartType, 9);
  EXPECT_TRUE(m.markers[1]);
  EXPECT_EQ(m.markerColor[2], 0xFF00);
  MSChartType(m, 3);
  EXPECT_FALSE(m.markers[1]);
  MSChartSetName_Color(m, 2, "Ben", 0xFF00);
  EXPECT_EQ(m.seriesName[2], "Ben");
  EXPECT_EQ(m.seriesColor[2], 0xFF00);
  MSChartSetName_Color(m, 5, "Nobody", 1);  // beyond the columns: nothing
  // Four series plus the unused index 0.
  EXPECT_EQ(m.seriesName.size(), 5u);
}

}  // namespace
