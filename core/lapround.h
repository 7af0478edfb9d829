#pragma once
// One figure for one lap: every window that shows a lap time rounds it here, so the grid, the
// two-lane screen, the lap-time window, the gap panel and the competition's pages never
// disagree in the last digit.
#include <QString>

// Seconds rounded to whole milliseconds, halves to the even neighbour. A lap the engine keeps
// in whole ticks of 0.1 ms is rounded from its ticks, so a half (22.4985) is a half wherever
// the double came from (22.49849999... stored, a crossing difference a few ulps above it).
// Values that are no number or beyond any race stay as they are.
double LapRounded(double seconds);

// The sum of times as they are shown: each rounded by LapRounded, added in whole milliseconds,
// so a footer or a gap is the figure the user gets by adding or subtracting the figures shown.
double ShownSum(double a, double b);

// A lap in the time format, rounded by LapRounded ("7,123"); an empty format is the default
// "###0.000".
QString LapText(double seconds, const QString& timeFormat);

// A total as every window and paper labels it: minutes and seconds ("60:9,519 min:sec."),
// rounded as its laps are, so a total of one lap shows that lap. An hour and more keeps
// counting minutes, as the label says. Empty for a value that is no number.
QString TotalMinSec(double seconds);
// The same time without its label, for lap, gap and total cells ("0:45,123", "60:9,519").
QString MinSecText(double seconds);
