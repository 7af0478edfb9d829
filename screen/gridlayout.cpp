/*
 * Turns twip measurements, lane counts and stored column settings into row heights, font sizes,
 * cell fonts and column widths, with no state kept between calls. A row height, empty without
 * lanes, goes together with the header's FontRatio into the font size functions, and a computed
 * size can go on to SizedCellFont. The width functions take the list by value and return the
 * adjusted one.
 */
#include "screen/gridlayout.h"

#include <cmath>

#include "core/basic.h"
#include "core/hardware.h"

namespace gridlayout {

namespace {
// A size as a 16-bit whole number; below 1 (or too large to hold) the smallest usable size.
int16_t UsableSize(double v) {
  const std::optional<int16_t> s = basic::CInt(v);
  if (!s || *s < 1) return 1;
  return *s;
}

// The lane check keeps a zero divisor out. With 5000 twips, a reserve of 550 and 4 lanes, 4450 / 4
// = 1112.5 rounds to the even 1112.
std::optional<int32_t> RowHeight(double gridTwips, double reserve, int lanes) {
  if (lanes <= 0) return std::nullopt;
  const float h = static_cast<float>(gridTwips);
  return basic::CLng(static_cast<float>(h - static_cast<float>(reserve)) /
                     static_cast<float>(lanes));
}

// The index is not checked here, so callers must test it first.
int Width(const std::vector<int>& w, int col) {
  const int v = w[static_cast<size_t>(col)];
  return v < 0 ? 1000 : v;
}

// A shown column keeps a width of 20 or more; a narrower one, such as the 0 left from hiding it,
// gets the given width. A negative entry counts as 1000 and therefore stays negative in the list.
void Optional(std::vector<int>& w, int col, bool shown, int widthWhenNarrow) {
  if (col < 0 || col >= static_cast<int>(w.size())) return;
  if (!shown) {
    w[static_cast<size_t>(col)] = 0;
  } else if (Width(w, col) < 20) {
    w[static_cast<size_t>(col)] = widthWhenNarrow;
  }
}

void Set(std::vector<int>& w, int col, int value) {
  if (col >= 0 && col < static_cast<int>(w.size())) w[static_cast<size_t>(col)] = value;
}
}  // namespace

QString LaneColumnHeader(int16_t iSensorMode, int16_t iUsbMode) {
  const bool byId =
      iSensorMode > kSensorContacts || (iUsbMode >= kUsbCarIds && iUsbMode <= kUsbHoleCount);
  return byId ? QStringLiteral("Auto ID") : QStringLiteral("Spur");
}

double FontRatio(double headerTwips) { return headerTwips > 0 ? kHeaderPoints / headerTwips : 0; }

std::optional<int32_t> RebuildRowHeight(double gridTwips, int laneCount) {
  return RowHeight(gridTwips, kRebuildReserve, laneCount);
}

std::optional<int32_t> ResizeRowHeight(double gridTwips, int activeLanes) {
  return RowHeight(gridTwips, kResizeReserve, activeLanes);
}

int16_t RebuildFontSize(int32_t rowHeight, double ratio, int16_t scale, int laneCount) {
  // Row height 1112, ratio 0.05 and scale 100 give 55.6, so size 56; with two lanes 27.8, so 28.
  double v = rowHeight * ratio * scale / 100;
  if (laneCount == 2) v /= 2;
  return UsableSize(v);
}

int16_t ResizeFontSize(int32_t rowHeight, double ratio, int16_t scale, int activeLanes) {
  const double t = rowHeight * ratio * scale / 100;
  // Returns before the limit, so a t of 240 gives 120 here but 48 for other lane counts.
  if (activeLanes == 2) return UsableSize(t / 2);
  const std::optional<int16_t> s = basic::CInt(t);
  if (s && *s > 100) return 48;
  // A value too large for 16 bits would otherwise end as size 1 in UsableSize.
  if (!s && t > 0) return 48;  // far above 100
  return UsableSize(t);
}

QString ClassFontName(const GridColumnsRecord& rec, int32_t columnClass) {
  if (columnClass == 2) {
    return rec.aClassFontName[2].isEmpty() ? QStringLiteral("LCDfont") : rec.aClassFontName[2];
  }
  if (columnClass == 1) {
    return rec.aClassFontName[1].isEmpty() ? QStringLiteral("Arial") : rec.aClassFontName[1];
  }
  return rec.aClassFontName[0].isEmpty() ? QStringLiteral("Arial") : rec.aClassFontName[0];
}

// Later choices win: computed size, then class size, then the column's own. With 40, 20 and 12 the
// cell gets 12, or 40 when autoSize is on, where only the class face applies.
CellFont SizedCellFont(const GridColumnsRecord& rec, int col, int16_t computedSize, bool autoSize) {
  const size_t c = static_cast<size_t>(col);
  const int32_t cls = c < rec.aColumnClass.size() ? rec.aColumnClass[c] : 0;
  CellFont f{ClassFontName(rec, cls), computedSize};
  if (!autoSize) {
    const int k = cls == 1 || cls == 2 ? cls : 0;
    // A class size never chosen (0 on a fresh install) would shrink the grid to nothing;
    // such a cell keeps the size its row gives.
    const int16_t classSize = rec.aClassFontSize[static_cast<size_t>(k)];
    if (classSize > 0) f.size = classSize;
    const int16_t own = c < rec.aColumnFontSize.size() ? rec.aColumnFontSize[c] : 0;
    if (own > 0) {
      f.family = c < rec.aColumnFontName.size() ? rec.aColumnFontName[c] : QString();
      f.size = own;
    }
  }
  if (f.size < 1) f.size = 1;
  return f;
}

int DesignColumnWidth(const GridColumnsRecord& rec, int col) {
  if (col == rec.iColLane) return 700;
  if (col == rec.iColName) return 1800;
  if (col == rec.iColCar) return 1300;
  if (col == rec.iColLaps) return 1400;
  if (col == rec.iColTotalTime || col == rec.iColLapTimes) return 1400;
  if (col == rec.iColSpeed) return 1400;
  if (col == rec.iColTotalLaps) return 1500;
  return 1000;
}

std::vector<int> RebuildColumnWidths(std::vector<int> w, const GridColumnsRecord& rec,
                                     const ColumnFlags& f) {
  for (int col : {static_cast<int>(rec.iColTotalTime), static_cast<int>(rec.iColSpeed)}) {
    // Only an exact 0 is replaced; a narrow width and the -1 of a column never sized stay.
    if (col >= 0 && col < static_cast<int>(w.size()) && w[static_cast<size_t>(col)] == 0) {
      w[static_cast<size_t>(col)] = 1005;
    }
  }
  Optional(w, rec.iColTyres, f.bTyreChange && f.bPitStopHardware, 1000);
  Optional(w, rec.iColTank, f.bRefuel && f.bPitStopHardware, 1000);
  Optional(w, rec.iColTopSpeed, f.bTopSpeed && f.bPitStopHardware, 1000);
  Optional(w, rec.iColTotalLaps, f.iRaceMode == 4, 1500);
  Set(w, rec.iColLastLap, 0);
  return w;
}

std::vector<int> TankColumnWidths(std::vector<int> w, const GridColumnsRecord& rec,
                                  const ColumnFlags& f) {
  Optional(w, rec.iColTank, f.bRefuel && f.bPitStopHardware, 1000);
  Set(w, rec.iColLastLap, 0);
  return w;
}

std::optional<int32_t> GapRowHeight(double gridTwips, double headerTwips, int activeLanes) {
  if (activeLanes <= 0) return std::nullopt;
  const float h = static_cast<float>(gridTwips);
  // For 5000 twips, a header of 280 and 4 lanes this is 5000 - 100 - 280 = 4620, so 1155 a row.
  const float v = h - h / 50 - static_cast<float>(headerTwips);
  return basic::CLng(v / static_cast<float>(activeLanes));
}

int16_t GapPlaceFontSize(int32_t rowHeight, double ratio, int16_t scale) {
  return UsableSize(rowHeight * ratio * scale / 100);
}

int16_t GapTextFontSize(int32_t rowHeight, double ratio, int16_t scale) {
  return UsableSize(rowHeight / 2.0 * ratio * scale / 100);
}

std::pair<int32_t, int32_t> GapColumnWidths(double frameTwips) {
  const float w = static_cast<float>(frameTwips);
  // A tenth of the frame stays free: 10000 twips leave 9000, split into 1800 and 7200.
  const float v = w - w / 10;
  return {basic::CLng(v / 5).value_or(0), basic::CLng(4 * (v / 5)).value_or(0)};
}

}  // namespace gridlayout
