#pragma once
// The pause of a running race: the optional run-on with the track power cut, the pause
// itself (lap events ignored, pit timers and fuel model idle, the race clock standing), the
// optional restart light, and at the end every running lap and the race start moved later
// by the pause. The pause panel lets the race director take penalty laps meanwhile.
#include <QString>
#include <cstdint>

// Requests a pause. With the power cut for pauses the track loses its power at once and the
// pause begins after iPauseDelay seconds of run-on, in which laps still count; a PauseStopp
// meanwhile cancels it. Only a released race is paused; a pause that is already on stays as
// it is.
void PauseStart();

// Ends a pause: the restart light (when set, and unless bRestartLight is false), then every
// lane's dLapStart moves by the pause less the allowance lPauseTimeAddMs, and dRaceStartTime
// by the whole pause. Without an active pause it only gives the outputs back (power, pause
// lamp) and cancels a pending run-on, so the lap starts never move by an old pause.
void PauseStopp(bool bRestartLight = true);

// The whole lane records have moved (a lane change in the pause): each item of the pause
// panel's list names its driver's new lane; the items keep their order and their ticks.
void PausePanelLanesMoved();

// The pause panel: the scroll bar writes its value into the penalty box.
void vSStrafe_Change();
// "&setzen": every ticked driver loses the penalty box's number of laps, on the lane his
// record stands on now; at most the laps he has, so no lane goes below 0.
void cmdStrafe_Click();

// The laps a penalty box text takes: its leading number (0 when it holds none), whole, and
// within the scroll bar's range 0..9.
int16_t PenaltyLaps(const QString& sText);
