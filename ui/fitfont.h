#pragma once
// Fonts fitted to the room a control has: the design's fonts are narrower than the Linux ones,
// so where a text would not fit, the font first becomes semi-condensed and then smaller, down
// to a readable least size.
#include <QFont>
#include <functional>

// The first of: `font`, `font` semi-condensed, then the condensed font in steps of half a point
// down to `minPoints`, for which `fits` says true; the smallest tried when none fits.
QFont FittedFont(const QFont& font, const std::function<bool(const QFont&)>& fits,
                 double minPoints = 7.0);
