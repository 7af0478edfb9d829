// Every text of the records windows fits its room, at the design size and maximised.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <memory>

#include "records/points.h"
#include "records/printwindow.h"
#include "records/ranking.h"
#include "records/resultswindow.h"
#include "tests/records/documentstest.h"
#include "textfit.h"

namespace {

// Long names, long dates, big numbers: what a season of racing leaves in the records file.
const QByteArray kRecords =
    "\tMaximilian Mustermann-Luedenscheid\t1234,5678\t999\t12,3456\t185,6\t8\tFerrari 312 T4\t8\t"
    "14.12.2026 15:00:00\t11\r\n"
    "\tAnna\t60\t10\t5,8\t185,6\t1\tPorsche\t1\t14.12.2026 15:00:00\t00\r\n"
    "\tBen\t0\t10\t1E+33\t185,6\t2\t\t\t13.12.2026 09:05:00\t01\r\n";

// Feeds the ranking, the points table and the race log with wide texts, then asks the text-fit
// helpers and the table geometry whether anything is cut. The results tests call setUpRace,
// LoadPointsTable and fillTables in that order, so the added rows stand behind the entry that
// resize(1) later keeps.
class RecordsFitTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    // setPath is process-wide and acts on QSettings objects made after it, so it has to come
    // before a test builds its window.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tempPath("store"));
  }
  void TearDown() override {
    // Puts the user scope back to the platform's config folder; otherwise later tests in the same
    // process would go on using this test's temporary path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    DocumentsTest::TearDown();
  }
  void fillTables(int lanes) {
    // Two lanes use the plain name; other counts carry a prefix, so 4 gives 4_talmeko.lst.
    QFile f(dataFile(lanes == 2 ? "talmeko.lst" : QStringLiteral("%1_talmeko.lst").arg(lanes)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kRecords);
    f.close();
    gRanking.push_back({"Maximilian Mustermann-Lüdenscheid", 40, 10, 30, 12.345});
    gRanking.push_back({"Yvonne", 3, 1, 2, 1E+33});
    PointsTableRecord row;
    row.aLineupNames.fill(QStringLiteral("Maximilian"));
    // fill sets every element of the array, so the row is wide at whatever lane count is shown.
    row.aLanePoints.fill(120);
    row.aLaneWins.fill(40);
    gPointsTable.push_back(row);
  }
};

}  // namespace

TEST_F(RecordsFitTest, ResultsWindowOnEveryPageAtTwoFourAndEightLanes) {
  for (int lanes : {2, 4, 8}) {
    setUpRace(lanes);
    LoadPointsTable();
    fillTables(lanes);
    s().dTrackRecord = 5.8;
    s().sTrackRecordHolder = QStringLiteral("Maximilian Mustermann-Lüdenscheid");
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE(testing::Message() << lanes << " lanes, page " << page);
      ResultsWindow w(nullptr);
      w.SSTab1->setCurrentIndex(page);
      const auto cuts = FindCutTextsAtSizes(&w);
      EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
      w.close();
    }
    // Drops the two drivers and the one line-up just added but keeps entry 0, so the rows do not
    // pile up from one lane count to the next.
    gRanking.resize(1);
    gPointsTable.resize(1);
  }
}

// At the design size every page shows all its columns: nothing to scroll sideways for, no title
// cut ("Siege", "Rennen", the last lane's points, the records list's date).
TEST_F(RecordsFitTest, EveryTableWholeAtTheDesignSize) {
  for (int lanes : {2, 4}) {
    setUpRace(lanes);
    LoadPointsTable();
    fillTables(lanes);
    ResultsWindow w(nullptr);
    w.show();
    for (int page : {0, 1, 2}) {
      w.SSTab1->setCurrentIndex(page);
      // Layout and resize events can post further events; several rounds let the column widths
      // settle before they are measured.
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      for (QTableWidget* g :
           {w.GridTop, w.GridTabelle, w.GridTOPGes, w.GridGESTabelle, w.Grid}) {
        // A table on a page that is not in front is not visible and is passed over here, so one
        // list serves all three pages.
        if (!g->isVisible()) continue;
        SCOPED_TRACE(testing::Message() << lanes << " lanes, " << g->objectName().toStdString());
        EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
        int used = 0;
        for (int c = 0; c < g->columnCount(); ++c) used += g->columnWidth(c);
        EXPECT_LE(used, g->viewport()->width());
      }
      const auto cuts = FindCutTexts(&w);
      EXPECT_TRUE(cuts.empty()) << lanes << " lanes, page " << page << ": "
                                << DescribeCutTexts(cuts).toStdString();
    }
    w.close();
    gRanking.resize(1);
    gPointsTable.resize(1);
  }
}

TEST_F(RecordsFitTest, ResultsWindowFillsItsWidthWithTheColumns) {
  setUpRace(2);
  LoadPointsTable();
  fillTables(2);
  ResultsWindow w(nullptr);
  // A wide window leaves spare room, which the columns have to take up.
  w.resize(1600, 1000);
  w.show();
  QApplication::processEvents();
  for (QTableWidget* g : {w.Grid, w.GridTop, w.GridTOPGes}) {
    if (!g->isVisible()) continue;
    int used = 0;
    for (int c = 0; c < g->columnCount(); ++c) used += g->columnWidth(c);
    // Integer arithmetic, multiplied before it is divided: a viewport of 1555 pixels asks for at
    // least 1399.
    EXPECT_GE(used, g->viewport()->width() * 9 / 10) << g->objectName().toStdString();
  }
  w.close();
}

TEST_F(RecordsFitTest, PrintWindowWithBothKindsOfPrintout) {
  setUpRace(2);
  PrintWindow& w = records.printWindow();
  // The two radio buttons choose between the standard and the template printout; the same window
  // is measured in both states.
  for (bool standard : {true, false}) {
    SCOPED_TRACE(standard ? "standard" : "template");
    (standard ? w.opt0 : w.opt1)->setChecked(true);
    const auto cuts = FindCutTextsAtSizes(&w);
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  }
  w.hide();
}
