#pragma once
// The competition in memory: eleven classes (0..10), each with its participants, its heats
// with line-up and results, and its lane colours. Element 0 of every array stays empty; the
// accessors below check every class number and index and refuse anything outside.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "race/laplog.h"
#include "records/results.h"

constexpr int kMaxClass = 10;
constexpr int kHeatSlots = 9;  // lanes 0..8 of a heat, 0 unused

// A lap driven in a heat that does not count (a penalty lap, an empty tank, burst tyres): its
// time is in the heat's total, so the lap lists show it, marked, beside the counted laps.
struct TakenLap {
  int16_t iAfter = 0;  // the counted laps driven before it
  double dTime = 0;    // seconds
  LapKind kind = LapKind::Penalty;
  bool operator==(const TakenLap&) const = default;
};

struct HeatLaneRecord {
  int16_t iDriver = 0;  // index into aDrivers, 0 = lane empty
  double dTotalTime = 0;
  double dBestLap = 0;
  int16_t iLaps = 0;
  int16_t iPlace = 0;
  // Indexed by lap number (element 0 unused). Never made is not the same as made empty: the
  // database stores a slot's row only when its list was made.
  std::optional<std::vector<double>> aLapTimes;
  int32_t lColour = 0;
  std::vector<TakenLap> aTakenLaps = {};  // in the order driven
};

// The time of every lap the slot's lists show, counted and taken, each rounded as shown.
double ShownLapSum(const HeatLaneRecord& slot);

struct HeatRecord {
  std::array<HeatLaneRecord, kHeatSlots> aLanes{};
  int16_t iStatus = 0;  // 0 open, 1 locked, -1 finished
};

struct CompetitionDriverRecord {
  QString sDriverName;
  int32_t lDriverIdNum = 0;  // row in the driver register, 0 for a typed name
  double dTotalTime = 0;
  double dBestLap = 0;
  int16_t iLaps = 0;
  int16_t iPlace = 0;
  int16_t iPoints = 0;
};

struct CompetitionClassRecord {
  std::vector<HeatRecord> aHeats;  // 1..iHeatCount
  QString sTitle;
  std::vector<CompetitionDriverRecord> aDrivers;  // 1..iDriverCount
  int16_t iDriverCount = 0;
  int16_t iHeatCount = 0;
  int16_t iDistributionKind = 1;
  int16_t iCurrentHeat = 0;
  std::vector<int32_t> aLaneColours;  // 0..lane count
  int16_t iRankOrder = 0;             // always 0: the results window offers no other order
};

namespace heat {
constexpr int16_t kOpen = 0;
constexpr int16_t kLocked = 1;
constexpr int16_t kFinished = -1;
}  // namespace heat

extern std::array<CompetitionClassRecord, kMaxClass + 1> gClasses;
extern int16_t gCurrentClass;
extern int16_t gDistributionKind;
extern std::array<QString, 6> gDistributionNames;
extern std::array<QString, 6> gDistributionTexts;

// Checked access; nullptr outside the tables.
bool ValidClass(int iClass);
CompetitionClassRecord* ClassAt(int iClass);
CompetitionClassRecord* CurrentClass();
HeatRecord* HeatAt(int iClass, int iHeat);
HeatLaneRecord* SlotAt(int iClass, int iHeat, int iLane);
CompetitionDriverRecord* DriverAt(int iClass, int iDriver);

// Grows the arrays to hold the elements 0..n, keeping what they hold.
void EnsureHeats(CompetitionClassRecord& c, int n);
void EnsureDrivers(CompetitionClassRecord& c, int n);

// Every participant's laps and total time as the sums of the slots he drove (slots 1..iLanes
// of heats 1..iHeatCount; only finished heats hold results, an unfinished one is cleared).
void SumDriverTotals(CompetitionClassRecord& c, int iLanes);

// Whether a heat of the class was driven to its end (loaded, or driven in this or an earlier
// opening of the competition window): its results are what a rebuild of the class would lose.
bool HasDrivenHeats(const CompetitionClassRecord& c);
// How many of the class's heats are driven.
int DrivenHeatCount(const CompetitionClassRecord& c);

// The distribution kinds' names and texts; bCarIds picks the car-ID wording.
void FillDistributionTexts(bool bCarIds);
// CarIdMode() (car IDs tell the lap sources apart) is the records' one, records/results.h.

// Whether class iClass holds what the database has not got: it differs from what the last save
// wrote or the last load gave. A class without participants and heats has nothing to lose.
bool ClassHasUnsavedChanges(int iClass);
// The class as it stands now is what the database holds.
void MarkClassSaved(int iClass);
// The database file is gone: it holds nothing of any class, so every class with participants
// or heats has changes not saved.
void MarkDatabaseDeleted();
// The database holds the class otherwise than memory does (a load made up for values it could
// not read): the class is to be saved again.
void MarkClassStoredOtherwise(int iClass);

// Whether this run of the program knows what the database holds of class iClass: it loaded
// or saved the class since it started.
bool ClassStoredStateKnown(int iClass);

// The competition window's "&Start" has put a heat's drivers on the lanes and the main window
// may start its race; taken back when that race has ended, or the competition is left.
extern bool gHeatHandedOver;

// Everything back to the start-up state.
void ResetCompetitionData();
