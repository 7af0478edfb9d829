/*
 * Builds the column layouts of two grids in local records and then assigns them whole to the
 * globals, which also discards font values set there before. The multi-lane grid comes from a
 * table, the gap grid from a short loop. After ResetGridLayouts the vectors are empty, so
 * InitGridLayouts has to run before a column is indexed.
 */
#include "core/screenlayout.h"

#include <iterator>

GridColumnsRecord gGridColumns;
GridColumnsRecord gGapColumns;

namespace {
struct ColumnDef {
  // The record member that receives this column's number.
  int16_t GridColumnsRecord::*field;
  const char* caption;
  int32_t columnClass;
  int16_t scale;
};

// The row position is the column number, so moving a row moves the column on the grid and
// renumbers those after it.
const ColumnDef kGridColumns[] = {
    {&GridColumnsRecord::iColLane, "Spur", 1, 80},
    {&GridColumnsRecord::iColName, "Name", 0, 50},
    {&GridColumnsRecord::iColCar, "Auto", 0, 40},
    {&GridColumnsRecord::iColLaps, "Runden", 2, 70},
    {&GridColumnsRecord::iColTotalTime, "Gesamtzeit min:sec.", 2, 25},
    {&GridColumnsRecord::iColLastLap, "", 2, 25},
    {&GridColumnsRecord::iColLapTimes, "Beste/Letzte Rundenzeit", 2, 25},
    {&GridColumnsRecord::iColSpeed, "Ø km/h ", 2, 40},
    {&GridColumnsRecord::iColTank, "Tank [%]", 2, 40},
    {&GridColumnsRecord::iColTyres, "Reifen [%]", 2, 40},
    {&GridColumnsRecord::iColTopSpeed, "Topspeed[km/h]", 2, 40},
    {&GridColumnsRecord::iColTotalLaps, "gesamt Runden", 2, 60},
};
}  // namespace

void InitGridLayouts() {
  GridColumnsRecord g;
  const int16_t count = static_cast<int16_t>(std::size(kGridColumns));
  // Twelve rows give a last column of 11.
  g.iLastColumn = count - 1;
  g.aCaption.assign(count, QString());
  g.aColumnClass.assign(count, 0);
  g.aFontScale.assign(count, 0);
  g.aColumnFontSize.assign(count, 0);
  g.aColumnFontName.assign(count, QString());
  for (int16_t i = 0; i < count; ++i) {
    const ColumnDef& d = kGridColumns[i];
    // Writes the number through the member pointer: row 3 sets iColLaps to 3.
    g.*(d.field) = i;
    g.aCaption[i] = QString::fromUtf8(d.caption);
    g.aColumnClass[i] = d.columnClass;
    g.aFontScale[i] = d.scale;
  }
  gGridColumns = g;

  // The gap grid uses its name column as the running column number while it is filled,
  // so that number ends as 1; its font fields do not exist.
  GridColumnsRecord gap;
  // Three entries for columns 0 to 2, though the loop fills only 0 and 1; column 2 keeps an empty
  // caption and scale 0.
  gap.iLastColumn = 2;
  gap.aCaption.assign(3, QString());
  gap.aColumnClass.assign(3, 0);
  gap.aFontScale.assign(3, 0);
  const char* gapCaptions[] = {"POS", "POS  - GAP Anzeige -"};
  for (int16_t col = 0; col <= 1; ++col) {
    gap.iColName = col;
    gap.aCaption[col] = QString::fromUtf8(gapCaptions[col]);
    gap.aColumnClass[col] = 0;
    gap.aFontScale[col] = 50;
  }
  gGapColumns = gap;
}

void ResetGridLayouts() {
  gGridColumns = GridColumnsRecord{};
  gGapColumns = GridColumnsRecord{};
}
