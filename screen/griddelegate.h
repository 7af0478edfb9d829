#pragma once
// Paints the race screen's grid cells: texts with CR LF line breaks as several lines, fitted to
// the cell (the cell's font is the largest size it asks for; a text that would not fit is drawn
// smaller, ui/celltext.h), and the cell pictures of the grid helpers.
#include <QHash>
#include <QString>

#include "ui/celltext.h"
#include "ui/gridhelpers.h"

class GridCellDelegate : public CellPictureDelegate {
  Q_OBJECT
 public:
  using CellPictureDelegate::CellPictureDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
  // Cells without a picture are painted from laid-out texts kept between paints, so a repaint
  // of the whole grid does not measure every text again.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // With a cell rectangle in the option: the room the fitted text takes there.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Where a cell's picture stands when its text is drawn beside it (alignment 0 top, 1 centre,
  // 2 bottom, all at the left).
  static QRect PictureBeside(const QRect& cell, const QSize& picture, int alignment);
  // Where a cell's picture stands when its text is drawn under it (centred at the top).
  static QRect PictureAbove(const QRect& cell, const QSize& picture);

 private:
  const celltext::Layout& layoutFor(const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QRect& r, QString text) const;
  mutable QHash<QString, celltext::Layout> layouts_;
};
