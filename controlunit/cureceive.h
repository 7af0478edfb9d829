#pragma once
// The receiver of the control-unit link: assembles frames from single characters and evaluates
// them. Lap frames become lap events at the unit's own crossing times, through the mapping of
// the unit's clock (cuclockmap.h: which frames count, at which time, and which wait); status
// frames become fuel levels (only with the pit-lane adapter), the fuel mode and, through the
// follower of the unit's start light (culightfollower.h), the race's start, lamps, release,
// pause, resumption and false start; "J" goes to the command queue. Only frames of the right
// length with a right check character count; a repeated lap frame (same car, same stamp)
// counts once. A Control Unit heard first in its start light or racing (the program started
// late) has its race taken up as it stands.
#include <QChar>
#include <cstdint>

#include "core/clock.h"

// One received character, read at readAt (-1: now): a frame is timed by when its end was read.
void DRZ_Receive(QChar sRec, Ticks readAt = -1);
// The frame that a "$" after these characters (none of them "$") would complete.
QString CuFrameCompletedBy(const QByteArray& chars);

// A new connection to the unit: a frame begun before it is dropped. The mapping of the unit's
// clock stays: a unit that kept its clock times the crossings it held by their stamps.
void NewCuConnection();
// A port search closed the line to the unit that is the lap source; it is opened again after
// the search. What the unit showed meanwhile starts nothing (culightfollower.h, rule 4).
void CuLineSearched();
// A poll was written to the unit at `at`: the frame that answers it was sent no earlier.
void CuPollWritten(Ticks at);
// The unit's clock unknown again (the link's start state).
void ForgetCuClock();
// The unit's light counts down (its start button or lamps): its lights-out is wanted to within
// an answer's time. And whether every poll written on this line has been answered.
bool CuLightCountsDown();
bool CuPollsAnswered();
// The unit is wanted to answer as fast as it can: its light counts down, a race runs on a
// mapping of its clock that being away or another clock left loose, or after its release a car
// that crossed has its first lap to come (that lap fixes the mapping of the unit's clock the
// car's later crossings keep).
bool CuPollQuickly();

// Lamp iLamp (0..4) of the start-light window lit; ClearStartLamps darkens all five.
void ShowStartLamp(int16_t iLamp);
void ClearStartLamps();
// The start-light window hidden.
void HideStartLight();

// Every virtual refill used back to 0 and every last fuel level to 16 (above any level the
// unit reports, so the next report is not taken for a refuel).
void VirtuellerTankZurueckSetzen();

// The unit may still hold crossings it stamped before tEnd (program clock): a Control Unit, the
// lap source (its link alive, or lost), from which no status frame has been read since tEnd (it
// sends one only while it holds no crossing).
bool CuMayHoldCrossingsBefore(Ticks tEnd);
// Crossings read from the unit wait for its clock's mapping (seconds at most).
bool CuHoldsCrossings();
// Crossings that wait for a loose mapping of the unit's clock go out when it is tight or their
// while is over (the poll timer asks: the frames may have stopped).
void CuLetWaitingCrossingsGo();
// The race stops: the crossings read and still held or waiting for the unit's clock count now.
void CuTakeInCrossingsRead();
