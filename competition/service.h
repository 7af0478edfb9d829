#pragma once
// The competition as the race engine sees it (race/services.h): the current heat's status,
// a heat's lane results, the end of a heat and the competition window.
#include "race/services.h"

class CompetitionService : public Competition {
 public:
  void RaceOver() override;
  void ShowRaceConfig() override;
  void ModeLeft() override;
  bool TakeStart() override;
  int16_t CurrentHeatStatus() override;
  void SetCurrentHeatStatus(int16_t iStatus) override;
  void StoreHeatLane(int16_t iLane, double dTotalTime, int16_t iLaps, int16_t iPlace,
                     double dBestLap, const std::vector<double>& aLapTimes) override;
};

// Start pressed on the main window in competition mode before a heat was handed over.
extern const char* const kNoHeatHandedNotice;

// The one instance app/ plugs in.
CompetitionService& CompetitionServices();

// The program closes: competition data not saved is asked for (false: the user keeps the
// program open), then the lanes get their drivers back, so that the settings keep those.
bool EndCompetitionAtClose();
