#pragma once
// What the pit stop and the fuel and tyre model share: the tank and tyre cells of the
// multi-lane grid, the two-lane screen's pit widgets and the reporter's sentences.
#include <QString>
#include <cstdint>

#include "core/settings.h"
#include "race/model.h"

namespace pit {

// The two-lane screen shows the pit widgets; any other display type uses the grid.
bool TwoLaneScreen();

// The tank or tyre cell of the lane's grid row.
CellState& TankCell(int16_t lane);
CellState& TyreCell(int16_t lane);
// The level rounded to a whole number (halves to even) on a colour between green (100) and
// red (0).
void ShowLevel(int16_t lane, CellState& cell, double level);
// An empty tank or burst tyres: "0" in blue on red.
void ShowEmpty(int16_t lane, CellState& cell);

// The lane's pit widgets of the two-lane screen; Changed tells the screen.
PitWidgets& Widgets(int16_t lane);
void Changed(int16_t lane);
void SetFrame(FrameState& frame, int32_t backColor, const QString& caption);
// The tyre shape's fill from the wear: RGB(wear, 0, 50); a wear outside 0..255 leaves it.
void SetTyreShape(int16_t lane, double wear);

// The race whose length sets how long a tank and a set of tyres last: the live one, or in
// training and qualifying the race they practise (the record saved on entering the mode), not
// the session's own limit of a few laps or none.
const SettingsRecord& PractisedRace();

// The reporter says it, when it is on.
void Say(const QString& text);
// Whole number, halves to even, as the displays show levels.
int RoundLevel(double level);

}  // namespace pit
