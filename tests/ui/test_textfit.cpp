/*
 * Builds small windows in which it is known which texts fit and which do not, and compares that
 * with what FindCutTexts reports. Each finding says where the text is and which size it has and
 * needs; the tests count the findings, so a false alarm fails as surely as a missed cut.
 * FindCutTextsAtSizes is checked on top of this for repeating the search at a second window size.
 * Windows are shown before the search, so that their widgets are laid out and visible.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "textfit.h"

namespace {

const QString kLong = QStringLiteral("Beste/Letzte Rundenzeit der Fahrerin");

// Each widget is placed at a fixed size with no layout, as the program's windows are.
struct Case {
  const char* name;
  std::function<QWidget*(QWidget* parent, const QString& text)> make;
};

const Case kCases[] = {
    {"label", [](QWidget* p, const QString& t) { return new QLabel(t, p); }},
    {"wrapped label",
     [](QWidget* p, const QString& t) {
       auto* l = new QLabel(t, p);
       // Wrapping does not save the long text: the test asks for a needed width above the given
       // one here too, so a single word wider than the 60 pixels has to count.
       l->setWordWrap(true);
       return l;
     }},
    {"rich label", [](QWidget* p, const QString& t) { return new QLabel("<b>" + t + "</b>", p); }},
    {"button", [](QWidget* p, const QString& t) { return new QPushButton(t, p); }},
    {"check box", [](QWidget* p, const QString& t) { return new QCheckBox(t, p); }},
    {"group box", [](QWidget* p, const QString& t) { return new QGroupBox(t, p); }},
};

TEST(TextFit, ShortTextsFitAndLongOnesAreFoundInEveryKindOfWidget) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(600, 400);
    // The same kind of widget appears twice in the window, once with room to spare and once too
    // small, and only the second may be reported.
    QWidget* fits = c.make(&window, QStringLiteral("Start"));
    fits->setObjectName("fits");
    fits->setGeometry(10, 10, 300, 60);
    QWidget* cut = c.make(&window, kLong);
    cut->setObjectName("cut");
    cut->setGeometry(10, 100, 60, 40);
    window.show();
    const auto cuts = FindCutTexts(&window);
    ASSERT_EQ(cuts.size(), 1u) << DescribeCutTexts(cuts).toStdString();
    // A finding ends with the object name of the widget, the same name by which the call below
    // excepts it.
    EXPECT_TRUE(cuts[0].where.endsWith("cut"));
    EXPECT_GT(cuts[0].need.width(), cuts[0].have.width());
    EXPECT_TRUE(FindCutTexts(&window, {"cut"}).empty()) << "a named exception is passed over";
  }
}

TEST(TextFit, TooLowForItsFontIsCutToo) {
  QWidget window;
  auto* label = new QLabel(QStringLiteral("1:23,456"), &window);
  QFont big = label->font();
  big.setPixelSize(40);
  label->setFont(big);
  // 400 pixels are plenty for the width, so only the height of 20 under a 40 pixel font can cause
  // the finding.
  label->setGeometry(0, 0, 400, 20);
  window.show();
  const auto cuts = FindCutTexts(&window);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_GT(cuts[0].need.height(), cuts[0].have.height());
}

TEST(TextFit, TableHeadersAndVisibleCellsAreChecked) {
  // Thirty rows do not fit into 200 pixels, which leaves the last one outside the viewport.
  QTableWidget table(30, 2);
  table.resize(300, 200);
  table.setHorizontalHeaderLabels({QStringLiteral("Nr"), kLong});
  table.setColumnWidth(0, 60);
  table.setColumnWidth(1, 60);
  table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("1")));
  table.setItem(1, 0, new QTableWidgetItem(kLong));
  // Far below the viewport: scrolled away, not cut.
  table.setItem(29, 0, new QTableWidgetItem(kLong));
  table.show();
  const auto cuts = FindCutTexts(&table);
  ASSERT_EQ(cuts.size(), 2u) << DescribeCutTexts(cuts).toStdString();
  // The order of the two findings is left open, so either may be the header. Rows and columns
  // count from 0: "cell 1,0" is the second row of the first column.
  EXPECT_TRUE(cuts[0].where.endsWith("header 1") || cuts[1].where.endsWith("header 1"));
  EXPECT_TRUE(cuts[0].where.endsWith("cell 1,0") || cuts[1].where.endsWith("cell 1,0"));
}

TEST(TextFit, TabsSqueezedOutOfTheirBarAreFound) {
  QTabWidget tabs;
  // Without scroll buttons the bar cannot move tabs out of view; it has to squeeze them and
  // shorten their texts.
  tabs.tabBar()->setUsesScrollButtons(false);
  tabs.tabBar()->setElideMode(Qt::ElideRight);
  for (int i = 0; i < 6; ++i) tabs.addTab(new QWidget, kLong);
  tabs.resize(300, 200);
  tabs.show();
  EXPECT_FALSE(FindCutTexts(&tabs).empty());
  // Six tabs now have about 316 pixels each instead of 50, enough for the whole text.
  tabs.resize(1900, 200);
  EXPECT_TRUE(FindCutTexts(&tabs).empty()) << DescribeCutTexts(FindCutTexts(&tabs)).toStdString();
}

TEST(TextFit, BothSizesAreCheckedAndTheSizeIsRestored) {
  QWidget window;
  window.resize(300, 100);
  auto* label = new QLabel(kLong, &window);
  label->setGeometry(0, 0, 290, 30);
  window.show();
  const auto cuts = FindCutTextsAtSizes(&window, {}, QSize(1920, 1080));
  EXPECT_EQ(window.size(), QSize(300, 100));
  EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
  // No layout manages the label, so it stays 50 pixels wide when the window grows. It is cut at
  // both sizes and gives one finding for each, marked with the window size in front; the larger
  // size is the default one here.
  label->setGeometry(0, 0, 50, 30);
  const auto cut = FindCutTextsAtSizes(&window);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_TRUE(cut[0].where.startsWith("[300x100]"));
  EXPECT_TRUE(cut[1].where.startsWith("[1920x1080]"));
}

TEST(TextFit, WhatAParentCutsOffCountsAsCut) {
  // A label wide enough for its text, but its window shows only part of it; likewise the last
  // column of a table that cannot scroll sideways.
  QWidget window;
  window.resize(150, 200);
  auto* label = new QLabel(kLong, &window);
  label->setGeometry(0, 0, 400, 30);
  auto* table = new QTableWidget(1, 2, &window);
  table->setGeometry(0, 40, 140, 100);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setColumnWidth(0, 40);
  // The second column runs from 40 to 240 in a table 140 wide, and with the scroll bar switched
  // off its end cannot be reached.
  table->setColumnWidth(1, 200);
  table->setItem(0, 1, new QTableWidgetItem(kLong));
  window.show();
  const auto cuts = FindCutTexts(&window);
  ASSERT_EQ(cuts.size(), 2u) << DescribeCutTexts(cuts).toStdString();
  EXPECT_TRUE(cuts[0].where.endsWith("QLabel") || cuts[1].where.endsWith("QLabel"));
  EXPECT_TRUE(cuts[0].where.endsWith("cell 0,1") || cuts[1].where.endsWith("cell 0,1"));
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Searches the table alone, which keeps the label that is still cut out of the result.
  const auto scrolled = FindCutTexts(table);
  EXPECT_TRUE(scrolled.empty()) << "a view that scrolls shows the rest on scrolling";
}

}  // namespace
