#pragma once
// The simple group race (mode 3): a race in as many runs as lanes; after each run the drivers
// move on by one active lane, so that every driver drives every lane. Laps and times add up
// over the runs (Start keeps them in this mode, and a driver's record moves with the driver).
#include <cstdint>

// Rotates the active lanes (1..iLaneCount, not deactivated): the lowest receives the data of
// the next active one, and so on, and the highest receives that of the lowest. With
// bMitZeiten the whole lane records move, otherwise only driver names and pictures. Then
// the roster (and with times every lane's row and the gap panel) is redrawn and every
// lane's track power is reset. The result is always false.
bool SpurWechsel(bool bMitZeiten);

// Ends the group race: no runs left, every lane's laps and total time 0, the function
// buttons back to their state between races.
void GruppenRennenReset();

// The group race is left before its last run (another mode, the program's close, a reset):
// every driver's whole record, car and colours included, goes back to the lane it had before
// the group race, so neither the next race, a competition's heat nor the settings stored at
// the close see the rotated roster. Nothing moves when nothing rotated or it is left already.
// The runs' figures (totals, laps, places, the last run's laps) are kept aside, since another
// mode clears the lanes for its own races.
void GruppenRennenVerlassen();
// Coming back to a group race that was left (the reset question answered No): the drivers go
// back to the lanes its runs had brought them to, each with the figures of the runs driven
// (a lane whose driver was changed meanwhile starts the runs left from nothing).
void GruppenRennenWiederAufnehmen();

// The background colour lane `lane` has of its own: while a group race's runs have moved the
// drivers with their colours, the colour of the record that began on that lane.
int32_t LaneOwnBackColor(int lane);

// Back to the start state: no rotation to undo.
void ResetGroupRaceState();

// The stop, after its clean-up: in mode 3, unless the stop came during the countdown, the
// run counts. After the last run the group race is over ("Das Gruppenrennen ist fertig!")
// and reset; after any other run the user is told to change lanes or cars and the whole
// lane records rotate. Does nothing in other modes.
void GruppenRennenNachLauf(bool bCountdownStop);

// The stop's message after a run is open. The message does not block the main window, so
// Start refuses meanwhile: no run may begin before the lanes have rotated.
bool GroupRaceMessageOpen();

// The mode button, after the mode window has closed: in mode 3 with runs left the user is
// asked whether the group race is to be reset.
void GruppenRennenResetFrage();
