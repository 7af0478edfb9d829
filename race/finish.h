#pragma once
// The end of an accepted lap: the finish of a lap race or a time race, the last-lap
// announcement or the normal lap's report and sound, the race end and the after-finish
// power cut.
#include <cstdint>

#include "core/clock.h"

// Runs after the lap has been shown and the next lap started; crossing is the lap's own
// stamp. stopSpeech is false once a record was announced in this event; recordSound once a
// record sound played. False when the lap event ends here: a lane finished by best lap while
// others still run.
bool AfterAcceptedLap(int16_t lane, Ticks crossing, bool stopSpeech, bool recordSound);

// A time race (no training or qualifying) whose time was up when this crossing was made: its
// own stamp decides, not the race clock's last tick.
bool CrossedAfterTimeUp(Ticks crossing);
// While one lives, the crossing being handed over lies on this side of a time race's end
// (after it: true), whatever its time says: a lap source that judged the end on its own clock
// (a control unit's stamps against its release) hands the crossing over at the time its car's
// laps keep.
class SideOfTheEnd {
 public:
  explicit SideOfTheEnd(bool after);
  ~SideOfTheEnd();
  SideOfTheEnd(const SideOfTheEnd&) = delete;
  SideOfTheEnd& operator=(const SideOfTheEnd&) = delete;

 private:
  int outer_;
};

// Shows the lane's place picture: on the grid its place box (picture 7 + place) over the
// lane's cell, on the two-lane screen its driver picture (4 + place).
void ShowPlace(int16_t lane);
