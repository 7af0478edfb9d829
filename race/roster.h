#pragma once
// The lane roster: who drives on which lane with which car, and which lanes take part.
// The driver and car registers and the competition's heat start change it only through
// SetDriverName and SetCarName.
#include <QString>
#include <cstdint>

// Lane Index (1..8) gets the driver sName; iIDNUM is the driver's row in the driver register
// (0 for a typed-in name), iTotalRound the driver's running lap total (the grid screen keeps
// it, at least 0). A lane number outside 1..8 changes nothing.
void SetDriverName(int16_t Index, const QString& sName, int32_t iIDNUM, int16_t iTotalRound = 0);

// Lane Index (1..8) gets the car sName, iIDNUM its row in the car register.
void SetCarName(int16_t Index, const QString& sName, int32_t iIDNUM);

// Whether a pick in the driver or car register may put its driver or car on a lane now. Not
// from the start until the stop, a pause included: the drivers button is greyed then, and a
// driver put on a lane under a race would take over its laps (in a pause the lane change
// moves the drivers, laps and all). Nor while the group race's run message is open.
bool RegisterPickAllowed();

// Toggles lane Index between active and deactivated (tick of mnuAktiv, strike-through of the
// name and lane cells), then lays out the grid, the chart and the lap-time window again;
// those three also for a lane number that names no lane.
void mnuAktiv_Click(int16_t Index);
