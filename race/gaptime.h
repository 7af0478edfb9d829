#pragma once
// The gap in seconds that screens and printouts show for a lane on the leader's lap.
//
// The ranking keeps the leader's total cut to whole milliseconds, so `dGapTime` of the leader
// is "0 or just below 0" and every follower's is off by up to a millisecond; shown as a time
// the leader would trail itself by 0,001 s. What is shown is measured against the leader's
// own total instead: 0 for the leader, for the others (0 or below) the difference of the two
// totals as the screens show them, so the gap is what the shown totals differ by.
#include <cmath>

#include "core/lapround.h"
#include "race/lanes.h"

// 0 for a lane behind on laps (its gap is `dGapLaps`).
inline double ShownGapTime(const LaneRecord& l) {
  if (l.dGapLaps != 0) return 0;
  double leader = 0;
  bool found = false;
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& o = gLanes[static_cast<size_t>(i)];
    if (o.dGapLaps != 0 || o.iLaps != l.iLaps || !(o.dTotalTime > 0)) continue;
    if (!found || o.dTotalTime < leader) leader = o.dTotalTime;
    found = true;
  }
  if (!found || !(l.dTotalTime > 0)) return l.dGapTime;
  // The difference of the totals as shown beside it.
  return ShownSum(leader, -l.dTotalTime);
}
