#pragma once
// The Start, button 0 of the function buttons: the lanes reset for a new race, the start
// light's countdown, the random release and the simulation of lap events.
#include "core/clock.h"

// Prepares a race and starts its countdown (or, in training and qualifying, sets the lap
// starts at once). False when Start refused, so the button procedure skips its closing step.
// Sets gRaceArmed once the refusals are passed. A failure is thrown to the button procedure,
// which logs it.
bool CmdF_Start();

// The race running was taken up by the program itself from a control unit's crossings, with no
// start light heard (it may be free driving): it sets no track record, and its results are kept
// only when the director says so at its end. Every Start clears it.
extern bool gRaceTakenUpByItself;

// When a device's lights-out was heard (-1: none pending): the release timer, armed by it, times
// the race from then, not from when it ticks.
extern Ticks gReleaseHeardAt;

// The main window's timers of the start sequence. Timer1 lights the next lamp every 999 ms;
// TimerZufallAmpel releases the race (the control unit's lights-out arms it with 10 ms);
// TimerSimulation raises a lap event on a random lane while the simulation setting is on.
ProgramTimer& Timer1();
ProgramTimer& TimerZufallAmpel();
ProgramTimer& TimerSimulation();

// Their ticks.
void Timer1_Timer();
void TimerZufallAmpel_Timer();
void TimerSimulation_Timer();

// For the stop: the countdown and the release timer off, the start-light window hidden.
// (The simulation timer is the stop's own step.)
void StopStartLight();

// The race values of one lane back to their start, by race mode, with the buttons of a
// race under way.
void ResetLaneForStart(int lane);

// The timers back to their design state (off). Part of ResetRaceEngine.
void ResetStartSequence();
