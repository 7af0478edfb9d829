#pragma once
// Paints the race screen's grid cells: texts with CR LF line breaks as several lines, and the
// cell pictures of the grid helpers.
#include <QHash>
#include <QStaticText>

#include "ui/gridhelpers.h"

class GridCellDelegate : public CellPictureDelegate {
  Q_OBJECT
 public:
  using CellPictureDelegate::CellPictureDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
  // Cells without a picture are painted from laid-out texts kept between paints, so a repaint
  // of the whole grid does not shape every text again.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  mutable QHash<QString, QStaticText> layouts_;
};
