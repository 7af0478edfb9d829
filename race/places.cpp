#include "race/places.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/hardware.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/services.h"
#include "race/trace.h"

namespace {

// A lane without a total yet.
constexpr double kNoTotal = 1E+20;

// A total in whole milliseconds, cut (not rounded) as the ranking has always cut it. Totals
// are sums of four-decimal lap times, so they are first taken to the nearest tick.
double WholeMilliseconds(double seconds) {
  if (std::fabs(seconds) < 1E+12) {
    const long long ticks = std::llround(seconds * 10000.0);
    long long ms = ticks / 10;
    if (ticks % 10 < 0) --ms;
    return static_cast<double>(ms);
  }
  return std::floor(seconds * 1000.0);
}

struct RankEntry {
  int16_t laps;
  double ms;
  int16_t lane;
};

// A lane's best lap is a timed lap; the race start's "none yet" (and a record never raced) is not.
bool HasBestLap(const LaneRecord& l) {
  const double best = BestLapOfRuns(l);
  return best > 0 && best < kNoLaneBestLap;
}

bool Before(const RankEntry& a, const RankEntry& b) {
  if (a.laps != b.laps) return a.laps > b.laps;
  if (a.ms != b.ms) return a.ms < b.ms;
  return a.lane < b.lane;
}

}  // namespace

void GAPCalc() {
  try {
    SettingsRecord& s = Live();
    const int n = LaneCount();

    int16_t leaderLaps = 0;
    double leaderTime = kNoTotal;
    // Laps and totals over the same span: a group race's runs so far, as its table shows them.
    for (int lane = 1; lane <= n; ++lane) {
      const LaneRecord& l = gLanes[lane];
      s.aPreviousPlace[lane] = l.iPlace;
      const auto laps = static_cast<int16_t>(TotalLaps(l));
      leaderLaps = lane == 1 ? laps : std::max(leaderLaps, laps);
      leaderTime = std::min(leaderTime, l.dTotalTime > 0 ? l.dTotalTime : kNoTotal);
    }

    // Lanes with laps, most laps first; equal laps by total, then lane.
    std::array<RankEntry, kMaxLanes> order{};
    int count = 0;
    for (int lane = 1; lane <= n; ++lane) {
      const LaneRecord& l = gLanes[lane];
      const auto laps = static_cast<int16_t>(TotalLaps(l));
      if (laps <= 0) continue;
      // The total its row shows (its laps rounded and added): no place above a smaller total.
      const double ms = l.dTotalTime != 0 ? std::round(ShownTotal(lane) * 1000.0)
                                          : WholeMilliseconds(leaderTime * 10000);
      order[count++] = {laps, ms, static_cast<int16_t>(lane)};
    }
    // At most eight entries: an insertion sort.
    for (int i = 1; i < count; ++i) {
      const RankEntry e = order[i];
      int j = i;
      for (; j > 0 && Before(e, order[j - 1]); --j) order[j] = order[j - 1];
      order[j] = e;
    }

    for (int lane = 1; lane <= n; ++lane) gLanes[lane].iPlace = 0;
    for (int d = 0; d < count; ++d) {
      LaneRecord& l = gLanes[order[d].lane];
      if (l.bStarted) {
        l.iPlace = static_cast<int16_t>(d + 1);
        // The leader's total as the ranking saw it.
        if (d == 0) leaderTime = order[d].ms / 1000.0;
      } else {
        l.iPlace = 0;
      }
      if (s.iControlUnitKind == kCuStatusFrames && l.iPlace == 1) ControlUnit().SETTower(l.iLaps);
    }

    for (int lane = 1; lane <= n; ++lane) {
      LaneRecord& l = gLanes[lane];
      if (TotalLaps(l) == leaderLaps) {
        l.dGapLaps = 0;
        // Nobody has a time yet: no gap to anybody.
        l.dGapTime = leaderTime >= kNoTotal ? 0 : leaderTime - l.dTotalTime;
      } else {
        l.dGapTime = 0;
        l.dGapLaps = leaderLaps - TotalLaps(l);
      }
    }

    if (s.bBestLapRanking) BestRoundTime();
  } catch (...) {
    LogCurrentException(QStringLiteral("GAPCalc"));
  }
}

void BestRoundTime() {
  const int n = LaneCount();
  std::vector<double> best(kMaxLanes + 3, 0.0);
  // A group race's best lap is the best of all its runs.
  for (int lane = 1; lane <= n; ++lane) best[lane] = BestLapOfRuns(gLanes[lane]);
  ShellSort(best, n);
  for (int i = 1; i <= n; ++i) {
    for (int lane = 1; lane <= n; ++lane) {
      if (BestLapOfRuns(gLanes[lane]) == best[i]) gLanes[lane].iPlace = static_cast<int16_t>(i);
    }
  }
  // A lane without a timed lap is not placed, as by laps: no place, no points, no picture.
  for (int lane = 1; lane <= n; ++lane) {
    if (!HasBestLap(gLanes[lane])) gLanes[lane].iPlace = 0;
  }
  // Ranked by best lap, nobody is laps behind: the gap is the best laps' difference.
  double leader = kNoLaneBestLap;
  for (int lane = 1; lane <= n; ++lane) {
    if (HasBestLap(gLanes[lane])) leader = std::min(leader, BestLapOfRuns(gLanes[lane]));
  }
  for (int lane = 1; lane <= n; ++lane) {
    LaneRecord& l = gLanes[lane];
    l.dGapLaps = 0;
    l.dGapTime = HasBestLap(l) ? leader - BestLapOfRuns(l) : 0;
  }
}
