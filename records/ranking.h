#pragma once
// The running ranking and points tables: the races finished since the program started, in
// memory only. Element 0 of gRanking holds nothing; row 0 of gPointsTable carries only the
// points each place earns.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "core/lanelimit.h"

struct RankingEntryRecord {
  QString sDriverName;  // the key, compared exactly
  int16_t iPoints = 0;
  int16_t iWins = 0;
  int16_t iRaces = 0;
  double dFastestLap = 0;  // seconds; a new entry starts with kNoFastestLap
};

struct PointsTableRecord {
  std::array<QString, kMaxLanes + 1> aLineupNames;  // lanes 1..8
  std::array<int16_t, kMaxLanes + 1> aLanePoints{};
  std::array<int16_t, kMaxLanes + 1> aLaneWins{};
  std::array<int16_t, kMaxLanes + 1>
      aPlacePoints{};  // row 0 only: points for place 1..8; place 0 earns 0
};

// The fastest lap of a driver who has none yet.
constexpr double kNoFastestLap = 1E+34;

extern std::vector<RankingEntryRecord> gRanking;
extern std::vector<PointsTableRecord> gPointsTable;

// The points a place earns by row 0 of the points table; 0 outside 1..8.
int16_t PlacePoints(int place);

// Both tables back to element 0 alone. Row 0 keeps its points per place unless bAll.
void ClearRankingTables(bool bAll = false);

// Program-start state: both tables with element 0 only, no place points. Test fixtures call it.
void ResetRecords();
