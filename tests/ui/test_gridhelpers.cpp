/*
 * Exercises the grid, list and combo box helpers on small widgets and reads back texts, selection
 * and item data. Row numbers follow the helpers' view of a grid: while the header is shown it
 * counts as row 0, and once it is hidden the table's own first row holds the captions. Sorting
 * moves whole rows and raises the shared flag gGridSortBusy meanwhile, during which a further sort
 * leaves the grid alone. Message boxes land in the fixture's prompts.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include "testsupport.h"
#include "ui/gridhelpers.h"

class GridHelpersTest : public TalmekoTest {};

namespace {
// A grid with its captions in the header (grid row 0) and one data row per entry:
// column 0 the row's name, column 1 the value to sort.
std::unique_ptr<QTableWidget> MakeGrid(const QStringList& values) {
  auto g = std::make_unique<QTableWidget>(static_cast<int>(values.size()), 2);
  g->setHorizontalHeaderLabels({"Fahrer", "Wert"});
  for (int r = 0; r < values.size(); ++r) {
    g->setItem(r, 0, new QTableWidgetItem(QString("R%1").arg(r + 1)));
    g->setItem(r, 1, new QTableWidgetItem(values[r]));
  }
  return g;
}

QStringList Column(const QTableWidget& g, int col, int firstRow = 0) {
  QStringList out;
  for (int r = firstRow; r < g.rowCount(); ++r)
    out << (g.item(r, col) ? g.item(r, col)->text() : QString());
  return out;
}
}  // namespace

TEST_F(GridHelpersTest, SortByDatesNumbersAndTexts) {
  struct Case {
    const char* name;
    QStringList values;
    bool descending;
    QStringList rowsAfter;    // column 0: the whole rows moved
    QStringList valuesAfter;  // column 1 as written back
  };
  // As texts, 12.05.2024 would come before 3.2.2024, 10 before 9 and 100,5 before 63.6; the
  // expected orders need the column to be recognised as dates or numbers first. A date without a
  // time sorts ahead of the same day at 08:00. One entry such as Ziel makes the whole column text.
  const Case cases[] = {
      {"dates, written back in the system's format",
       {"12.05.2024", "1.1.2023", "3.2.2024 14:30"},
       false,
       {"R2", "R3", "R1"},
       {"01.01.2023", "03.02.2024 14:30:00", "12.05.2024"}},
      {"dates descending",
       {"12.05.2024", "12.05.2024 08:00:00", "31.12.2023"},
       true,
       {"R2", "R1", "R3"},
       {"12.05.2024 08:00:00", "12.05.2024", "31.12.2023"}},
      {"numbers with point or comma are numbers, never dates",
       {"63.6", "100,5", "9", "10"},
       false,
       {"R3", "R4", "R1", "R2"},
       {"9", "10", "63.6", "100,5"}},
      {"lap times with a decimal comma",
       {"12,345", "9,876", "10,001"},
       false,
       {"R2", "R3", "R1"},
       {"9,876", "10,001", "12,345"}},
      {"a column that only starts like dates stays text",
       {"12.05.2024", "Ziel", "01.01.2024"},
       false,
       {"R3", "R1", "R2"},
       {"01.01.2024", "12.05.2024", "Ziel"}},
      {"an impossible date is no date",
       {"31.02.2024", "01.03.2024"},
       false,
       {"R2", "R1"},
       {"01.03.2024", "31.02.2024"}},
      {"texts ignore case, descending",
       {"anna", "Otto", "Bernd"},
       true,
       {"R2", "R3", "R1"},
       {"Otto", "Bernd", "anna"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = MakeGrid(c.values);
    GridSortieren(g.get(), 1, c.descending);
    EXPECT_EQ(Column(*g, 0), c.rowsAfter);
    EXPECT_EQ(Column(*g, 1), c.valuesAfter);
    EXPECT_FALSE(gGridSortBusy);
  }
}

TEST_F(GridHelpersTest, WithoutAHeaderRowZeroHoldsTheCaptionsAndStays) {
  auto g = MakeGrid({"Wert", "3", "1", "2"});
  g->horizontalHeader()->hide();
  GridSortieren(g.get(), 1, false);
  EXPECT_EQ(Column(*g, 1), (QStringList{"Wert", "1", "2", "3"}));
  // Row 0 keeps its place as the caption, and rows 1 to 3 sort among themselves: R3 holds 1, R4
  // holds 2 and R2 holds 3.
  EXPECT_EQ(Column(*g, 0), (QStringList{"R1", "R3", "R4", "R2"}));
  EXPECT_EQ(g->currentRow(), 0);
}

TEST_F(GridHelpersTest, OnlyAClickOnTheCaptionRowSortsTheColumnUnderTheMouse) {
  auto g = MakeGrid({"b", "c", "a"});
  g->resize(400, 300);
  g->show();
  QHeaderView* header = g->horizontalHeader();
  // The middle of column 1 serves both mouse positions, so they differ in height alone: first over
  // a data row, then over the header.
  const int x1 = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;

  // Mouse on a data row: nothing is sorted.
  QCursor::setPos(g->viewport()->mapToGlobal(QPoint(x1, g->rowViewportPosition(1) + 2)));
  // A column of -1 stands for the one under the mouse.
  GridSortieren(g.get(), -1, false);
  EXPECT_EQ(Column(*g, 1), (QStringList{"b", "c", "a"}));
  EXPECT_FALSE(gGridSortBusy);

  QCursor::setPos(header->mapToGlobal(QPoint(x1, header->height() / 2)));
  GridSortieren(g.get(), -1, true);
  EXPECT_EQ(Column(*g, 1), (QStringList{"c", "b", "a"}));
}

TEST_F(GridHelpersTest, ASortFromTheGridsOwnEventsReturnsAtOnce) {
  auto g = MakeGrid({"2", "3", "1"});
  int nested = 0;
  // Sorting moves the current cell and so sends this signal while it is still at work. The nested
  // call asks for the opposite order, so a row it moved would show.
  QObject::connect(g.get(), &QTableWidget::currentCellChanged, [&] {
    ++nested;
    EXPECT_TRUE(gGridSortBusy);
    const QStringList before = Column(*g, 1);
    GridSortieren(g.get(), 1, true);  // would sort the other way
    EXPECT_EQ(Column(*g, 1), before);
  });
  GridSortieren(g.get(), 1, false);
  // Proves that the signal came during the sort; without it the checks inside the handler might
  // never have run.
  EXPECT_GT(nested, 0);
  EXPECT_EQ(Column(*g, 1), (QStringList{"1", "2", "3"}));
  EXPECT_FALSE(gGridSortBusy);
}

TEST_F(GridHelpersTest, CopyPutsTitleCaptionsAndCellsOnTheClipboard) {
  // The empty second value has to keep its tab, so that R2 still has two columns when the text is
  // pasted.
  auto g = MakeGrid({"1:02,5", ""});
  GridToClipboard(g.get(), "Ergebnis");
  EXPECT_EQ(QApplication::clipboard()->text(),
            "Ergebnis\r\nFahrer\tWert\r\nR1\t1:02,5\r\nR2\t\r\n");
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Daten wurden in Zwischenablage geschrieben !");
  EXPECT_EQ(prompts->asked()[0].style, 64);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // With the captions in the grid's own first row they are copied from there.
  g->horizontalHeader()->hide();
  GridToClipboard(g.get(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "\r\nR1\t1:02,5\r\nR2\t\r\n");

  // A cell on two lines (a lap and why it did not count) is one cell of one row.
  g->setItem(1, 1, new QTableWidgetItem("1,500\nTank leer"));
  GridToClipboard(g.get(), "");
  EXPECT_EQ(QApplication::clipboard()->text(), "\r\nR1\t1:02,5\r\nR2\t1,500 Tank leer\r\n");
}

TEST_F(GridHelpersTest, MoveSelectedListEntries) {
  struct Case {
    const char* name;
    QStringList items;
    QList<int> selected;
    bool down;
    QStringList after;  // selected entries marked with '*'
  };
  // An entry at the edge stays and loses its selection: with A and B selected, moving up leaves A
  // unmarked and puts B in front of it. Two neighbours move as a block, so D ends up above B and
  // C. Empty entries vanish even when they are not selected.
  const Case cases[] = {
      {"one down", {"A", "B", "C"}, {1}, true, {"A", "C", "B*"}},
      {"last cannot move down", {"A", "B", "C"}, {2}, true, {"A", "B", "C"}},
      {"first and second up", {"A", "B", "C"}, {0, 1}, false, {"B*", "A", "C"}},
      {"two down together", {"A", "B", "C", "D"}, {1, 2}, true, {"A", "D", "B*", "C*"}},
      {"nothing selected", {"A", "B"}, {}, true, {"A", "B"}},
      {"empty entries are dropped", {"A", "", "B"}, {2}, false, {"A", "B*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const QString& s : c.items) {
      auto* it = new QListWidgetItem(s, &list);
      // The data has to travel with the text, so the check below fails if a move swaps the
      // captions alone.
      it->setData(Qt::UserRole, s + "-Daten");
    }
    for (int i : c.selected) list.item(i)->setSelected(true);
    MoveSelectedListItems(&list, c.down);
    QStringList after;
    for (int i = 0; i < list.count(); ++i) {
      after << list.item(i)->text() + (list.item(i)->isSelected() ? "*" : "");
      EXPECT_EQ(list.item(i)->data(Qt::UserRole).toString(), list.item(i)->text() + "-Daten");
    }
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(GridHelpersTest, ComboCompletesTypedTextFromTheList) {
  struct Case {
    const char* name;
    QStringList entries;
    QString text;
    int selStart;
    int selLength;
    int key;
    QString textAfter;
    QString selectedAfter;
  };
  // The key replaces the selection, and the prefix this gives is looked up ignoring case. With
  // ernd selected in Bernd, e makes Be, Bernd fits and rnd becomes the selection; x makes Bx,
  // nothing fits and all stays. Backspace, key 8, with the caret at 2 shortens Be to B and selects
  // ernd.
  const Case cases[] = {
      {"b in an empty box", {"Anna", "Bernd"}, "", 0, 0, 'b', "Bernd", "ernd"},
      {"no entry matches", {"Anna", "Bernd"}, "", 0, 0, 'x', "", ""},
      {"a second letter", {"Anna", "Bernd"}, "Bernd", 1, 4, 'e', "Bernd", "rnd"},
      {"a wrong second letter keeps the text",
       {"Anna", "Bernd"},
       "Bernd",
       1,
       4,
       'x',
       "Bernd",
       "ernd"},
      {"backspace takes the letter before the caret",
       {"Anna", "Bernd"},
       "Bernd",
       2,
       3,
       8,
       "Bernd",
       "ernd"},
      {"backspace at the start does nothing",
       {"Anna", "Bernd"},
       "Bernd",
       0,
       5,
       8,
       "Bernd",
       "Bernd"},
      {"the first entry that fits, the first one too",
       {"Anna", "Andreas"},
       "",
       0,
       0,
       'a',
       "Anna",
       "nna"},
      {"the first of several drivers",
       {"Driver 1", "Driver 2", "Driver 3"},
       "",
       0,
       0,
       'd',
       "Driver 1",
       "river 1"},
      {"the first entry when no other matches", {"Anna", "Bernd"}, "", 0, 0, 'A', "Anna", "nna"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QComboBox box;
    box.setEditable(true);
    box.addItems(c.entries);
    box.lineEdit()->setText(c.text);
    box.lineEdit()->setSelection(c.selStart, c.selLength);
    if (c.selLength == 0) box.lineEdit()->setCursorPosition(c.selStart);
    EXPECT_EQ(ComboAutoComplete(&box, c.key), 0);
    EXPECT_EQ(box.lineEdit()->text(), c.textAfter);
    EXPECT_EQ(box.lineEdit()->selectedText(), c.selectedAfter);
  }
}

TEST_F(GridHelpersTest, CellPictureIsScaledToTheCell) {
  // In a cell of 100 by 50, a 400 by 100 picture gets width 100 and height 25. A 100 by 200 one
  // gets height 50 / 1.2, rounded to 42, and width 21. Scale 2 halves 100 by 25 to 50 by 13, and
  // 900 twips at 15 to the pixel make 60. Zero for scale or size means not given.
  struct Case {
    const char* name;
    QSize picture;
    double scale;
    int widthTwips, heightTwips;
    bool noScale;
    QSize expected;
    int alignment;
  };
  // Cell 100 × 50 pixels.
  const Case cases[] = {
      {"wide picture fills the width", {400, 100}, 0, 0, 0, false, {100, 25}, 4},
      {"tall picture fills 1/1.2 of the height", {100, 200}, 0, 0, 0, false, {21, 42}, 4},
      {"same shape counts as tall", {200, 100}, 0, 0, 0, false, {83, 42}, 4},
      {"scale shrinks it further", {400, 100}, 2, 0, 0, false, {50, 13}, 4},
      {"given size in twips", {400, 100}, 0, 900, 300, false, {60, 20}, 4},
      {"own size, stretched over the cell", {30, 20}, 0, 0, 0, true, {30, 20}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTableWidget g(3, 2);
    g.setColumnWidth(1, 100);
    g.setRowHeight(1, 50);
    QPixmap pm(c.picture);
    pm.fill(Qt::red);
    // Row 2 counts the header as row 0, so the picture lands in the table's row 1, which is also
    // where the current cell goes.
    SetGridCellPicture(&g, pm, 2, 1, c.scale, c.widthTwips, c.heightTwips, 4, false, c.noScale);
    ASSERT_NE(g.item(1, 1), nullptr);
    EXPECT_EQ(g.item(1, 1)->data(kCellPictureRole).value<QPixmap>().size(), c.expected);
    EXPECT_EQ(g.item(1, 1)->data(kCellPictureAlignmentRole).toInt(), c.alignment);
    EXPECT_EQ(g.currentRow(), 1);
    EXPECT_EQ(g.currentColumn(), 1);
    EXPECT_NE(dynamic_cast<CellPictureDelegate*>(g.itemDelegate()), nullptr);

    // A null pixmap takes the picture off the cell again.
    SetGridCellPicture(&g, QPixmap(), 2, 1, 0, 0, 0, 0, true, false);
    EXPECT_FALSE(g.item(1, 1)->data(kCellPictureRole).isValid());
  }
}
