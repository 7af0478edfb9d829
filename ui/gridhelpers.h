#pragma once
// Helpers on the windows' grids, lists and combo boxes: sorting a grid by a column, copying a
// grid to the clipboard, moving the selected entries of a list, a scaled picture in a grid cell
// and type-ahead completion in a combo box.
//
// Grid rows are counted as on a grid with one fixed caption row: row 0 is the caption row and
// the data rows are 1 to the last. When the table shows its horizontal header, the header is
// row 0 and table row r is grid row r + 1; when the header is hidden, the table's own row 0
// holds the captions and the numbers are the same.
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>

class QComboBox;
class QListWidget;
class QTableWidget;

// True while a sort runs: a nested call (from the grid's own events) returns at once.
extern bool gGridSortBusy;

// Sorts the data rows by column iCol (negative: the column under the mouse pointer, and only
// when the pointer is on the caption row), descending when bDescending. A column whose cells
// all read strictly as dates (dd.MM.yyyy, optionally with a time) sorts by date and is written
// back in the system's date format; every other column sorts with the generic order (as
// numbers when both cells are numbers, else as text).
void GridSortieren(QTableWidget* grd, int iCol, bool bDescending);

// Puts sTitle and the whole grid (caption row included), TAB between cells and CR LF after each
// row, on the clipboard and says so.
void GridToClipboard(QTableWidget* grd, const QString& sTitle);

// Moves the selected entries one place down (bDown) or up; an entry that cannot move stays at
// its place and loses its selection. Entries with an empty text are dropped.
void MoveSelectedListItems(QListWidget* lstBox, bool bDown);

// Cell pictures: the item data roles that hold the picture and its alignment, and the delegate
// that paints them (installed by SetGridCellPicture on a grid that has the plain delegate).
constexpr int kCellPictureRole = Qt::UserRole + 0x7c01;
constexpr int kCellPictureAlignmentRole = Qt::UserRole + 0x7c02;
// Alignments: 0 left top, 1 left centre, 2 left bottom, 3 centre top, 4 centre, 5 centre
// bottom, 6 right top, 7 right centre, 8 right bottom, 9 stretched over the cell, 10 tiled.
class CellPictureDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// Puts picImage into the cell (lRow, lCol): scaled to the cell's width, or to 1/1.2 of its
// height when it is relatively taller, times dScale when not 0; lWidth × lHeight twips when
// both are given; its own size with bNoScale (then stretched over the cell). bClear removes the
// cell's picture instead.
void SetGridCellPicture(QTableWidget* grd, const QPixmap& picImage, int lRow, int lCol,
                        double dScale, int lWidth, int lHeight, int iAlignment, bool bClear,
                        bool bNoScale);

// Type-ahead completion for an editable combo box; call it from the key handler with the
// character code of the key (8 for Backspace) and let the box not process the key itself.
// Always returns 0.
int ComboAutoComplete(QComboBox* cmb, int KeyAscii);
