#pragma once
// Module-level state of the race engine beside the settings record: the training and
// qualifying variables, the reporter's switches that every engine call tests, and the
// few flags of the main window that the engine keeps.
#include <QString>
#include <cstdint>

// Training and qualifying (program modes 1 and 2).
extern bool gTrainingMode;
// 0 ends after gTrainingLimit laps, 1 after gTrainingLimit s; an open training keeps the kind
// and limit its window showed, and runs as a time race without clock.
extern int16_t gTrainingEndKind;
extern int16_t gTrainingLimit;
extern bool gTrainingLimited;
extern bool gQualifyingMode;
extern int16_t gQualifyingEndKind;
extern int16_t gQualifyingLimit;
extern bool gQualifyingLimited;

// Start has set up a race (in any mode) that no stop has ended yet. Start sets it once its
// refusals are passed; the stop clears it. Training and qualifying have no start light, so
// their first lap event releases the race, but only while this is set: a crossing before
// Start or after a stop counts nothing.
extern bool gRaceArmed;
// A race is set up, counting down or running.
bool RaceUnderWay();
// A lane change with times outside the group race moved the drivers' colours with them: the
// display keeps them on their new lanes until the next Start.
extern bool gLaneColoursMoved;

// An abort has been confirmed and its stop is under way (the save question may be open): the
// race stands as it stood at the confirmation. No lap counts, the clock stands and no race
// end runs until the stop has ended the race.
extern bool gAbortHeld;

// PauseStart is waiting out its run-on time; PauseStopp clears it.
extern bool gPauseRunOnPending;
// The results window is open from the results button (a second press does nothing).
extern bool gResultsOpen;

// The reporter, as start-up sets it from the settings file. Every reporter call of the
// engine is guarded by gReporterOn.
extern bool gReporterOn;
extern bool gReporterSpeechOn;
extern QString gReporterCharacterFile;
extern int32_t gReporterIdleInterval;  // ms
extern bool gReporterLoaded;

// Reporter events the engine names.
constexpr int32_t ReporterEventGreeting = 1;
constexpr int32_t ReporterEventRaceStart = 2;
constexpr int32_t ReporterEventPosition = 3;
constexpr int32_t ReporterEventRaceEnd = 7;
constexpr int32_t ReporterEventTraining = 11;
constexpr int32_t ReporterEventQualifying = 12;

void ResetRaceState();

// The whole race engine back to its program-start state: lanes, device records, the state
// above, the main-window model, the plugged services and the engine's timers (off). Test
// fixtures call it.
void ResetRaceEngine();
