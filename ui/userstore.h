#pragma once
// Where windows stood, the column widths of grids and the saved layouts of table views, kept
// in the per-user store (core/userstore.h). Sizes are stored in twips.
#include <QString>

class QTableView;
class QTableWidget;
class QWidget;

// Window placement under the window's object name: "WindowState" (0 normal, 1 minimised,
// 2 maximised), "Height", "Width", "Top", "Left" in twips. Loading restores only the bounds,
// each defaulting to the window's current value; a stored value that is no number is ignored.
void LoadFormPosition(QWidget* frm);
void SaveFormPosition(QWidget* frm);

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
