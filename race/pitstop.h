#pragma once
// The pit stop and the fuel and tyre model.
#include <cstdint>

// Pit entry: the stand timer runs (iTimerBoxenStoppIntervall ms, 0 = the stand time).
void BoxStoppTimerStarten(int16_t iSpur, int16_t iTimerBoxenStoppIntervall);
// The stop of the lane ends.
void BoxStoppTimerStoppen(int16_t iSpur);
// Every lane's pit stop ended, displays reset, the fuel model's per-race values computed.
void InitBoxenstopp();
// Charges one lap of fuel and tyre wear to the lane.
void VerbrauchBerechnen(int16_t iSpur);
// Shows the fuel that the control unit reported for the car.
void TankCUAnzeigeDisplay(int16_t iSpur);
// Keeps and shows the lane's top speed for a trap time in seconds.
void InGridTopSpeed(int16_t Index, double dTime);
