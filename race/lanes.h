#pragma once
// The lane records: one per lane (analogue track) or car ID (digital track), elements 1..8.
// Element 0 is never a lane; the group race's rotation uses it as its scratch slot.
// The race engine owns the meaning of every field; other subsystems read them directly.
#include <QString>
#include <array>
#include <cstdint>

#include "core/clock.h"
#include "core/lanelimit.h"
#include "race/laplog.h"

// dBestLap of a lane that has no lap yet.
constexpr double kNoLaneBestLap = 1E+33;
constexpr int kContactIntervalCount = 51;  // aContactIntervals 0..50

struct LaneRecord {
  QString sDriverName;
  int32_t lDriverIdNum = 0;
  QString sDriverPicture;
  QString sCarName;
  int32_t lCarIdNum = 0;
  QString sCarPicture;
  // Clock readings of the exact clock (ticks of 0.1 ms), so that intervals compare exactly.
  Ticks dLapStart = 0;        // the running lap began here
  Ticks dLastContact = 0;     // last contact the dead time must respect
  Ticks dPitContactTime = 0;  // last recognised contact of the pit sequence
  double dTotalTime = 0;      // seconds, sum of the accepted laps
  double dBestLap = 0;        // seconds; kNoLaneBestLap = none yet
  int32_t lBestLapNumber = 0;
  bool bStarted = false;  // first crossing after the release seen
  int16_t iLaps = 0;
  double dLapTime = 0;      // nonzero only while one lap is being accepted
  double dLastLapTime = 0;  // -1.0 = none yet
  int16_t iDriverTotalLaps = 0;
  double dLapSpeed = 0;  // km/h at model scale
  bool bFinished = false;
  double dGapTime = 0;
  double dGapLaps = 0;
  int16_t iPlace = 0;  // 1 = leader, 0 = none
  bool bPitStopMade = false;
  bool bContact1Passed = false;
  bool bContact2Passed = false;
  int16_t iPitSequence = 0;
  bool bFirstLapDone = false;
  int16_t iIntervalIndex = 0;
  std::array<double, kContactIntervalCount> aContactIntervals{};
  // A car that has not raced yet has a full tank and new tyres.
  double dTankPercent = 100;
  double dFuelUsed = 0;
  double dTyreWear = 0;
  double dTyrePercent = 100;
  int16_t iTyreLaps = 0;
  double dTyreLapSum = 0;
  // Why the lap in progress will not count: a charge found the tank empty or the tyres burst
  // (TankEmpty, TyresBurst); Counted while nothing did. The crossing that ends the lap settles it.
  LapKind iLapStruck = LapKind::Counted;
  int32_t lForeColor = 0;
  int32_t lBackColor = 0;
  bool bInactive = false;
  // Speed trap: 0 idle, -1 waiting, a positive value the clock reading (in ticks) at entry.
  Ticks dTimeTopSpeed_Start = 0;
  double dTopSpeed = 0;
  // The key of this record's laps in the lap log: the lane it started the race on. It moves
  // with the record, so a driver's laps follow the driver to another lane.
  int16_t iLapLogDriver = 0;
  // A group race's earlier runs: their time (part of dTotalTime) and their laps, which a lap
  // race counts afresh in every run (a time race's iLaps holds them already). 0 otherwise.
  double dEarlierTime = 0;
  int16_t iEarlierLaps = 0;
  // The best lap of a group race's earlier runs (kNoLaneBestLap: none).
  double dEarlierBestLap = kNoLaneBestLap;
};

// The laps that dTotalTime covers: in a group lap race those of every run so far. Speeds and
// averages come from these laps and dTotalTime, the same span.
inline int TotalLaps(const LaneRecord& l) { return l.iLaps + l.iEarlierLaps; }

// The best lap over the same span: a group race's best lap is the best of all its runs.
inline double BestLapOfRuns(const LaneRecord& l) {
  return l.dEarlierBestLap < l.dBestLap ? l.dEarlierBestLap : l.dBestLap;
}

extern std::array<LaneRecord, kMaxLanes + 1> gLanes;

// Every element back to its program-start state (all empty).
void ResetLanes();
