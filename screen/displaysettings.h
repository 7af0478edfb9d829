#pragma once
// The race screen's display settings in the per-user store under the program file's name: lane
// colours, class and column fonts, the automatic font size, the chart type and whether the chart
// and the gap panel are shown.
#include <cstdint>

// The menu ticks the settings carry.
struct DisplayTicks {
  bool autoSize = true;  // "automatische Schriftgrösse"
  bool graph = true;     // "Diagramm"
  bool gap = true;       // "GAP"
};

// The lane colours built in (red in the low byte), lanes 1..8.
int32_t DefaultBackColor(int lane);
int32_t DefaultForeColor(int lane);

// The text colour a lane's cells are drawn in: the lane's own text colour, except where that is
// still the built-in one and too close to the lane colour to read (yellow on cyan, red on
// blue); then black or white, whichever stands out more. A colour the user chose is kept.
int32_t ReadableForeColor(int lane, int32_t fore, int32_t back);
// Contrast of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(int32_t a, int32_t b);

// Writes the lane colours of lanes 1..iLaneCount, the fonts, the ticks and the chart type.
void SaveDisplaySettings(const DisplayTicks& ticks);
// Reads them back (bDefault: the built-in colours, fonts, automatic size and chart type 3); the
// display ticks are read in both cases. A value that cannot be read keeps its current value;
// any failure is logged once as "ParameterLaden". Returns whether nothing failed.
bool LoadDisplaySettings(bool bDefault, DisplayTicks& ticks);
