#pragma once
// The texts the lap display writes: laps, lap times, total time, speeds and the race's best
// lap. Plain functions of the settings and lane values, so each rule is tested on its own.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace laptexts {

inline const QString kCrLf = QStringLiteral("\r\n");

// A lap rounded to 3 decimals as every window rounds it (LapRounded).
double Round3(double v);
// Seconds text: rounded to 3 decimals and formatted with sTimeFormat ("7,123").
QString SecondsText(double v, const QString& sTimeFormat);
// Minutes text of the unrounded value ("1:15,500"), for totals.
QString MinutesText(double v);
// Minutes text of a lap, rounded as its seconds text is.
QString LapMinutes(double v);
// Laps to go in a lap race (iRaceType 0), laps driven in a time race.
QString LapsText(int16_t iRaceType, int16_t iRaceLaps, int16_t iRound);
// The laps cell of lane `Index` in a lap redraw: LapsText, but nothing on an empty lane (no
// driver, nothing driven), and a started lane without a lap keeps the mark of its first
// crossing while the race runs.
QString LaneLapsText(int16_t Index, int16_t iRound, double dGesTime);
// Nothing was driven on the lane and nobody drives it: it shows no figure and no place.
bool EmptyLane(int16_t Index);
// A lap time to show: above 0 and below the no-lap values.
bool IsLap(double t);
// The lap a lane's row shows as its last: this lap, or in a redraw without one (penalty laps,
// a lane rotation) the lane's last lap while it has a best lap; 0 for none.
double ShownLap(int16_t Index, double dTime, double dBestTime);
// What a lap without a time of its own shows in place of its time.
inline const QString kUntimed = QStringLiteral("--");
// The lap a lane's row shows as its last (ShownLap) has no time of its own: the source counted
// it, but could not time it.
bool ShownLapUntimed(int16_t Index, double dTime);
// The counted laps of the driver on `lane` that have a time, in seconds by lap number (element
// 0 unused, 0 for a lap without one): the chart's points.
std::vector<double> TimedLapsOf(int lane);
// The speed of the lap a lane shows as its last (ShownLap): the lane's own speed while that is
// the lap it drove last, else the shown lap's own (a lap taken away takes its speed along).
double ShownLapSpeed(int16_t Index, double lap);
// Best lap over this lap, CR LF between, either left empty when it is no lap; both as seconds when
// either is below 60 s after rounding, else both as minutes.
// An untimed lap shows the mark in its place.
QString LapTimesText(double dBestTime, double dTime, const QString& sTimeFormat,
                     bool bUntimed = false);
// "0:45,123 min:sec."
QString TotalTimeText(double dGesTime);

// Kilometres of one lap at model scale.
double LapDistanceKm(int16_t iScale, double dTrackLength);
// km/h for a lap of t seconds; empty for a time of 0 (no speed can be given).
std::optional<double> SpeedForTime(double distanceKm, double t);
// A speed as a whole number, halves to even, without thousands separators.
QString WholeSpeed(double kmh);
// The lane's average over the race: empty text while its total time is 0.
QString AverageSpeedText(int16_t iLaps, double dTotalTime, double distanceKm);
// The lane's average as a number (0 while its total time is not above 0).
double AverageSpeed(int16_t iLaps, double dTotalTime, double distanceKm);

// The lap-times cell in the speed view: best-lap speed (or the lap speed while the lane has
// no best lap), an empty line, the lap speed, "km/h".
QString SpeedViewText(double dLapSpeed, double dBestLap, double distanceKm);

// "Bestzeit:  <driver> | 7,123sec."; empty while the race has no best lap (3E+26 or more).
std::optional<QString> RaceBestLapText(double dRaceBestLap, const QString& sDriver,
                                       const QString& sTimeFormat);

// The cells of one lane's row of the multi-lane grid for one lap.
struct GridLapCells {
  QString laps;
  std::optional<QString> totalLaps;  // competition only
  QString lapTimes;
  QString total;
  QString average;
};
// All from the live settings and the lane record of `Index`; bSpeedView: "Geschwindigkeit"
// is ticked in the lap-times menu.
GridLapCells GridCellsForLap(int16_t Index, int16_t iRound, double dTime, double dBestTime,
                             double dGesTime, bool bSpeedView);

}  // namespace laptexts
