#include "race/laplog.h"

#include <QString>
#include <algorithm>
#include <map>

#include "core/colors.h"
#include "core/lanelimit.h"
#include "core/lapround.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/lapverdict.h"
#include "race/model.h"
#include "race/services.h"
#include "race/state.h"

namespace {
std::vector<LapLogEntry> gLapLog;

// A record a lap of this race set, with what stood before it.
struct RecordLap {
  int16_t iDriver = 0;
  Ticks crossing = 0;
  bool trackRecord = false;
  double lap = 0;
  QString name;
  double previousRecord = 0;
  QString previousHolder;
  double previousBest = 0;
  QString previousBestDriver;
};
std::vector<RecordLap> gRecordLaps;

// Each driver's shown total so far: the log only grows during a race, so the sum goes on from
// the last entry it took instead of adding the whole log up at every lap.
struct ShownRun {
  double earlier = 0;
  size_t scanned = 0;
  double sum = 0;
  bool any = false;
};
std::map<int16_t, ShownRun> gShownRuns;

bool Valid(int lane) { return lane >= 0 && lane <= kMaxLanes; }
}  // namespace

bool Counts(const LapLogEntry& e) { return e.kind == LapKind::Counted && e.iLap >= 1; }

const std::vector<LapLogEntry>& LapLog() { return gLapLog; }

int16_t LapLogDriver(int lane) {
  if (!Valid(lane)) return static_cast<int16_t>(lane);
  const int16_t key = gLanes[static_cast<size_t>(lane)].iLapLogDriver;
  return key > 0 ? key : static_cast<int16_t>(lane);
}

bool MarkLapUntimed(int lane, Ticks crossing) {
  for (auto it = gLapLog.rbegin(); it != gLapLog.rend(); ++it) {
    if (it->iLane != lane || it->crossing != crossing) continue;
    it->bTimed = false;
    return true;
  }
  return false;
}

void AddToLapLog(const LapLogEntry& entry) {
  gLapLog.push_back(entry);
  if (gLapLog.back().iDriver <= 0) gLapLog.back().iDriver = LapLogDriver(entry.iLane);
}

void ClearLapLog() {
  ClearAwaitedLaps();  // their laps go with the log
  gLapLog.clear();
  gShownRuns.clear();
  gRecordLaps.clear();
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

QString NotCountedText(LapKind kind) {
  switch (kind) {
    case LapKind::TankEmpty: return QStringLiteral("Tank leer");
    case LapKind::TyresBurst: return QStringLiteral("Reifen geplatzt");
    default: return QStringLiteral("Strafrunde");
  }
}

double ShownTotalOf(const std::vector<LapLogEntry>& laps, double dEarlierTime, double dTotalTime) {
  if (laps.empty()) return LapRounded(dTotalTime);
  double sum = LapRounded(dEarlierTime);
  for (const LapLogEntry& e : laps) sum = ShownSum(sum, TicksToSeconds(e.lapTime));
  return sum;
}

double ShownTotal(int lane) {
  if (!Valid(lane)) return 0;
  const LaneRecord& l = gLanes[static_cast<size_t>(lane)];
  const int16_t driver = LapLogDriver(lane);
  ShownRun& run = gShownRuns[driver];
  // Another time carried over (a group race's next run), or a log that shrank: start again.
  if (run.scanned > gLapLog.size() || run.earlier != l.dEarlierTime) run = ShownRun{};
  if (run.scanned == 0) {
    run.earlier = l.dEarlierTime;
    run.sum = LapRounded(l.dEarlierTime);
  }
  for (; run.scanned < gLapLog.size(); ++run.scanned) {
    const LapLogEntry& e = gLapLog[run.scanned];
    if (e.iDriver != driver) continue;
    run.sum = ShownSum(run.sum, TicksToSeconds(e.lapTime));
    run.any = true;
  }
  // A group race's run before its first lap shows what the earlier runs ended on.
  return run.any || l.dEarlierTime > 0 ? run.sum : LapRounded(l.dTotalTime);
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

void RecordSetByLap(int lane, Ticks crossing, bool trackRecord) {
  if (!Valid(lane)) return;
  const SettingsRecord& s = Live();
  RecordLap r;
  r.iDriver = LapLogDriver(lane);
  r.crossing = crossing;
  r.trackRecord = trackRecord;
  r.lap = gLanes[static_cast<size_t>(lane)].dLapTime;
  r.name = gLanes[static_cast<size_t>(lane)].sDriverName;
  r.previousRecord = s.dTrackRecord;
  r.previousHolder = s.sTrackRecordHolder;
  r.previousBest = s.dRaceBestLap;
  r.previousBestDriver = s.sRaceBestLapDriver;
  gRecordLaps.push_back(r);
}

namespace {

bool StillCounts(const RecordLap& r) {
  for (const LapLogEntry& e : gLapLog)
    if (e.iDriver == r.iDriver && e.crossing == r.crossing) return Counts(e);
  return false;
}

QString DriverName(int16_t key) {
  for (int lane = 1; lane <= kMaxLanes; ++lane)
    if (LapLogDriver(lane) == key) return gLanes[static_cast<size_t>(lane)].sDriverName;
  return QString();
}

// Records whose laps no longer count go back to what stood before them, newest first. Laps
// driven after a record lap were measured against it: the best of those that still count may
// be a record now. Returns the records taken back, newest first.
std::vector<RecordLap> TakeBackRecords() {
  SettingsRecord& s = Live();
  std::vector<RecordLap> taken;
  while (!gRecordLaps.empty() && !StillCounts(gRecordLaps.back())) {
    const RecordLap r = gRecordLaps.back();
    gRecordLaps.pop_back();
    // A record reset in the meantime (options, records window) stays reset.
    if (r.trackRecord && s.dTrackRecord == r.lap && s.sTrackRecordHolder == r.name) {
      s.dTrackRecord = r.previousRecord;
      s.sTrackRecordHolder = r.previousHolder;
    }
    if (s.dRaceBestLap == r.lap && s.sRaceBestLapDriver == r.name) {
      s.dRaceBestLap = r.previousBest;
      s.sRaceBestLapDriver = r.previousBestDriver;
    }
    taken.push_back(r);
  }
  if (taken.empty()) return taken;

  const LapLogEntry* best = nullptr;
  for (const LapLogEntry& e : gLapLog) {
    if (!Counts(e) || !e.bTimed || e.lapTime <= 0) continue;
    if (!best || e.lapTime < best->lapTime) best = &e;
  }
  if (!best) return taken;
  const double lap = TicksToSeconds(best->lapTime);
  const bool trackRecord = lap < s.dTrackRecord;
  if (!trackRecord && !(lap < s.dRaceBestLap)) return taken;
  RecordLap r;
  r.iDriver = best->iDriver;
  r.crossing = best->crossing;
  r.trackRecord = trackRecord;
  r.lap = lap;
  r.name = DriverName(best->iDriver);
  r.previousRecord = s.dTrackRecord;
  r.previousHolder = s.sTrackRecordHolder;
  r.previousBest = s.dRaceBestLap;
  r.previousBestDriver = s.sRaceBestLapDriver;
  if (trackRecord) {
    s.dTrackRecord = lap;
    s.sTrackRecordHolder = r.name;
  }
  s.dRaceBestLap = lap;
  s.sRaceBestLapDriver = r.name;
  // It came after every record still standing (else it would have beaten none of them).
  gRecordLaps.push_back(r);
  return taken;
}

}  // namespace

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
  const std::vector<RecordLap> taken = TakeBackRecords();
  ModelChanged(ModelPart::LapsTakenAway, lane);
  Screen().InGrid(static_cast<int16_t>(lane), l.iLaps, l.dLapTime, l.dBestLap, l.dTotalTime,
                  l.dLapSpeed, true);
  if (taken.empty()) return;
  // The message names the record announced last.
  const RecordLap& r = taken.front();
  const bool track =
      std::any_of(taken.begin(), taken.end(), [](const RecordLap& t) { return t.trackRecord; });
  const QString what = track ? QStringLiteral("Streckenrekord") : QStringLiteral("Rundenbestzeit");
  ShowMessage(what + QStringLiteral(" von ") + r.name +
                  QStringLiteral(" gestrichen: die Runde zählt nicht"),
              colour::kRed);
  if (gReporterOn) {
    RaceReporter().AgentSpeak((track ? QStringLiteral("Der Streckenrekord von ")
                                     : QStringLiteral("Die Rundenbestzeit von ")) +
                                  r.name + QStringLiteral(" zählt nicht mehr."),
                              QString(), false, false);
  }
  Screen().SetStatusBar();
}
