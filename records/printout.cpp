#include "records/printout.h"

#include <algorithm>
#include <vector>

#include "core/basic.h"
#include "core/lapround.h"
#include "core/settings.h"
#include "race/gaptime.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/services.h"
#include "records/finishedrace.h"
#include "records/racelog.h"
#include "records/registercells.h"
#include "records/templates.h"

namespace {
const QString kTD = QStringLiteral("    <td style=\"font-weight: bold;\">");

// A lap as every window shows it (one rounding for one lap), read back.
double ReadBack(double v, const QString& fmt) {
  return basic::CDbl(LapText(v, fmt)).value_or(v);
}

QString PictureTag(const QString& path) {
  QString p = path;
  if (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
  return QStringLiteral("<img style=\"width: 90px; \" alt=\"\"src=\"file:///") + HtmlEscape(p) +
         QStringLiteral("\">");
}

// The register's cells of the lane's driver; where they show nothing (a name typed onto the
// lane has no register row), the lane's own name, so that no row is left without its driver.
QString NameCell(const LaneRecord& l, const QStringList& cells) {
  QString cell;
  bool shows = false;
  for (const QString& raw : cells) {
    if (raw == QStringLiteral("ID")) {
      cell = HtmlEscape(l.sDriverName);
      shows = !l.sDriverName.trimmed().isEmpty();
      continue;
    }
    if (raw.isEmpty()) continue;
    QString x;
    if (raw.right(4).toUpper() == QStringLiteral(".JPG")) {
      const QString path = RegisterCells().DriverPicFilenameCheck(raw);
      if (!path.isEmpty()) x = PictureTag(path);
    } else {
      x = HtmlEscape(raw);
    }
    shows = shows || !x.trimmed().isEmpty();
    cell += QStringLiteral(" ") + x + QStringLiteral("<br>");
  }
  return shows ? cell : HtmlEscape(l.sDriverName);
}

QString BestLapCell(double dBestLap, const QString& fmt) {
  return IsNoLap(dBestLap) ? QString() : LapText(dBestLap, fmt);
}

bool Timed(double dBestLap) { return dBestLap > 0 && !IsNoLap(dBestLap); }

// The gap as the printed figures show it: the difference of the printed totals of the lanes
// on the leader's laps, or by best lap the difference of the printed best laps.
double PrintedGap(const PrintedRace& race, int lane) {
  const LaneRecord& l = race.lanes[lane].lane;
  const bool byBest = Live().bBestLapRanking;
  if (!byBest && l.dGapLaps != 0) return 0;
  bool found = false;
  double leader = 0;
  for (int i = 1; i <= race.laneCount; ++i) {
    const PrintedLane& o = race.lanes[i];
    if (o.lane.bInactive || o.lane.iPlace < 1) continue;
    double v = 0;
    if (byBest) {
      if (!Timed(BestLapOfRuns(o.lane))) continue;
      v = LapRounded(BestLapOfRuns(o.lane));
    } else {
      if (o.lane.dGapLaps != 0 || TotalLaps(o.lane) != TotalLaps(l) || !(o.lane.dTotalTime > 0))
        continue;
      v = o.shownTotal;
    }
    if (!found || v < leader) leader = v;
    found = true;
  }
  if (!found) return 0;
  if (byBest) return Timed(BestLapOfRuns(l)) ? ShownSum(leader, -BestLapOfRuns(l)) : 0;
  return l.dTotalTime > 0 ? ShownSum(leader, -race.lanes[lane].shownTotal) : 0;
}

QString GapCell(const PrintedRace& race, int lane, const QString& fmt) {
  const LaneRecord& l = race.lanes[lane].lane;
  QString cell =
      l.dGapLaps != 0 && !Live().bBestLapRanking ? basic::NumToText(l.dGapLaps) : QString();
  cell += QStringLiteral(" ");
  const double gap = ReadBack(PrintedGap(race, lane), fmt);
  cell += gap == 0 ? QStringLiteral("-") : QStringLiteral("+") + LapText(-gap, fmt);
  return cell;
}

// A lap's number and time stay on one line: a narrow page broke "[10.] 4,248" after its
// number or its comma.
QString Whole(const QString& text) {
  return QStringLiteral("<span style=\"white-space: nowrap;\">") + text +
         QStringLiteral("</span>");
}

// One lap of a driver's list: "[n.] time", the best lap in bold; a lap that does not count
// with its reason in place of its number, in red.
QString LapItem(const LapLogEntry& e, double best, const QString& fmt) {
  const double t = ReadBack(TicksToSeconds(e.lapTime), fmt);
  if (!Counts(e)) {
    return QStringLiteral(" <span style=\"color: red;\">  ") +
           Whole(QStringLiteral("[") + NotCountedText(e.kind) + QStringLiteral("] ") +
                 LapText(t, fmt)) +
           QStringLiteral("</span>   ");
  }
  const QString lap = QStringLiteral("  ") + Whole(QStringLiteral("[") + QString::number(e.iLap) +
                                                   QStringLiteral(".] ") + LapText(t, fmt));
  // The lap as shown: the best lap is the one that shows the best lap's text.
  if (t == best && e.bTimed)
    return QStringLiteral(" <span style=\"font-weight: bold;\">") + lap + QStringLiteral("</span>");
  return QStringLiteral(" ") + lap + QStringLiteral("   ");
}
}  // namespace

QString RennenDrucken() {
  const PrintedRace race = RaceToPrint();
  const int n = race.laneCount;
  const QString& fmt = Live().sTimeFormat;

  // The lanes of each place in lane order: places by best lap can be shared, and every lane
  // that holds one gets its row.
  std::vector<std::vector<int>> placeLanes(n + 1);
  for (int i = 1; i <= n; ++i) {
    const int p = race.lanes[i].lane.iPlace;
    if (p >= 1 && p <= n) placeLanes[p].push_back(i);
  }

  QString html =
      QStringLiteral("<br><br><br><br>") +
      QStringLiteral("<body style=\"margin: 0px; padding: 0px;\">") +
      QStringLiteral(
          "<table style=\"text-align: left; width: 100%;\" border=\"2\" cellpadding=\"2\" "
          "cellspacing=\"2\">") +
      QStringLiteral("<tbody>") + QStringLiteral("  <tr>");
  for (const char* h : {"Platz", "Spur/ID", "Name", "Runden", "Zeit", "Differenz", "Bestzeit"})
    html += kTD + QString::fromUtf8(h) + QStringLiteral("</td>");
  html += QStringLiteral("  </tr>");

  for (int p = 1; p <= n; ++p) {
    for (const int L : placeLanes[p]) {
      const LaneRecord& l = race.lanes[L].lane;
      if (l.bInactive) continue;
      html += QStringLiteral("  <tr>") + kTD + QString::number(l.iPlace) + QStringLiteral("</td>") +
              kTD + QString::number(L) + QStringLiteral("</td>") + kTD +
              NameCell(l, race.lanes[L].cells) + QStringLiteral("</td>") + kTD +
              QString::number(TotalLaps(l)) + QStringLiteral("</td>") + kTD +
              LapText(race.lanes[L].shownTotal, fmt) + QStringLiteral("</td>") + kTD +
              GapCell(race, L, fmt) + QStringLiteral("</td>") + kTD +
              BestLapCell(BestLapOfRuns(l), fmt) +
              QStringLiteral("</td>");
    }
  }
  html += QStringLiteral("  </tr>") + QStringLiteral("</tbody>") + QStringLiteral(" </table>");

  for (int i = 1; i <= n; ++i) {
    const LaneRecord& l = race.lanes[i].lane;
    if (l.bInactive) continue;
    // Bold is the best lap of all runs, when this run drove it.
    const double best = ReadBack(BestLapOfRuns(l), fmt);
    html += QStringLiteral("<br>") + HtmlEscape(l.sDriverName) + QStringLiteral("<br>");
    // A group race's earlier runs stand first, as one item: the list adds up to the total.
    if (l.dEarlierTime > 0) {
      html += QStringLiteral("   ") +
              Whole(QStringLiteral("[Durchläufe davor] ") + LapText(l.dEarlierTime, fmt)) +
              QStringLiteral("   ");
    }
    for (const LapLogEntry& e : race.lanes[i].log) html += LapItem(e, best, fmt);
    html += QStringLiteral("<br><br>");
  }
  return html;
}
