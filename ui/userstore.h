#pragma once
// Where windows stood, the column widths of grids and the saved layouts of table views, kept
// in the per-user store (core/userstore.h). Sizes are stored in twips.
#include <QList>
#include <QRect>
#include <QString>

class QTableView;
class QTableWidget;
class QWidget;

// Window placement under the window's object name: "WindowState" (0 normal, 1 minimised,
// 2 maximised), "Height", "Width", "Top", "Left" in twips. Loading restores only the bounds,
// each defaulting to the window's current value; a stored value that is no number is ignored.
// A window whose place lies outside today's screens (a screen unplugged since it was stored,
// a window centred over a smaller owner) is moved onto the nearest screen.
void LoadFormPosition(QWidget* frm);
void SaveFormPosition(QWidget* frm);
// Before a window shows: where it was last closed, else (nothing stored) centred on its owner.
// Placed before it shows, the frame goes where the window was, not the client area (which
// would move it up by the title bar each time).
void PlaceWindowBeforeShow(QWidget* frm, const QWidget* owner);

// Where a window frame goes on the screens' available areas: unchanged when one area holds its
// title bar (its top left strip); else moved into the nearest area (the one it overlaps most, or whose centre is
// nearest), its top left corner and title bar first where it is larger than the area. An
// empty list leaves it.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& areas);
// Moves a top-level window onto today's screens (PlaceOnScreens); a maximised or full-screen
// window is left to the system. True when it was moved.
bool MoveOntoScreen(QWidget* frm);

// A column that was never given a width (by these helpers, by code or by the user) and still
// has the header's default size counts as never sized: it writes no key.
// Width 0 (hidden) is stored as "0" and stays hidden. A missing key gives 1000 twips.
void SaveColumnWidths(QTableWidget* grd, const QString& sFormName);
void LoadColumnWidths(QTableWidget* grd, const QString& sFormName);
// A column's width in twips; -1 while it was never sized.
int ColumnWidthTwips(const QTableWidget* grd, int col);
// Sets a column's width in twips; -1 gives back the default size, 0 hides the column.
void SetColumnWidthTwips(QTableWidget* grd, int col, int twips);

// The whole header layout of a table view (order, widths, hidden columns) under the grid's name.
void LoadGridLayout(QTableView* grd);
void SaveGridLayout(QTableView* grd);
