#include "race/laplog.h"

#include "core/lanelimit.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"

namespace {
std::vector<LapLogEntry> gLapLog;

bool Valid(int lane) { return lane >= 0 && lane <= kMaxLanes; }
}  // namespace

bool Counts(const LapLogEntry& e) { return e.kind == LapKind::Counted && e.iLap >= 1; }

const std::vector<LapLogEntry>& LapLog() { return gLapLog; }

int16_t LapLogDriver(int lane) {
  if (!Valid(lane)) return static_cast<int16_t>(lane);
  const int16_t key = gLanes[static_cast<size_t>(lane)].iLapLogDriver;
  return key > 0 ? key : static_cast<int16_t>(lane);
}

void AddToLapLog(const LapLogEntry& entry) {
  gLapLog.push_back(entry);
  if (gLapLog.back().iDriver <= 0) gLapLog.back().iDriver = LapLogDriver(entry.iLane);
}

void ClearLapLog() {
  gLapLog.clear();
  for (int lane = 0; lane <= kMaxLanes; ++lane)
    gLanes[static_cast<size_t>(lane)].iLapLogDriver = static_cast<int16_t>(lane);
}

std::vector<LapLogEntry> LapsOf(int lane) {
  const int16_t driver = LapLogDriver(lane);
  std::vector<LapLogEntry> laps;
  for (const LapLogEntry& e : gLapLog)
    if (e.iDriver == driver) laps.push_back(e);
  return laps;
}

void KeepCountedLaps(int lane, int laps, LapKind why) {
  const int16_t driver = LapLogDriver(lane);
  for (LapLogEntry& e : gLapLog)
    if (e.iDriver == driver && e.kind == LapKind::Counted && e.iLap > laps) e.kind = why;
}

std::vector<double> LapTimesOf(int lane) {
  std::vector<double> times(1, 0.0);
  const int16_t driver = LapLogDriver(lane);
  for (const LapLogEntry& e : gLapLog) {
    if (e.iDriver != driver || !Counts(e) || e.lapTime <= 0) continue;
    const auto lap = static_cast<size_t>(e.iLap);
    if (lap >= times.size()) times.resize(lap + 1, 0.0);
    times[lap] = TicksToSeconds(e.lapTime);
  }
  return times;
}

std::optional<CountedLap> BestCountedLap(int lane) {
  std::optional<CountedLap> best;
  Ticks low = 0;
  const int16_t driver = LapLogDriver(lane);
  for (const LapLogEntry& e : gLapLog) {
    if (e.iDriver != driver || !Counts(e) || !e.bTimed || e.lapTime <= 0) continue;
    if (best && !(e.lapTime < low)) continue;
    low = e.lapTime;
    best = CountedLap{TicksToSeconds(e.lapTime), e.iLap};
  }
  return best;
}

std::optional<CountedLap> LastCountedLap(int lane, bool* any) {
  std::optional<CountedLap> last;
  if (any) *any = false;
  const int16_t driver = LapLogDriver(lane);
  for (const LapLogEntry& e : gLapLog) {
    if (e.iDriver != driver) continue;
    if (any) *any = true;
    if (Counts(e)) last = CountedLap{TicksToSeconds(e.lapTime), e.iLap};
  }
  return last;
}

void LapsTakenAway(int lane, LapKind why) {
  if (lane < 1 || lane > kMaxLanes) return;
  LaneRecord& l = gLanes[static_cast<size_t>(lane)];
  KeepCountedLaps(lane, l.iLaps, why);
  bool any = false;
  LastCountedLap(lane, &any);
  if (!any) {
    // Nothing logged to take the best lap from.
  } else if (const auto best = BestCountedLap(lane)) {
    l.dBestLap = best->seconds;
    l.lBestLapNumber = best->lap;
  } else {
    l.dBestLap = kNoLaneBestLap;
    l.lBestLapNumber = 0;
  }
  ModelChanged(ModelPart::LapsTakenAway, lane);
  Screen().InGrid(static_cast<int16_t>(lane), l.iLaps, l.dLapTime, l.dBestLap, l.dTotalTime,
                  l.dLapSpeed, true);
}
