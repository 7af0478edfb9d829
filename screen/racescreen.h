#pragma once
// The race screen's side of the engine's RaceScreen interface (race/services.h). It grows
// with the main window; today it opens the mode and debug windows.
#include "race/services.h"

class MainRaceScreen final : public RaceScreen {
 public:
  // Over the active window (the main window when a key asks for it).
  void ShowModeWindow() override;
  void ShowDebugWindow() override;
};
