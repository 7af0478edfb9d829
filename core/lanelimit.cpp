/*
 * Reads the live lane count at each call; 12 gives 8.
 */
#include "core/lanelimit.h"

#include <algorithm>

#include "core/settings.h"

int LaneCount() { return std::clamp<int>(Live().iLaneCount, 0, kMaxLanes); }
