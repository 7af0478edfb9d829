// The race screen as the user meets it: the record message hides no lane, drivers' names show
// as typed wherever they appear, and switching to the two-lane display shows it at once.
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>

#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/model.h"
#include "screen/chartview.h"
#include "screen/twolanescreen.h"
#include "tests/screen/screentest.h"

namespace {

const QString kHostile = QStringLiteral("<img src=x onerror=alert(2)>");
const QString kMarkup = QStringLiteral("<b>Ben</b><script>s</script>");

class UserViewTest : public ScreenTest {
 protected:
  QWidget* central() const { return main->centralWidget(); }
  QRect inCentral(const QWidget* w) const {
    return QRect(w->mapTo(central(), QPoint(0, 0)), w->size());
  }
  // Every lane row of the grid, in the central widget's coordinates.
  std::vector<QRect> laneRows() const {
    std::vector<QRect> rows;
    QTableWidget* g = main->GridMore();
    for (int r = 1; r < g->rowCount(); ++r) {
      if (g->rowHeight(r) == 0) continue;
      const QPoint top = g->viewport()->mapTo(central(), QPoint(0, g->rowViewportPosition(r)));
      rows.emplace_back(top, QSize(g->viewport()->width(), g->rowHeight(r)));
    }
    return rows;
  }
  // The record, set by the first lap of lane 1 in a race.
  void setTrackRecord() {
    startAndRelease();
    crossAfter(0.1, 1);
    crossAfter(0.1, 2);
    crossAfter(9.5, 1);
    refresh();
  }
  // The texts that the chart's scene draws (legend entries among them).
  QStringList chartTexts() const {
    QStringList texts;
    for (QGraphicsItem* item : main->MSChart1()->scene()->items()) {
      if (auto* t = dynamic_cast<QGraphicsTextItem*>(item)) texts << t->toPlainText();
    }
    return texts;
  }
};

TEST_F(UserViewTest, TheRecordMessageHidesNoLane) {
  setUpRace(4, 10);
  window();
  setTrackRecord();
  // The message stays until the next start, whatever size the window takes meanwhile.
  for (const QSize size : {main->size(), QSize(800, 573), QSize(1400, 950)}) {
    main->resize(size);
    QApplication::processEvents();
    QLabel* msg = main->lbl0();
    ASSERT_TRUE(msg->isVisible());
    EXPECT_EQ(msg->text(), "STRECKENREKORD von Anna");
    const QRect label = msg->geometry();
    EXPECT_TRUE(inCentral(main->fra0()).contains(label)) << "the message stands in the top bar";
    const std::vector<QRect> rows = laneRows();
    ASSERT_EQ(rows.size(), 4u);
    for (const QRect& row : rows) EXPECT_FALSE(row.intersects(label));
    EXPECT_FALSE(inCentral(main->fraMore()).intersects(label));
    // The text fits the bar: the font gives way, not the words.
    EXPECT_LE(msg->fontMetrics().horizontalAdvance(msg->text()), msg->contentsRect().width());
    EXPECT_LE(msg->fontMetrics().height(), msg->contentsRect().height());
  }
}

TEST_F(UserViewTest, TheRecordMessageHidesNoPanelOfTheTwoLaneScreen) {
  setUpRace(2, 10);
  Live().iDisplayType = 0;
  main = std::make_unique<FrmMain>();
  SetRaceScreen(main.get());
  main->show();
  main->SaveTwoLaneCaptions();
  main->InitGrid();
  main->initPlayer();
  setTrackRecord();
  const QRect label = main->lbl0()->geometry();
  ASSERT_TRUE(main->lbl0()->isVisible());
  TwoLaneScreen* t = main->twoLane();
  for (QWidget* w : {static_cast<QWidget*>(t->fra[1]), static_cast<QWidget*>(t->fra[2]),
                     static_cast<QWidget*>(t->fraPos)}) {
    EXPECT_FALSE(inCentral(w).intersects(label)) << w->objectName().toStdString();
  }
}

// A driver's name with markup shows as typed in every place it reaches: the record message,
// the best-lap labels, the status bar, the position blocks and the chart's legend.
TEST_F(UserViewTest, AHostileDriverNameShowsAsTyped) {
  setUpRace(4, 10);
  gLanes[1].sDriverName = kHostile;
  gLanes[2].sDriverName = kMarkup;
  Live().bLapChart = true;
  window();
  setTrackRecord();
  EXPECT_EQ(main->lbl0()->text(), "STRECKENREKORD von " + kHostile);
  EXPECT_EQ(main->lbl0()->textFormat(), Qt::PlainText);
  EXPECT_TRUE(main->lblRundenBestZeit()->text().startsWith("Bestzeit:  " + kHostile));
  EXPECT_EQ(main->lblRundenBestZeit()->textFormat(), Qt::PlainText);
  QLabel* record = main->panel("RekordZeit");
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->text().startsWith("Rekord: ")) << record->text().toStdString();
  EXPECT_TRUE(record->text().endsWith(" von " + kHostile)) << record->text().toStdString();
  EXPECT_EQ(record->textFormat(), Qt::PlainText);
  // Every label of the window, the two-lane screen's included, takes its text as plain text.
  // (The start-light window's labels hold its lamps' pictures.)
  main->twoLane();  // built at its first use
  int labels = 0;
  for (QLabel* l : main->findChildren<QLabel*>()) {
    if (l->window() != main.get()) continue;
    ++labels;
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
  }
  EXPECT_GT(labels, 30);
  // The chart's legend draws the name as it stands, the markup as characters.
  EXPECT_TRUE(chartTexts().contains(kHostile)) << chartTexts().join(" | ").toStdString();
  EXPECT_TRUE(chartTexts().contains(kMarkup)) << chartTexts().join(" | ").toStdString();
  // The grid cells and the gap grid too.
  EXPECT_EQ(cellText(1, gGridColumns.iColName), kHostile);
  EXPECT_EQ(cellText(2, gGridColumns.iColName), kMarkup);
}

// The wizard (and the options window) switch to the two-lane display by folding the grid
// screen away: the two-lane screen shows at once, with the drivers' names on its buttons.
TEST_F(UserViewTest, SwitchingToTheTwoLaneDisplayShowsItWithTheNames) {
  setUpRace(4, 10);
  Live().sLapListHeader = "Runde |Zeit [sec] |km/h   ";
  window();
  main->SaveTwoLaneCaptions();
  TwoLaneScreen* t = main->twoLane();
  ASSERT_FALSE(t->isVisible());
  Live().iDisplayType = 0;
  Live().iLaneCount = 2;
  main->fraMore()->hide();
  EXPECT_TRUE(t->isVisible());
  EXPECT_EQ(t->Cmd[1]->text(), "Anna");
  EXPECT_EQ(t->Cmd[2]->text(), "Ben");
  EXPECT_EQ(t->lblRound[1]->text(), "10");
  ASSERT_EQ(t->Grid[1]->rowCount(), 2);
  EXPECT_EQ(t->Grid[1]->item(0, 0)->text(), "Runde ");

  // Back to the grid: the grid screen again.
  Live().iDisplayType = 1;
  main->IntGridMorePlayer();
  EXPECT_FALSE(t->isVisible());
  EXPECT_TRUE(main->fraMore()->isVisible());
  // Hiding the whole window is no switch.
  main->hide();
  EXPECT_FALSE(t->isVisibleTo(main.get()));
}

// The wizard of a first start runs before start-up keeps the two-lane labels' design
// captions: the switch shows the names and leaves the captions for start-up to keep.
TEST_F(UserViewTest, SwitchingBeforeStartUpKeptTheCaptionsLeavesThem) {
  setUpRace(4, 10);
  window();
  Live().iDisplayType = 0;
  Live().iLaneCount = 2;
  main->fraMore()->hide();
  TwoLaneScreen* t = main->twoLane();
  EXPECT_TRUE(t->isVisible());
  EXPECT_EQ(t->Cmd[2]->text(), "Ben");
  main->SaveTwoLaneCaptions();
  EXPECT_EQ(Live().aLastLapCaption[1], "Letzte Runde :     ");
  EXPECT_EQ(Live().aBestLapCaption[2], "Beste Runde :      ");
}

}  // namespace

namespace {

// The Y axis' labels stay readable: none is cut to "...", whatever maximum and height the
// chart has.
TEST_F(UserViewTest, ChartAxisLabelsAreNeverCut) {
  setUpRace(4, 20);
  Live().bLapChart = true;
  window();
  LapChartView* v = main->MSChart1();
  for (const int height : {573, 800, 1000}) {
    main->resize(1100, height);
    QApplication::processEvents();
    for (const double lap : {7.5, 23.0, 61.0}) {
      main->MSChartAddValue(1, 1, lap, true, 0);
      QApplication::processEvents();
      const QStringList texts = chartTexts();
      for (const QString& t : texts) {
        EXPECT_FALSE(t.endsWith("...") || t.endsWith(QChar(0x2026)))
            << "height " << height << ", lap " << lap << ": " << t.toStdString();
      }
      EXPECT_GT(v->axisY()->tickCount(), 1);
    }
  }
}

}  // namespace
