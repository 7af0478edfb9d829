#pragma once
// The pit-contact logic and the speed trap inside the lap event, and the hooks through
// which the lap event hands its crossings to them.
#include <cstdint>

#include "core/clock.h"

// How pit contacts reach the program, decided from the settings for every event.
enum class PitEventKind : int16_t {
  None = 0,             // no pit contacts
  SharedInput = 1,      // start/finish and pit-end contact share the lane's input
  OwnInputs = 2,        // pit-end sensors on inputs of their own (folded onto the lanes)
  PitLaneBarriers = 3,  // light barriers watch a pit lane; the contact says which one
};

// Where the lap event goes on after the pit-contact logic.
enum class PitOutcome {
  End,        // the event is done, no lap
  SpeedTrap,  // continue at the speed-trap step
  LapTest,    // continue at the dead-time test
};

struct PitEvent {
  int16_t lane = 0;     // after folding
  int16_t contact = 0;  // contact kind of the source
  PitEventKind kind = PitEventKind::None;
  Ticks eventTime = 0;
  Ticks sinceLastContact = 0;  // 0 for a pit input
  bool pitInput = false;       // the event is a pit input folded onto its lane
  int16_t partner = 0;         // as FoldInput gave it (pit inputs keep their dead time per lane)
};

// Kinds 1 to 3 of the lap event pass here before the dead-time test. A pit input never goes
// on to the lap test. The pit inputs of each lane keep their own dead-time memory, apart
// from every lane record, so a pit input never blocks another car's crossing.
PitOutcome PitContactStep(const PitEvent& e);
// The speed-trap step; true when the event goes on to the dead-time test.
bool SpeedTrapStep(int16_t lane, Ticks eventTime);
// The first crossing of a lane may open the trap.
void TopSpeedAtFirstCrossing(int16_t lane);
// An accepted lap may open the trap.
void TopSpeedAtLapAccepted(int16_t lane, Ticks eventTime);
// Keeps and shows the lane's top speed for a trap time in seconds, when it is a new best.
void InGridTopSpeed(int16_t Index, double dTime);
// Shows the lane's top speed as it stands in its record (after a lane change); nothing while
// it has none.
void ShowTopSpeed(int16_t Index);

// Forgets the pit inputs' last contacts (every race start, engine reset).
void ResetPitInputMemory();
