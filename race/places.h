#pragma once
// Places and gaps of the lanes.

// Ranks lanes 1..iLaneCount by laps (more is better) and, with equal laps, by total time
// in whole milliseconds, then lane number; writes iPlace, dGapLaps, dGapTime and the
// previous places, and sends the leader's laps to a control unit's position tower. With
// ranking by best lap, BestRoundTime then gives the places.
void GAPCalc();

// Places by best lap: equal best laps share the higher of their positions; lanes without a
// timed lap get none. The gaps become the best laps' differences (`dGapLaps` 0).
void BestRoundTime();
