#include "race/lanes.h"

#include <algorithm>

#include "core/settings.h"

std::array<LaneRecord, kMaxLanes + 1> gLanes;

int LaneCount() { return std::clamp<int>(Live().iLaneCount, 0, kMaxLanes); }

void ResetLanes() { gLanes.fill(LaneRecord{}); }
