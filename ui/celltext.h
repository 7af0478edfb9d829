#pragma once
// Texts laid out to fit a grid cell: lines split at LF, words wrapped at the cell's width, the
// font shrunk until the text fits. In the digit font, words with letters in them (units such
// as "min:sec." and "km/h") are drawn in a normal font beside the digits, since the digit font
// has no letters.
#include <QFont>
#include <QSizeF>
#include <QString>
#include <vector>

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
