#pragma once
// The lap log: every lap the engine accepted in the current race, at full precision. The
// lap-time window renders it; competition heats and printouts read their lap times from it,
// so what they keep does not depend on the time format of the screens.
#include <cstdint>
#include <vector>

#include "core/clock.h"

struct LapLogEntry {
  int16_t iLane = 0;
  int16_t iLap = 0;    // the lane's lap count after this lap
  Ticks lapTime = 0;   // from the lap's start to its crossing
  Ticks crossing = 0;  // when the lap ended
};

// The laps in the order they were accepted.
const std::vector<LapLogEntry>& LapLog();
void AddToLapLog(const LapLogEntry& entry);
// The start of a race clears it; ResetRaceEngine too.
void ClearLapLog();
// Penalty laps: the lane keeps only its laps 1 to `laps`; the later ones no longer count and
// their numbers are driven again.
void KeepCountedLaps(int lane, int laps);

// The lane's lap times in seconds, indexed by lap number (element 0 unused, 0 for a lap
// without a time). A lap number that comes again keeps its latest time; laps without time are
// left out.
std::vector<double> LapTimesOf(int lane);
