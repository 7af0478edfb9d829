#include "records/finishedrace.h"

#include <algorithm>
#include <optional>

#include "core/lanelimit.h"
#include "core/settings.h"
#include "race/laplog.h"
#include "records/registercells.h"

namespace {
std::optional<PrintedRace> gKept;
}  // namespace

PrintedRace CurrentRace() {
  PrintedRace race;
  race.laneCount = LaneCount();
  DriverRegisterCells& reg = RegisterCells();
  const long c = std::max(0L, reg.GetColumnCount());
  for (long k = 1; k <= c; ++k) race.captions << reg.GetColumnCaption(k);
  for (int i = 1; i <= race.laneCount; ++i) {
    PrintedLane& p = race.lanes[i];
    p.lane = gLanes[i];
    p.laps = LapTimesOf(i);
    p.log = LapsOf(i);
    p.shownTotal = ShownTotal(i);
    for (long k = 1; k <= c; ++k) p.cells << reg.GetCellText(p.lane.lDriverIdNum, k);
    if (p.lane.lDriverIdNum > 0)
      p.sPictureCell = reg.GetCellText(p.lane.lDriverIdNum, Live().iDriverImageColumn);
  }
  return race;
}

void KeepFinishedRace() { gKept = CurrentRace(); }

PrintedRace RaceToPrint() { return gKept ? *gKept : CurrentRace(); }

void ForgetFinishedRace() { gKept.reset(); }
