#include "screen/laptexts.h"

#include <algorithm>

#include "core/basic.h"
#include "core/clock.h"
#include "core/lapround.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"

namespace laptexts {

double Round3(double v) { return LapRounded(v); }

QString SecondsText(double v, const QString& sTimeFormat) { return LapText(v, sTimeFormat); }

QString MinutesText(double v) { return MinSecText(v); }

QString LapMinutes(double v) { return MinSecText(v); }

QString LapsText(int16_t iRaceType, int16_t iRaceLaps, int16_t iRound) {
  const int laps = iRaceType == 0 ? iRaceLaps - iRound : iRound;
  return QString::number(laps);
}

bool EmptyLane(int16_t Index) {
  if (Index < 1 || Index > kMaxLanes) return false;
  const LaneRecord& l = gLanes[static_cast<size_t>(Index)];
  return l.sDriverName.isEmpty() && l.iLaps == 0 && !(l.dTotalTime > 0);
}

QString LaneLapsText(int16_t Index, int16_t iRound, double dGesTime) {
  const SettingsRecord& s = Live();
  if (iRound == 0 && !(dGesTime > 0) && Index >= 1 && Index <= kMaxLanes) {
    const LaneRecord& l = gLanes[static_cast<size_t>(Index)];
    if (l.sDriverName.isEmpty()) return QString();
    if (l.bStarted && s.bStartPhase) return QStringLiteral("--");
  }
  return LapsText(s.iRaceType, s.iRaceLaps, iRound);
}

bool IsLap(double t) { return t > 0 && t < kNoRecord; }

QString LapTimesText(double dBestTime, double dTime, const QString& sTimeFormat, bool bUntimed) {
  // A lane without a lap carries a no-lap value (every such value lies at or above the
  // no-record one, or 0 at a run's start) as its best, and a redraw without a lap of its own
  // has 0 as the lap: what is missing shows as nothing, and the other alone chooses the form.
  const auto one = [&](double v) {
    return Round3(v) < 60 ? SecondsText(v, sTimeFormat) : LapMinutes(v);
  };
  const bool best = IsLap(dBestTime);
  if (bUntimed) return (best ? one(dBestTime) : QString()) + kCrLf + kUntimed;
  const bool lap = IsLap(dTime);
  if (!best && !lap) return QString();
  if (!best) return kCrLf + one(dTime);
  if (!lap) return one(dBestTime) + kCrLf;
  if (Round3(dBestTime) < 60 || Round3(dTime) < 60) {
    return SecondsText(dBestTime, sTimeFormat) + kCrLf + SecondsText(dTime, sTimeFormat);
  }
  return LapMinutes(dBestTime) + kCrLf + LapMinutes(dTime);
}

QString TotalTimeText(double dGesTime) {
  // Rounded as the laps are, so a lane's only lap and its total read the same.
  return LapMinutes(dGesTime) + QStringLiteral(" min:sec.");
}

double LapDistanceKm(int16_t iScale, double dTrackLength) { return iScale * dTrackLength / 1000; }

std::optional<double> SpeedForTime(double distanceKm, double t) {
  if (t == 0) return std::nullopt;
  return distanceKm / (t / 3600);
}

QString WholeSpeed(double kmh) { return QString::number(basic::RoundHalfEven(kmh), 'f', 0); }

double AverageSpeed(int16_t iLaps, double dTotalTime, double distanceKm) {
  if (!(dTotalTime > 0)) return 0;
  // Penalty laps can take a lane below 0 laps: it has no counted distance, not a negative one.
  return std::max(0, static_cast<int>(iLaps)) * distanceKm / (dTotalTime / 3600);
}

QString AverageSpeedText(int16_t iLaps, double dTotalTime, double distanceKm) {
  if (dTotalTime == 0) return QString();
  return WholeSpeed(std::max(0, static_cast<int>(iLaps)) * distanceKm / (dTotalTime / 3600));
}

QString SpeedViewText(double dLapSpeed, double dBestLap, double distanceKm) {
  QString best = WholeSpeed(dLapSpeed);
  if (dBestLap > 0) {
    if (const auto v = SpeedForTime(distanceKm, dBestLap)) best = WholeSpeed(*v);
  }
  return best + kCrLf + kCrLf + WholeSpeed(dLapSpeed) + kCrLf + QStringLiteral("km/h");
}

std::optional<QString> RaceBestLapText(double dRaceBestLap, const QString& sDriver,
                                       const QString& sTimeFormat) {
  if (!(dRaceBestLap < kNoBestLap)) return std::nullopt;
  return QStringLiteral("Bestzeit:  ") + sDriver + QStringLiteral(" | ") +
         SecondsText(dRaceBestLap, sTimeFormat) + QStringLiteral("sec.");
}

double ShownLap(int16_t Index, double dTime, double dBestTime) {
  if (IsLap(dTime)) return dTime;
  // The last lap that still counts: a lap taken away is no one's last lap.
  bool logged = false;
  const auto counted = LastCountedLap(Index, &logged);
  if (logged) return IsLap(dBestTime) && counted ? counted->seconds : 0;
  const double last = gLanes[static_cast<size_t>(Index)].dLastLapTime;
  return IsLap(dBestTime) && IsLap(last) ? last : 0;
}

bool ShownLapUntimed(int16_t Index, double dTime) {
  // A new lap is the driver's last one logged; a redraw shows the last that still counts.
  const int16_t driver = LapLogDriver(Index);
  const std::vector<LapLogEntry>& log = LapLog();
  for (auto it = log.rbegin(); it != log.rend(); ++it) {
    if (it->iDriver != driver) continue;
    if (IsLap(dTime)) return !it->bTimed && TicksToSeconds(it->lapTime) == dTime;
    if (Counts(*it)) return !it->bTimed;
  }
  return false;
}

std::vector<double> TimedLapsOf(int lane) {
  std::vector<double> times = LapTimesOf(lane);
  const int16_t driver = LapLogDriver(lane);
  for (const LapLogEntry& e : LapLog()) {
    if (e.iDriver == driver && Counts(e) && !e.bTimed && static_cast<size_t>(e.iLap) < times.size())
      times[static_cast<size_t>(e.iLap)] = 0;
  }
  return times;
}

double ShownLapSpeed(int16_t Index, double lap) {
  const LaneRecord& l = gLanes[static_cast<size_t>(Index)];
  if (!IsLap(lap) || lap == l.dLapTime || lap == l.dLastLapTime) return l.dLapSpeed;
  const SettingsRecord& s = Live();
  return SpeedForTime(LapDistanceKm(s.iScale, s.dTrackLength), lap).value_or(0);
}

GridLapCells GridCellsForLap(int16_t Index, int16_t iRound, double dTime, double dBestTime,
                             double dGesTime, bool bSpeedView) {
  const SettingsRecord& s = Live();
  const LaneRecord& l = gLanes[static_cast<size_t>(Index)];
  const double d = LapDistanceKm(s.iScale, s.dTrackLength);
  GridLapCells c;
  c.laps = LaneLapsText(Index, iRound, dGesTime);
  if (s.iRaceMode == 4) c.totalLaps = QString::number(l.iDriverTotalLaps);
  // A lap that leaves the count below 1 pays back penalty laps: it is nobody's last lap.
  const double shown = iRound >= 1 ? dTime : 0;
  const double lap = ShownLap(Index, shown, dBestTime);
  const bool untimed = ShownLapUntimed(Index, shown);
  c.lapTimes = LapTimesText(dBestTime, lap, s.sTimeFormat, untimed);
  // A lane that has driven nothing shows nothing: no total, no speed, no unit alone.
  // The lane's total as its lap lists add up to.
  if (dGesTime > 0)
    c.total = TotalTimeText(dGesTime == l.dTotalTime ? ShownTotal(Index) : dGesTime);
  if (bSpeedView && untimed) {
    // No time, no speed: the best lap's speed alone over the mark.
    const auto best = IsLap(l.dBestLap) ? SpeedForTime(d, l.dBestLap) : std::nullopt;
    c.lapTimes = (best ? WholeSpeed(*best) : QString()) + kCrLf + kCrLf + kUntimed + kCrLf +
                 QStringLiteral("km/h");
  } else if (bSpeedView && (IsLap(dBestTime) || IsLap(lap))) {
    c.lapTimes = SpeedViewText(ShownLapSpeed(Index, lap), l.dBestLap, d);
  }
  if (l.dTotalTime != 0)
    c.average = AverageSpeedText(static_cast<int16_t>(TotalLaps(l)), l.dTotalTime, d) +
                QStringLiteral(" km/h");
  return c;
}

}  // namespace laptexts
