#include "records/service.h"

#include "records/points.h"
#include "records/racelog.h"

void RecordsService::LoadPointsTable() { ::LoadPointsTable(); }

void RecordsService::RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) {
  ::RangListe(sName, iPlatz, dBestZeit);
}

void RecordsService::AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane,
                                   int16_t iPlace, int16_t iRaceKind) {
  ::AppendRaceLog(sFolder, sFile, iLane, iPlace, iRaceKind);
}

void RecordsService::TabelleListeNeu() { ::TabelleListeNeu(); }
