#pragma once
// The heat engine on the competition window: the line-up grid, heat start and end, the
// repeat and the placing. The results window's procedures stay with the results window.
#include "competition/heatengine.h"

class CompetitionHeats : public HeatEngine {
 public:
  void InitRaceConfig() override;
  void RennAufstellung() override;
  void RennAufstellungAnzeigen() override;
  void StartRace() override;
  void DelRaceNR(int16_t iRaceNummer) override;
  void Platzierung() override;
  void RaceOver() override;
  void ShowNextHeat() override;

 private:
  // After heat h was saved: the next open heat is selected and its drivers put on the lanes.
  void MoveOnFrom(int h);
};

// The one instance app/ plugs in (through SetHeatEngine) unless the results window extends it.
CompetitionHeats& CompetitionHeatEngine();

// A colour of the form red + 256 * green + 65536 * blue.
class QColor;
QColor ColourOf(int32_t lColour);
