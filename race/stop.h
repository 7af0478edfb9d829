#pragma once
// The stop of a race: abort, normal end, or the end of a countdown.

// NoQuestion skips both questions of an abort (and keeps no results of an aborted race).
// Clears gRaceArmed.
void RennenStopp(bool NoQuestion = false);
