/*
 * Calls the caller's test once per candidate, largest first; from 9 points the default floor
 * allows four smaller sizes, down to 7.
 */
#include "ui/fitfont.h"

QFont FittedFont(const QFont& font, const std::function<bool(const QFont&)>& fits,
                 double minPoints) {
  if (fits(font)) return font;
  QFont f = font;
  f.setStretch(QFont::SemiCondensed);
  if (fits(f)) return f;
  double points = f.pointSizeF() > 0 ? f.pointSizeF() : 9.0;
  while (points - 0.5 >= minPoints) {
    points -= 0.5;
    f.setPointSizeF(points);
    if (fits(f)) return f;
  }
  return f;
}
