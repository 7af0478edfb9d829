#pragma once
// The stop of a race, whatever its state: the end of a countdown, the abort of a running race
// (after a question), or the normal end of a decided race, whose results go to the records
// or the competition.

// NoQuestion skips both questions of an abort (and keeps no results of an aborted race).
// Afterwards the race is idle: flags and finish marks cleared, timers off, the buttons back,
// gRaceArmed cleared; a group race moves on to its next run once a car has crossed the line
// in it (a run nobody drove keeps nothing and is driven again); with the after-finish power cut
// the track stays without power for lFinishPowerOffTime seconds and Start refuses meanwhile.
// A stop asked for while another one is under way does nothing.
void RennenStopp(bool NoQuestion = false);

// The track record and its holder as they stand when a race is set up (Start calls it): a
// race aborted without keeping its results (or taken up and not kept) gives them back at its
// stop, so it leaves the record, the screen and the settings file as they were before it.
void NoteTrackRecordBeforeRace();

// No race under way: nothing to give back (the stop, and the engine's reset).
void ForgetTrackRecordBeforeRace();

// The track record reset by hand (no record, no holder); a race under way that is thrown
// away later leaves it reset.
void TrackRecordReset();
