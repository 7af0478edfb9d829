#include "race/laplog.h"

namespace {
std::vector<LapLogEntry> gLapLog;
}  // namespace

const std::vector<LapLogEntry>& LapLog() { return gLapLog; }

void AddToLapLog(const LapLogEntry& entry) { gLapLog.push_back(entry); }

void ClearLapLog() { gLapLog.clear(); }

void KeepCountedLaps(int lane, int laps) {
  std::erase_if(gLapLog, [&](const LapLogEntry& e) { return e.iLane == lane && e.iLap > laps; });
}

std::vector<double> LapTimesOf(int lane) {
  std::vector<double> times(1, 0.0);
  for (const LapLogEntry& e : gLapLog) {
    if (e.iLane != lane || e.iLap < 1 || e.lapTime <= 0) continue;
    const auto lap = static_cast<size_t>(e.iLap);
    if (lap >= times.size()) times.resize(lap + 1, 0.0);
    times[lap] = TicksToSeconds(e.lapTime);
  }
  return times;
}
