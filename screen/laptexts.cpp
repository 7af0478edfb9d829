#include "screen/laptexts.h"

#include "core/basic.h"
#include "core/clock.h"
#include "core/settings.h"
#include "race/lanes.h"

namespace laptexts {

double Round3(double v) { return basic::RoundHalfEven(v * 1000) / 1000; }

QString SecondsText(double v, const QString& sTimeFormat) {
  return basic::Format(Round3(v), sTimeFormat);
}

QString MinutesText(double v) { return FormatSeconds(v); }

QString LapsText(int16_t iRaceType, int16_t iRaceLaps, int16_t iRound) {
  const int laps = iRaceType == 0 ? iRaceLaps - iRound : iRound;
  return QString::number(laps);
}

QString LapTimesText(double dBestTime, double dTime, const QString& sTimeFormat) {
  // A lane without a lap carries a no-lap value (every such value lies at or above the
  // no-record one) as its best: nothing to show, and the lap alone chooses the form.
  if (!(dBestTime < kNoRecord)) {
    return kCrLf + (Round3(dTime) < 60 ? SecondsText(dTime, sTimeFormat) : MinutesText(dTime));
  }
  if (Round3(dBestTime) < 60 || Round3(dTime) < 60) {
    return SecondsText(dBestTime, sTimeFormat) + kCrLf + SecondsText(dTime, sTimeFormat);
  }
  return MinutesText(dBestTime) + kCrLf + MinutesText(dTime);
}

QString TotalTimeText(double dGesTime) {
  return MinutesText(dGesTime) + QStringLiteral(" min:sec.");
}

double LapDistanceKm(int16_t iScale, double dTrackLength) { return iScale * dTrackLength / 1000; }

std::optional<double> SpeedForTime(double distanceKm, double t) {
  if (t == 0) return std::nullopt;
  return distanceKm / (t / 3600);
}

QString WholeSpeed(double kmh) { return QString::number(basic::RoundHalfEven(kmh), 'f', 0); }

double AverageSpeed(int16_t iLaps, double dTotalTime, double distanceKm) {
  if (!(dTotalTime > 0)) return 0;
  return iLaps * distanceKm / (dTotalTime / 3600);
}

QString AverageSpeedText(int16_t iLaps, double dTotalTime, double distanceKm) {
  if (dTotalTime == 0) return QString();
  return WholeSpeed(iLaps * distanceKm / (dTotalTime / 3600));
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

GridLapCells GridCellsForLap(int16_t Index, int16_t iRound, double dTime, double dBestTime,
                             double dGesTime, bool bSpeedView) {
  const SettingsRecord& s = Live();
  const LaneRecord& l = gLanes[static_cast<size_t>(Index)];
  const double d = LapDistanceKm(s.iScale, s.dTrackLength);
  GridLapCells c;
  c.laps = LapsText(s.iRaceType, s.iRaceLaps, iRound);
  if (s.iRaceMode == 4) c.totalLaps = QString::number(l.iDriverTotalLaps);
  c.lapTimes = LapTimesText(dBestTime, dTime, s.sTimeFormat);
  c.total = TotalTimeText(dGesTime);
  if (bSpeedView) c.lapTimes = SpeedViewText(l.dLapSpeed, l.dBestLap, d);
  c.average = AverageSpeedText(l.iLaps, l.dTotalTime, d) + QStringLiteral(" km/h");
  return c;
}

}  // namespace laptexts
