#pragma once
// The receiver of the control-unit link: assembles frames from single characters, turns lap
// frames into lap events at the unit's own crossing times and status frames into fuel levels
// (only with the pit-lane adapter), the start light (start, lamps, release, pause,
// resumption, false start) and the fuel mode; "J" goes to the command queue. Only frames of
// the right length with a right check character count; a repeated lap frame (same car, same
// stamp) counts once. One frame whose stamp does not fit the unit's clock (ahead of its arrival,
// far behind the others, or behind its own car's last crossing) counts no lap and moves
// nothing; a jump of the clock is taken once a further frame confirms it. So is a frame that no
// offset of the clock so far allows (each crossing lies after the poll that the status frame
// before it answered, and no later than its frame was read): another unit put in its place. A
// lap across a jump of the clock counts but is not timed by the clock: it never becomes a best
// lap; one across the wrap of its 32-bit clock is the stamps' difference. A Control Unit heard
// first in its start light or racing (the program started late) has its race taken up as it
// stands; a release the link did not hear is estimated from the cars' first laps.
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
// A poll was written to the unit at `at`: the frame that answers it was sent no earlier.
void CuPollWritten(Ticks at);
// The unit's clock unknown again (the link's start state).
void ForgetCuClock();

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
// Crossings read from the unit wait for its clock's mapping (at most a few seconds).
bool CuHoldsCrossings();
