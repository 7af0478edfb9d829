/*
 * Holds the lane records that the race code shares.
 */
#include "race/lanes.h"

std::array<LaneRecord, kMaxLanes + 1> gLanes;

// Clears element 0 too; dBestLap becomes 0, not kNoLaneBestLap.
void ResetLanes() { gLanes.fill(LaneRecord{}); }
