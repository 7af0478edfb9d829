/*
 * Holds the flags that start, stop and the timers share by reading and writing them directly.
 * RaceUnderWay joins one of them with two from the settings record. ResetRaceEngine puts these
 * flags back through ResetRaceState, between the resets of the other race modules.
 */
#include "race/state.h"

#include "core/hardware.h"
#include "core/settings.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/pitstop.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/services.h"
#include "race/start.h"
#include "race/stop.h"

bool gTrainingMode = false;
int16_t gTrainingEndKind = 0;
int16_t gTrainingLimit = 0;
bool gTrainingLimited = false;
bool gQualifyingMode = false;
int16_t gQualifyingEndKind = 0;
int16_t gQualifyingLimit = 0;
bool gQualifyingLimited = false;
bool gRaceArmed = false;

// Start sets gRaceArmed before any lamp lights, so a training still waiting for its first lap
// counts too; the stop's clean-up clears all three.
bool RaceUnderWay() {
  const SettingsRecord& s = Live();
  return gRaceArmed || s.bStartPhase || s.bRaceReleased;
}
bool gLaneColoursMoved = false;
bool gAbortHeld = false;
bool gPauseRunOnPending = false;
bool gResultsOpen = false;
bool gReporterOn = false;
bool gReporterSpeechOn = false;
QString gReporterCharacterFile;
int32_t gReporterIdleInterval = 0;
bool gReporterLoaded = false;

void ResetRaceState() {
  gTrainingMode = false;
  gTrainingEndKind = 0;
  gTrainingLimit = 0;
  gTrainingLimited = false;
  gQualifyingMode = false;
  gQualifyingEndKind = 0;
  gQualifyingLimit = 0;
  gQualifyingLimited = false;
  gRaceArmed = false;
  gLaneColoursMoved = false;
  ResetGroupRaceState();
  gAbortHeld = false;
  gPauseRunOnPending = false;
  gResultsOpen = false;
  gReporterOn = false;
  gReporterSpeechOn = false;
  gReporterCharacterFile.clear();
  gReporterIdleInterval = 0;
  gReporterLoaded = false;
}

void ResetRaceEngine() {
  ResetLanes();
  ResetRaceState();
  ResetMainModel();
  ResetRaceServices();
  ResetStartSequence();
  // Drops the noted record, so a later thrown-away race cannot bring back a holder from before the
  // reset.
  ForgetTrackRecordBeforeRace();
  ResetRaceClock();
  ResetTrackPower();
  ResetPitStops();
  ClearLapLog();
}
