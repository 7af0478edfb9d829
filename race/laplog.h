#pragma once
// The lap log: every lap the engine accepted in the current race, at full precision, under
// the driver who drove it. A lane change in a pause moves the lane records and their drivers'
// laps with them, and a lap taken away stays in the log marked as not counted, so every
// display and store reads one account: the lap-time window, the chart, the two-lane lap list,
// the printout and a competition heat.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/clock.h"

// Why a lap counts or does not.
enum class LapKind : int8_t {
  Counted,
  Penalty,     // penalty laps given in a pause
  TankEmpty,   // driven on an empty tank
  TyresBurst,  // driven on burst tyres
};

struct LapLogEntry {
  int16_t iLane = 0;   // the lane the lap was driven on
  int16_t iLap = 0;    // the lane's lap count after this lap
  Ticks lapTime = 0;   // from the lap's start to its crossing
  Ticks crossing = 0;  // when the lap ended
  int16_t iDriver = 0;  // whose lap: the key of the lane record that drove it (0: the lane's)
  LapKind kind = LapKind::Counted;
  bool bTimed = true;  // a lap without a time of its own is never a best lap
};

// A lap that counts: not taken away, and not one that only paid back penalty laps below 0.
bool Counts(const LapLogEntry& e);

// The laps in the order they were accepted.
const std::vector<LapLogEntry>& LapLog();
void AddToLapLog(const LapLogEntry& entry);
// The lap of `lane` that ended at `crossing` has no time of its own after all (its crossing
// was a stuck contact's): it is never a best lap. False when the log holds no such lap.
bool MarkLapUntimed(int lane, Ticks crossing);
// The start of a race clears it, and every lane record becomes the home of its own laps
// again; ResetRaceEngine too.
void ClearLapLog();
// The key under which the lap log keeps the laps of the driver on `lane` now.
int16_t LapLogDriver(int lane);

// Every lap of the driver on `lane`, in the order driven, counted or not.
std::vector<LapLogEntry> LapsOf(int lane);
// The driver on `lane` keeps only the counted laps 1 to `laps`; the later ones stay in the log
// marked with `why`, and their numbers are driven again.
void KeepCountedLaps(int lane, int laps, LapKind why = LapKind::Penalty);

// Why a lap listed does not count, as the lists name it.
QString NotCountedText(LapKind kind);

// The counted lap times in seconds of the driver on `lane`, indexed by lap number (element 0
// unused, 0 for a lap without a time).
std::vector<double> LapTimesOf(int lane);

// The lane's total as its lists show it: every lap the driver drove in this race, counted or
// taken away, rounded as shown and added (after a group race's earlier runs), so a list adds
// up to the total beside it. Without a logged lap the lane's total, rounded once.
double ShownTotal(int lane);
// The same for a list of laps and the time before them.
double ShownTotalOf(const std::vector<LapLogEntry>& laps, double dEarlierTime, double dTotalTime);

struct CountedLap {
  double seconds = 0;
  int16_t lap = 0;
};
// The best timed counted lap of the driver on `lane` (the earlier of equal ones).
std::optional<CountedLap> BestCountedLap(int lane);
// The last counted lap; nullopt when none counts. `any` tells whether the log holds a lap of
// that driver at all.
std::optional<CountedLap> LastCountedLap(int lane, bool* any = nullptr);

// The lane's count fell to its `iLaps` (penalty laps, an empty tank, burst tyres): its later
// laps no longer count, its best lap comes from those that still do, and the screen shows it.
// A race best lap or track record set by a lap taken away is taken back.
void LapsTakenAway(int lane, LapKind why);

// The lap of `lane` that ends at `crossing` has just set the track record (`trackRecord`) or
// the race's best lap; what stood before is kept, so that the record can be taken back when
// the lap is taken away. The start of a race forgets them (ClearLapLog).
void RecordSetByLap(int lane, Ticks crossing, bool trackRecord);
