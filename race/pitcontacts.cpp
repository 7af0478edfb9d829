// Placeholder until the pit contacts and the speed trap are built: every event goes straight
// on to the dead-time test.
#include "race/pitcontacts.h"

PitOutcome PitContactStep(const PitEvent& e) {
  (void)e;
  return PitOutcome::LapTest;
}

bool SpeedTrapStep(int16_t lane, Ticks eventTime) {
  (void)lane; (void)eventTime;
  return false;
}

void TopSpeedAtFirstCrossing(int16_t lane) { (void)lane; }
void TopSpeedAtLapAccepted(int16_t lane, Ticks eventTime) { (void)lane; (void)eventTime; }
