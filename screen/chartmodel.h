#pragma once
// The lap chart's data and settings: a table of value texts (row r = lap r, column c = lane
// c, both from 1), the running maximum of the laps charted, the Y axis, the chart type and the
// series' names, colours and markers. The chart procedures work on it; a view renders it.
#include <QString>
#include <cstdint>
#include <vector>

// The largest fixed Y-axis maximum the user may set, in seconds.
constexpr double kChartMostMaxY = 999;

struct ChartModel {
  int rows = 0;
  int columns = 0;
  // data[r][c] for r in 1..rows, c in 1..columns; "" is an empty point.
  std::vector<std::vector<QString>> data;
  std::vector<QString> rowLabels;  // by row, 1..rows
  QString tag;                     // the running maximum of automatic scaling ("" = 0)
  bool autoScale = true;
  double yMax = 10;
  int divisions = 2;
  int16_t chartType = 3;             // 3 lines, 9 "Balken"
  std::vector<QString> seriesName;   // by column, 1..columns
  std::vector<int32_t> seriesColor;  // by column
  std::vector<bool> markers;         // by column: point markers in the lane colour
  std::vector<int32_t> markerColor;  // by column
  bool legendVisible = false;
  int32_t backdrop = 0xFFFFFF;
  QString yTitle;
  QString xTitle;
  bool xTitleVisible = false;

  // The value at (row, column) as a number; empty when the point is empty.
  bool hasValue(int row, int column) const;
  double value(int row, int column) const;
};

// The chart procedures; each logs its own failure under its name and returns.
void MSChartAddValue(ChartModel& m, int iColumn, int32_t lRow, double dValue, bool bAutoScale,
                     double vMaxY);
bool EvenNumber(int32_t lValue);
void MSChartIni(ChartModel& m, int iColumns, double dYMax, double dRows, int16_t iChartType);
// lLaneColors: the lanes' colours by lane (index 0 unused) for the markers.
void MSChartType(ChartModel& m, int16_t iChartType);
void MSChartDataPoints(ChartModel& m, bool bShow);
void MSChartSetName_Color(ChartModel& m, int iColumn, const QString& sName, int32_t lColor);
// Lane `iColumn` keeps the points of laps 1 to iLaps (penalty laps took the others); with no
// lap left, lap 1 is the set-up's zero again. Returns whether a point went.
bool ChartKeepLaps(ChartModel& m, int iColumn, int iLaps);
// Lane `iColumn` has no point at lap `iRow` (a lap without a time), not even the set-up's
// zero at lap 1. Returns whether a point went.
bool ChartNoPoint(ChartModel& m, int iColumn, int iRow);
