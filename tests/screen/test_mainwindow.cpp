/*
 * Builds the main window over the global lane table, settings and model, then reads back what its
 * grids, labels and buttons show. A test first fills the globals with setUpRace and any extra
 * state, such as stored widths, the box mode or inactive lanes, and then calls window(), because
 * the build takes these in. Later changes come through key presses, lane crossings or
 * ModelChanged, and the checks compare widgets with the same globals or with the layout helpers.
 * The closing tests send mouse and key events to follow a column drag and a function key through
 * the window.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/userstore.h"
#include "race/model.h"
#include "race/roster.h"
#include "race/services.h"
#include "screen/gridlayout.h"
#include "tests/screen/screentest.h"
#include "ui/lcdfont.h"
#include "ui/userstore.h"

namespace {

class MainWindowTest : public ScreenTest {
 protected:
  // A reference to the live global, so column numbers are read at the moment of use; tests index
  // cells through it instead of fixed numbers.
  const GridColumnsRecord& g() const { return gGridColumns; }
  QTableWidget* grid() const { return main->GridMore(); }
};

TEST_F(MainWindowTest, EightLanesBuiltFromTheRoster) {
  setUpRace(8);
  window();
  // The caption is row 0, so nine rows hold eight lanes and the row index equals the lane number.
  ASSERT_EQ(grid()->rowCount(), 9);
  ASSERT_EQ(grid()->columnCount(), 12);
  EXPECT_EQ(cellText(0, g().iColName), "Name");
  EXPECT_EQ(cellText(0, g().iColLane), "Spur");
  EXPECT_EQ(cellText(0, g().iColTotalTime), "Gesamtzeit min:sec.");
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(cellText(i, g().iColLane), QString::number(i));
    EXPECT_EQ(cellText(i, g().iColName), gLanes[i].sDriverName);
    EXPECT_EQ(cellText(i, g().iColCar), gLanes[i].sCarName);
    EXPECT_EQ(grid()->rowHeight(i), grid()->rowHeight(1));
    EXPECT_GT(grid()->rowHeight(i), 0);
  }
  // The sized rows share the grid's height less 600 twips among 8 lanes.
  const auto h = gridlayout::ResizeRowHeight(main->gridHeightTwips(), 8);
  // The expected height is worked out from the window's own grid height, so the check does not
  // depend on the screen size.
  EXPECT_EQ(grid()->rowHeight(1), TwipsToPixels(*h));
  // Times in the digit font, yellow on black; texts yellow on blue.
  const QTableWidgetItem* name = grid()->item(1, g().iColName);
  EXPECT_EQ(name->foreground().color(), QColor(Qt::yellow));
  EXPECT_EQ(name->background().color(), QColor(Qt::blue));
  EXPECT_EQ(grid()->item(1, g().iColLaps)->background().color(), QColor(Qt::black));
  EXPECT_EQ(grid()->item(1, g().iColLaps)->font().family(), LcdFontFamily());
  const int16_t size = gridlayout::ResizeFontSize(*h, gridlayout::FontRatio(main->headerRowTwips()),
                                                  g().aFontScale[g().iColName], 8);
  EXPECT_EQ(name->font().pointSize(), size);
  // Columns: the last-lap column and the optional ones hidden, the rest at their default.
  EXPECT_EQ(grid()->columnWidth(g().iColLastLap), 0);
  // Switched-off columns stay in the grid at width 0, which is why twelve columns are counted
  // above and column numbers do not shift.
  EXPECT_EQ(grid()->columnWidth(g().iColTank), 0);
  EXPECT_EQ(grid()->columnWidth(g().iColTotalLaps), 0);
  EXPECT_EQ(grid()->columnWidth(g().iColName), TwipsToPixels(1800)) << "never stored: design width";
  EXPECT_EQ(main->lblRundenBestZeit()->text(), "Bestzeit:");
  // The gap grid: a caption row and one row per place.
  EXPECT_EQ(main->GridGAPMore()->rowCount(), 9);
  EXPECT_EQ(main->GridGAPMore()->item(3, 0)->text(), "3");
}

// The tank column redrawn (a control unit's fuel mode arriving) on a first start: the columns
// the build switched off stay off although the user never sized them.
TEST_F(MainWindowTest, TheTankRedrawLeavesTheSwitchedOffColumnsOff) {
  setUpRace(4);
  window();
  // Noted before the redraw and compared after it, so the check holds whatever width the build
  // gave this column.
  const int tyres = grid()->columnWidth(g().iColTyres);
  ASSERT_EQ(grid()->columnWidth(g().iColTotalLaps), 0);
  main->IntGridMorePlayerTank();
  EXPECT_EQ(grid()->columnWidth(g().iColTotalLaps), 0);
  EXPECT_EQ(grid()->columnWidth(g().iColTyres), tyres);
  EXPECT_EQ(grid()->columnWidth(g().iColTopSpeed), 0);
  EXPECT_EQ(grid()->columnWidth(g().iColName), TwipsToPixels(1800));
}

TEST_F(MainWindowTest, StoredWidthsWinAndTotalTimeComesBack) {
  setUpRace(4);
  // Widths are stored as text in twips under the column's number, and must be in place before
  // window() builds the grid.
  SaveUserSetting("talmeko", "frmMainGridMore", QString::number(g().iColName), "3000");
  SaveUserSetting("talmeko", "frmMainGridMore", QString::number(g().iColTotalTime), "0");
  SaveUserSetting("talmeko", "frmMainGridMore", QString::number(g().iColCar), "0");
  window();
  EXPECT_EQ(grid()->columnWidth(g().iColName), TwipsToPixels(3000));
  // A stored 0 does not hide the total time: it returns at 1005 twips, while the same 0 keeps the
  // car column hidden.
  EXPECT_EQ(grid()->columnWidth(g().iColTotalTime), TwipsToPixels(1005));
  EXPECT_EQ(grid()->columnWidth(g().iColCar), 0) << "the user hid it";
}

TEST_F(MainWindowTest, LaneHeaderReadsAutoIdWithCarIds) {
  setUpRace(4);
  gUsbBox[1].iMode = 2;
  window();
  EXPECT_EQ(cellText(0, g().iColLane), "Auto ID");
  // The other heading goes into the grid cell alone; the caption table keeps its own text.
  EXPECT_EQ(g().aCaption[g().iColLane], "Spur");
}

TEST_F(MainWindowTest, RaceThroughCarEventFillsTheRows) {
  setUpRace(8, 10);
  window();
  EXPECT_TRUE(main->CmdF(0)->isEnabled());
  EXPECT_FALSE(main->CmdF(2)->isEnabled());
  EXPECT_EQ(main->CmdF(0)->text(), "Start (F1)");

  startAndRelease();  // F1: the key goes through the window's key handling to Start
  EXPECT_TRUE(Live().bStartPhase);
  EXPECT_TRUE(Live().bRaceReleased);
  EXPECT_FALSE(main->CmdF(0)->isEnabled()) << "the buttons follow the model";
  EXPECT_TRUE(main->CmdF(2)->isEnabled());

  for (int lane = 1; lane <= 8; ++lane) crossAfter(0.1, lane);  // first crossings: no lap
  EXPECT_EQ(cellText(5, g().iColLaps), "--");

  // The item's address is kept to prove that the row survives the laps; a rebuild that put in new
  // items would show another pointer.
  QTableWidgetItem* otherRow = grid()->item(2, g().iColName);
  // Lane 1's lap also spans the seven crossings after its own: 7 x 0.1 + 11.52 = 12.22 s. Lane 2
  // needs 0.6 + 11.52 + 0.5 = 12.62 s, so Anna on lane 1 holds the best lap.
  crossAfter(11.52, 1);
  crossAfter(0.5, 2);
  refresh();
  EXPECT_EQ(grid()->item(2, g().iColName), otherRow) << "a lap rewrites cells, not the grid";
  const double lap1 = gLanes[1].dBestLap;
  // Laps still to go: 10 less the one driven.
  EXPECT_EQ(cellText(1, g().iColLaps), "9");
  // After a single lap the best and the last lap are the same, so one argument fills both lines.
  EXPECT_EQ(grid()->item(1, g().iColLapTimes)->text(),
            QStringLiteral("%1\r\n%1").arg(basic::Format(lap1, "###0.000")));
  EXPECT_TRUE(cellText(1, g().iColTotalTime).endsWith(" min:sec."));
  EXPECT_TRUE(cellText(1, g().iColSpeed).endsWith(" km/h"));
  EXPECT_TRUE(main->lblRundenBestZeit()->text().startsWith("Bestzeit:  Anna | "));
  EXPECT_EQ(cellText(2, g().iColLaps), "9");
  EXPECT_EQ(cellText(3, g().iColLaps), "--");

  // A deactivated lane: struck through, row height 0.
  mnuAktiv_Click(3);
  EXPECT_TRUE(grid()->item(3, g().iColName)->font().strikeOut());
  EXPECT_TRUE(grid()->item(3, g().iColLane)->font().strikeOut());
  EXPECT_FALSE(grid()->item(3, g().iColCar)->font().strikeOut());
  EXPECT_EQ(grid()->rowHeight(3), 0);
  EXPECT_GT(grid()->rowHeight(4), 0);
  EXPECT_EQ(cellText(1, g().iColLaps), "9") << "the sizing keeps the lap values";
}

TEST_F(MainWindowTest, MessageLabelAndClockFollowTheModel) {
  setUpRace(2);
  window();
  EXPECT_FALSE(main->lbl0()->isVisible());
  // The number is a colour with red in its lowest byte, so 255 is pure red.
  ShowMessage("Fehlstart", 255);
  EXPECT_TRUE(main->lbl0()->isVisible());
  EXPECT_EQ(main->lbl0()->text(), "Fehlstart");
  EXPECT_EQ(main->lbl0()->palette().color(QPalette::WindowText), QColor(Qt::red));
  MainModel().lblZeitMore = "01:02";
  // The field is written first and the change announced after it; the label is expected to follow
  // at once.
  ModelChanged(ModelPart::ClockLabel);
  EXPECT_EQ(main->lblZeitMore()->text(), "01:02");
  MainModel().fra[0] = "112 0";
  ModelChanged(ModelPart::Frames, 0);
  EXPECT_EQ(main->fra0()->text(), "112 0");
}

TEST_F(MainWindowTest, NoActiveLaneLeavesOnlyTheCaptionRows) {
  setUpRace(3);
  for (int i = 1; i <= 3; ++i) gLanes[i].bInactive = true;
  window();
  // The gap grid has rows for active lanes, here none, whereas the main grid keeps its lane rows
  // at height 0.
  EXPECT_EQ(main->GridGAPMore()->rowCount(), 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(grid()->rowHeight(i), 0) << i;
  EXPECT_GT(grid()->rowHeight(0), 0);
}

TEST_F(MainWindowTest, TwoLanesHalveTheFonts) {
  setUpRace(2);
  window();
  const auto h = gridlayout::ResizeRowHeight(main->gridHeightTwips(), 2);
  const double r = gridlayout::FontRatio(main->headerRowTwips());
  EXPECT_EQ(grid()->item(1, g().iColLane)->font().pointSize(),
            gridlayout::ResizeFontSize(*h, r, 80, 2));
  // Height, ratio and scale are the same in both calls, so the lane count alone makes the
  // difference.
  EXPECT_LT(grid()->item(1, g().iColLane)->font().pointSize(),
            gridlayout::ResizeFontSize(*h, r, 80, 3));
}

TEST_F(MainWindowTest, WithoutLanesTheRebuildLogsOnce) {
  setUpRace(0);
  window();
  QFile log(QDir(dataFolder()).filePath("talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The search also matches longer names that begin this way, such as IntGridMorePlayerTank, so an
  // entry from there would raise the count.
  EXPECT_EQ(QString::fromLatin1(log.readAll()).count("IntGridMorePlayer"), 1);
}

}  // namespace

namespace {
TEST_F(MainWindowTest, CaptionRowBordersResizeColumns) {
  setUpRace(4);
  window();
  QWidget* vp = grid()->viewport();
  const int col = g().iColName;
  const int before = grid()->columnWidth(col);
  const QPoint edge(grid()->columnViewportPosition(col) + before, grid()->rowHeight(0) / 2);
  QTest::mousePress(vp, Qt::LeftButton, {}, edge);
  // A drag step: no button changes, but the left one is reported as held.
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(40, 0)),
                   vp->mapToGlobal(QPointF(edge + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, edge + QPoint(40, 0));
  EXPECT_EQ(grid()->columnWidth(col), before + 40);
  // A press on a lane row resizes nothing.
  const QPoint lower(edge.x(), grid()->rowViewportPosition(2) + 5);
  // Same x as the first drag but on lane 2's row, so the row alone decides; a resize here would
  // give before + 80.
  QTest::mousePress(vp, Qt::LeftButton, {}, lower);
  QMouseEvent move2(QEvent::MouseMove, QPointF(lower + QPoint(40, 0)),
                    vp->mapToGlobal(QPointF(lower + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(vp, &move2);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, lower + QPoint(40, 0));
  EXPECT_EQ(grid()->columnWidth(col), before + 40);
}
}  // namespace

namespace {
// Counts the results window's openings; while it is "open" the focus leaves the control that
// had it, as it does when a modal window closes again.
class FocusMovingResults : public Records {
 public:
  int opened = 0;
  void ShowResults() override {
    ++opened;
    // There may be no focused widget, hence the test for null.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
  }
};
}  // namespace

TEST_F(MainWindowTest, AFunctionKeyOpensItsWindowOnceAlsoWhenTheFocusMovesMeanwhile) {
  setUpRace(4);
  FrmMain& w = window();
  FocusMovingResults results;
  // The pointer refers to a local object, so it is taken back at the end of the test.
  SetRecords(&results);
  auto* control = new QLabel(w.centralWidget());
  // A label takes no focus by default, and the key press needs a focused control to start from.
  control->setFocusPolicy(Qt::StrongFocus);
  control->show();
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  control->setFocus();
  // Focus can arrive with later events, so the test waits up to a second before pressing the key.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == control; }, 1000));
  QTest::keyClick(control, Qt::Key_F6);
  EXPECT_EQ(results.opened, 1);
  SetRecords(nullptr);
}
