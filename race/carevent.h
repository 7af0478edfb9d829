#pragma once
// The lap event: every lap source hands its contact events to the race engine here.
#include <cstdint>

#include "core/clock.h"
#include "race/pitcontacts.h"

// iIndex: lane, car ID or input number (inputs above the lane count may be pit inputs that
// fold onto their lanes); iPROX_Kontakt: 0 plain crossing, 1 and 2 finish-line contacts,
// 3 pit entry, 4 pit exit. The engine reads the clock itself when it takes the event.
void CarEvent(int16_t iIndex, int16_t iPROX_Kontakt = 0);
// The same event for a source that stamps its crossings itself (the digital control unit):
// tCrossing, on the program clock, stands in for the reading taken when the event arrives, so
// the time it spent on the way counts to no lap. A lap the source cannot time (bTimed false)
// counts, but never becomes a best lap or a record.
void CarEventAt(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt = 0, bool bTimed = true);
// The same for a crossing whose source judges it later (lapverdict.h): the lap counts and shows
// at once; its records and the race's decision on it wait for LapVerdict.
void CarEventAwaitingVerdict(int16_t iIndex, Ticks tCrossing, int16_t iPROX_Kontakt, bool bTimed);

// A timed lap's records: the track record, or else the race's best lap, with message, reporter
// text and sound. stopSpeech and recordSound: as the lap's end goes on (AfterAcceptedLap).
void LapRecords(int16_t lane, double dLapTime, Ticks crossing, bool& stopSpeech, bool& recordSound);

// How pit contacts reach the program, from the live settings and the USB box record.
PitEventKind EventKind();

// An input as the lap event sees it after folding pit inputs onto their lanes.
struct FoldedInput {
  int16_t lane = 0;
  bool pitInput = false;  // a pit input folded onto its lane (never counts a lap)
  int16_t partner = 0;    // the input number whose dead-time memory a pit input uses
  bool ignored = false;   // the input names no lane of this track
};
FoldedInput FoldInput(int16_t iIndex, int16_t iPROX_Kontakt, PitEventKind kind);
