#pragma once
// The records subsystem as the race engine sees it: app/ plugs one instance in with SetRecords.
#include "race/services.h"

class RecordsService : public Records {
 public:
  void LoadPointsTable() override;
  void RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) override;
  void AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane, int16_t iPlace,
                     int16_t iRaceKind) override;
  void TabelleListeNeu() override;
};
