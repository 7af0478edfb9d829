/*
 * Checks the helpers that widen table columns and raise check boxes until their texts fit. Each
 * test builds its widgets, calls one helper and measures the result against sizes it set itself or
 * against the viewport, as font widths differ between systems. After resizing a shown table the
 * events have to run before widths are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "testsupport.h"
#include "textfit.h"
#include "ui/fitting.h"

class FittingTest : public TalmekoTest {};

namespace {

std::unique_ptr<QTableWidget> Table(const QStringList& titles, const QStringList& cells) {
  auto t = std::make_unique<QTableWidget>(1, static_cast<int>(titles.size()));
  t->setHorizontalHeaderLabels(titles);
  for (int c = 0; c < cells.size(); ++c) t->setItem(0, c, new QTableWidgetItem(cells[c]));
  // Without wrapping a text needs its full width on one line, so a column that is too narrow shows
  // up as cut text.
  t->setWordWrap(false);
  return t;
}

int Sum(const QTableWidget& t) {
  int sum = 0;
  for (int c = 0; c < t.columnCount(); ++c) sum += t.columnWidth(c);
  return sum;
}

}  // namespace

TEST_F(FittingTest, ColumnsAreWidenedToTheirTitlesAndCellsButNeverNarrowed) {
  auto t = Table({"Nr", "schnellste Runde [sec.]", "Datum"}, {"1", "5,8", "14.12.2026 15:00:00"});
  t->resize(300, 120);
  t->setColumnWidth(0, 200);  // wider than needed: stays
  t->setColumnWidth(1, 20);
  t->setColumnWidth(2, 20);
  t->show();
  WidenColumnsToContents(t.get());
  QApplication::processEvents();  // the scroll bar the wider columns call for
  EXPECT_EQ(t->columnWidth(0), 200);
  EXPECT_GT(t->columnWidth(1), 20);
  EXPECT_GT(t->columnWidth(2), 20);
  EXPECT_TRUE(FindCutTexts(t.get()).empty())
      << DescribeCutTexts(FindCutTexts(t.get())).toStdString();
}

TEST_F(FittingTest, AKeptViewSharesSpareRoomInProportionAndGivesItBack) {
  auto t = Table({"A", "B"}, {"x", "y"});
  t->verticalHeader()->hide();
  // These widths set the ratio of one to two and together leave room in the 200-pixel table; a
  // viewport of 198 would be split into 66 and 132.
  t->setColumnWidth(0, 50);
  t->setColumnWidth(1, 100);
  t->resize(200, 120);
  KeepColumnsFitted(t.get());
  t->show();
  QApplication::processEvents();
  const int small = t->viewport()->width();
  EXPECT_EQ(Sum(*t), small);

  t->resize(800, 120);
  QApplication::processEvents();
  EXPECT_EQ(Sum(*t), t->viewport()->width());
  // One to two, as the widths were.
  EXPECT_NEAR(t->columnWidth(1), 2 * t->columnWidth(0), 2);

  t->resize(200, 120);
  QApplication::processEvents();
  EXPECT_EQ(Sum(*t), small) << "the room goes back when the window shrinks";

  // A table wider than its view keeps its widths and scrolls.
  t->setColumnWidth(0, 400);
  t->resize(300, 120);
  QApplication::processEvents();
  EXPECT_EQ(t->columnWidth(0), 400);
}

TEST_F(FittingTest, ABoxTooLowForItsLineGrowsAroundItsMiddle) {
  QWidget window;
  window.resize(300, 200);
  auto* box = new QCheckBox(QStringLiteral("Suchleiste einblenden"), &window);
  box->setGeometry(10, 100, 250, 8);
  auto* laidOut = new QWidget(&window);
  auto* layout = new QVBoxLayout(laidOut);
  auto* inLayout = new QCheckBox(QStringLiteral("mit Bild"));
  layout->addWidget(inLayout);
  // The window is not shown yet, so the layout has not placed the box and this height of 4 lasts
  // until the check below.
  inLayout->setGeometry(0, 0, 80, 4);
  GrowTextControlsToTheirLine(&window);
  EXPECT_EQ(inLayout->height(), 4) << "its layout places it";
  EXPECT_GT(box->height(), 8);
  EXPECT_LT(box->y(), 100);
  // The box covered 100 to 108, so its middle is 104; grown to 20 it would start at 94. The
  // tolerance takes in the rounding of QRect::center().
  EXPECT_NEAR(box->geometry().center().y(), 104, 1);
  window.show();
  EXPECT_TRUE(FindCutTexts(&window).empty())
      << DescribeCutTexts(FindCutTexts(&window)).toStdString();
}
