#pragma once
// The gap in seconds that screens and printouts show for a lane on the leader's lap.
//
// The ranking keeps the leader's total cut to whole milliseconds, so `dGapTime` of the leader
// is "0 or just below 0" and every follower's is off by up to a millisecond; shown as a time
// the leader would trail itself by 0,001 s. What is shown is measured against the leader's
// own total instead: 0 for the leader, for the others (0 or below) the difference of the two
// totals as the screens show them (each the sum of its laps as shown), so the gap is what the
// shown totals differ by.
#include <cmath>

#include "core/lapround.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"

// The total a lane's lists add up to; a copy of a lane record has no lists: its own total.
inline double ShownLaneTotal(const LaneRecord& l) {
  for (int i = 1; i <= kMaxLanes; ++i)
    if (&gLanes[static_cast<size_t>(i)] == &l) return ShownTotal(i);
  return LapRounded(l.dTotalTime);
}

// 0 for a lane behind on laps (its gap is `dGapLaps`). Places by best lap: the difference of
// the best laps as shown, and far beyond any race for a lane without a timed lap.
inline double ShownGapTime(const LaneRecord& l) {
  if (Live().bBestLapRanking) {
    const auto timed = [](const LaneRecord& o) {
      return BestLapOfRuns(o) > 0 && BestLapOfRuns(o) < kNoLaneBestLap;
    };
    if (!timed(l)) return 1E+20;
    double leader = BestLapOfRuns(l);
    for (int i = 1; i <= LaneCount(); ++i) {
      const LaneRecord& o = gLanes[static_cast<size_t>(i)];
      if (timed(o) && !o.bInactive && BestLapOfRuns(o) < leader) leader = BestLapOfRuns(o);
    }
    return ShownSum(leader, -BestLapOfRuns(l));
  }
  if (l.dGapLaps != 0) return 0;
  double leader = 0;
  bool found = false;
  for (int i = 1; i <= LaneCount(); ++i) {
    const LaneRecord& o = gLanes[static_cast<size_t>(i)];
    if (o.dGapLaps != 0 || TotalLaps(o) != TotalLaps(l) || !(o.dTotalTime > 0)) continue;
    const double shown = ShownTotal(i);
    if (!found || shown < leader) leader = shown;
    found = true;
  }
  if (!found || !(l.dTotalTime > 0)) return l.dGapTime;
  // The difference of the totals as shown beside it.
  return ShownSum(leader, -ShownLaneTotal(l));
}
