// What a race director reads off the screen while a race runs: the lap-time window with its
// head rows, the grid's rows from the first paint, the lap chart's lap numbers, the two-lane
// screen's driver buttons and the grid's place badges.
#include <QApplication>
#include <QBarSet>
#include <QCheckBox>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "core/version.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/raceclock.h"
#include "race/stop.h"
#include "screen/chartview.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "tests/screen/drawntexts.h"
#include "tests/screen/screentest.h"
#include "ui/userstore.h"

namespace {

class ReadScreenTest : public ScreenTest {
 protected:
  FrmTimeChart* lapTimes() {
    window();
    Live().bStartingUp = false;
    FrmTimeChart* t = main->timeChart();
    t->InitTimeGrid();
    return t;
  }
};

// Lane 8 started 25 laps after the others. Whether the window is open all along or opened at
// the end, it shows the best laps, the drivers and the newest laps: lane 8's laps are the
// current cell, but they do not pull the view down.
TEST_F(ReadScreenTest, LapTimeWindowKeepsItsHeadRowsAndTheNewestLapsInView) {
  setUpRace(8, 200);
  FrmTimeChart* t = lapTimes();
  for (const bool openLater : {false, true}) {
    SCOPED_TRACE(openLater ? "opened at the end" : "open all along");
    t->hide();
    t->InitTimeGrid();
    if (!openLater) {
      t->show();
      t->TimeGridResize_Set();
      QApplication::processEvents();
    }
    for (int lap = 1; lap <= 100; ++lap) {
      for (int16_t lane = 1; lane <= 7; ++lane)
        t->RundenzeitEinfuegen(lane, static_cast<int16_t>(lap), "5,432");
      if (lap > 25) t->RundenzeitEinfuegen(8, static_cast<int16_t>(lap - 25), "6,543");
      if (!openLater && lap % 10 == 0) QApplication::processEvents();
    }
    if (openLater) {
      t->show();
      t->TimeGridResize_Set();
    }
    QApplication::processEvents();
    QTableWidget* g = t->GridTime();
    EXPECT_EQ(g->currentRow(), g->rowCount() - 75) << "lane 8's lap is the current cell";
    const QStringList texts = DrawnTexts(t);
    EXPECT_TRUE(texts.contains("Runde"));
    for (int c = 1; c <= 8; ++c) {
      EXPECT_TRUE(texts.contains(g->item(1, c)->text())) << "driver of lane " << c;
    }
    EXPECT_TRUE(texts.contains("100")) << "the newest lap";
    EXPECT_FALSE(texts.contains("75")) << "lane 8's newest lap is far down";
  }
}

// A row shown only in part (at the table's foot) is drawn at the size of the others: the
// table moves what it drew when it scrolls and paints only what comes into view, so a text
// fitted to that part would stay, smaller, over the rest of the cell drawn in full.
TEST_F(ReadScreenTest, LapTimesOfARowShownInPartAreDrawnAtTheirSize) {
  setUpRace(2, 100);
  FrmTimeChart* t = lapTimes();
  t->show();
  t->TimeGridResize_Set();
  for (int16_t lap = 1; lap <= 60; ++lap)
    for (int16_t lane = 1; lane <= 2; ++lane) t->RundenzeitEinfuegen(lane, lap, "12,345");
  QApplication::processEvents();
  QTableWidget* g = t->GridTime();
  // A height at which the foot row shows a sliver, lower than its digits.
  int sliver = 0;
  for (int extra = 0; extra < 120 && !(sliver >= 2 && sliver <= 8); ++extra) {
    t->resize(t->width(), TwipsToPixels(8025) + extra);
    QApplication::processEvents();
    const int foot = g->rowAt(g->viewport()->height() - 1);
    sliver = foot < 0 ? 0 : g->viewport()->height() - g->rowViewportPosition(foot);
  }
  ASSERT_TRUE(sliver >= 2 && sliver <= 8) << sliver;
  QList<double> sizes;
  for (const DrawnRun& run : DrawnRuns(g)) {
    if (run.text == "12,345" && !sizes.contains(run.font.pointSizeF()))
      sizes << run.font.pointSizeF();
  }
  EXPECT_EQ(sizes.size(), 1) << "every lap time at one size";
}

// Where lap `lap`'s row stands in the lap-time table's view (its top, in pixels).
int LapRowAt(const FrmTimeChart* t, int lap) {
  const QTableWidget* g = t->GridTime();
  for (int r = 2; r < g->rowCount(); ++r) {
    const QTableWidgetItem* it = g->item(r, 0);
    if (it && it->text() == QString::number(lap)) return g->rowViewportPosition(r);
  }
  return -1000;
}

// A view the director scrolled down (to the foot, or part way, a row cut at its top) stays on
// the laps it showed while new laps come in at the top, also while keys typed into the window
// (the simulation's lap keys, which count laps only on the main window) reach the table; a
// view at the top follows the newest lap.
TEST_F(ReadScreenTest, AScrolledLapTimeViewStaysWhereItWasPut) {
  setUpRace(2, 200);
  FrmTimeChart* t = lapTimes();
  t->show();
  t->TimeGridResize_Set();
  int16_t lap = 1;
  auto addLap = [&] {
    for (int16_t lane = 1; lane <= 2; ++lane) t->RundenzeitEinfuegen(lane, lap, "5,432");
    ++lap;
    QApplication::processEvents();
  };
  while (lap <= 40) addLap();
  QTableWidget* g = t->GridTime();
  QScrollBar* bar = g->verticalScrollBar();
  // Keys typed as a director types them, a while apart: none continues the one before.
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(0);
  const struct {
    const char* name;
    bool foot;
    QString typed;  // typed into the table after each lap
  } cases[] = {
      {"at the foot", true, {}},
      {"part way", false, {}},
      {"at the foot, a lap key typed", true, "5"},
      {"part way, a lap key typed", false, "5"},
  };
  for (const auto& [name, foot, typed] : cases) {
    SCOPED_TRACE(name);
    if (foot) {
      g->scrollToBottom();
    } else {
      bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 2 + 1);
    }
    QApplication::processEvents();
    ASSERT_GT(bar->value(), bar->minimum());
    const int seen = g->item(g->rowAt(g->viewport()->height() / 2), 0)->text().toInt();
    const int at = LapRowAt(t, seen);
    for (int n = 0; n < 8; ++n) {
      addLap();
      if (!typed.isEmpty()) {
        QTest::qWait(2);  // a key of its own, not part of the one before
        QTest::keyClicks(g, typed);
      }
      EXPECT_EQ(LapRowAt(t, seen), at) << "after lap " << lap - 1;
    }
  }
  QApplication::setKeyboardInputInterval(interval);
  g->scrollToTop();
  QApplication::processEvents();
  addLap();
  EXPECT_EQ(LapRowAt(t, lap - 1), 0) << "at the top it follows the newest lap";
}

// The director drags a column's border in the head rows and a row's border in the lap-number
// column; the head follows the table's columns.
TEST_F(ReadScreenTest, TheLapTimeTablesColumnsAndRowsCanBeDragged) {
  setUpRace(2, 200);
  FrmTimeChart* t = lapTimes();
  t->show();
  t->TimeGridResize_Set();
  for (int16_t lap = 1; lap <= 5; ++lap)
    for (int16_t lane = 1; lane <= 2; ++lane) t->RundenzeitEinfuegen(lane, lap, "5,432");
  QApplication::processEvents();
  QTableWidget* g = t->GridTime();
  QTableView* head = t->HeadRows();
  auto drag = [](QWidget* port, QPoint from, QPoint to) {
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  };
  // Column 1's right border, in the drivers' row.
  const int width1 = g->columnWidth(1);
  const int border = head->columnViewportPosition(1) + width1;
  const int nameY = head->rowViewportPosition(1) + head->rowHeight(1) / 2;
  drag(head->viewport(), QPoint(border, nameY), QPoint(border - 30, nameY));
  EXPECT_EQ(g->columnWidth(1), width1 - 30);
  EXPECT_EQ(head->columnWidth(1), width1 - 30);
  // The border under the row at the view's top, in the lap-number column.
  const int row = g->rowAt(0);
  const int height = g->rowHeight(row);
  const int bottom = g->rowViewportPosition(row) + height;
  drag(g->viewport(), QPoint(5, bottom), QPoint(5, bottom + 20));
  EXPECT_EQ(g->rowHeight(row), height + 20);
  // The best-lap row's border, in the head.
  const int best = head->rowHeight(0);
  drag(head->viewport(), QPoint(5, best), QPoint(5, best + 10));
  EXPECT_EQ(head->rowHeight(0), best + 10);
  EXPECT_EQ(head->height(), head->rowHeight(0) + head->rowHeight(1) + 2 * head->frameWidth());
  // A press in a cell away from any border selects, as before.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(g->columnViewportPosition(2) + g->columnWidth(2) / 2,
                           g->rowViewportPosition(row) + g->rowHeight(row) / 2));
  EXPECT_EQ(g->currentRow(), row);
}

// A press inside a name cell of the head (beside a column's border) dragged sideways, and the
// wheel over the head: the head keeps its best-lap row and the names, and the wheel scrolls
// the laps under it.
TEST_F(ReadScreenTest, TheLapTimeHeadRowsNeverScroll) {
  setUpRace(2, 200);
  FrmTimeChart* t = lapTimes();
  t->show();
  t->TimeGridResize_Set();
  for (int16_t lap = 1; lap <= 40; ++lap)
    for (int16_t lane = 1; lane <= 2; ++lane) t->RundenzeitEinfuegen(lane, lap, "5,432");
  QApplication::processEvents();
  QTableWidget* g = t->GridTime();
  QTableView* head = t->HeadRows();
  QWidget* port = head->viewport();
  const int border = head->columnViewportPosition(1) + head->columnWidth(1);
  const int nameY = head->rowViewportPosition(1) + head->rowHeight(1) / 2;
  const int low = port->height() - 2;  // where a drag scrolls a view on its own
  QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(border - 10, nameY));
  for (int dx = 10; dx <= 80; dx += 10) {
    QMouseEvent move(QEvent::MouseMove, QPointF(border - 10 + dx, low),
                     port->mapToGlobal(QPointF(border - 10 + dx, low)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
  }
  QTest::qWait(300);
  QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(border + 70, low));
  const int lapsBefore = g->verticalScrollBar()->value();
  QWheelEvent wheel(QPointF(border - 10, nameY), port->mapToGlobal(QPointF(border - 10, nameY)),
                    QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(port, &wheel);
  QApplication::processEvents();
  EXPECT_EQ(head->rowAt(0), 0) << "the best-lap row on top";
  EXPECT_EQ(head->rowAt(nameY), 1) << "the names under it";
  EXPECT_EQ(head->verticalScrollBar()->value(), 0);
  EXPECT_EQ(head->horizontalScrollBar()->value(), g->horizontalScrollBar()->value());
  EXPECT_GT(g->verticalScrollBar()->value(), lapsBefore) << "the wheel scrolled the laps";
  EXPECT_EQ(g->columnWidth(1), head->columnWidth(1));
}

// A long driver name in the head row is cut short in its own font, not shrunk out of
// reading, and the tooltip shows it whole; a short one shows as it is, without a tooltip.
TEST_F(ReadScreenTest, ALongNameInTheLapTimeHeadIsCutShortAndWholeInItsTooltip) {
  setUpRace(8, 20);
  const QString name = QStringLiteral("Maximilian Alexander Freiherr von Hohenzollern-Sigmaringen");
  gLanes[1].sDriverName = name;
  FrmTimeChart* t = lapTimes();
  t->show();
  t->TimeGridResize_Set();
  QApplication::processEvents();
  QTableView* head = t->HeadRows();
  ASSERT_EQ(head->model()->index(1, 1).data().toString(), name);
  bool cut = false;
  for (const DrawnRun& run : DrawnRuns(t)) {
    if (!run.text.endsWith(QChar(0x2026))) continue;
    cut = true;
    EXPECT_TRUE(name.startsWith(run.text.chopped(1))) << run.text.toStdString();
    EXPECT_EQ(run.font.pointSize(), 9) << "in the row's own font";
  }
  EXPECT_TRUE(cut) << "the long name is cut short";
  for (const DrawnRun& run : DrawnRuns(t)) {
    if (run.text == "Ben") {
      EXPECT_EQ(run.font.pointSize(), 9);
    }
  }
  auto tip = [&](int column) {
    const QRect cell(head->columnViewportPosition(column), head->rowViewportPosition(1),
                     head->columnWidth(column), head->rowHeight(1));
    QHelpEvent help(QEvent::ToolTip, cell.center(), head->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(head->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip(2), QString()) << "Ben fits";
  EXPECT_EQ(tip(1), name);
}

TEST_F(ReadScreenTest, ReturnAndEnterHideTheLapTimeWindow) {
  setUpRace(2);
  window();
  main->InitGrid();
  FrmTimeChart* t = main->timeChart();
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                            {Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& [key, modifiers] : keys) {
    CmdF_Click(7);
    ASSERT_TRUE(t->isVisible());
    QTest::keyClick(t->GridTime(), key, modifiers);
    EXPECT_FALSE(t->isVisible()) << key;
    EXPECT_FALSE(MainModel().bTimeChartVisible);
  }
}

// A stored placement larger than the screen opens the window maximised while start-up still
// runs: the lane rows of both grids share the maximised height from the first paint.
TEST_F(ReadScreenTest, GridRowsShareTheMaximisedHeightFromTheStart) {
  setUpRace(4);
  Live().lMainDesignWidth = 12000;
  Live().lMainDesignHeight = 8595;
  const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
  {
    auto s = OpenUserStore(version::kProductName);
    s->setValue(UserStoreKey("frmMain", "Width"),
                QString::number(PixelsToTwips(screen.width() + 176)));
    s->setValue(UserStoreKey("frmMain", "Height"),
                QString::number(PixelsToTwips(screen.height() + 132)));
  }
  Live().bStartingUp = true;
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  main->Form_Load();
  main->show();
  main->IntGridMorePlayer();
  main->InitGridMorePlayerResize();
  QApplication::processEvents();
  ASSERT_TRUE(main->isMaximized());
  for (QTableWidget* g : {main->GridMore(), main->GridGAPMore()}) {
    SCOPED_TRACE(g->objectName().toStdString());
    ASSERT_EQ(g->rowCount(), 5);
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(g->rowHeight(r), g->rowHeight(1)) << r;
    EXPECT_LE(g->rowViewportPosition(4) + g->rowHeight(4), g->viewport()->height());
    EXPECT_GT(g->rowHeight(4), g->viewport()->height() / 8) << "no sliver";
  }
}

// 36 laps in bars on a narrow chart: the lap axis shows the numbers that fit, never only "...".
TEST_F(ReadScreenTest, BarChartLabelsTheLapsThatFit) {
  setUpRace(4, 40);
  Live().bLapChart = true;
  window();
  main->resize(1024, 740);
  main->InitGrid();
  QTest::mouseClick(main->chkMsChart(), Qt::LeftButton);
  ASSERT_EQ(Live().iChartType, 9);
  startAndRelease();
  for (int lane = 1; lane <= 4; ++lane) crossAfter(0.1, lane);
  for (int lap = 1; lap <= 36; ++lap)
    for (int lane = 1; lane <= 4; ++lane) crossAfter(1.0 + lane * 0.1, lane);
  refresh();
  QApplication::processEvents();
  LapChartView* v = main->MSChart1();
  ASSERT_TRUE(v->barSet(1));
  ASSERT_EQ(v->barSet(1)->count(), 36);
  QStringList numbers;
  for (QGraphicsItem* item : v->scene()->items()) {
    const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (!text || !text->isVisible()) continue;
    // The chart cuts a label that does not fit to "...".
    EXPECT_FALSE(text->toPlainText().endsWith(QStringLiteral("...")))
        << text->toPlainText().toStdString();
    bool whole = false;
    const int n = text->toPlainText().toInt(&whole);
    if (whole && n >= 1 && n <= 36) numbers << text->toPlainText();
  }
  EXPECT_GE(numbers.size(), 4) << numbers.join(' ').toStdString();
  EXPECT_TRUE(numbers.contains("10") || numbers.contains("30")) << numbers.join(' ').toStdString();
}

// The restart light hides lane 2's button and shows it again: it keeps the driver's name, then
// and through the race's end and the next Start.
TEST_F(ReadScreenTest, TwoLaneDriverButtonsKeepTheirNames) {
  setUpRace(2, 2);
  Live().iDisplayType = 0;
  Live().bPauseStartLight = true;
  raceScreen();
  TwoLaneScreen* two = main->twoLane();
  const QString ben = gLanes[2].sDriverName;
  ASSERT_FALSE(ben.isEmpty());
  ASSERT_EQ(two->Cmd[2]->text(), ben);
  startAndRelease();
  crossAfter(0.2, 1);
  crossAfter(0.2, 2);
  PauseStart();
  time->advanceSeconds(2);
  PauseStopp();
  refresh();
  EXPECT_EQ(two->Cmd[2]->text(), ben) << "after the restart light";
  EXPECT_TRUE(two->Cmd[2]->isVisible());
  for (int lap = 0; lap < 2; ++lap) {
    crossAfter(3.0, 1);
    crossAfter(0.5, 2);
  }
  refresh();
  EXPECT_EQ(two->Cmd[2]->text(), ben) << "after the race";
  startAndRelease();
  refresh();
  EXPECT_EQ(two->Cmd[1]->text(), gLanes[1].sDriverName);
  EXPECT_EQ(two->Cmd[2]->text(), ben) << "after the next Start";
}

// "0:5,710" in a total, as the race clock writes it: seconds.
double Seconds(const QString& text) {
  static const QRegularExpression time(QStringLiteral("(\\d+):(\\d+(?:,\\d+)?)"));
  const QRegularExpressionMatch m = time.match(text);
  if (!m.hasMatch()) return -1;
  return m.captured(1).toDouble() * 60 + m.captured(2).replace(',', '.').toDouble();
}

// With light barriers the clock ticks once a second; a lap's total shows at once. The clock
// comes along with the lap, so a total never reads more than the race time beside it; a lap
// driven on an empty tank or burst tyres adds to the total as well.
TEST_F(ReadScreenTest, TheRaceClockNeverStandsBehindATotal) {
  for (const int16_t display : {0, 1}) {
    SCOPED_TRACE(display == 0 ? "two lanes" : "grid");
    setUpRace(2, 20);
    Live().iDisplayType = display;
    if (display == 0)
      raceScreen();
    else
      window();
    startAndRelease();
    TimerHalfSec().setInterval(999);
    crossAfter(0.05, 1);
    crossAfter(0.05, 2);
    const struct {
      double lap;
      LapKind struck;
    } laps[] = {{4.9, LapKind::Counted},
                {5.3, LapKind::Counted},
                {4.1, LapKind::Counted},
                {4.6, LapKind::TankEmpty},
                {5.2, LapKind::TyresBurst}};
    for (const auto& [lap, struck] : laps) {
      SCOPED_TRACE(static_cast<int>(struck));
      gLanes[1].iLapStruck = struck;
      crossAfter(lap, 1);
      refresh();
      const QString total = display == 0 ? main->twoLane()->lblGesZeit[1]->text()
                                         : cellText(1, gGridColumns.iColTotalTime);
      const QString clock =
          display == 0 ? main->twoLane()->lblZeit->text() : main->lblZeitMore()->text();
      ASSERT_GT(Seconds(total), 0) << total.toStdString();
      EXPECT_GE(Seconds(clock), Seconds(total))
          << clock.toStdString() << " " << total.toStdString();
    }
  }
}

// Each lap shows rounded to the millisecond and the totals add the laps as shown, so over a
// race they drift off the crossings' own times by a few milliseconds, up or down. At the end
// the clock reads the total of the lap that ended the race, and no total above it.
TEST_F(ReadScreenTest, TheClockStopsOnTheLastTotal) {
  // Between the lanes' crossings: the sub-millisecond parts make every lap round up, or down.
  const struct { double lap, gap; } cases[] = {{4.1237, 0.0006}, {4.1233, 0.0004}};
  for (const int16_t display : {0, 1}) {
    for (const auto& [lap, gap] : cases) {
      SCOPED_TRACE((display == 0 ? "two lanes, " : "grid, ") + std::to_string(lap));
      setUpRace(2, 8);
      Live().iDisplayType = display;
      if (display == 0)
        raceScreen();
      else
        window();
      startAndRelease();
      crossAfter(0.05, 1);
      crossAfter(0.05, 2);
      for (int n = 1; n <= 8; ++n) {
        crossAfter(lap - gap, 1);
        crossAfter(gap, 2);
      }
      refresh();
      ASSERT_FALSE(Live().bRaceClockRunning);
      auto total = [&](int lane) {
        return display == 0 ? main->twoLane()->lblGesZeit[lane]->text()
                            : cellText(lane, gGridColumns.iColTotalTime);
      };
      const QString clock =
          display == 0 ? main->twoLane()->lblZeit->text() : main->lblZeitMore()->text();
      ASSERT_GT(Seconds(total(2)), 30) << total(2).toStdString();
      EXPECT_EQ(Seconds(clock), Seconds(total(2)))
          << clock.toStdString() << " " << total(2).toStdString();
      EXPECT_GE(Seconds(clock), Seconds(total(1)));
    }
  }
}

// A race ended with place badges; a group race is chosen and its drivers change lanes before
// its first run: the badges were the last race's and show on no lane.
TEST_F(ReadScreenTest, PlaceBadgesGoWithTheRaceThatMadeThem) {
  setUpRace(4, 2);
  window();
  main->InitGrid();
  startAndRelease();
  for (int lane = 1; lane <= 4; ++lane) crossAfter(0.1, lane);
  for (int lap = 0; lap < 2; ++lap)
    for (int lane = 1; lane <= 4; ++lane) crossAfter(1.0 + lane * 0.1, lane);
  refresh();
  auto shown = [this] {
    int n = 0;
    for (int i = 1; i <= 4; ++i) n += main->PicPlatz(i) && main->PicPlatz(i)->isVisible();
    return n;
  };
  ASSERT_GT(shown(), 0) << "the race's places";
  if (Live().bStartPhase) RennenStopp(true);
  const ComingRace before = ComingRaceNow();
  Live().iRaceMode = kModeGroupRace;
  ShowComingRace(before);
  CmdF_Click(3);
  refresh();
  EXPECT_EQ(shown(), 0);
}

}  // namespace
