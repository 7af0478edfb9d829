#pragma once
// Laps whose crossing its source judges only later (the USB box's contact rule): such a lap
// counts and shows at once, and what a stuck contact could falsify waits for the verdict: the
// lane's best lap, the track record and the race's best lap with their message, and the race's
// decision on the lap (the lane's finish, the last-lap call, the race's end, the lap's sound).
// A lap whose crossing turns out a stuck contact's counts untimed where it shows.
#include <cstdint>

#include "core/clock.h"

// A provisional lap as the lap event accepted it.
struct AwaitedLap {
  int16_t lane = 0;
  Ticks crossing = 0;
  double lapTime = 0;  // seconds
  int16_t lap = 0;     // the lane's count after it
  bool timed = true;
  bool counts = false;  // timed, driven and counting: it may be a best lap
};
void AwaitVerdict(const AwaitedLap& lap);
// The lane's lap that reached a lap race's laps waits for its verdict: nothing more counts on
// the lane meanwhile.
bool AwaitsFinishVerdict(int16_t lane);
// The verdict on the crossing that iIndex (folded onto its lane as the lap event does) reported
// at tCrossing: it stands, or its lap counts untimed.
void LapVerdict(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bStands);
// Nothing awaits a verdict (a race's start, the engine's reset).
void ClearAwaitedLaps();
