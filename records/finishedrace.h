#pragma once
// The race the printouts are made of: its lanes, lap times and the drivers' register cells as
// they stood when its results were kept. A driver put on a lane afterwards, or a register row
// edited, sorted or deleted, does not change the printout of a race already driven.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "core/lanelimit.h"
#include "race/lanes.h"
#include "race/laplog.h"

struct PrintedLane {
  LaneRecord lane;
  std::vector<double> laps;  // seconds by lap number, element 0 unused
  // Every lap the driver drove in this race (this run of a group race), counted or taken away,
  // and the total they add up to as shown, after the group race's earlier runs.
  std::vector<LapLogEntry> log;
  double shownTotal = 0;
  QStringList cells;         // register columns 1..c of the lane's row
  QString sPictureCell;      // the row's picture cell (register rows above 0 only)
};

struct PrintedRace {
  int laneCount = 0;
  QStringList captions;  // register columns 1..c
  std::array<PrintedLane, kMaxLanes + 1> lanes;
};

// The lanes as they stand now (the live lap log and register).
PrintedRace CurrentRace();
// At the end of a race whose results are kept: it becomes the race the printouts show.
void KeepFinishedRace();
// The race last kept, or the lanes as they stand now while none was.
PrintedRace RaceToPrint();
void ForgetFinishedRace();

// The file a saved printout of the race to print goes to: folder + prefix + stamp + ".htm",
// or with "_2", "_3", ... before ".htm" where that name is taken, so that no saved printout
// replaces another race's. The same race saved again under the same folder and prefix (the
// window's "schließen", a refresh) goes to the file it got the first time.
QString SavedPrintoutFile(const QString& folder, const QString& prefix, const QString& stamp);
