#pragma once
// Grids with one column per lane (the heat grid, the race times, the rankings and points
// tables): every column stays in view, and a long driver name wraps onto more lines, or is drawn
// smaller, in its cell.
#include <QStyledItemDelegate>
#include <vector>

class QTableView;
class QString;

// A caption made of names and titles as typed: an "&" shows as itself, not as a key's mark.
QString Verbatim(const QString& text);

// Paints a cell's text fitted to the cell as the race grid does; selection, background and
// focus as the view's style draws them.
class FittedTextDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // With a cell rectangle in the option: the room the fitted text takes there; without one:
  // the text on one line at its own size.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The view paints its cells fitted and keeps its columns within its width after every change
// of its rows, columns or size: columns as wide as their texts on one line while they all fit
// (room left over shared out); otherwise the narrow columns keep their width and the wide ones
// share the rest, never below their titles. A column the user drags keeps its width until the
// grid's size or content changes. Rows grow to the lines a wrapped text needs (four at most).
// With keepChosenWidths, a width the user drags a column to is the least it takes while the
// columns fit; past that, it shares in the narrowing.
void KeepLaneColumnsInView(QTableView* view, bool keepChosenWidths = false);

// The widths the user dragged the columns of such a view to (keepChosenWidths), in pixels,
// -1 for a column left to the fit; and the same handed to a view before its first fit, so that
// a window opened again keeps the columns as the user left them.
std::vector<int> ChosenColumnWidths(const QTableView* view);
void SetChosenColumnWidths(QTableView* view, const std::vector<int>& widths);
