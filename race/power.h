#pragma once
// Track-power requests of the race engine that the main window serves: the master switch
// "Bahnstrom aus", the end of a false-start cut, the end of the after-finish cut and the
// reset of every lane's power at race start and stop. The timing interfaces switch the
// lines and the USB box outputs; the stutter pulsing itself is theirs (InitTimerBahnStrom).
#include <cstdint>

#include "core/clock.h"

// The user clicked chkBSMaster: the model's chkBSMaster already holds the new state.
void chkBSMaster_Click();
// How the second port's mode switches the lanes' power: the lines of lanes 1 and 2, or the
// USB box's lane outputs.
enum class LanePowerSwitch { kNone, kLines, kUsbBox };
// The switch of a single lane's cut (false start, finish, the cut after the finish): the lines
// in mode 3, the USB box in mode 10 while it answers.
LanePowerSwitch LaneCutSwitch();
// The switch of every lane together (master switch, pause): in any mode above 2, the USB box
// while it answers, else the lines.
LanePowerSwitch AllLanesSwitch();
// The lane's power off (bOff) or on by the lane cut's switch; the lines reach lanes 1 and 2
// only. False when the mode cuts no lane.
bool SwitchLanePower(int16_t lane, bool bOff);
// Every lane's power off (bOff) or on by the given switch.
void SwitchAllLanesPower(LanePowerSwitch how, bool bOff);

// Every lane without power (the box ticked).
void BahnStromAN();
// Every lane powered again (the box cleared); does nothing unless the second port's mode
// can switch power.
void BahnStromAUS();

// Every lane back to powered and unpulsed, no lane cut, the pause cut forgotten; every
// false-start cut timer stopped. Start calls it twice, the stop once at its end.
void InitComPort2FKT();

// The false-start cut timer of a lane (1..8); the start release arms it for the penalty time.
ProgramTimer& TimerBahnStrom(int16_t Index);
// Its tick: the lane is powered again and counts as started.
void TimerBahnStrom_Timer(int16_t Index);

// The after-finish cut timer (design 5000 ms, off) and its tick, which ends the cut.
ProgramTimer& TimerAbSchaltungZielTimer();
void TimerAbSchaltungZielTimer_Timer();
// For the stop: bFinishPowerOffRunning set and the timer armed for lSeconds; with 0 seconds
// or less the cut ends at once (an interval of 0 would never tick, and Start would refuse
// for ever).
void StartAfterFinishCut(int32_t lSeconds);

// The timers back to their design state. Part of ResetRaceEngine.
void ResetTrackPower();
