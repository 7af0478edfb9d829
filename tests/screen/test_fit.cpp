// Every race-screen window shows its texts whole, at its design size and maximised: the grid
// with 4 and 8 lanes (also on a control unit's track), the two-lane screen with its position
// panel, the status bar, the lap-time window, the start-light window and the mode window.
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include "core/hardware.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "fitshot.h"
#include "race/model.h"
#include "screen/chartview.h"
#include "screen/griddelegate.h"
#include "screen/modewindow.h"
#include "screen/startlight.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/drawntexts.h"
#include "tests/screen/screentest.h"
#include "textfit.h"
#include "ui/lcdfont.h"

namespace {

class FitTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Live().lMainDesignWidth = 12000;
    Live().lMainDesignHeight = 8595;
    Live().iSimulation = 1;  // the status bar's longest box text, "Simulationsmodus"
    Live().sTrackRecordHolder = QStringLiteral("Maximilian");
    Live().dTrackRecord = 7.123;
    Live().bLapChart = true;
  }
  // The main window loaded as start-up does, then laps of every lane (the longest texts:
  // minute times, three-digit speeds).
  void loadAndRace(int lanes) {
    window();
    main->SaveTwoLaneCaptions();
    main->InitGrid();
    main->initPlayer();
    main->Form_Load();
    main->SetStatusBar();
    startAndRelease();
    for (int lane = 1; lane <= lanes; ++lane) crossAfter(0.1, lane);
    for (int lap = 0; lap < 3; ++lap) {
      for (int lane = 1; lane <= lanes; ++lane) crossAfter(lane == 1 ? 61.234 : 0.9, lane);
    }
    main->SetStatusBar();
    QApplication::processEvents();
  }
  void expectFits(QWidget* w) {
    const auto cuts = FindCutTextsAtSizes(w, {}, QSize(1920, 1080));
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  }
};

TEST_F(FitTest, GridScreenWithFourAndEightLanes) {
  for (int lanes : {4, 8}) {
    SCOPED_TRACE(lanes);
    setUpRace(lanes, 20);
    loadAndRace(lanes);
    expectFits(main.get());
    // No column runs past the grid's right edge (the grid does not scroll), at both sizes.
    for (QSize size : {main->size(), QSize(1920, 1080)}) {
      main->resize(size);
      QApplication::processEvents();
      QTableWidget* g = main->GridMore();
      int used = 0;
      for (int c = 0; c < g->columnCount(); ++c) used += g->columnWidth(c);
      EXPECT_LE(used, g->viewport()->width()) << size.width();
    }
  }
}

// With the pit-stop columns on (tank, tyres, top speed) the columns share the grid's width:
// every column in view and none a sliver, at the design size and maximised.
TEST_F(FitTest, GridScreenWithEveryPitColumnShowsThemAll) {
  for (int lanes : {4, 8}) {
    SCOPED_TRACE(lanes);
    setUpRace(lanes, 20);
    Live().tPitStop.bPitStopHardware = true;
    Live().tPitStop.bRefuel = true;
    Live().tPitStop.bTyreChange = true;
    Live().tPitStop.bTopSpeed = true;
    loadAndRace(lanes);
    QTableWidget* g = main->GridMore();
    for (int col : {gGridColumns.iColTank, gGridColumns.iColTyres, gGridColumns.iColTopSpeed}) {
      ASSERT_FALSE(g->isColumnHidden(col) || g->columnWidth(col) == 0) << col;
    }
    for (QSize size : {main->size(), QSize(1920, 1080)}) {
      SCOPED_TRACE(size.width());
      main->resize(size);
      QApplication::processEvents();
      int used = 0;
      for (int c = 0; c < g->columnCount(); ++c) {
        if (g->isColumnHidden(c) || g->columnWidth(c) == 0) continue;
        used += g->columnWidth(c);
        // Each caption's longest word fits across its column.
        const QTableWidgetItem* head = g->item(0, c);
        if (!head) continue;
        const QFontMetrics fm(head->font());
        int word = 0;
        for (const QString& w : head->text().split(QRegularExpression(QStringLiteral("\\s+"))))
          word = std::max(word, fm.horizontalAdvance(w));
        EXPECT_GE(g->columnWidth(c), word) << head->text().toStdString();
      }
      EXPECT_LE(used, g->viewport()->width());
    }
    expectFits(main.get());
  }
}

// The track-power switch "Bahnstrom aus" beside the function buttons leaves every caption whole,
// on the grid screen and on the two-lane screen.
TEST_F(FitTest, FunctionButtonsBesideThePowerSwitch) {
  for (int display : {1, 0}) {
    SCOPED_TRACE(display);
    setUpRace(display == 1 ? 4 : 2, 20);
    Live().iDisplayType = display;
    Live().iComPort2Mode = kPort2PowerLines;
    loadAndRace(display == 1 ? 4 : 2);
    ASSERT_TRUE(main->chkBSMaster()->isVisible());
    expectFits(main.get());
  }
}

TEST_F(FitTest, GridScreenOnAControlUnitTrack) {
  setUpRace(8, 20);
  Live().bControlUnit = true;
  gControlUnit[1].aDeviceNames[0] = QStringLiteral("Control Unit");
  gControlUnit[1].aTankModeTexts = {QStringLiteral("Tank aus"), QStringLiteral("Tank an"),
                                    QStringLiteral("Tank real")};
  gControlUnit[1].lTankMode = 2;
  loadAndRace(8);
  expectFits(main.get());
}

TEST_F(FitTest, TwoLaneScreenWithItsPositionPanel) {
  setUpRace(2, 20);
  Live().iDisplayType = 0;
  Live().sLapListHeader = QStringLiteral("Runde |Zeit [sec] |km/h   ");
  // Fresh, with the design captions ("Fahrer 1"), then through a race.
  main = std::make_unique<FrmMain>();
  main->InitTwoPlayerScreen();
  main->show();
  ASSERT_TRUE(main->twoLane()->isVisible());
  ASSERT_EQ(main->twoLane()->Cmd[1]->text(), "Fahrer 1");
  expectFits(main.get());
  loadAndRace(2);
  ASSERT_TRUE(main->twoLane()->isVisible());
  expectFits(main.get());
  // The statistics page and the lap list each in front.
  for (int page : {0, 1}) {
    for (int i = 1; i <= 2; ++i) main->twoLane()->SSTab[i]->setCurrentIndex(page);
    expectFits(main.get());
  }
  // The lap lists' three columns share their width: no sideways scrolling.
  for (int i = 1; i <= 2; ++i) main->twoLane()->SSTab[i]->setCurrentIndex(0);
  QApplication::processEvents();
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(main->twoLane()->Grid[i]->horizontalScrollBar()->maximum(), 0) << i;
  }
}

// The pit frames' longest captions, a car in the pits and burst tyres, at the design size and
// maximised: they wrap within their frames, none is cut.
TEST_F(FitTest, TwoLanePitCaptionsFitTheirFrames) {
  setUpRace(2, 20);
  Live().iDisplayType = 0;
  loadAndRace(2);
  MainWindowModel& m = MainModel();
  for (int lane = 1; lane <= 2; ++lane) {
    PitWidgets& w = m.pit[static_cast<size_t>(lane)];
    w.fraBOXSTOP.bVisible = true;
    w.fraReifen.bVisible = true;
    w.fraBOXSTOP.sCaption = lane == 1 ? QStringLiteral("BOXENSTOPP: Auto wird getankt!")
                                      : QStringLiteral("BOXENSTOPP einlegen?");
    w.fraReifen.sCaption = lane == 1 ? QStringLiteral("Reifenwechsel!")
                                     : QStringLiteral("STRAFRUNDE Reifen 'geplatzt'");
  }
  for (int lane = 1; lane <= 2; ++lane) ModelChanged(ModelPart::PitWidgets, lane);
  QApplication::processEvents();
  ASSERT_TRUE(main->twoLane()->fraReifen[2]->isVisible());
  // The caption shows whole, in the frame's title or a label of its own.
  QGroupBox* tyres = main->twoLane()->fraReifen[2];
  QStringList shown{tyres->title()};
  for (QLabel* l : tyres->findChildren<QLabel*>())
    if (l->isVisible()) shown << l->text();
  EXPECT_TRUE(shown.contains("STRAFRUNDE Reifen 'geplatzt'")) << shown.join('|').toStdString();
  expectFits(main.get());
}

// Maximised, the two-lane statistics grow with the screen as the position panel beside them
// does, and shrink with it below the design size (never below half).
TEST_F(FitTest, TwoLaneStatisticsGrowWithTheScreen) {
  setUpRace(2, 20);
  Live().iDisplayType = 0;
  loadAndRace(2);
  TwoLaneScreen* t = main->twoLane();
  ASSERT_TRUE(t->isVisible());
  const QSize design = main->size();
  auto ratio = [&](QLabel* l, double designPoints) {
    return l->font().pointSizeF() / designPoints;
  };
  for (QSize size : {QSize(1920, 1080), design}) {
    SCOPED_TRACE(size.width());
    main->resize(size);
    QApplication::processEvents();
    const double panel = TwoLaneScreen::StatisticsScale(t->panelScale());
    EXPECT_NEAR(ratio(t->lblLRunde[1], 12), panel, 0.1);
    EXPECT_NEAR(ratio(t->lblSRunde[2], 12), panel, 0.1);
    EXPECT_NEAR(ratio(t->lblDurchSpeed[1], 12), panel, 0.1);
    EXPECT_NEAR(ratio(t->lblGAP[2], 12), panel, 0.1);
    EXPECT_NEAR(ratio(t->lblTopSpeed[1], 9.75), panel, 0.1);
    // The lap counter and the total time above them too.
    EXPECT_NEAR(t->lblRound[1]->designFont().pointSizeF() / 50, panel, 0.1);
    EXPECT_NEAR(ratio(t->lblGesZeit[2], 13), panel, 0.1);
    if (size.width() == 1920) {
      EXPECT_GT(panel, 1.5);
      // A lap line stays on one line.
      EXPECT_LE(t->lblLRunde[1]->height(), 2 * QFontMetrics(t->lblLRunde[1]->font()).height())
          << t->lblLRunde[1]->text().toStdString();
    }
    expectFits(main.get());
  }
}

// The lap counters and the race clock show the LCD digit face the program registers: at their
// design sizes where they fit, smaller where they would not, and never at the cost of the total
// time beside the counter (a long time takes its words' width, the counter the rest).
TEST_F(FitTest, TwoLaneCountersAndClockInTheLcdFace) {
  if (RegisterLcdFont().isEmpty()) GTEST_SKIP() << "no LCDfont.ttf beside the test program";
  setUpRace(2, 120);
  Live().iDisplayType = 0;
  loadAndRace(2);
  TwoLaneScreen* t = main->twoLane();
  ASSERT_TRUE(t->isVisible());
  for (QSize size : {main->size(), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    main->resize(size);
    QApplication::processEvents();
    const double k = t->panelScale();
    EXPECT_NEAR(t->lblZeit->designFont().pointSizeF(), 15 * k, 0.01);
    for (const char* laps : {"0", "120"}) {
      for (const char* clock : {"ZEIT", "14:56,997"}) {
        SCOPED_TRACE(std::string(laps) + " " + clock);
        for (int i = 1; i <= 2; ++i) t->lblRound[i]->setText(QString::fromLatin1(laps));
        t->lblZeit->setText(QString::fromLatin1(clock));
        QApplication::processEvents();
        for (DigitLabel* l : {t->lblRound[1], t->lblRound[2], t->lblZeit}) {
          EXPECT_EQ(l->font().family(), LcdFontFamily()) << l->objectName().toStdString();
          EXPECT_LE(l->font().pointSizeF(), l->designFont().pointSizeF());
        }
        EXPECT_NEAR(t->lblRound[1]->designFont().pointSizeF(),
                    50 * TwoLaneScreen::StatisticsScale(k), 0.01);
        // Maximised, the counter's row grows with the screen: larger than the design size.
        if (size.width() == 1920) {
          EXPECT_GT(t->lblRound[1]->font().pointSizeF(), 50);
        }
        // The clock has the panel's width: its design size.
        EXPECT_DOUBLE_EQ(t->lblZeit->font().pointSizeF(), t->lblZeit->designFont().pointSizeF());
        for (int i = 1; i <= 2; ++i) {
          EXPECT_GE(t->lblGesZeit[i]->width(), t->lblGesZeit[i]->sizeHint().width()) << i;
        }
        const auto cuts = FindCutTexts(main.get());
        EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
      }
    }
  }
  SaveFitShot(main.get(), QStringLiteral("twolane-lcd-maximised"));
  ResetLcdFont();
}

// The size a gap cell's text is drawn at: its font, shrunk where the text would not fit.
double DrawnPoints(QTableWidget* g, int row, int col) {
  const QTableWidgetItem* it = g->item(row, col);
  if (!it || it->text().isEmpty()) return 0;
  const QRect r = g->visualRect(g->model()->index(row, col));
  QString text = it->text();
  text.remove(QLatin1Char('\r'));
  const celltext::Layout l =
      celltext::Fit(text, it->font(), QSizeF(r.width() - 4, r.height()), Qt::AlignHCenter);
  return it->font().pointSizeF() * l.scale;
}

TEST_F(FitTest, GapPanelTextsGrowWithTheMaximisedWindow) {
  setUpRace(4, 20);
  loadAndRace(4);
  QTableWidget* gap = main->GridGAPMore();
  struct Sizes {
    double place, leader, behind, clock, best;
  };
  auto measure = [&] {
    QApplication::processEvents();
    return Sizes{DrawnPoints(gap, 1, 0), DrawnPoints(gap, 1, 1), DrawnPoints(gap, 2, 1),
                 main->lblZeitMore()->font().pointSizeF(),
                 main->lblRundenBestZeit()->font().pointSizeF()};
  };
  const QSize design = main->size();
  const Sizes small = measure();
  ASSERT_GT(small.behind, 0);
  main->resize(1920, 1080);
  const Sizes large = measure();
  SaveFitShot(main.get(), QStringLiteral("gap-maximised"));
  // The strip is about 1.9 times as high and 2.4 times as wide.
  EXPECT_GT(large.place, small.place * 1.4);
  EXPECT_GT(large.leader, small.leader * 1.4);
  EXPECT_GT(large.behind, small.behind * 1.4);
  EXPECT_GT(large.clock, small.clock * 1.4);
  EXPECT_GT(large.best, small.best * 1.4);
  expectFits(main.get());
  // Back at the design size, the design sizes again.
  main->resize(design);
  const Sizes again = measure();
  EXPECT_DOUBLE_EQ(again.place, small.place);
  EXPECT_DOUBLE_EQ(again.behind, small.behind);
  EXPECT_DOUBLE_EQ(again.clock, small.clock);
}

// The race clock of a time race of ten minutes or more (one digit more) stays clear of the
// strip's fold button at the design size and maximised.
TEST_F(FitTest, ALongRaceClockStaysClearOfTheFoldButton) {
  // The clock's own LCD face, as the program registers it at start-up.
  if (RegisterLcdFont().isEmpty()) GTEST_SKIP() << "no LCDfont.ttf beside the test program";
  setUpRace(4, 20);
  loadAndRace(4);
  QLabel* clock = main->lblZeitMore();
  for (QSize size : {main->size(), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    main->resize(size);
    QApplication::processEvents();
    for (const char* text : {"14:56,997", "0:57,004"}) {
      SCOPED_TRACE(text);
      Live().iDisplayType = 1;
      MainModel().lblZeitMore = QString::fromLatin1(text);
      ModelChanged(ModelPart::ClockLabel);
      QApplication::processEvents();
      const int drawn = QFontMetrics(clock->font()).horizontalAdvance(clock->text());
      // Centred, with the fold button's width kept free on either side.
      EXPECT_LE(drawn, clock->width() - 2 * main->cmdMinGAP()->width())
          << clock->font().family().toStdString() << " " << clock->font().pointSizeF();
    }
    if (size.width() == 1920) {
      EXPECT_GT(clock->font().pointSizeF(), 18 * 1.4) << "it still grows with the strip";
    }
  }
  ResetLcdFont();
}

TEST_F(FitTest, PlaceBadgesStayInTheLaneColumnDuringARaceAtEverySize) {
  setUpRace(4, 2);
  Live().iSimulation = 0;  // no simulated laps: lanes 3 and 4 wait
  window();
  main->Form_Load();
  const QSize design = main->size();
  startAndRelease();
  for (int lane = 1; lane <= 4; ++lane) crossAfter(0.1, lane);
  // Lanes 1 and 2 finish, lanes 3 and 4 race on.
  for (int lap = 0; lap < 2; ++lap) {
    crossAfter(5, 2);
    crossAfter(0.5, 1);
  }
  ASSERT_TRUE(Live().bRaceReleased);
  ASSERT_TRUE(gLanes[2].bFinished);
  ASSERT_FALSE(gLanes[3].bFinished);
  auto expectBadges = [&](const char* when, std::initializer_list<int> lanes) {
    QApplication::processEvents();
    QTableWidget* g = main->GridMore();
    for (int lane : lanes) {
      SCOPED_TRACE(testing::Message() << when << " lane " << lane);
      QLabel* pic = main->PicPlatz(lane);
      ASSERT_TRUE(pic);
      EXPECT_TRUE(pic->isVisible());
      const QRect cell = g->visualRect(g->model()->index(lane, gGridColumns.iColLane));
      EXPECT_TRUE(cell.contains(pic->geometry())) << "inside the lane's cell of \"Spur\"";
      EXPECT_GT(pic->width(), cell.width() / 2);
    }
  };
  expectBadges("design size", {1, 2});
  EXPECT_FALSE(main->PicPlatz(3) && main->PicPlatz(3)->isVisible());
  main->resize(1920, 1080);
  expectBadges("maximised", {1, 2});
  SaveFitShot(main.get(), QStringLiteral("badges-maximised"));
  main->resize(design);
  expectBadges("design size again", {1, 2});
  // The last lanes finish: every lane has its badge, at both sizes.
  for (int lap = 0; lap < 3 && Live().bRaceReleased; ++lap) {
    crossAfter(5, 3);
    crossAfter(0.5, 4);
  }
  ASSERT_FALSE(Live().bRaceReleased);
  expectBadges("after the race", {1, 2, 3, 4});
  main->resize(1920, 1080);
  expectBadges("after the race, maximised", {1, 2, 3, 4});
}

TEST_F(FitTest, LongNamesFitTheTwoLaneDriverButtons) {
  const QString kLong = QStringLiteral("Maximilian Alexander von Hohenzollern-Sigmaringen");
  setUpRace(2, 20);
  Live().iDisplayType = 0;
  Live().sLapListHeader = QStringLiteral("Runde |Zeit [sec] |km/h   ");
  gLanes[1].sDriverName = kLong;
  Live().dTrackRecord = 0.5;  // the record's holder in the status bar stays as it is
  main = std::make_unique<FrmMain>();
  loadAndRace(2);
  TwoLaneScreen* t = main->twoLane();
  ASSERT_TRUE(t->isVisible());
  EXPECT_EQ(t->Cmd[1]->text(), kLong) << "the whole name, never shortened";
  EXPECT_LT(t->Cmd[1]->font().pointSizeF(), t->Cmd[1]->designFont().pointSizeF());
  EXPECT_EQ(t->Cmd[2]->font().pointSizeF(), t->Cmd[2]->designFont().pointSizeF())
      << "a short name keeps the design font";
  // In the position panel too (its place there follows the race).
  EXPECT_TRUE(t->lblName[1]->text() == kLong || t->lblName[2]->text() == kLong);
  expectFits(main.get());
  const double clock = t->lblZeit->font().pointSizeF();
  const double gap = t->lblPOSGAP[2]->font().pointSizeF();
  main->resize(1920, 1080);
  QApplication::processEvents();
  SaveFitShot(main.get(), QStringLiteral("twolane-longname-maximised"));
  // The position panel's texts grow with it, as the grid's gap panel does.
  EXPECT_GT(t->lblZeit->font().pointSizeF(), clock * 1.4);
  EXPECT_GT(t->lblPOSGAP[2]->font().pointSizeF(), gap * 1.4);
  // A shorter name takes the larger font again.
  gLanes[1].sDriverName = QStringLiteral("Max");
  main->initPlayer();
  EXPECT_EQ(t->Cmd[1]->font().pointSizeF(), t->Cmd[1]->designFont().pointSizeF());
  EXPECT_FALSE(t->Cmd[1]->property("wordWrap").toBool());
}

TEST_F(FitTest, ChartLinesStayInThePlotAndTheLegendClearOfBalken) {
  for (int lanes : {4, 8}) {
    SCOPED_TRACE(lanes);
    setUpRace(lanes, 20);
    loadAndRace(lanes);
    for (QSize size : {main->size(), QSize(1920, 1080)}) {
      main->resize(size);
      // The window's layouts and then the chart's own, each posted by the one before.
      for (int i = 0; i < 3; ++i) QApplication::processEvents();
      LapChartView* v = main->MSChart1();
      QChart* c = v->chart();
      const QRectF plot = c->plotArea().adjusted(-1, -1, 1, 1);
      for (int lane = 1; lane <= lanes; ++lane) {
        const QLineSeries* s = v->lineSeries(lane);
        ASSERT_TRUE(s);
        ASSERT_GT(s->count(), 0);
        for (const QPointF& p : s->points()) {
          EXPECT_TRUE(plot.contains(c->mapToPosition(p, const_cast<QLineSeries*>(s))))
              << "lane " << lane << " lap " << p.x() << " at " << size.width();
        }
      }
      // Every lane's legend entry shows, and none reaches the check box.
      const QRectF legend = c->legend()->sceneBoundingRect();
      const QRect legendInFrame = v->mapFromScene(legend).boundingRect();
      EXPECT_FALSE(legendInFrame.intersects(main->chkMsChart()->geometry())) << size.width();
      EXPECT_LE(legend.bottom(), c->rect().bottom());
      // The labelled ticks of the time axis far enough apart for their labels to show (the
      // chart drops a label that comes closer than its text item with its margins).
      const int ticks = v->axisY()->tickCount();
      ASSERT_GT(ticks, 1);
      EXPECT_GE(c->plotArea().height() / (ticks - 1),
                QFontMetricsF(v->axisY()->labelsFont()).height() + 8)
          << size.width();
    }
  }
}

// The time axis's title as the chart draws it, whole down to the smallest main window.
TEST_F(FitTest, TimeAxisTitleWholeAtEverySize) {
  setUpRace(8, 20);
  loadAndRace(8);
  for (QSize size : {QSize(620, 440), main->size(), QSize(1920, 1080)}) {
    main->resize(size);
    QApplication::processEvents();
    QStringList titles;
    for (QGraphicsItem* item : main->MSChart1()->scene()->items()) {
      const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
      if (text && text->isVisible() && text->toPlainText().startsWith("Zeit"))
        titles << text->toPlainText();
    }
    EXPECT_EQ(titles, QStringList{"Zeit [s]"}) << size.width();
  }
}

TEST_F(FitTest, LapTimeStartLightAndModeWindows) {
  setUpRace(8, 20);
  loadAndRace(8);
  FrmTimeChart* t = main->timeChart();
  t->show();
  t->TimeGridResize_Set();
  expectFits(t);
  // Maximised, the lane columns share the whole width.
  t->resize(1920, 1080);
  QApplication::processEvents();
  QTableWidget* g = t->GridTime();
  int used = 0;
  for (int c = 0; c < g->columnCount(); ++c) used += g->columnWidth(c);
  EXPECT_GT(used, g->viewport()->width() * 9 / 10);
  EXPECT_LE(used, g->viewport()->width());
  FrmsAmpel* a = main->frmsAmpel();
  expectFits(a);
  FrmModus m(main.get());
  expectFits(&m);
}

// The newest lap is the table's current row, which is drawn selected: its times are as whole
// as every other row's, with 8 lanes at the design size and maximised (the simulation drives
// the lanes on as the time goes).
TEST_F(FitTest, LapTimeWindowShowsTheNewestLapWhole) {
  setUpRace(8, 200);
  loadAndRace(8);
  for (int lap = 0; lap < 113; ++lap) {
    for (int lane = 1; lane <= 8; ++lane) crossAfter(lane == 1 ? 6.543 : 5.432, lane);
  }
  refresh();
  FrmTimeChart* t = main->timeChart();
  t->show();
  t->TimeGridResize_Set();
  QTableWidget* g = t->GridTime();
  ASSERT_GE(g->item(2, 0)->text().toInt(), 100) << "three-digit lap numbers";
  ASSERT_TRUE(g->selectionModel()->isRowSelected(2, QModelIndex()));
  for (const QSize size : {t->size(), QSize(1920, 1080)}) {
    t->resize(size);
    QApplication::processEvents();
    const QStringList texts = DrawnTexts(t);
    for (int c = 0; c <= 8; ++c) {
      EXPECT_TRUE(texts.contains(g->item(2, c)->text()))
          << size.width() << " column " << c << ": " << g->item(2, c)->text().toStdString();
    }
    for (const QString& text : texts)
      EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
  }
  SaveFitShot(t, QStringLiteral("laptimes-8-lanes"));
}

}  // namespace

namespace {

// ---- how a cell's text is fitted ----

TEST(CellText, WrapsWordsBeforeItShrinksAndPutsUnitsInANormalFont) {
  const QFont arial(QStringLiteral("Arial"), 7);
  // Room for two lines of the caption font, not for its whole width.
  const QSizeF room(89, 2 * QFontMetricsF(arial).height() + 1);
  const celltext::Layout caption =
      celltext::Fit(QStringLiteral("Beste/Letzte Rundenzeit"), arial, room, Qt::AlignHCenter);
  EXPECT_EQ(caption.scale, 1.0) << "two lines at the caption's own size";
  ASSERT_EQ(caption.runs.size(), 2u);
  EXPECT_LE(caption.size.width(), room.width());
  EXPECT_LE(caption.size.height(), room.height());

  const QFont digits(LcdFontFamily(), 20);
  const celltext::Layout total =
      celltext::Fit(QStringLiteral("2:20,361 min:sec."), digits, QSizeF(400, 60), Qt::AlignHCenter);
  ASSERT_EQ(total.runs.size(), 2u);
  EXPECT_EQ(total.runs[0].text, "2:20,361");
  EXPECT_EQ(total.runs[0].font.family(), LcdFontFamily());
  EXPECT_EQ(total.runs[1].text.trimmed(), "min:sec.");
  EXPECT_EQ(total.runs[1].font.family(), "Arial");
  EXPECT_EQ(total.runs[0].baseline, total.runs[1].baseline) << "side by side";
  // The speed view's unit line, and a narrow cell: the unit under the digits, then smaller.
  const celltext::Layout speed =
      celltext::Fit(QStringLiteral("164\n\n160\nkm/h"), digits, QSizeF(400, 200), Qt::AlignHCenter);
  EXPECT_EQ(speed.runs.back().text, "km/h");
  EXPECT_EQ(speed.runs.back().font.family(), "Arial");
  const celltext::Layout narrow =
      celltext::Fit(QStringLiteral("2:20,361 min:sec."), digits, QSizeF(90, 60), Qt::AlignHCenter);
  ASSERT_EQ(narrow.runs.size(), 2u);
  EXPECT_GT(narrow.runs[1].baseline, narrow.runs[0].baseline);
  EXPECT_LE(narrow.size.width(), 90);
  EXPECT_LE(narrow.size.height(), 60);
}

// The lap-times cell's two lines: the digit font's comma reaches below its descent of 0, so
// the lines are spaced by the ink, and the first line's comma stays above the second's digits.
TEST(CellText, TwoLinesOfDigitsNeverOverlap) {
  if (RegisterLcdFont().isEmpty()) GTEST_SKIP() << "no LCDfont.ttf beside the test program";
  for (const double points : {12.0, 36.0, 72.0}) {
    const QFont digits(LcdFontFamily(), points);
    const QString text = QStringLiteral("2,290\n3,336");
    const celltext::Layout l = celltext::Fit(text, digits, QSizeF(2000, 2000), Qt::AlignHCenter);
    ASSERT_EQ(l.runs.size(), 2u);
    ASSERT_EQ(l.scale, 1.0);
    const QFontMetricsF fm(l.runs[0].font);
    const double firstInkBottom = l.runs[0].baseline + fm.tightBoundingRect("2,290").bottom();
    const double secondInkTop = l.runs[1].baseline + fm.tightBoundingRect("3,336").top();
    EXPECT_LT(firstInkBottom, secondInkTop) << points;
    // The cell's height takes the ink, so centring keeps the comma inside the cell.
    EXPECT_GE(l.size.height(), secondInkTop + fm.tightBoundingRect("3,336").height()) << points;
  }
}

}  // namespace
