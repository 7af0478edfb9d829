#pragma once
// The numbers of the multi-lane grid and the gap grid that need no widget: row heights, font
// sizes, fonts by column, column widths and the lane column's caption. Lengths are twips;
// every conversion to a whole number rounds half to even.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/screenlayout.h"

namespace gridlayout {

// Points of the font that fits the header row.
constexpr double kHeaderPoints = 14;
// Twips of the grid's height that the rebuild and the sizing keep from the lane rows.
constexpr double kRebuildReserve = 550;
constexpr double kResizeReserve = 600;

// The lane column's header: "Auto ID" where cars are told apart by ID (a light-barrier mode,
// or the USB box in modes 1 to 3), "Spur" otherwise.
QString LaneColumnHeader(int16_t iSensorMode, int16_t iUsbMode);

// 14 points per header row height; 0 for a header without height.
double FontRatio(double headerTwips);

// Lane row height of the rebuild: (grid height - 550) / lanes, the height in single
// precision. Empty without lanes.
std::optional<int32_t> RebuildRowHeight(double gridTwips, int laneCount);
// Lane row height of the sizing: (grid height - 600) / active lanes. Empty without an
// active lane.
std::optional<int32_t> ResizeRowHeight(double gridTwips, int activeLanes);

// Font size of the rebuild: h x r x scale / 100, halved at exactly 2 lanes, no limit.
// A size below 1 (a very low grid) becomes 1.
int16_t RebuildFontSize(int32_t rowHeight, double ratio, int16_t scale, int laneCount);
// Font size of the automatic sizing: above 100 becomes 48; at exactly 2 active lanes the
// halved size without that limit. A size below 1 becomes 1.
int16_t ResizeFontSize(int32_t rowHeight, double ratio, int16_t scale, int activeLanes);

struct CellFont {
  QString family;  // "LCDfont" stands for the registered digit font
  int16_t size = 1;
};
// The class font of a column with the computed size: "LCDfont" for times, "Arial" for numbers
// and texts unless the user chose a face.
QString ClassFontName(const GridColumnsRecord& rec, int32_t columnClass);
// The font of column `col` in the sizing: with the automatic size off the class size, and a
// column's own face and size where the user gave it a size above 0. Sizes below 1 become 1.
CellFont SizedCellFont(const GridColumnsRecord& rec, int col, int16_t computedSize, bool autoSize);

// What decides the optional columns.
struct ColumnFlags {
  bool bPitStopHardware = false;
  bool bRefuel = false;
  bool bTyreChange = false;
  bool bTopSpeed = false;
  int16_t iRaceMode = 0;
};
// Width of a column that was never stored: the columns shown always fill the grid of the
// window's design size; the optional ones take 1000.
int DesignColumnWidth(const GridColumnsRecord& rec, int col);

// The rebuild's width rules over the restored widths (by column; -1 never sized counts as
// the default 1000): total time and speed 1005 when 0, the optional columns by their
// features, the last-lap column 0.
std::vector<int> RebuildColumnWidths(std::vector<int> widths, const GridColumnsRecord& rec,
                                     const ColumnFlags& f);
// The tank update: only the tank column's rule and the last-lap column.
std::vector<int> TankColumnWidths(std::vector<int> widths, const GridColumnsRecord& rec,
                                  const ColumnFlags& f);

// Gap grid: row height (H - H / 50 - header) / places; empty without an active lane.
std::optional<int32_t> GapRowHeight(double gridTwips, double headerTwips, int activeLanes);
// Font sizes of the place column and the gap column (the gap column at half the row).
int16_t GapPlaceFontSize(int32_t rowHeight, double ratio, int16_t scale);
int16_t GapTextFontSize(int32_t rowHeight, double ratio, int16_t scale);
// Column widths from the panel's width: 18 % and 72 %.
std::pair<int32_t, int32_t> GapColumnWidths(double frameTwips);

}  // namespace gridlayout
