#pragma once
// The pit stop: the stand timer from the pit entry, the service that fills the tank and
// changes the tyres once a second, the end of a stop, and the fuel model's per-race values.
// Nothing here acts during a pause; the timers keep running but their ticks do nothing.
#include <cstdint>

#include "race/fuel.h"

// Pit entry of the lane (1..8): the stand timer runs for iTimerBoxenStoppIntervall ms, or
// the stand time when that is 0; the lane's pit display asks for the stop.
void BoxStoppTimerStarten(int16_t iSpur, int16_t iTimerBoxenStoppIntervall);
// The stop of the lane ends: both timers off, the contact flags cleared, the display back
// to racing.
void BoxStoppTimerStoppen(int16_t iSpur);
// The stand time has passed: service begins (lanes up to the lane count only).
void BOXENSTOPP(int16_t iSpur);

// Ends every lane's pit stop, resets the pit displays and computes the reference lap, the
// expected laps and the laps per tank of the race. Start calls it at every race start, once
// the lanes' tank and tyres are back at 100; the options window and the stop call it too.
// Does nothing without pit-stop hardware.
void InitBoxenstopp();

// Shows the fuel that the control unit stored in the car's dTankPercent (grid screen only).
void TankCUAnzeigeDisplay(int16_t iSpur);
// Shows the lane's tank, tyres and top speed as its record holds them, in their racing
// colours: after a lane change has rebuilt the display or moved the records.
void ShowPitFigures(int16_t iSpur);

// Whether the lane's stand timer or service timer runs.
bool StandTimerRunning(int16_t iSpur);
bool ServiceTimerRunning(int16_t iSpur);

// Every pit timer off (engine reset).
void ResetPitStops();
