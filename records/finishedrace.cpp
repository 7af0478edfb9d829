/*
 * Freezes a race for the printouts by copying lanes, laps and register cells into one value.
 * Keeping a race stores that copy and raises a serial number; printing prefers the copy to the
 * live lanes, and saving compares the serial to choose between the earlier file name and a new
 * one.
 */
#include "records/finishedrace.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <optional>

#include "core/lanelimit.h"
#include "core/settings.h"
#include "race/laplog.h"
#include "records/registercells.h"

namespace {
std::optional<PrintedRace> gKept;
// Counts the races kept; 0 while none was (the lanes as they stand are printed).
int gKeptSerial = 0;

struct SavedPrintout {
  // Matches no serial, as those start at 0, so a new map entry always leads to a new name.
  int race = -1;
  QString file;
};
// The last saved printout per folder and prefix.
std::map<QString, SavedPrintout>& SavedPrintouts() {
  static std::map<QString, SavedPrintout> saved;
  return saved;
}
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

void KeepFinishedRace() {
  gKept = CurrentRace();
  ++gKeptSerial;
}

PrintedRace RaceToPrint() { return gKept ? *gKept : CurrentRace(); }

void ForgetFinishedRace() {
  // All three go together: the serial starts again at 0, and a remembered file of the old race 1
  // would otherwise be taken for the next race 1.
  gKept.reset();
  gKeptSerial = 0;
  SavedPrintouts().clear();
}

QString SavedPrintoutFile(const QString& folder, const QString& prefix, const QString& stamp) {
  SavedPrintout& last = SavedPrintouts()[folder + prefix];
  if (last.race == gKeptSerial && !last.file.isEmpty()) return last.file;
  const QString ext = QStringLiteral(".htm");
  const QString base = folder + prefix + stamp;
  QString file = base + ext;
  for (int n = 2; QFileInfo::exists(file); ++n) file = base + QLatin1Char('_') + QString::number(n) + ext;
  // Remembered under the current serial, so the next save of this race returns early although the
  // file then exists.
  last = {gKeptSerial, file};
  return file;
}
