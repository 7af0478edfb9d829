/*
 * Keeps the session's ranking and points tables as globals and clears them, alone or together with
 * the other state the records code holds between races.
 */
#include "records/ranking.h"

#include "records/finishedrace.h"
#include "records/printwindow.h"
#include "records/racelog.h"
#include "records/registercells.h"
#include "records/templates.h"

std::vector<RankingEntryRecord> gRanking(1);
std::vector<PointsTableRecord> gPointsTable(1);

int16_t PlacePoints(int place) {
  if (place < 0 || place > 8 || gPointsTable.empty()) return 0;
  return gPointsTable[0].aPlacePoints[static_cast<size_t>(place)];
}

void ClearRankingTables(bool bAll) {
  // Copied before the assign below wipes the table; an empty table or bAll gives zero points per
  // place.
  const PointsTableRecord row0 =
      gPointsTable.empty() || bAll ? PointsTableRecord{} : gPointsTable[0];
  gRanking.assign(1, RankingEntryRecord{});
  gPointsTable.assign(1, PointsTableRecord{});
  gPointsTable[0].aPlacePoints = row0.aPlacePoints;
}

void ResetRecords() {
  ClearRankingTables(true);
  SetDriverRegisterCells(nullptr);
  SetDocumentClock({});
  SetPrintSeam(nullptr);
  ForgetFinishedRace();
  ForgetUnwrittenRaceLog();
}
