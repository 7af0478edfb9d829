/*
 * Checks the fixed column layouts of the two grids, the main one and the gap display.
 * InitGridLayouts fills both global records, and each test then reads one of them through a
 * reference. Because the records outlive a test, the fixture resets them on both sides.
 */
#include <gtest/gtest.h>

#include "core/paths.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "testsupport.h"

class ScreenLayoutTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    ResetGridLayouts();
  }
  void TearDown() override {
    SetProgramFolder(QString());
    ResetGridLayouts();
    TalmekoTest::TearDown();
  }
};

TEST_F(ScreenLayoutTest, GridColumnsAreFixedWithTheirCaptionsClassesAndScales) {
  InitGridLayouts();
  const GridColumnsRecord& g = gGridColumns;
  struct Col {
    int16_t number;
    const char* caption;
    int32_t cls;
    int16_t scale;
  };
  // Rows stand in column order, so the loop can demand that each column number equals its row
  // index. Two columns sharing a number, or a swapped pair, would fail there.
  const Col expected[] = {
      {g.iColLane, "Spur", 1, 80},
      {g.iColName, "Name", 0, 50},
      {g.iColCar, "Auto", 0, 40},
      {g.iColLaps, "Runden", 2, 70},
      {g.iColTotalTime, "Gesamtzeit min:sec.", 2, 25},
      {g.iColLastLap, "", 2, 25},
      {g.iColLapTimes, "Beste/Letzte Rundenzeit", 2, 25},
      {g.iColSpeed, "Ø km/h ", 2, 40},
      {g.iColTank, "Tank [%]", 2, 40},
      {g.iColTyres, "Reifen [%]", 2, 40},
      {g.iColTopSpeed, "Topspeed[km/h]", 2, 40},
      {g.iColTotalLaps, "gesamt Runden", 2, 60},
  };
  // The last column is an index, not a count: 11 means 12 columns. The sizes are asserted before
  // the loop because it indexes these lists.
  ASSERT_EQ(g.iLastColumn, 11);
  ASSERT_EQ(g.aCaption.size(), 12u);
  ASSERT_EQ(g.aColumnFontSize.size(), 12u);
  ASSERT_EQ(g.aColumnFontName.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].number, i);
    EXPECT_EQ(g.aCaption[i], QString::fromUtf8(expected[i].caption));
    EXPECT_EQ(g.aColumnClass[i], expected[i].cls);
    EXPECT_EQ(g.aFontScale[i], expected[i].scale);
    EXPECT_EQ(g.aColumnFontSize[i], 0);
    EXPECT_EQ(g.aColumnFontName[i], "");
  }
}

TEST_F(ScreenLayoutTest, GapColumnsEndWithTheNameColumnAtOneAndAnEmptyThirdColumn) {
  InitGridLayouts();
  const GridColumnsRecord& g = gGapColumns;
  EXPECT_EQ(g.iLastColumn, 2);
  EXPECT_EQ(g.iColName, 1);
  EXPECT_EQ(g.iColLane + g.iColCar + g.iColLaps + g.iColTotalLaps, 0);
  ASSERT_EQ(g.aCaption.size(), 3u);
  EXPECT_EQ(g.aCaption[0], "POS");
  EXPECT_EQ(g.aCaption[1], "POS  - GAP Anzeige -");
  EXPECT_EQ(g.aCaption[2], "");
  EXPECT_EQ(g.aColumnClass, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(g.aFontScale, (std::vector<int16_t>{50, 50, 0}));
  // Unlike the main grid, which holds 12 zero sizes and 12 empty names, this record has no font
  // entries at all, so code that handles both must check the size before indexing.
  EXPECT_TRUE(g.aColumnFontSize.empty());
  EXPECT_TRUE(g.aColumnFontName.empty());
}
