/*
 * Plans heats for a class and recomputes its places and sums when results are cleared or
 * corrected. DistributeHeats works with plain numbers 1..N; LineUpClass maps them to the
 * participants still without a heat and appends the heats to the record. Results then flow from
 * lane to heat place to points, so PlaceHeat must have set the lane places before PlaceAndScore
 * counts them. Heats, lanes and drivers count from 1; element 0 is passed over.
 */
#include "competition/lineup.h"

#include <algorithm>

#include "core/lapround.h"

namespace {
HeatSlots Empty() { return HeatSlots{}; }

std::vector<HeatSlots> Kind1(int N, int L) {
  std::vector<HeatSlots> out;
  for (int d = 1; d <= N; ++d) {
    const int lane = (d - 1) % L + 1;
    if (lane == 1) out.push_back(Empty());
    out.back()[static_cast<size_t>(lane)] = static_cast<int16_t>(d);
  }
  return out;
}

// Each heat is a run of neighbouring numbers wrapping from N to 1, so everyone gets each of the w
// lanes once. Starts L apart come first, then the gaps: 5 on 2 lanes give 1-2, 3-4, 5-1, 2-3, 4-5.
std::vector<HeatSlots> Kind2(int N, int L) {
  // With fewer participants than lanes a longer run would wrap inside one heat and seat somebody
  // twice.
  const int w = std::min(L, N);
  std::vector<int> starts;
  std::vector<bool> used(static_cast<size_t>(N) + 1, false);
  for (int s = 1; s <= N; s += L) {
    starts.push_back(s);
    used[static_cast<size_t>(s)] = true;
  }
  for (int s = 1; s <= N; ++s)
    if (!used[static_cast<size_t>(s)]) starts.push_back(s);
  std::vector<HeatSlots> out;
  for (int s : starts) {
    HeatSlots h = Empty();
    for (int i = 0; i < w; ++i)
      h[static_cast<size_t>(i) + 1] = static_cast<int16_t>((s - 1 + i) % N + 1);
    out.push_back(h);
  }
  return out;
}

// Fixed groups of L drive L rounds, everyone moving one lane down and lane 1 going to lane L. 6 on
// 3 lanes give 1-2-3, 4-5-6, 2-3-1, 5-6-4, 3-1-2, 6-4-5.
std::vector<HeatSlots> Kind3(int N, int L) {
  const int groups = N / L;
  std::vector<HeatSlots> out;
  for (int g = 1; g <= groups; ++g) {
    HeatSlots h = Empty();
    for (int t = 1; t <= L; ++t) h[static_cast<size_t>(t)] = static_cast<int16_t>((g - 1) * L + t);
    out.push_back(h);
  }
  for (int k = groups + 1; k <= N; ++k) {
    // The source is the same group's heat one round earlier. src refers into out and may dangle
    // once push_back grows it, so h is completed first.
    const HeatSlots& src = out[static_cast<size_t>(k - groups - 1)];
    HeatSlots h = Empty();
    for (int u = 1; u < L; ++u) h[static_cast<size_t>(u)] = src[static_cast<size_t>(u) + 1];
    h[static_cast<size_t>(L)] = src[1];
    out.push_back(h);
  }
  return out;
}

// N * (N - 1) / 2 heats on lanes 1 and 2, the lower number changing lanes each heat: 3
// participants give 1-2, 3-1, 2-3.
std::vector<HeatSlots> Kind4(int N) {
  std::vector<HeatSlots> out;
  for (int j = 1; j <= N; ++j) {
    for (int k = j + 1; k <= N; ++k) {
      HeatSlots h = Empty();
      const bool odd = out.size() % 2 == 0;  // the 1st, 3rd, ... heat
      h[odd ? 1 : 2] = static_cast<int16_t>(j);
      h[odd ? 2 : 1] = static_cast<int16_t>(k);
      out.push_back(h);
    }
  }
  return out;
}
}  // namespace

std::optional<std::vector<HeatSlots>> DistributeHeats(int iKind, int N, int L) {
  // L divides below, so it must not be 0, and it must not exceed the lanes a HeatSlots holds.
  L = std::clamp(L, 1, kHeatSlots - 1);
  if (N <= 0) return std::vector<HeatSlots>{};
  switch (iKind) {
    case 1: return Kind1(N, L);
    case 2: return Kind2(N, L);
    case 3:
      if (N % L != 0) return std::nullopt;
      return Kind3(N, L);
    case 4: return Kind4(N);
    default: return std::vector<HeatSlots>{};
  }
}

bool LineUpClass(CompetitionClassRecord& c, int iKind, int L) {
  c.iDistributionKind = static_cast<int16_t>(iKind);
  if (c.iDriverCount <= 0) return true;
  EnsureHeats(c, c.iHeatCount);
  // Only participants without a heat are lined up: on a fresh class all of them; after
  // participants were added to heats already driven, the new ones alone, so that nobody
  // drives his heats twice and no result counts twice.
  std::vector<bool> placed(static_cast<size_t>(c.iDriverCount) + 1, false);
  for (int h = 1; h <= c.iHeatCount; ++h)
    for (const HeatLaneRecord& s : c.aHeats[static_cast<size_t>(h)].aLanes)
      if (s.iDriver >= 1 && s.iDriver <= c.iDriverCount)
        placed[static_cast<size_t>(s.iDriver)] = true;
  std::vector<int16_t> fresh;  // fresh[i - 1] is the i-th participant to line up
  for (int d = 1; d <= c.iDriverCount; ++d)
    if (!placed[static_cast<size_t>(d)]) fresh.push_back(static_cast<int16_t>(d));
  if (fresh.empty()) return true;
  std::vector<HeatSlots> heats;
  if (iKind == 4) {
    // Every pair once that has a new participant in it, against the earlier ones too.
    std::vector<bool> isFresh(static_cast<size_t>(c.iDriverCount) + 1, false);
    for (int16_t d : fresh) isFresh[static_cast<size_t>(d)] = true;
    // With 1 and 2 already paired and 3 new, this makes 1-3 and 2-3. As heats 2 and 3 they end up
    // 3-1 and 2-3 after the lane swap below, as Kind4 would have them.
    for (int j = 1; j <= c.iDriverCount; ++j)
      for (int k = j + 1; k <= c.iDriverCount; ++k)
        if (isFresh[static_cast<size_t>(j)] || isFresh[static_cast<size_t>(k)]) {
          HeatSlots h = HeatSlots{};
          h[1] = static_cast<int16_t>(j);
          h[2] = static_cast<int16_t>(k);
          heats.push_back(h);
        }
  } else {
    // The plan counts only the new participants, so kind 3 tests their number, not the class's.
    // With fresh = {7, 8} a planned 2 becomes participant 8; 0 stays an empty lane.
    const auto made = DistributeHeats(iKind, static_cast<int>(fresh.size()), L);
    if (!made) return false;
    heats = *made;
    for (HeatSlots& h : heats)
      for (int16_t& d : h)
        if (d >= 1) d = fresh[static_cast<size_t>(d) - 1];
  }
  // Heats already there stay as they are; the new ones follow them.
  const int first = std::max<int>(c.iHeatCount, 0) + 1;
  for (size_t i = 0; i < heats.size(); ++i) {
    const int n = first + static_cast<int>(i);
    // Growing the vector can move its heats, so the reference is taken only afterwards.
    EnsureHeats(c, n);
    HeatRecord& h = c.aHeats[static_cast<size_t>(n)];
    h = HeatRecord();
    for (int t = 1; t < kHeatSlots; ++t)
      h.aLanes[static_cast<size_t>(t)].iDriver = heats[i][static_cast<size_t>(t)];
    // Kind 4 changes lanes from one heat to the next over the whole sequence.
    if (iKind == 4 && n % 2 == 0) std::swap(h.aLanes[1].iDriver, h.aLanes[2].iDriver);
    c.iHeatCount = static_cast<int16_t>(n);
  }
  return true;
}

// Lane results are zeroed before the sums are made again. Points are left as they are and all
// overall places become 0, so PlaceAndScore has to follow.
void ClearHeat(CompetitionClassRecord& c, int n, int L) {
  if (n < 1 || n >= static_cast<int>(c.aHeats.size())) return;
  HeatRecord& h = c.aHeats[static_cast<size_t>(n)];
  h.iStatus = heat::kOpen;
  L = std::clamp(L, 0, kHeatSlots - 1);
  for (int t = 1; t <= L; ++t) {
    HeatLaneRecord& s = h.aLanes[static_cast<size_t>(t)];
    s.dTotalTime = 0;
    s.dBestLap = 0;
    s.iPlace = 0;
    s.iLaps = 0;
  }
  EnsureDrivers(c, c.iDriverCount);
  for (int d = 1; d <= c.iDriverCount; ++d) {
    CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
    r.dBestLap = 0;
    r.iPlace = 0;
  }
  SumDriverTotals(c, L);
}

// Places go out lap count by lap count, highest first, by total within each: 10 laps in 95 s, 10
// in 92 s and 9 in 80 s come 2nd, 1st and 3rd. Equal totals get successive places.
void PlaceAndScore(CompetitionClassRecord& c, int L) {
  EnsureDrivers(c, c.iDriverCount);
  const int N = c.iDriverCount;
  int maxLaps = 0;
  for (int d = 1; d <= N; ++d) {
    CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
    r.iPlace = 0;  // one whose total became 0 is no longer placed
    maxLaps = std::max<int>(maxLaps, r.iLaps);
  }
  int p = 1;
  for (int m = maxLaps; m >= 0; --m) {
    std::vector<int> group;
    for (int d = 1; d <= N; ++d) {
      const CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
      if (r.iLaps == m && r.dTotalTime > 0) group.push_back(d);
    }
    std::stable_sort(group.begin(), group.end(), [&](int a, int b) {
      return c.aDrivers[static_cast<size_t>(a)].dTotalTime <
             c.aDrivers[static_cast<size_t>(b)].dTotalTime;
    });
    for (int d : group) c.aDrivers[static_cast<size_t>(d)].iPlace = static_cast<int16_t>(p++);
  }
  for (int d = 1; d <= N; ++d) c.aDrivers[static_cast<size_t>(d)].iPoints = 0;
  L = std::clamp(L, 0, kHeatSlots - 1);
  const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
  for (int h = 1; h <= heats; ++h) {
    const HeatRecord& hr = c.aHeats[static_cast<size_t>(h)];
    if (hr.iStatus != heat::kFinished) continue;
    for (int t = 1; t <= L; ++t) {
      const HeatLaneRecord& s = hr.aLanes[static_cast<size_t>(t)];
      // On 4 lanes place 1 brings 4 points and place 4 brings 1. An unplaced lane must be skipped,
      // as place 0 would bring 5.
      if (s.iDriver < 1 || s.iDriver > N || s.iPlace == 0) continue;
      CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(s.iDriver)];
      r.iPoints = static_cast<int16_t>(r.iPoints + L - s.iPlace + 1);
    }
  }
}

int HeatToStart(const CompetitionClassRecord& c, int r) {
  const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
  // A wished heat that is finished, locked or out of range falls through to the search.
  if (r >= 1 && r <= heats && c.aHeats[static_cast<size_t>(r)].iStatus == heat::kOpen) return r;
  for (int h = 1; h <= heats; ++h)
    if (c.aHeats[static_cast<size_t>(h)].iStatus == heat::kOpen) return h;
  return 0;
}

// Works outward from the lane to its driver's sums and the heat's places. The indexes are checked
// before anything is written. Overall places and points are not renewed here; that takes
// PlaceAndScore.
bool ModRoundTimes(CompetitionClassRecord& c, int iHeat, int iLane, const std::vector<double>& laps,
                   int L) {
  L = std::clamp(L, 0, kHeatSlots - 1);
  if (iHeat < 1 || iHeat > c.iHeatCount || iHeat >= static_cast<int>(c.aHeats.size()) ||
      iLane < 1 || iLane > L)
    return false;
  HeatRecord& heat = c.aHeats[static_cast<size_t>(iHeat)];
  HeatLaneRecord& lane = heat.aLanes[static_cast<size_t>(iLane)];
  std::vector<double> list(1, 0.0);
  list.insert(list.end(), laps.begin(), laps.end());
  // The corrected heat's time is what its laps add up to as the panel showed them, with the
  // laps that did not count, which stay as they were driven.
  double total = 0;
  for (double t : laps) total = ShownSum(total, t);
  // iAfter is held within the new lap count: 6 becomes 5 when five laps remain.
  for (TakenLap& t : lane.aTakenLaps) {
    total = ShownSum(total, t.dTime);
    t.iAfter = static_cast<int16_t>(std::min<size_t>(static_cast<size_t>(std::max<int>(t.iAfter, 0)),
                                                     std::min<size_t>(laps.size(), 32767)));
  }
  // The best lap the heat stored stays while it is still true (the race may count not every
  // lap as a best lap, the first from the start for one): it is false once the lap it was is
  // deleted or corrected, or a corrected or added lap is faster.
  std::vector<double> pool;
  if (lane.aLapTimes) pool.assign(lane.aLapTimes->begin() + 1, lane.aLapTimes->end());
  double best = lane.dBestLap;
  const bool wasLap = std::find(pool.begin(), pool.end(), best) != pool.end();
  bool bestKept = false;
  std::vector<double> changed;  // typed, corrected or added
  for (double t : laps) {
    // Each old lap matches once and is then removed: old 10.1, 10.5 against new 10.1, 10.1, 10.5
    // leaves the second 10.1 as changed.
    const auto it = std::find(pool.begin(), pool.end(), t);
    if (it == pool.end()) {
      changed.push_back(t);
      continue;
    }
    bestKept = bestKept || t == best;
    pool.erase(it);
  }
  // Take laps 9.0, 9.8, 10.2 with 9.8 stored as best. Adding 9.7 makes it 9.7, as only changed
  // laps compete; deleting 9.8 lets all remaining laps compete, and 9.0 wins.
  if (wasLap && !bestKept) {
    best = 1E+33;
    changed = laps;
  }
  for (double t : changed)
    if (t > 0 && t < best) best = t;
  lane.aLapTimes = list;
  lane.dTotalTime = total;
  lane.iLaps = static_cast<int16_t>(std::min<size_t>(laps.size(), 32767));
  lane.dBestLap = best;

  const int d = lane.iDriver;
  if (d >= 1 && d <= c.iDriverCount && d < static_cast<int>(c.aDrivers.size())) {
    CompetitionDriverRecord& r = c.aDrivers[static_cast<size_t>(d)];
    r.dTotalTime = 0;
    r.iLaps = 0;
    double driverBest = 2E+12;
    const int heats = std::min<int>(c.iHeatCount, static_cast<int>(c.aHeats.size()) - 1);
    for (int h = 1; h <= heats; ++h) {
      const HeatRecord& hr = c.aHeats[static_cast<size_t>(h)];
      if (hr.iStatus != heat::kFinished) continue;
      for (int t = 1; t <= L; ++t) {
        const HeatLaneRecord& s = hr.aLanes[static_cast<size_t>(t)];
        if (s.iDriver != d) continue;
        r.dTotalTime += s.dTotalTime;
        r.iLaps = static_cast<int16_t>(r.iLaps + s.iLaps);
        // A lane without a best lap holds 1E+33, which is above the starting 2E+12 and so does not
        // count.
        if (s.dBestLap > 0 && s.dBestLap < driverBest) driverBest = s.dBestLap;
      }
    }
    r.dBestLap = driverBest;
  }

  PlaceHeat(heat, L);
  return true;
}

// Laps outrank time: 11 laps in 66 s beat 10 in 60 s. The stable sort begins in lane order, which
// settles ties.
void PlaceHeat(HeatRecord& heat, int L) {
  L = std::clamp(L, 0, kHeatSlots - 1);
  // A lane without a total loses its place.
  std::vector<int> order;
  for (int t = 1; t <= L; ++t) {
    heat.aLanes[static_cast<size_t>(t)].iPlace = 0;
    if (heat.aLanes[static_cast<size_t>(t)].dTotalTime > 0) order.push_back(t);
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const HeatLaneRecord& x = heat.aLanes[static_cast<size_t>(a)];
    const HeatLaneRecord& y = heat.aLanes[static_cast<size_t>(b)];
    if (x.iLaps != y.iLaps) return x.iLaps > y.iLaps;
    return x.dTotalTime < y.dTotalTime;
  });
  int place = 1;
  for (int t : order)
    if (heat.aLanes[static_cast<size_t>(t)].iLaps >= 0)
      heat.aLanes[static_cast<size_t>(t)].iPlace = static_cast<int16_t>(place++);
}
