#pragma once
// The fuel and tyre model of an analogue track with pit stops.
#include <cstdint>

// Charges the lane's last accepted lap (dLastLapTime) of fuel and tyre wear: an empty tank or
// burst tyres cost a counted lap, a tank or tyres at or below their limits make the lane's
// power stutter. Nothing is charged without a usable reference (no lap yet, no laps per
// tank, no reference lap) or while the control unit keeps the fuel itself.
void VerbrauchBerechnen(int16_t iSpur);

// The lane drives on an empty tank or burst tyres (after the charge of this crossing): its
// next charge takes the lap now ending, unless a pit stop serves it first.
bool LaneRunsEmpty(int16_t iSpur);
