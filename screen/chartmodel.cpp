/*
 * Keeps a lap chart's points as text cells and works out its axis from them. MSChartIni lays out
 * the grid, MSChartAddValue stores points, adds rows as they are needed and rescales, and the last
 * two functions take points away. Rows and columns count from 1, and an empty cell means no point.
 * The running maximum lives as text in tag and is not lowered when points go.
 */
#include "screen/chartmodel.h"

#include "core/basic.h"
#include "core/errorlog.h"
#include "race/lanes.h"

namespace {
bool Fail(const char* where, long number) {
  WriteLogFile(QString::fromLatin1(where), number, false);
  return false;
}

void Resize(ChartModel& m, int rows, int columns) {
  m.rows = rows;
  m.columns = columns;
  // One element more than the count, as index 0 is not used for a point; growing keeps what the
  // cells hold.
  m.data.resize(static_cast<size_t>(rows) + 1);
  for (auto& r : m.data) r.resize(static_cast<size_t>(columns) + 1);
  m.rowLabels.resize(static_cast<size_t>(rows) + 1);
  m.seriesName.resize(static_cast<size_t>(columns) + 1);
  m.seriesColor.resize(static_cast<size_t>(columns) + 1, 0);
  m.markers.resize(static_cast<size_t>(columns) + 1, false);
  m.markerColor.resize(static_cast<size_t>(columns) + 1, 0);
}

double Number(const QString& text) { return basic::CDbl(text).value_or(0); }
}  // namespace

bool ChartModel::hasValue(int row, int column) const {
  return row >= 1 && row <= rows && column >= 1 && column <= columns &&
         !data[static_cast<size_t>(row)][static_cast<size_t>(column)].isEmpty();
}

double ChartModel::value(int row, int column) const {
  return hasValue(row, column) ? Number(data[static_cast<size_t>(row)][static_cast<size_t>(column)])
                               : 0;
}

bool EvenNumber(int32_t lValue) { return lValue % 2 == 0; }

void MSChartAddValue(ChartModel& m, int iColumn, int32_t lRow, double dValue, bool bAutoScale,
                     double vMaxY) {
  if (lRow == 0) return;
  if (lRow < 0 || iColumn < 1 || iColumn > m.columns) {
    Fail("MSChartAddValue", 1004);  // the chart has no such point
    return;
  }
  if (m.rows < lRow) {
    Resize(m, lRow, m.columns);
    m.rowLabels[static_cast<size_t>(lRow)] = QString::number(lRow);
  }
  QString& cell = m.data[static_cast<size_t>(lRow)][static_cast<size_t>(iColumn)];
  cell = basic::NumToText(dValue);
  m.autoScale = bAutoScale;
  if (bAutoScale) {
    double M = Number(m.tag);
    const double v = Number(cell);
    if (v > M) {
      // Adding a half before rounding lifts a fraction to the next whole number: 7.3 gives 8. Ties
      // go to the even side, so 7 gives 8 and 8 stays 8.
      M = basic::RoundHalfEven(v + 0.5);
      m.tag = basic::NumToText(M);
    }
    const auto whole = basic::CLng(M);
    if (!whole) {
      Fail("MSChartAddValue", err::kOverflow);
      return;
    }
    // The top of the axis is made even, with a division every 0.5: M = 8 gives 8 and 16, M = 9
    // gives 10 and 20.
    if (EvenNumber(*whole)) {
      m.yMax = M;
      m.divisions = static_cast<int>(M / 0.5);
    } else {
      m.yMax = M + 1;
      m.divisions = static_cast<int>((M + 1) / 0.5);
    }
  }
  // A positive vMaxY replaces the scale found above, with one division per unit: 5 gives a top of
  // 6 and 6 divisions. Zero leaves the axis alone.
  if (vMaxY > 0) {
    const auto whole = basic::CLng(vMaxY);
    if (!whole) {
      Fail("MSChartAddValue", err::kOverflow);
      return;
    }
    if (EvenNumber(*whole)) {
      m.yMax = vMaxY;
      m.divisions = *whole;
    } else {
      m.yMax = vMaxY + 1;
      m.divisions = static_cast<int>(basic::RoundHalfEven(vMaxY + 1));
    }
  }
}

void MSChartIni(ChartModel& m, int iColumns, double dYMax, double dRows, int16_t iChartType) {
  if (iColumns < 0) {
    Fail("MSChartIni", err::kInvalidProcedureCall);
    return;
  }
  const QString tag = m.tag;  // the running maximum is the caller's to keep or clear
  m = ChartModel{};
  m.tag = tag;
  // A row count that does not convert becomes 0; the loop at the end then creates row 1 if there
  // are columns.
  const int rows = static_cast<int>(basic::CLng(dRows).value_or(0));
  Resize(m, std::max(0, rows), iColumns);
  for (int r = 1; r <= m.rows; ++r) m.rowLabels[static_cast<size_t>(r)] = QString::number(r);
  MSChartType(m, iChartType);
  m.yMax = dYMax;
  m.divisions = 2;
  m.yTitle = QStringLiteral("Zeit [s]");
  m.xTitle = QStringLiteral("Runde");
  m.xTitleVisible = false;
  m.legendVisible = true;
  m.backdrop = 128 | 128 << 8 | 128 << 16;
  // Each column starts with a zero in row 1; auto scaling also works the axis out again from the
  // kept tag.
  for (int c = 1; c <= m.columns; ++c) MSChartAddValue(m, c, 1, 0, true, 0);
}

void MSChartType(ChartModel& m, int16_t iChartType) {
  m.chartType = iChartType;
  MSChartDataPoints(m, iChartType != 3);
}

void MSChartDataPoints(ChartModel& m, bool bShow) {
  for (int c = 1; c <= m.columns; ++c) {
    m.markers[static_cast<size_t>(c)] = bShow;
    if (bShow && c <= kMaxLanes)
      m.markerColor[static_cast<size_t>(c)] = gLanes[static_cast<size_t>(c)].lBackColor;
  }
}

void MSChartSetName_Color(ChartModel& m, int iColumn, const QString& sName, int32_t lColor) {
  if (iColumn < 1 || m.columns < iColumn) return;
  m.seriesColor[static_cast<size_t>(iColumn)] = lColor;
  m.seriesName[static_cast<size_t>(iColumn)] = sName;
  m.legendVisible = true;
}

bool ChartKeepLaps(ChartModel& m, int iColumn, int iLaps) {
  if (iColumn < 1 || iColumn > m.columns) return false;
  bool changed = false;
  // Row 1 goes back to zero instead of empty: iLaps 2 clears from row 3 on, while 0 or less resets
  // row 1 and clears from row 2.
  for (int r = std::max(iLaps, 0) + 1; r <= m.rows; ++r) {
    QString& cell = m.data[static_cast<size_t>(r)][static_cast<size_t>(iColumn)];
    if (r == 1) {
      changed = changed || cell != basic::NumToText(0);
      cell = basic::NumToText(0);
    } else if (!cell.isEmpty()) {
      cell.clear();
      changed = true;
    }
  }
  return changed;
}

// Empties row 1 as well, unlike ChartKeepLaps; true means a value was there and the chart has
// changed.
bool ChartNoPoint(ChartModel& m, int iColumn, int iRow) {
  if (iColumn < 1 || iColumn > m.columns || iRow < 1 || iRow > m.rows) return false;
  QString& cell = m.data[static_cast<size_t>(iRow)][static_cast<size_t>(iColumn)];
  if (cell.isEmpty()) return false;
  cell.clear();
  return true;
}
