#include <QApplication>
#include <QBarSet>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QValueAxis>

#include "core/basic.h"
#include "core/settings.h"
#include "core/twips.h"
#include "race/buttons.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/pause.h"
#include "race/roster.h"
#include "race/stop.h"
#include "screen/chartview.h"
#include "screen/timechart.h"
#include "tests/screen/screentest.h"
#include "ui/userstore.h"

namespace {

class ChartTest : public ScreenTest {
 protected:
  QString cellOf(int row, int col) {
    const QTableWidgetItem* it = main->timeChart()->GridTime()->item(row, col);
    return it ? it->text() : QString();
  }
  QTableWidget* times() { return main->timeChart()->GridTime(); }
};

TEST_F(ChartTest, RaceFillsChartAndTable) {
  setUpRace(4, 20);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  LapChartView* v = main->MSChart1();
  ASSERT_TRUE(v->lineSeries(1));
  EXPECT_EQ(v->axisY()->max(), 10) << "before any lap the 10 s axis";
  EXPECT_EQ(v->axisY()->titleText(), "Zeit [s]");
  startAndRelease();
  for (int lane = 1; lane <= 4; ++lane) crossAfter(0.1, lane);
  crossAfter(12.3, 1);
  const double lap1 = gLanes[1].dLastLapTime;
  crossAfter(1.0, 2);
  const double lane2 = gLanes[2].dLastLapTime;
  crossAfter(11.0, 1);
  refresh();
  ASSERT_GT(lap1, 12);
  ASSERT_LT(lap1, 14);
  const ChartModel& m = main->chartModel();
  EXPECT_EQ(m.data[1][1], basic::NumToText(lap1)) << "the first lap's value";
  EXPECT_EQ(v->lineSeries(1)->count(), 2);
  EXPECT_DOUBLE_EQ(v->lineSeries(1)->at(1).y(), 12.0);
  // The running maximum: lap 1 + 0.5 rounded, one more when odd, a division every half second.
  const double M = basic::RoundHalfEven(lane2 + 0.5);
  const double top = static_cast<int>(M) % 2 == 0 ? M : M + 1;
  EXPECT_EQ(v->axisY()->max(), top);
  // Every half second is a tick; labelled ones as far apart as the plot's height allows.
  EXPECT_EQ((v->axisY()->tickCount() - 1) * (v->axisY()->minorTickCount() + 1),
            static_cast<int>(top / 0.5));
  EXPECT_EQ(LapChartView::labelEvery(28, 28 * 14), 1);
  EXPECT_EQ(LapChartView::labelEvery(28, 200), 2);
  EXPECT_EQ(LapChartView::labelEvery(28, 100), 4);
  EXPECT_EQ(LapChartView::labelEvery(7, 10), 7);
  // The lap-time table: lane 1's laps 2 and 1, lane 2's lap 1 in the bottom row.
  ASSERT_EQ(times()->rowCount(), 4);
  EXPECT_EQ(cellOf(2, 0), "2");
  EXPECT_EQ(cellOf(2, 1), "12,000");
  EXPECT_EQ(cellOf(3, 1), basic::Format(lap1, "###0.000"));
  EXPECT_EQ(cellOf(3, 2), basic::Format(lane2, "###0.000"));
  EXPECT_EQ(cellOf(0, 1), "12,000 in 2");
  EXPECT_EQ(cellOf(1, 2), "Ben");
  // Set up again in the race, the chart keeps its laps and their automatic maximum.
  main->InitChart();
  EXPECT_EQ(v->axisY()->max(), top);
  EXPECT_FALSE(main->twoLaneBuilt()) << "a grid race has no use for the two-lane screen";
}

// The automatic axis follows the race on the chart: after a race of 27 to 28 s laps, the next
// race's 5 to 6 s laps are not drawn against its 30 s. (Lap 1 runs from the release.)
TEST_F(ChartTest, TheAutomaticAxisFollowsTheRaceOnScreen) {
  setUpRace(2, 2);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  LapChartView* v = main->MSChart1();
  const struct {
    double lap;
    double top;
  } races[] = {{27.0, 30}, {5.0, 8}, {9.6, 12}};
  for (const auto& [lap, top] : races) {
    SCOPED_TRACE(lap);
    startAndRelease();
    ASSERT_TRUE(Live().bRaceReleased);
    crossAfter(0.1, 1);
    crossAfter(0.1, 2);
    for (int n = 1; n <= 2; ++n) {
      crossAfter(lap - 0.2, 1);
      crossAfter(0.2, 2);
    }
    refresh();
    ASSERT_FALSE(Live().bRaceReleased) << "the race is over";
    EXPECT_EQ(v->axisY()->max(), top);
    EXPECT_EQ(main->chartModel().yMax, top);
  }
}

// A lap of a lane beyond the lanes in use (a frame for a car the race does not have) asks the
// chart for no series it lacks: nothing is logged. Lanes that grew since the chart was set up
// get their series.
TEST_F(ChartTest, ALaneTheChartDoesNotHaveLogsNothing) {
  setUpRace(4, 20);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  startAndRelease();
  for (int lane = 1; lane <= 8; ++lane) crossAfter(0.1, lane);
  for (int lane = 1; lane <= 8; ++lane) crossAfter(4.0, lane);
  refresh();
  EXPECT_EQ(main->chartModel().columns, 4);
  double dTime = 4.0, speed = 0;
  main->InGrid(6, 2, dTime, dTime, 8.0, speed, false);
  refresh();
  EXPECT_EQ(main->chartModel().columns, 4);
  // Eight lanes now, the chart still set up for four: lane 6's lap gets its series.
  Live().iLaneCount = 8;
  main->InGrid(6, 1, dTime, dTime, 4.0, speed, false);
  refresh();
  EXPECT_EQ(main->chartModel().columns, 8);
  EXPECT_GT(main->chartModel().value(1, 1), 4.0) << "lane 1's laps stay";
  QFile log(QDir(dataFolder()).filePath("talmeko-error.txt"));
  const QString logged =
      log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
  EXPECT_FALSE(logged.contains("MSChartAddValue")) << logged.toStdString();
}

// Penalty laps redraw the lane without a lap of their own: the chart keeps the laps driven.
TEST_F(ChartTest, PenaltyLapsLeaveTheChartsLapTimesAlone) {
  setUpRace(2, 20);
  Live().bLapChart = true;
  Live().bPausePanel = true;
  window();
  main->InitGrid();
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  for (int lap = 0; lap < 3; ++lap) crossAfter(4.5, 1);
  ASSERT_EQ(gLanes[1].iLaps, 3);
  const ChartModel& m = main->chartModel();
  const QString lap2 = m.data[2][1];
  ASSERT_NE(lap2, "");
  ASSERT_NE(lap2, "0");
  PauseStart();
  MainModel().pausePanel.lstDriverChecked = {true, false};
  cmdStrafe_Click();
  ASSERT_EQ(gLanes[1].iLaps, 2);
  EXPECT_EQ(m.data[2][1], lap2) << "lap 2 keeps its time";
  PauseStopp();
}

// The lap-time table shows the lap log in the time format, and reads back what it shows; the
// log keeps the lap as timed.
TEST_F(ChartTest, TheTableShowsTheLapLogInTheTimeFormat) {
  setUpRace(2, 20);
  Live().sTimeFormat = QStringLiteral("###0.0");
  window();
  main->InitGrid();
  startAndRelease();
  crossAfter(0, 1);
  crossAfter(0, 2);
  crossAfter(8.8765, 2);  // 9.8765 s after its lap start
  crossAfter(0.3735, 1);
  refresh();
  EXPECT_EQ(cellOf(2, 1), "10,3");
  EXPECT_EQ(cellOf(2, 2), "9,9");
  EXPECT_EQ(LapTimesOf(1), (std::vector<double>{0, 10.25}));
  main->RoundTimes(2);
  EXPECT_EQ(gRoundTimes, (std::vector<double>{0, 9.9}));
}

// A race taken up while the program still starts (its main window held back, by a question
// of the reporter): the laps logged meanwhile are in the table once it is laid out.
TEST_F(ChartTest, LapsLoggedWhileStartingUpAreListedOnceTheTableIsLaidOut) {
  setUpRace(2, 20);
  window();
  Live().bStartingUp = true;
  startAndRelease();
  crossAfter(0.1, 1);
  crossAfter(0.1, 2);
  crossAfter(5.0, 1);
  crossAfter(0.5, 2);
  refresh();
  Live().bStartingUp = false;
  main->InitGrid();
  crossAfter(4.0, 1);
  refresh();
  EXPECT_EQ(cellOf(2, 1), "4,500");
  EXPECT_EQ(cellOf(3, 1), basic::Format(LapTimesOf(1)[1], "###0.000"));
  EXPECT_EQ(cellOf(3, 2), basic::Format(LapTimesOf(2)[1], "###0.000"));
}

// Lanes 5 to 8 switched off: the legend names the four lanes in the race, as lines and as
// bars, and a lane switched off during the race leaves it.
TEST_F(ChartTest, TheLegendNamesOnlyTheLanesInTheRace) {
  setUpRace(8);
  Live().bLapChart = true;
  for (int lane = 5; lane <= 8; ++lane) gLanes[lane].bInactive = true;
  window();
  main->InitGrid();
  LapChartView* v = main->MSChart1();
  auto shown = [&] {
    (void)v->lineSeries(1);  // built as when shown
    QApplication::processEvents();  // the legend laid out
    QStringList names;
    for (QLegendMarker* marker : v->chart()->legend()->markers()) {
      if (marker->isVisible()) names << marker->label();
    }
    return names;
  };
  const QStringList four = {gLanes[1].sDriverName, gLanes[2].sDriverName, gLanes[3].sDriverName,
                            gLanes[4].sDriverName};
  EXPECT_EQ(shown(), four) << "lines";
  QTest::mouseClick(main->chkMsChart(), Qt::LeftButton);
  ASSERT_EQ(Live().iChartType, 9);
  EXPECT_EQ(shown(), four) << "bars";
  QTest::mouseClick(main->chkMsChart(), Qt::LeftButton);
  gLanes[4].bInactive = true;
  main->IntGridMorePlayer();
  EXPECT_EQ(shown(), four.mid(0, 3)) << "lane 4 switched off";
}

TEST_F(ChartTest, TypeToggleRightClickAndFold) {
  setUpRace(3);
  Live().bLapChart = true;
  gLanes[3].bInactive = true;
  window();
  gLanes[2].lBackColor = 0xFF;  // the markers take the lane colour when the type changes
  LapChartView* v = main->MSChart1();
  EXPECT_EQ(v->lineSeries(3)->name(), "") << "a deactivated lane: unnamed";
  EXPECT_EQ(v->lineSeries(3)->pen().color(), QColor(128, 128, 128));
  EXPECT_EQ(v->lineSeries(2)->name(), "Ben");
  QTest::mouseClick(main->chkMsChart(), Qt::LeftButton);
  EXPECT_EQ(Live().iChartType, 9);
  ASSERT_TRUE(v->barSet(2));
  EXPECT_EQ(v->barSet(2)->color(), QColor(255, 0, 0)) << "bars in the lane colour";
  QTest::mouseClick(main->chkMsChart(), Qt::LeftButton);
  EXPECT_EQ(Live().iChartType, 3);
  EXPECT_FALSE(v->lineSeries(2)->pointsVisible());
  // Built again and again, the chart keeps one axis each way, every line on both.
  main->IntGridMorePlayer();
  main->IntGridMorePlayer();
  EXPECT_EQ(v->chart()->axes(Qt::Vertical).size(), 1);
  EXPECT_EQ(v->chart()->axes(Qt::Horizontal).size(), 1);
  EXPECT_EQ(v->chart()->series().size(), 3);
  for (int lane = 1; lane <= 3; ++lane) EXPECT_EQ(v->lineSeries(lane)->attachedAxes().size(), 2);
  EXPECT_EQ(v->lineSeries(2)->name(), "Ben");

  // The scaling box, not during a start; a cancelled or wrong answer keeps the value.
  prompts->answerText("12,5");
  main->chartRightClick();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Zeit-Achsen Skalierung in sec.");
  EXPECT_EQ(prompts->asked()[0].title, "Y-Achse (0=Autoskalierung)");
  EXPECT_EQ(prompts->asked()[0].defaultText, "0");
  EXPECT_EQ(Live().dChartMaxY, 12.5);
  prompts->answerText("", false);
  main->chartRightClick();
  prompts->answerText("zwölf");
  main->chartRightClick();
  EXPECT_EQ(Live().dChartMaxY, 12.5);
  Live().bStartPhase = true;
  main->chartRightClick();
  EXPECT_EQ(prompts->asked().size(), 4u) << "the box, and the wrong answer's message";

  const int height = main->GridMore()->height();
  QTest::mouseClick(main->cmdMinChart(), Qt::LeftButton);
  EXPECT_FALSE(main->lblGraph()->isVisible());
  EXPECT_EQ(main->cmdMinChart()->text(), "^");
  EXPECT_EQ(main->GridMore()->height(), main->fraMore()->height());
  main->mnuDiagramDisplayON()->trigger();
  EXPECT_EQ(main->GridMore()->height(), height);
  EXPECT_EQ(main->cmdMinChart()->text(), "X");
}

TEST_F(ChartTest, TheYAxisBoxTakesOnlyItsRange) {
  setUpRace(2);
  Live().bLapChart = true;
  window();
  struct Case {
    const char* typed;
    bool accepted;
    double before;
    double after;
    bool refused;  // a message names the range
  };
  const Case cases[] = {
      {"1000000", true, 12, 12, true},   {"999", true, 12, 999, false},
      {"999,5", true, 12, 12, true},     {"0", true, 12, 0, false},
      {"-5", true, 12, 12, true},        {"zwölf", true, 12, 12, true},
      {"1E+300", true, 12, 12, true},    {"", true, 12, 12, false},
      {"1000000", false, 12, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Live().dChartMaxY = c.before;
    prompts->clear();
    prompts->answerText(QString::fromUtf8(c.typed), c.accepted);
    main->chartRightClick();
    EXPECT_EQ(Live().dChartMaxY, c.after);
    ASSERT_EQ(prompts->asked().size(), c.refused ? 2u : 1u);
    if (c.refused) {
      EXPECT_EQ(prompts->asked()[1].text,
                QStringLiteral("„%1“ ist für die Y-Achse kein gültiger Wert.\r\nBitte eine Zahl "
                               "von 0 (Autoskalierung) bis 999 Sekunden eingeben.")
                    .arg(QString::fromUtf8(c.typed)));
      EXPECT_EQ(prompts->asked()[1].title, "Y-Achse (0=Autoskalierung)");
    }
  }
}

TEST_F(ChartTest, AHugeAxisMaximumDrawsAFewTicks) {
  // A maximum kept from before (or a lap of hours in automatic scaling) asks for a million
  // half-second divisions: the axis draws a bounded number of ticks and the laps go on.
  struct Case {
    const char* name;
    double fixedMax;
    double lapSeconds;
  };
  const Case cases[] = {{"fixed maximum of a million seconds", 1000000, 12},
                        {"fixed maximum, an odd number", 999999, 7},
                        {"automatic scale after a lap of 300 seconds", 0, 300},
                        {"automatic scale after a lap of 83 minutes", 0, 5000}};
  setUpRace(2, 20);
  Live().bLapChart = true;
  window();
  main->InitGrid();
  startAndRelease();
  crossAfter(0.1, 1);
  LapChartView* v = main->MSChart1();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live().dChartMaxY = c.fixedMax;
    crossAfter(c.lapSeconds, 1);
    refresh();
    const QLineSeries* line = v->lineSeries(1);
    ASSERT_TRUE(line);
    const int lap = gLanes[1].iLaps;
    ASSERT_GE(line->count(), 1);
    EXPECT_EQ(line->at(line->count() - 1).x(), lap) << "the lap drawn";
    EXPECT_NEAR(line->at(line->count() - 1).y(), gLanes[1].dLastLapTime, 0.001);
    const QValueAxis* y = v->axisY();
    EXPECT_GE(y->max(), c.fixedMax > 0 ? c.fixedMax : c.lapSeconds);
    const int ticks = (y->tickCount() - 1) * (y->minorTickCount() + 1);
    EXPECT_LE(ticks, 400) << y->tickCount() << " ticks, " << y->minorTickCount() << " minor";
    EXPECT_GE(y->tickCount(), 2);
  }
}

TEST_F(ChartTest, TableEdgeCases) {
  setUpRace(4);
  window();
  Live().bStartingUp = false;
  FrmTimeChart* t = main->timeChart();
  t->InitTimeGrid();
  t->RundenzeitEinfuegen(1, 1, "12,345");
  t->RundenzeitEinfuegen(1, 2, "12,1");
  t->RundenzeitEinfuegen(1, 3, "11,9");
  t->RundenzeitEinfuegen(2, 1, "13,0");
  EXPECT_EQ(cellOf(2, 0), "3");
  EXPECT_EQ(cellOf(4, 0), "1");
  EXPECT_EQ(cellOf(4, 2), "13,0") << "a later lane's lap 1 lands in the bottom row";
  t->RundenzeitEinfuegen(3, 5, "14,0");
  ASSERT_EQ(times()->rowCount(), 7);
  EXPECT_EQ(cellOf(2, 0), "5");
  EXPECT_EQ(cellOf(3, 0), "") << "lap 4's row waits for its first time";
  t->RundenzeitEinfuegen(2, 4, "12,0");
  EXPECT_EQ(cellOf(3, 0), "4");
  t->RundenzeitEinfuegen(2, 2, "0,000");
  t->RundenzeitEinfuegen(0, 2, "12,0");
  EXPECT_EQ(cellOf(5, 2), "") << "0,000 and lane 0 are refused";

  t->RundenzeitEinfuegen(4, 1, "12,345");
  t->RundenzeitEinfuegen(4, 3, "12,345");
  main->RoundTimes(4);
  EXPECT_EQ(gRoundTimes, (std::vector<double>{0, 12.345, 0, 12.345}));
  main->RoundTimes(3);
  EXPECT_EQ(gRoundTimes.size(), 6u);
  EXPECT_EQ(gRoundTimes[5], 14.0);
  t->InitTimeGrid();
  main->RoundTimes(1);
  EXPECT_EQ(gRoundTimes, (std::vector<double>{0}));
  EXPECT_EQ(ReadLapNumber("12,345"), 12.345);
  EXPECT_EQ(ReadLapNumber(""), 0);

  // Two of four lanes off, 7470 twips wide, column 0 at 1070: 3150 for each active lane.
  gLanes[2].bInactive = true;
  gLanes[4].bInactive = true;
  t->resize(TwipsToPixels(7470), TwipsToPixels(8025));
  SetColumnWidthTwips(times(), 0, 1070);
  t->TimeGridResize_Set();
  EXPECT_EQ(times()->columnWidth(1), TwipsToPixels(3150));
  EXPECT_EQ(times()->columnWidth(2), 0);
  EXPECT_EQ(times()->columnWidth(3), TwipsToPixels(3150));

  t->show();
  t->resize(TwipsToPixels(3000), TwipsToPixels(8025));
  EXPECT_EQ(t->width(), TwipsToPixels(4650)) << "snaps back";
}

TEST_F(ChartTest, CopyOnlyAfterTheStopAndTheCloseBoxHides) {
  setUpRace(2);
  window();
  main->InitGrid();
  FrmTimeChart* t = main->timeChart();
  QApplication::clipboard()->clear();
  CmdF_Click(7);
  EXPECT_TRUE(t->isVisible());
  QTest::keyClick(t, Qt::Key_F9);
  EXPECT_EQ(QApplication::clipboard()->text(), "") << "F9 before the stop does nothing";
  MainModel().bTimeChartCopyEnabled = true;  // what the stop does
  ModelChanged(ModelPart::TimeChart);
  QTest::keyClick(t, Qt::Key_F9);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("\r\nbeste Runden- Zeit"));
  t->close();
  EXPECT_FALSE(t->isVisible()) << "hidden, not closed";
  CmdF_Click(7);
  EXPECT_TRUE(t->isVisible()) << "one press shows it again";
  QTest::keyClick(t, Qt::Key_F10);
  EXPECT_FALSE(t->isVisible());
  // Escape from the table, as the close box.
  CmdF_Click(7);
  ASSERT_TRUE(t->isVisible());
  auto* table = t->findChild<QAbstractItemView*>();
  ASSERT_NE(table, nullptr);
  QTest::keyClick(table, Qt::Key_Escape);
  EXPECT_FALSE(t->isVisible());
}

}  // namespace

// Two lanes share the window less a margin each, which is narrower than the table's vertical
// scroll bar: once the laps need that bar the columns still fit, with no sideways bar.
TEST_F(ChartTest, TwoLanesWithManyLapsShowNoSidewaysScrollBar) {
  setUpRace(2);
  window();
  main->InitGrid();
  FrmTimeChart* t = main->timeChart();
  t->show();
  t->TimeGridResize_Set();
  QApplication::processEvents();
  EXPECT_EQ(times()->horizontalScrollBar()->maximum(), 0);
  for (int lap = 1; lap <= 60; ++lap)
    for (int16_t lane = 1; lane <= 2; ++lane) t->RundenzeitEinfuegen(lane, lap, "12,345");
  QApplication::processEvents();
  ASSERT_GT(times()->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(times()->horizontalScrollBar()->maximum(), 0);
  t->TimeGridResize_Set();  // as F9 shows it again
  QApplication::processEvents();
  EXPECT_EQ(times()->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(times()->columnWidth(1), TwipsToPixels(2000));
}
