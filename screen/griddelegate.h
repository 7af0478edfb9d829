#pragma once
// Paints the race screen's grid cells: texts with CR LF line breaks as several lines, fitted to
// the cell (the cell's font is the largest size it asks for; a text that would not fit is drawn
// smaller), and the cell pictures of the grid helpers. In the digit font, words with letters in
// them (units such as "min:sec." and "km/h") are drawn in a normal font beside the digits, since
// the digit font has no letters.
#include <QFont>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <vector>

#include "ui/gridhelpers.h"

namespace celltext {

// One piece of text drawn in one font, placed relative to the text's top-left corner.
struct Run {
  QString text;
  QFont font;
  double x = 0;
  double baseline = 0;
};
struct Layout {
  std::vector<Run> runs;
  QSizeF size;         // what the laid-out text needs
  double scale = 1.0;  // font scale used (1 = the cell's own font)
};

// Lays `text` (lines split at LF) out in `font`, centred (or left/right by `hAlign`) within
// `width`, words wrapped where a line is wider; shrinks the fonts until the text fits `room`
// (never below 4 points).
Layout Fit(const QString& text, const QFont& font, QSizeF room, Qt::Alignment hAlign);
// The pieces of one line: words with a letter in the digit font become `unitFont` pieces.
bool IsDigitFont(const QFont& font);

}  // namespace celltext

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

 private:
  const celltext::Layout& layoutFor(const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QRect& r) const;
  mutable QHash<QString, celltext::Layout> layouts_;
};
