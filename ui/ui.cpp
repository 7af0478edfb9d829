/*
 * Clears shared window state by delegating to helpers, except one guard set directly.
 */
#include "ui/ui.h"

#include "ui/gridhelpers.h"
#include "ui/inputclock.h"
#include "ui/lcdfont.h"
#include "ui/painting.h"

void ResetUi() {
  ResetLcdFont();
  ResetGradientBands();
  gGridSortBusy = false;
  inputclock::Reset();
}
