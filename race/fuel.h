#pragma once
// The fuel and tyre model of an analogue track with pit stops.
#include <cstdint>

#include "race/laplog.h"

// Charges the lane one lap of fuel and tyre wear, from its last accepted lap (dLastLapTime),
// and makes its power stutter at or below the limits. An empty tank or burst tyres strike the
// lap in progress: the lap that the lane's next counted crossing ends, which for a line
// crossing that charges before it counts is the lap this crossing ends. A lap driven with
// fuel and whole tyres is never struck. Nothing is charged without a usable reference (no lap
// yet, no laps per tank, no reference lap) or while the control unit keeps the fuel itself.
void VerbrauchBerechnen(int16_t iSpur);

// A stop that served the lane ends: a tank it left empty or tyres it left burst strike the
// lap in progress, as a charge that found them so would; that lap is not charged.
void ServedStopEnds(int16_t iSpur);

// Whether the lap that the lane's crossing ends now was driven on an empty tank or burst
// tyres (TankEmpty, TyresBurst) or counts (Counted): such a lap takes no lap count and is never
// a best lap or a record. Asking settles it, so the next lap starts clean.
LapKind LapEndsStruck(int16_t iSpur);
