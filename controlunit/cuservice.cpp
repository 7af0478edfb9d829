/*
 * Forwards the race engine's calls to the link's free functions and keeps no state of its own. The
 * leading :: picks the global function; without it the methods of the same name would call
 * themselves without end.
 */
#include "controlunit/cuservice.h"

#include "controlunit/cucommands.h"
#include "controlunit/culink.h"
#include "controlunit/cudialog.h"
#include "controlunit/cudialogwindow.h"
#include "controlunit/cureceive.h"

void ControlUnitService::SETTower(int32_t iRunde) { ::SETTower(iRunde); }

void ControlUnitService::SETCUStart_Reset() { ::SETCUStart_Reset(); }

void ControlUnitService::CUDialog_Visible(bool bSichtbar) {
  // Asked for only when showing, and before the visibility changes.
  if (bSichtbar) CuDialogWindow();
  ::CUDialog_Visible(bSichtbar);
}

bool ControlUnitService::CUDialog_IsVisible() { return CuDialog().bVisible; }

bool ControlUnitService::MayHoldLapsBefore(Ticks tEnd) { return CuMayHoldCrossingsBefore(tEnd); }

int ControlUnitService::Away() { return CuAway(); }

bool ControlUnitService::HoldsLaps() { return CuHoldsCrossings(); }

void ControlUnitService::TakeInLapsRead() { CuTakeInCrossingsRead(); }
