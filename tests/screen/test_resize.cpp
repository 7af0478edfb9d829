#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include "core/lapround.h"
#include "core/paths.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "core/version.h"
#include "race/grouprace.h"
#include "race/model.h"
#include "race/pause.h"
#include "screen/resizer.h"
#include "tests/screen/screentest.h"

namespace {

using resizing::Switches;

// ---- the adaptation's switches ----

TEST(ResizeRules, FontsShrinkOnlyWellUnderTheDesignSizeAndMinimisingKeepsThem) {
  const QSize design(12000, 11000);
  struct Case {
    const char* what;
    int16_t state, last;
    QSize window;
    Switches before;
    Switches after;
  };
  const Case cases[] = {
      {"85 % high", 0, 0, {12000, 9350}, {false, false}, {true, true}},
      {"85 % wide", 0, 0, {10200, 11000}, {false, false}, {true, true}},
      {"95 %", 0, 0, {11400, 10450}, {false, true}, {true, false}},
      {"larger", 0, 2, {18000, 16000}, {false, true}, {true, false}},
      {"a tenth on top just reaches the design",
       0,
       0,
       {12000, 10000},
       {false, true},
       {true, false}},
      {"one twip less", 0, 0, {12000, 9999}, {false, false}, {true, true}},
      {"maximised keeps the font switch", 2, 0, {6000, 5000}, {false, false}, {true, false}},
      {"maximised keeps it on", 2, 0, {18000, 16000}, {false, true}, {true, true}},
      {"minimised", 1, 0, {1000, 500}, {true, false}, {false, false}},
      {"back from minimised changes nothing", 0, 1, {6000, 5000}, {false, false}, {false, false}},
      {"maximised from minimised", 2, 1, {18000, 16000}, {false, true}, {false, true}},
  };
  for (const Case& c : cases) {
    Switches s = c.before;
    resizing::AutoResize(c.state, c.last, c.window, design, s);
    EXPECT_EQ(s.includeContainers, c.after.includeContainers) << c.what;
    EXPECT_EQ(s.resizeFonts, c.after.resizeFonts) << c.what;
  }
  EXPECT_DOUBLE_EQ(resizing::FontScale({85, 200}, {100, 100}, true), 0.85);
  EXPECT_DOUBLE_EQ(resizing::FontScale({120, 130}, {100, 100}, true), 1.0);
  EXPECT_DOUBLE_EQ(resizing::FontScale({50, 50}, {100, 100}, false), 1.0);
  // Neighbours stay neighbours after scaling.
  const QRect a = resizing::ScaleRect({0, 0, 33, 10}, 1.37, 1.0);
  const QRect b = resizing::ScaleRect({33, 0, 40, 10}, 1.37, 1.0);
  EXPECT_EQ(a.right() + 1, b.left());
}

// ---- the main window ----

class ResizeTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setUpRace(4);
    Live().lMainDesignWidth = 12000;
    Live().lMainDesignHeight = 8595;
  }
  void load() {
    window();
    main->Form_Load();
    design = main->size();
  }
  void resizeTo(double fw, double fh) {
    main->resize(static_cast<int>(design.width() * fw), static_cast<int>(design.height() * fh));
    QApplication::processEvents();
  }
  void storePlacement(int widthTwips, int heightTwips) {
    auto s = OpenUserStore(version::kProductName);
    s->setValue(UserStoreKey("frmMain", "Width"), QString::number(widthTwips));
    s->setValue(UserStoreKey("frmMain", "Height"), QString::number(heightTwips));
    s->setValue(UserStoreKey("frmMain", "Top"), "0");
    s->setValue(UserStoreKey("frmMain", "Left"), "0");
  }
  QSize design;
};

TEST_F(ResizeTest, PlacementLargerThanTheScreenMaximisesSmallerThanTheDesignKeepsTheDesign) {
  const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
  storePlacement(PixelsToTwips(screen.width() + 200), PixelsToTwips(screen.height() + 200));
  window();
  main->Form_Load();
  EXPECT_TRUE(main->isMaximized());

  storePlacement(6000, 4000);
  window();
  main->Form_Load();
  EXPECT_FALSE(main->isMaximized());
  EXPECT_EQ(main->size(), QSize(TwipsToPixels(12000), TwipsToPixels(8595)));
}

TEST_F(ResizeTest, FontsShrinkBelowNineTenthsAndNeverGrow) {
  load();
  const double label = main->lbl0()->font().pointSizeF();
  const double key = main->CmdF(0)->font().pointSizeF();
  const int keyBar = main->fra3()->height();
  const int laneRow = main->GridMore()->rowHeight(1);
  const int gapRow = main->GridGAPMore()->rowHeight(1);
  ASSERT_EQ(label, 24);

  resizeTo(1.0, 0.85);
  EXPECT_NEAR(main->lbl0()->font().pointSizeF(), label * 0.85, 0.5);
  EXPECT_LT(main->CmdF(0)->font().pointSizeF(), key);
  EXPECT_LT(main->fra3()->height(), keyBar);

  resizeTo(0.95, 0.95);
  EXPECT_EQ(main->lbl0()->font().pointSizeF(), label);
  EXPECT_EQ(main->CmdF(0)->font().pointSizeF(), key);

  resizeTo(1.3, 1.3);
  EXPECT_EQ(main->lbl0()->font().pointSizeF(), label);
  EXPECT_GT(main->fra3()->height(), keyBar);
  // The lane rows of both grids share the larger height.
  EXPECT_GT(main->GridMore()->rowHeight(1), laneRow);
  EXPECT_GT(main->GridGAPMore()->rowHeight(1), gapRow);
  // The frames fill the window between the top bar and the status bar.
  EXPECT_EQ(main->fra3()->geometry().bottom() + 1, main->centralWidget()->height());
  EXPECT_EQ(main->fraMore()->geometry().top(), main->fra0()->geometry().bottom() + 1);
  EXPECT_EQ(main->fraMore()->geometry().bottom() + 1, main->fra3()->geometry().top());
}

TEST_F(ResizeTest, ColumnsGrowWithTheGridAndTheStoredWidthsStayTheDesignOnes) {
  load();
  QTableWidget* grid = main->GridMore();
  const int columns = grid->columnCount();
  std::vector<int> before;
  for (int c = 0; c < columns; ++c) before.push_back(grid->columnWidth(c));
  const int gapBefore = main->fraGAPMore()->width();
  const int frameBefore = main->fraMore()->width();

  resizeTo(1.8, 1.5);
  const double k = static_cast<double>(main->fraMore()->width()) / frameBefore;
  ASSERT_GT(k, 1.7);
  for (int c = 0; c < columns; ++c) {
    EXPECT_NEAR(grid->columnWidth(c), before[c] * k, 1.5) << "column " << c;
  }
  EXPECT_NEAR(main->fraGAPMore()->width(), gapBefore * k, 1.5);
  // The columns fill the grid as they did at the design size.
  int used = 0, usedBefore = 0;
  for (int c = 0; c < columns; ++c) {
    used += grid->columnWidth(c);
    usedBefore += before[c];
  }
  EXPECT_NEAR(used, usedBefore * k, columns);

  // A column the user widens while maximised is kept at its design-size share.
  const int col = gGridColumns.iColName;
  grid->setColumnWidth(col, static_cast<int>(before[col] * k) + 90);
  main->SaveColumnWidths();
  auto stored = [](int c) {
    return GetUserSetting(ProgramFileName(), "frmMainGridMore", QString::number(c), "<fehlt>");
  };
  // An untouched column keeps its design-size width in the store, not its grown one.
  EXPECT_EQ(TwipsToPixels(stored(gGridColumns.iColLaps).toInt()), before[gGridColumns.iColLaps]);
  const int nameTwips = stored(col).toInt();
  EXPECT_NEAR(nameTwips, PixelsToTwips(before[col]) + PixelsToTwips(90) / k, 20);

  // Back at the design size the stored widths are together wider than the grid: the widened
  // column stays wider, the others give up a little, and every column stays in view.
  resizeTo(1.0, 1.0);
  int usedNow = 0;
  for (int c = 0; c < columns; ++c) {
    usedNow += grid->columnWidth(c);
    if (c == col) continue;
    EXPECT_LE(grid->columnWidth(c), before[c]) << "column " << c;
    EXPECT_GE(grid->columnWidth(c), before[c] * 0.85) << "column " << c;
  }
  EXPECT_LE(usedNow, grid->viewport()->width());
  EXPECT_GT(grid->columnWidth(col), before[col] + 30);
  main->SaveColumnWidths();
  EXPECT_EQ(stored(col).toInt(), nameTwips) << "the shared widths are not stored";
  EXPECT_EQ(TwipsToPixels(stored(gGridColumns.iColLaps).toInt()), before[gGridColumns.iColLaps]);
  EXPECT_EQ(main->fraGAPMore()->width(), gapBefore);
}

TEST_F(ResizeTest, LeavingTheMinimisedStateChangesNothing) {
  load();
  resizeTo(1.0, 0.8);
  ASSERT_TRUE(main->Resize1().switches.resizeFonts);
  main->setWindowState(Qt::WindowMinimized);
  QApplication::processEvents();
  EXPECT_EQ(main->iLastWindowState(), 1);
  EXPECT_FALSE(main->Resize1().switches.includeContainers);
  const double shrunk = main->lbl0()->font().pointSizeF();
  // Back at the full size: the switches stay as minimising left them for this adaptation.
  main->setWindowState(Qt::WindowNoState);
  EXPECT_FALSE(main->Resize1().switches.includeContainers);
  EXPECT_TRUE(main->Resize1().switches.resizeFonts);
  EXPECT_EQ(main->lbl0()->font().pointSizeF(), shrunk);
  EXPECT_EQ(main->iLastWindowState(), 0);
}

// ---- the pause panel ----

class PausePanelTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    setUpRace(4);
    Live().bPausePanel = true;
    window();
    startAndRelease();
  }
  QRect panel() const { return main->fraPauseOptWindows()->geometry(); }
  int statusTop() const { return main->statusBar()->geometry().top(); }
};

TEST_F(PausePanelTest, ShownAboveTheStatusBarWithTheDriversStillRacing) {
  gLanes[3].bInactive = true;
  PauseStart();
  ASSERT_TRUE(main->fraPauseOptWindows()->isVisible());
  EXPECT_TRUE(main->lbl0()->isVisible());
  EXPECT_EQ(main->lbl0()->text(), "PAUSE aktiv");
  EXPECT_EQ(main->fraPauseOptWindows()->title(), "Pause Einstellungen");
  EXPECT_EQ(panel().bottom() + 1, statusTop());
  EXPECT_EQ(panel().width(), main->width());
  QListWidget* list = main->lstDriverStrafe();
  ASSERT_EQ(list->count(), 3);
  // The names alone: the lane numbers the engine reads stay out of sight also in a wide list.
  EXPECT_EQ(list->item(0)->text(), "Anna");
  EXPECT_EQ(list->item(2)->text(), "Dirk");

  main->resize(main->width() + 100, main->height() + 80);
  QApplication::processEvents();
  EXPECT_EQ(panel().bottom() + 1, statusTop());

  PauseStopp(false);
  EXPECT_FALSE(main->fraPauseOptWindows()->isVisible());
}

TEST_F(PausePanelTest, PenaltyLapsFromTheTickedDrivers) {
  gLanes[2].iLaps = 5;
  gLanes[2].iDriverTotalLaps = 5;
  PauseStart();
  main->vSStrafe()->setValue(3);
  EXPECT_EQ(main->txtStrafe()->text(), "3");
  main->lstDriverStrafe()->item(1)->setCheckState(Qt::Checked);
  QTest::mouseClick(main->cmdStrafe(), Qt::LeftButton);
  EXPECT_EQ(gLanes[2].iLaps, 2);
  EXPECT_EQ(gLanes[1].iLaps, 0);
  // A typed number counts too.
  main->txtStrafe()->clear();
  QTest::keyClicks(main->txtStrafe(), "1");
  QTest::mouseClick(main->cmdStrafe(), Qt::LeftButton);
  EXPECT_EQ(gLanes[2].iLaps, 1);

  main->chkPauseLight()->click();
  EXPECT_TRUE(Live().bPauseStartLight);
}

// Penalty laps redraw the lanes' rows: a lane with laps shows its best and last lap among
// those that still count, a lane without a lap shows no time at all, never a 0,000 nobody
// drove nor a lap taken away.
TEST_F(PausePanelTest, PenaltyLapsLeaveNoLapNobodyDrove) {
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(10.5, 1);
  crossAfter(9.25, 1);
  PauseStart();
  main->vSStrafe()->setValue(1);
  main->lstDriverStrafe()->item(0)->setCheckState(Qt::Checked);
  main->lstDriverStrafe()->item(1)->setCheckState(Qt::Checked);
  QTest::mouseClick(main->cmdStrafe(), Qt::LeftButton);
  const GridColumnsRecord& g = gGridColumns;
  EXPECT_EQ(cellText(1, g.iColLaps), "9");
  EXPECT_EQ(cellText(1, g.iColLapTimes), "11,700\r\n11,700") << "lap 1, the only one left";
  EXPECT_TRUE(cellText(1, g.iColTotalTime).endsWith(" min:sec."));
  // As before the penalty: a lane that crossed once and has no lap shows no count.
  EXPECT_EQ(cellText(2, g.iColLaps), "--") << "no lap driven, none taken";
  EXPECT_EQ(cellText(2, g.iColLapTimes), "");
  EXPECT_EQ(cellText(2, g.iColTotalTime), "");
  EXPECT_EQ(cellText(2, g.iColSpeed), "");
}

// A group race's lane rotation moves the drivers with their times: each row shows what its
// driver drove, best and last lap, never a 0,000.
TEST_F(PausePanelTest, ARotationShowsTheDriversBestAndLastLap) {
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(10.5, 1);
  crossAfter(1.0, 2);
  crossAfter(9.25, 1);
  SpurWechsel(true);
  const GridColumnsRecord& g = gGridColumns;
  // Anna (lane 1) moved to the last lane, Ben (lane 2) to lane 1, each with one shown lap.
  const auto shown = [](int lane) {
    return LapText(gLanes[lane].dBestLap, "###0.000") + "\r\n" +
           LapText(gLanes[lane].dLastLapTime, "###0.000");
  };
  EXPECT_EQ(gLanes[4].sDriverName, "Anna");
  EXPECT_GT(gLanes[4].dLastLapTime, 0);
  EXPECT_EQ(cellText(4, g.iColLapTimes), shown(4));
  EXPECT_EQ(gLanes[1].sDriverName, "Ben");
  EXPECT_EQ(cellText(1, g.iColLapTimes), shown(1));
  EXPECT_EQ(cellText(2, g.iColLapTimes), "") << "Cleo drove nothing";
}

// The settings file has the restart light on: the panel shows it ticked, and unticking it
// there switches the light off for this pause's end.
TEST_F(PausePanelTest, TheLightBoxShowsTheSetting) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    Live().bPauseStartLight = on;
    PauseStart();
    ASSERT_TRUE(main->fraPauseOptWindows()->isVisible());
    EXPECT_EQ(main->chkPauseLight()->isChecked(), on);
    PauseStopp(false);
  }
  Live().bPauseStartLight = true;
  PauseStart();
  QTest::mouseClick(main->chkPauseLight(), Qt::LeftButton);
  EXPECT_FALSE(Live().bPauseStartLight);
  EXPECT_FALSE(main->chkPauseLight()->isChecked());
  PauseStopp(false);
}

TEST_F(PausePanelTest, TheFocusBoxTakesTheKeyboardAtStartAndEnd) {
  QApplication::setActiveWindow(main.get());
  main->GridMore()->setFocus();
  PauseStart();
  EXPECT_TRUE(main->txPauseSetFocus()->hasFocus());
  main->GridMore()->setFocus();
  PauseStopp(false);
  EXPECT_TRUE(main->txPauseSetFocus()->hasFocus());
  EXPECT_EQ(main->txPauseSetFocus()->toolTip(), "um den focus bei pause setzten");
}

}  // namespace
