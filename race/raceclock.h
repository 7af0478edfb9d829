#pragma once
// The race clock TimerHalfSec: race time, the clock label, the blinking pause banner and the
// end of a time race.
#include <cstdint>

#include "core/clock.h"

// The clock's timer: 150 ms, 999 ms with light barriers (Start sets it); off at rest.
ProgramTimer& TimerHalfSec();

// bRaceClockRunning on and the timer enabled (the release, a limited training or qualifying).
void StartRaceClock();
// bRaceClockRunning off and the timer disabled (the stop, the end of a time race).
void StopRaceClock();

// The director's stop asks whether to abort the race: from the press the clock stands at that
// moment, and an abort ends the race there (raised to a total shown, since laps still count
// while it asks). The race goes on underneath: a time race still ends on its time. "Nein" lets
// the clock run again, on the race's own time.
void StandClockForAbortQuestion();
void ClockRunsOnAfterAbortRefused();

// One tick: the race time brought up to date, a time race ended when its time is up (once a
// control unit has sent what it stamped before the end, or has sent nothing for 2 s), the
// clock label written (or, in a pause, the banner blinked). Never throws.
void ZeitRennenM();
// The clock label brought to now between two ticks, so that it never stands behind the lap
// totals shown beside it (a tick comes only every second with light barriers). Nothing else of
// a tick happens here: a pause keeps its time, and a time race's end stays the tick's.
void ShowRaceTimeNow();
// A running time race's end has passed (a crossing stamped after it says so): it ends now, as
// the clock's tick would end it.
void EndTimeRaceNow();
// The time is up and the race waits only for laps still on their way from a control unit.
bool TimeUpAwaitingLaps();
void TimerHalfSec_Timer();

// A training or qualifying without a limit: no race clock runs, so nothing counts down.
bool OpenPractice();
// What the clock label shows: the time driven in a lap race, the time left in a time race,
// 0 in an open training or qualifying.
double ClockSeconds();
// What sets the coming race: the mode, its limits and the race settings.
struct ComingRace {
  int16_t iRaceMode = 0, iRaceType = 0, iRaceLaps = 0;
  double dRaceDuration = 0;
  bool bOpenPractice = false;
  bool operator==(const ComingRace&) const = default;
};
ComingRace ComingRaceNow();
// The stop: the clock keeps what it shows now for as long as this race's figures stand (until
// the next Start, or until they are cleared), whatever race the settings set meanwhile.
void HoldClockAtStop();
// The Start: the clock counts the new race again.
void ClockForTheComingRace();
// A new race is set (a heat handed over, the competition's end): unless one is under way, the
// clock shows the coming race's start value and the last race's banner goes. The status bar is
// redrawn either way.
void ShowNewRace();
// The last race's figures off the lanes and the screen (laps, times, places, the best lap and
// the lap log; the drivers stay): a new session or a new driver starts from empty cells.
void ClearLastRace();
// True while the lanes or the lap log still hold a race's figures.
bool LastRaceShown();
// After the mode window or the options: when they set another race and none is under way, the
// clock is put back to the new race's start value, unless the last race's figures still stand
// (another mode clears them first). The status bar is redrawn either way.
void ShowComingRace(const ComingRace& before);

// A time race's results wait at most a minute after the end for a control unit away at the end.
// Scripts of the whole program wait less: a wait between none and the minute replaces it, any
// other gives the minute back.
void ShortenAwayAtTheEndWait(Ticks wait);

// The timer back to its design state (off, 150 ms) and the minute's wait. Part of
// ResetRaceEngine.
void ResetRaceClock();
