#pragma once
// The end of an accepted lap: the finish of a lap race or a time race, the last-lap
// announcement or the normal lap's report and sound, the race end and the after-finish
// power cut.
#include <cstdint>

// Runs after the lap has been shown and the next lap started. stopSpeech is false once a
// record was announced in this event; recordSound once a record sound played. False when
// the lap event ends here: a lane finished by best lap while others still run.
bool AfterAcceptedLap(int16_t lane, bool stopSpeech, bool recordSound);

// Shows the lane's place picture: on the grid its place box (picture 7 + place) over the
// lane's cell, on the two-lane screen its driver picture (4 + place).
void ShowPlace(int16_t lane);
