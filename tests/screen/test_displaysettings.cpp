/*
 * Checks that lane colours, grid fonts, chart type and display ticks survive a trip through the
 * user's stored settings, and that the main window paints the lane colours readably. The first
 * test runs as one sequence over the same store and the globals gLanes, gGridColumns and Live():
 * load with nothing stored, save, reload, load bad values, then reset. Each stage starts from what
 * the one before left, so its steps can't be reordered. The other two tests read colours from the
 * grid's items instead of the store.
 */
#include <QDir>
#include <QFile>
#include <QTableWidget>

#include "core/paths.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/userstore.h"
#include "race/lanes.h"
#include "screen/displaysettings.h"
#include "tests/screen/screentest.h"

namespace {

class DisplaySettingsTest : public ScreenTest {
 protected:
  // Counts occurrences of the word in the error log, not lines; a log that can't be opened counts
  // as 0.
  int logLines() {
    QFile log(QDir(dataFolder()).filePath("talmeko-error.txt"));
    return log.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(log.readAll()).count("ParameterLaden")
               : 0;
  }
  // The marker "<fehlt>" tells a key that was never written from one stored with an empty text.
  QString stored(const QString& section, const QString& key) {
    return GetUserSetting(ProgramFileName(), section, key, "<fehlt>");
  }
};

TEST_F(DisplaySettingsTest, FirstStartRoundTripResetAndLanesKept) {
  setUpRace(4);
  gGridColumns.aClassFontSize = {9, 10, 11};
  // All ticks start false, so the true values below can only come from the load.
  DisplayTicks t{false, false, false};
  LoadDisplaySettings(false, t);
  EXPECT_TRUE(t.autoSize);
  EXPECT_TRUE(t.graph);
  EXPECT_TRUE(t.gap);
  EXPECT_EQ(Live().iChartType, 3);
  // Colours hold red in the lowest byte, so 0xFF0000 is blue and 0x0000FF red.
  EXPECT_EQ(gLanes[1].lBackColor, 0xFF0000);
  EXPECT_EQ(gLanes[2].lForeColor, 0x0000FF);
  EXPECT_EQ(gLanes[7].lBackColor, 0xFFFFFF);
  EXPECT_EQ(gGridColumns.aClassFontSize[1], 10) << "missing sizes are left";
  // Nothing stored yet is no failed conversion, however often the grid is built before the
  // first save.
  EXPECT_TRUE(LoadDisplaySettings(false, t));
  EXPECT_EQ(logLines(), 0);

  // Round trip.
  gLanes[2].lBackColor = 0x123456;
  gGridColumns.aClassFontName[2] = "Courier";
  gGridColumns.aClassFontSize[2] = 30;
  gGridColumns.aColumnFontSize[1] = 22;
  gGridColumns.aColumnFontName[1] = "Times";
  Live().iChartType = 9;
  SaveUserSetting(ProgramFileName(), "BackColor", "Spur6", "255");  // a lane above the count
  SaveDisplaySettings({false, true, false});
  // Colours are stored as decimal text: 0x123456 becomes "1193046".
  EXPECT_EQ(stored("BackColor", "Spur2"), QString::number(0x123456));
  EXPECT_EQ(stored("FontColor", "Name4"), QString::number(0x00FFFF));
  EXPECT_EQ(stored("BackColor", "Spur5"), "<fehlt>") << "only lanes 1..4 are written";
  EXPECT_EQ(stored("BackColor", "Spur6"), "255") << "lanes above the count keep theirs";
  EXPECT_EQ(stored("FontSize", "Auto"), "False");
  EXPECT_EQ(stored("Display", "GAP"), "False");
  EXPECT_EQ(stored("COL1", "FontName"), "Times");
  // Memory is changed after the save so that the reload has to bring the values back from the
  // store.
  gLanes[2].lBackColor = 0;
  gGridColumns.aClassFontName[2].clear();
  Live().iChartType = 3;
  DisplayTicks back;
  EXPECT_TRUE(LoadDisplaySettings(false, back));
  EXPECT_EQ(gLanes[2].lBackColor, 0x123456);
  EXPECT_EQ(gGridColumns.aClassFontName[2], "Courier");
  EXPECT_EQ(gGridColumns.aClassFontSize[2], 30);
  EXPECT_EQ(gGridColumns.aColumnFontSize[1], 22);
  EXPECT_EQ(Live().iChartType, 9);
  EXPECT_FALSE(back.autoSize);
  EXPECT_TRUE(back.graph);
  EXPECT_FALSE(back.gap);

  // A stored size or chart type that is no whole number is left and logged once per load.
  SaveUserSetting(ProgramFileName(), "FontSize", "Zahl", "gross");
  SaveUserSetting(ProgramFileName(), "COL3", "FontSize", "7,5");
  SaveUserSetting(ProgramFileName(), "Chart", "Type", "Balken");
  gGridColumns.aClassFontSize[1] = 12;
  gGridColumns.aColumnFontSize[3] = 4;
  EXPECT_FALSE(LoadDisplaySettings(false, back));
  EXPECT_EQ(gGridColumns.aClassFontSize[1], 12);
  EXPECT_EQ(gGridColumns.aColumnFontSize[3], 4);
  // The two sizes keep what memory held, but the chart type, 9 before this load, becomes 3.
  EXPECT_EQ(Live().iChartType, 3);
  EXPECT_EQ(logLines(), 1);
  // Saving replaces the three unreadable texts with the values now in memory, so the next load
  // succeeds and the log count stays at 1.
  SaveDisplaySettings(back);
  EXPECT_TRUE(LoadDisplaySettings(false, back)) << "what the program saves reads back";
  EXPECT_EQ(logLines(), 1);

  // A colour that is no number reads as black.
  SaveUserSetting(ProgramFileName(), "FontColor", "Name3", "rot");
  LoadDisplaySettings(false, back);
  EXPECT_EQ(gLanes[3].lForeColor, 0);

  // The reset: colours, fonts, automatic size and type 3, not the class sizes nor the toggles.
  LoadDisplaySettings(true, back);
  EXPECT_EQ(gLanes[2].lBackColor, 0x00FF00);
  EXPECT_EQ(gGridColumns.aClassFontName[2], "");
  EXPECT_EQ(gGridColumns.aClassFontSize[2], 30);
  EXPECT_EQ(gGridColumns.aColumnFontSize[1], 0);
  EXPECT_TRUE(back.autoSize);
  EXPECT_FALSE(back.gap);
  EXPECT_EQ(Live().iChartType, 3);
}

TEST_F(DisplaySettingsTest, TheWindowPaintsTheLaneColours) {
  setUpRace(3);
  window();
  // Row 0 holds the captions, so a lane's number is also its row.
  const QTableWidgetItem* lane = main->GridMore()->item(2, gGridColumns.iColLane);
  EXPECT_EQ(lane->background().color(), QColor(0, 255, 0));
  EXPECT_EQ(lane->foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(main->GridMore()->item(2, gGridColumns.iColCar)->background().color(),
            QColor(0, 0, 255));
}

TEST_F(DisplaySettingsTest, BuiltInTextColoursThatCannotBeReadGiveWayToBlackOrWhite) {
  // Black against white gives (1 + 0.05) / (0 + 0.05) = 21, the highest contrast possible.
  EXPECT_NEAR(ContrastRatio(0, 0xFFFFFF), 21.0, 1e-9);
  setUpRace(8);
  window();
  // Reads the colour as painted, which may differ from the one in gLanes.
  auto fore = [this](int lane) {
    return main->GridMore()->item(lane, gGridColumns.iColName)->foreground().color();
  };
  EXPECT_EQ(fore(1), QColor(Qt::yellow)) << "yellow on blue reads well";
  EXPECT_EQ(fore(2), QColor(Qt::red));
  EXPECT_EQ(fore(5), QColor(Qt::black)) << "not yellow on cyan";
  EXPECT_EQ(fore(8), QColor(Qt::white)) << "not red on blue";
  EXPECT_EQ(main->GridMore()->item(5, gGridColumns.iColLane)->foreground().color(),
            QColor(Qt::black));
  // The lane record keeps its colour; a colour the user chose is shown as chosen.
  EXPECT_EQ(gLanes[5].lForeColor, 0x00FFFF);
  // One step away from the built-in 0x00FFFF, so it counts as the user's choice and stays, though
  // it is just as hard to read on cyan.
  main->MorePlayerFarbeSetzen(5, 0x00FFFE, 1);
  EXPECT_EQ(fore(5), QColor(0xFE, 0xFF, 0));
}

}  // namespace
