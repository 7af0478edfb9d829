#pragma once
// The race clock TimerHalfSec: race time, the clock label, the blinking pause banner and the
// end of a time race.
#include "core/clock.h"

// The clock's timer: 150 ms, 999 ms with light barriers (Start sets it); off at rest.
ProgramTimer& TimerHalfSec();

// bRaceClockRunning on and the timer enabled (the release, a limited training or qualifying).
void StartRaceClock();
// bRaceClockRunning off and the timer disabled (the stop, the end of a time race).
void StopRaceClock();

// One tick: the race time brought up to date, a time race ended when its time is up, the
// clock label written (or, in a pause, the banner blinked). Never throws.
void ZeitRennenM();
void TimerHalfSec_Timer();

// The timer back to its design state (off, 150 ms). Part of ResetRaceEngine.
void ResetRaceClock();
