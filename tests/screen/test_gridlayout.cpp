#include <gtest/gtest.h>

#include "core/screenlayout.h"
#include "screen/gridlayout.h"
#include "tests/screen/printers.h"

using namespace gridlayout;

namespace {

class GridLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { InitGridLayouts(); }
  void TearDown() override { ResetGridLayouts(); }
  const GridColumnsRecord& g() const { return gGridColumns; }
};

// The worked example: a grid 4365 twips high under a header row of 240 twips.
TEST_F(GridLayoutTest, SizingOfTheWorkedExample) {
  const double r = FontRatio(240);
  struct Case {
    int active;
    int32_t height;
    // lane, name, car, laps, total time, speed, total laps
    int16_t sizes[7];
  };
  const Case cases[] = {
      {4, 941, {44, 27, 22, 38, 14, 22, 33}},
      {2, 1882, {44, 27, 22, 38, 14, 22, 33}},  // 1882.5 rounds to the even 1882, sizes halved
      {1, 3765, {48, 48, 88, 48, 55, 88, 48}},  // above 100 becomes 48
  };
  const int cols[7] = {g().iColLane,      g().iColName,  g().iColCar,      g().iColLaps,
                       g().iColTotalTime, g().iColSpeed, g().iColTotalLaps};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    const auto h = ResizeRowHeight(4365, c.active);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, c.height);
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(ResizeFontSize(*h, r, g().aFontScale[cols[k]], c.active), c.sizes[k]) << k;
    }
  }
  EXPECT_FALSE(ResizeRowHeight(4365, 0)) << "no active lane: no division";
}

TEST_F(GridLayoutTest, RebuildUsesAllLanesAndNoLimit) {
  const double r = FontRatio(240);
  EXPECT_EQ(RebuildRowHeight(4365, 4), 954);   // 953.75
  EXPECT_EQ(RebuildRowHeight(4365, 2), 1908);  // 1907.5 to the even neighbour
  EXPECT_EQ(RebuildRowHeight(4365, 1), 3815);
  EXPECT_FALSE(RebuildRowHeight(4365, 0));
  // One lane: 3815 x 14/240 x 80 % = 178, no limit in the rebuild.
  EXPECT_EQ(RebuildFontSize(3815, r, 80, 1), 178);
  // Exactly two lanes halve, three do not.
  EXPECT_EQ(RebuildFontSize(1908, r, 80, 2), 45);
  EXPECT_EQ(RebuildFontSize(1908, r, 80, 3), 89);
}

TEST_F(GridLayoutTest, LimitsAndTheHalving) {
  // r = 1 and scale 100 make the size the row height.
  EXPECT_EQ(ResizeFontSize(100, 1, 100, 3), 100);
  EXPECT_EQ(ResizeFontSize(101, 1, 100, 3), 48);
  EXPECT_EQ(ResizeFontSize(100, 0.5 / 0.5, 100, 1), 100);
  // At exactly two active lanes the size is halved, also from above 100, without the limit.
  EXPECT_EQ(ResizeFontSize(300, 1, 100, 2), 150);
  EXPECT_EQ(ResizeFontSize(201, 1, 100, 2), 100);  // 100.5 to the even 100
  // A grid lower than the reserve gives sizes of 1, never 0 or less.
  const auto low = ResizeRowHeight(500, 2);
  ASSERT_TRUE(low);
  EXPECT_EQ(*low, -50);
  EXPECT_EQ(ResizeFontSize(*low, FontRatio(240), 80, 2), 1);
  EXPECT_EQ(RebuildFontSize(0, FontRatio(240), 80, 4), 1);
  EXPECT_EQ(FontRatio(0), 0);
}

TEST_F(GridLayoutTest, CellFontsByClassAndColumn) {
  GridColumnsRecord rec = g();
  EXPECT_EQ(SizedCellFont(rec, rec.iColLaps, 30, true).family, "LCDfont");
  EXPECT_EQ(SizedCellFont(rec, rec.iColLane, 30, true).family, "Arial");
  EXPECT_EQ(SizedCellFont(rec, rec.iColName, 30, true).family, "Arial");
  rec.aClassFontName = {"Verdana", "Courier", "Mono"};
  rec.aClassFontSize = {11, 12, 0};
  rec.aColumnFontName[rec.iColName] = "Times";
  rec.aColumnFontSize[rec.iColName] = 20;
  rec.aColumnFontName[rec.iColCar] = "Times";  // a face without a size has no effect
  struct Case {
    int col;
    bool autoSize;
    const char* family;
    int16_t size;
  } cases[] = {
      {rec.iColLane, true, "Courier", 30},  // automatic: the class face, the computed size
      {rec.iColName, true, "Verdana", 30},  // automatic: the column's own choice is not used
      {rec.iColLane, false, "Courier", 12},
      {rec.iColName, false, "Times", 20},
      {rec.iColCar, false, "Verdana", 11},
      {rec.iColLaps, false, "Mono", 30},  // a class size never chosen (0) keeps the computed one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    const CellFont f = SizedCellFont(rec, c.col, 30, c.autoSize);
    EXPECT_EQ(f.family, c.family);
    EXPECT_EQ(f.size, c.size);
  }
}

TEST_F(GridLayoutTest, LaneHeaderByCarIdRule) {
  struct Case {
    int16_t sensor, usb;
    const char* caption;
  } cases[] = {{0, 0, "Spur"}, {0, 1, "Auto ID"}, {0, 2, "Auto ID"}, {0, 3, "Auto ID"},
               {0, 4, "Spur"}, {2, 0, "Auto ID"}, {5, 0, "Auto ID"}, {5, 4, "Auto ID"}};
  for (const Case& c : cases) {
    EXPECT_EQ(LaneColumnHeader(c.sensor, c.usb), c.caption) << c.sensor << "/" << c.usb;
  }
  EXPECT_EQ(g().aCaption[g().iColLane], "Spur") << "the stored caption stays";
}

TEST_F(GridLayoutTest, WidthRules) {
  const int n = g().iLastColumn + 1;
  std::vector<int> restored(static_cast<size_t>(n), 0);  // the user narrowed every column to 0
  restored[g().iColTank] = 700;
  ColumnFlags none;
  auto w = RebuildColumnWidths(restored, g(), none);
  EXPECT_EQ(w[g().iColTotalTime], 1005);
  EXPECT_EQ(w[g().iColSpeed], 1005);
  for (int c : {g().iColName, g().iColCar, g().iColLane, g().iColLaps, g().iColLapTimes}) {
    EXPECT_EQ(w[c], 0) << c;
  }
  EXPECT_EQ(w[g().iColTank], 0) << "no pit hardware";
  EXPECT_EQ(w[g().iColTotalLaps], 0);
  EXPECT_EQ(w[g().iColLastLap], 0);

  ColumnFlags features{false, true, true, true, 4};
  w = RebuildColumnWidths(restored, g(), features);
  EXPECT_EQ(w[g().iColTank], 0) << "refuelling without pit hardware stays hidden";
  EXPECT_EQ(w[g().iColTotalLaps], 1500) << "competition";
  features.bPitStopHardware = true;
  w = RebuildColumnWidths(restored, g(), features);
  EXPECT_EQ(w[g().iColTank], 700) << "a saved width of 20 or more stays";
  EXPECT_EQ(w[g().iColTyres], 1000);
  EXPECT_EQ(w[g().iColTopSpeed], 1000);

  std::vector<int> saved(static_cast<size_t>(n), 1000);
  saved[g().iColLastLap] = 900;
  // The tank update leaves the tyre column at its saved width.
  w = TankColumnWidths(saved, g(), ColumnFlags{});
  EXPECT_EQ(w[g().iColTank], 0);
  EXPECT_EQ(w[g().iColTyres], 1000);
  EXPECT_EQ(w[g().iColLastLap], 0);
}

TEST_F(GridLayoutTest, GapGridNumbers) {
  // H = 3000: 3000 - 60 - 240 = 2700 over 4 places.
  EXPECT_EQ(GapRowHeight(3000, 240, 4), 675);
  EXPECT_FALSE(GapRowHeight(3000, 240, 0));
  EXPECT_EQ(GapPlaceFontSize(675, 8.25 / 240, 50), 12);  // 11.6
  EXPECT_EQ(GapTextFontSize(675, 8.25 / 240, 50), 6);    // 5.8
  EXPECT_EQ(GapColumnWidths(2505), std::make_pair(451, 1804));
  EXPECT_EQ(GapColumnWidths(0), std::make_pair(0, 0));
}

}  // namespace
