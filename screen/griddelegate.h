#pragma once
// Paints the race screen's grid cells: texts with CR LF line breaks as several lines, and the
// cell pictures of the grid helpers.
#include "core/gridhelpers.h"

class GridCellDelegate : public CellPictureDelegate {
  Q_OBJECT
 public:
  using CellPictureDelegate::CellPictureDelegate;
  QString displayText(const QVariant& value, const QLocale& locale) const override;
};
