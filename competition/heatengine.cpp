/*
 * Keeps the current heat engine behind a pointer that is never null.
 */
#include "competition/heatengine.h"

namespace {
HeatEngine gDefault;
HeatEngine* gEngine = &gDefault;
}  // namespace

void SetHeatEngine(HeatEngine* p) { gEngine = p ? p : &gDefault; }
HeatEngine& Heats() { return *gEngine; }
