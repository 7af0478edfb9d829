#pragma once
// The heat engine and the results window as the competition window calls them: the line-up,
// heat start, repeat, placing, and the results window's filling, showing and closing. Every
// procedure has a do-nothing default; the heat engine and the results window plug in here.
#include <cstdint>

class HeatEngine {
 public:
  virtual ~HeatEngine() = default;
  virtual void InitRaceConfig() {}
  virtual void RennAufstellung() {}
  virtual void RennAufstellungAnzeigen() {}
  virtual void StartRace() {}
  virtual void DelRaceNR(int16_t iRaceNummer) { (void)iRaceNummer; }
  virtual void Platzierung() {}
  // The end of a heat's race (RennenStopp in competition mode).
  virtual void RaceOver() {}
  // After a load: the heat grid on the heat to drive next, its drivers on the lanes.
  virtual void ShowNextHeat() {}
  // The results window frmRace.
  virtual void NewFillRace() {}
  virtual void ShowResults() {}
  virtual void RaiseResults() {}
  virtual void CloseResults() {}
};

// nullptr puts the do-nothing default back.
void SetHeatEngine(HeatEngine* p);
HeatEngine& Heats();
