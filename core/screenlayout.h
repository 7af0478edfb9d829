#pragma once
// The column layouts of the race screen's multi-lane grid and gap grid. Start-up fixes the
// layouts once; the race screen changes only the font fields. The LCD digit font is
// ui/lcdfont.h.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct GridColumnsRecord {
  int16_t iColLane = 0;
  int16_t iColName = 0;
  int16_t iColCar = 0;
  int16_t iColLaps = 0;
  int16_t iColTotalTime = 0;
  int16_t iColLastLap = 0;
  int16_t iColLapTimes = 0;
  int16_t iColSpeed = 0;
  int16_t iColTank = 0;
  int16_t iColTyres = 0;
  int16_t iColTopSpeed = 0;
  int16_t iColTotalLaps = 0;
  int16_t iLastColumn = 0;
  // Indexed by column number, 0 to iLastColumn.
  std::vector<QString> aCaption;
  std::vector<int32_t> aColumnClass;  // font class: 0 texts, 1 numbers, 2 times
  std::vector<int16_t> aFontScale;    // percent
  std::vector<int16_t> aColumnFontSize;
  std::vector<QString> aColumnFontName;
  // By font class 0..2: the chosen face (empty: "Arial", "Arial", "LCDfont") and the size used
  // while the automatic font size is off.
  std::array<QString, 3> aClassFontName;
  std::array<int16_t, 3> aClassFontSize{};
};

// The multi-lane results grid (GridMore) and the gap grid (GridGAPMore).
extern GridColumnsRecord gGridColumns;
extern GridColumnsRecord gGapColumns;

// Fills both layouts (the same in every configuration).
void InitGridLayouts();
// Both layouts back to empty (test fixtures).
void ResetGridLayouts();
