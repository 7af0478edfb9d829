// Every text of the competition windows fits its room, at the design size and maximised.
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "competition/heatengine.h"
#include "competition/resultgrid.h"
#include "competition/results.h"
#include "competitiontest.h"
#include "core/paths.h"
#include "core/userstore.h"
#include "fitshot.h"
#include "race/modes.h"
#include "textfit.h"

namespace {

class CompetitionFitTest : public CompetitionTest {
 protected:
  void SetUp() override {
    CompetitionTest::SetUp();
    // Grid layouts are kept per user under the program's name; test programs run side by side,
    // so each gets a store of its own and starts without layouts another one left.
    SetProgramFileName(QStringLiteral("talmeko-fit-%1").arg(QCoreApplication::applicationPid()));
    OpenUserStore(ProgramFileName())->clear();
    SetHeatEngine(&CompetitionResultsEngine());
    s().iRaceMode = kModeCompetition;
  }
  void TearDown() override {
    UnloadRace();
    UnloadRaceConfig();
    auto store = OpenUserStore(ProgramFileName());
    store->clear();
    store->sync();
    QFile::remove(store->fileName());
    CompetitionTest::TearDown();
  }
  // A class of long names on `lanes` lanes, its first heat finished.
  void build(int lanes) {
    setUpRace(lanes, 2);
    FrmRaceConfig& w = window();
    QStringList names;
    for (int i = 1; i <= lanes + 2; ++i) names << QStringLiteral("Maximilian Mustermann %1").arg(i);
    SetEntries(w.lstDriver, names);
    w.cmbAufteilung->setCurrentIndex(1);
    w.cmbAufteilung_Click();
    w.txtRennTitel->setText(QStringLiteral("Großer Preis der Stadt Lüdenscheid"));
    w.cmbKlasse->setEditText(QStringLiteral("1"));
    w.cmd_Click(7);
    CompetitionClassRecord& c = gClasses[1];
    c.aHeats[1].iStatus = heat::kFinished;
    for (int t = 1; t <= lanes; ++t) {
      HeatLaneRecord& slot = c.aHeats[1].aLanes[static_cast<size_t>(t)];
      slot.aLapTimes = {0, 12.3456, 11.9876, 1234.5678};
      slot.iLaps = 3;
      slot.dTotalTime = 1258.801;
      slot.dBestLap = 11.9876;
    }
    frmRace().NewFillRace();
  }
  // Every column up to the last lane lies whole in the grid's width, and nothing scrolls
  // sideways.
  static void expectLanesInView(QTableView* view, int lanes) {
    QApplication::processEvents();
    const int room = view->viewport()->width();
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0) << "at width " << room;
    EXPECT_EQ(view->model()->columnCount(), lanes + 1);
    for (int c = 0; c <= lanes; ++c) {
      const int left = view->horizontalHeader()->sectionViewportPosition(c);
      EXPECT_GE(left, 0) << "column " << c;
      EXPECT_LE(left + view->columnWidth(c), room) << "column " << c << " at width " << room;
    }
  }
  void expectFits(QWidget* window, const QStringList& allowed = {}) {
    const auto cuts = FindCutTextsAtSizes(window, allowed);
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  }
};

}  // namespace

TEST_F(CompetitionFitTest, ParticipantsPageWithNamesAndPictures) {
  setUpRace(4, 2);
  FrmRaceConfig& w = window();
  SetEntries(w.lstDriver, {QStringLiteral("Maximilian Mustermann"), QStringLiteral("Anna")});
  for (bool pictures : {false, true}) {
    SCOPED_TRACE(pictures ? "pictures" : "names");
    w.chkWithPic->setChecked(pictures);
    w.chkWithPic_Click();
    expectFits(&w);
    // Each driver's picture with his whole name, without scrolling sideways.
    w.show();
    QApplication::processEvents();
    QTreeWidget* thumbs = w.lstthumbs;
    ASSERT_GT(thumbs->topLevelItemCount(), 0);
    EXPECT_EQ(thumbs->horizontalScrollBar()->maximum(), 0);
    const QTreeWidgetItem* first = thumbs->topLevelItem(0);
    const int nameWidth = thumbs->fontMetrics().horizontalAdvance(first->text(0));
    EXPECT_GE(thumbs->visualItemRect(first).width(), nameWidth);
    EXPECT_LE(thumbs->visualItemRect(first).right(), thumbs->viewport()->width());
  }
  // German column titles in the driver list, as everywhere.
  QStringList titles;
  for (int c = 0; c < w.lstthumbs->columnCount(); ++c) titles << w.lstthumbs->headerItem()->text(c);
  EXPECT_FALSE(titles.contains(QStringLiteral("Image")));
  EXPECT_EQ(titles.first(), QStringLiteral("Bild"));
  w.close();
}

TEST_F(CompetitionFitTest, HeatPageAndOverviewOnEveryPageAtFourAndEightLanes) {
  for (int lanes : {4, 8}) {
    SCOPED_TRACE(testing::Message() << lanes << " lanes");
    build(lanes);
    FrmRaceConfig& config = window();
    ASSERT_FALSE(config.ParticipantsPageShown());
    expectFits(&config);
    FrmRace& overview = frmRace();
    for (int page = 0; page < overview.SSTab1->count(); ++page) {
      SCOPED_TRACE(testing::Message() << "page " << page);
      overview.SSTab1->setCurrentIndex(page);
      expectFits(&overview);
    }
    // The correction panel over the race-times page.
    overview.SSTab1->setCurrentIndex(2);
    overview.sevRaceZeiten_DblClick(2, 2);
    ASSERT_FALSE(overview.fraMoD->isHidden());
    expectFits(&overview);
    overview.cmdTabMod_Click(3);
    config.ShowParticipantsPage();
  }
}

// A long name in lane 1 keeps every lane column on screen, in the heat grid and on the race
// times page; the name itself wraps or is drawn smaller, never cut.
TEST_F(CompetitionFitTest, ALongNameInLaneOneKeepsEveryLaneColumnInView) {
  const QString longName = QStringLiteral("Maximilian Alexander von Hohenzollern-Sigmaringen");
  for (int lanes : {4, 8}) {
    SCOPED_TRACE(testing::Message() << lanes << " lanes");
    build(lanes);
    CompetitionClassRecord& c = gClasses[1];
    c.aDrivers[static_cast<size_t>(c.aHeats[1].aLanes[1].iDriver)].sDriverName = longName;
    Heats().RennAufstellungAnzeigen();
    FrmRaceConfig& config = window();
    FrmRace& overview = frmRace();
    overview.SSTab1->setCurrentIndex(2);
    struct Case {
      QWidget* window;
      QTableView* grid;
    };
    for (const Case& k :
         {Case{&config, config.sevRace}, Case{&overview, overview.sevRaceZeiten->view()}}) {
      SCOPED_TRACE(k.grid->objectName().toStdString());
      ASSERT_EQ(k.grid->model()->index(0, 1).data().toString(), longName);
      const QSize design = k.window->size();
      k.window->show();
      expectLanesInView(k.grid, lanes);
      // The name needs more than its column on one line: it is wrapped or smaller, and whole.
      const QRect cell = k.grid->visualRect(k.grid->model()->index(0, 1));
      EXPECT_LT(cell.width(), k.grid->fontMetrics().horizontalAdvance(longName));
      EXPECT_TRUE(k.grid->viewport()->rect().contains(cell));
      expectFits(k.window);
      k.window->resize(1920, 1080);
      expectLanesInView(k.grid, lanes);
      k.window->resize(design);
      QApplication::processEvents();
      SaveFitShot(k.window, QStringLiteral("%1-%2").arg(k.window->objectName()).arg(lanes));
    }
    config.ShowParticipantsPage();
  }
}

// The lap-time correction: the lap number and the time the user edits both in view, at the
// design size, maximised, and every time the panel opens again.
TEST_F(CompetitionFitTest, CorrectionPanelShowsLapAndTimeColumns) {
  build(4);
  FrmRace& overview = frmRace();
  const QSize design = overview.size();
  overview.SSTab1->setCurrentIndex(2);
  overview.show();
  QApplication::processEvents();
  for (int opening = 1; opening <= 3; ++opening) {
    SCOPED_TRACE(testing::Message() << "opening " << opening);
    overview.sevRaceZeiten_DblClick(2, 1 + opening);
    ASSERT_FALSE(overview.fraMoD->isHidden());
    QTableView* grid = overview.sevModRounds->view();
    for (const QSize& size : {design, QSize(1920, 1080), design}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
      overview.resize(size);
      QApplication::processEvents();
      QApplication::processEvents();
      ASSERT_EQ(grid->model()->columnCount(), 2);
      expectLanesInView(grid, 1);
      // The time column keeps room for its texts; the lap number is no wider than it.
      EXPECT_GE(grid->columnWidth(1), grid->columnWidth(0));
    }
    SaveFitShot(&overview, QStringLiteral("correction-%1").arg(opening));
    overview.cmdTabMod_Click(3);
  }
}
