#pragma once
// The control-unit link as the race engine calls it (race/services.h): the tower's lap count,
// the tank reset, the settings dialog, and whether crossings from before a time race's end may
// still come. app/ plugs it in with SetControlUnitLink.
#include "race/services.h"

class ControlUnitService final : public ControlUnitLink {
 public:
  void SETTower(int32_t iRunde) override;
  void SETCUStart_Reset() override;
  void CUDialog_Visible(bool bSichtbar) override;
  bool CUDialog_IsVisible() override;
  bool MayHoldLapsBefore(Ticks tEnd) override;
  int Away() override;
  bool HoldsLaps() override;
  void TakeInLapsRead() override;
};
