#include "records/printout.h"

#include <algorithm>
#include <vector>

#include "core/basic.h"
#include "core/settings.h"
#include "race/gaptime.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"
#include "records/finishedrace.h"
#include "records/racelog.h"
#include "records/registercells.h"
#include "core/lapround.h"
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

QString GapCell(const LaneRecord& l, const QString& fmt) {
  QString cell = l.dGapLaps != 0 ? basic::NumToText(l.dGapLaps) : QString();
  cell += QStringLiteral(" ");
  const double gap = ReadBack(ShownGapTime(l), fmt);
  cell += gap == 0 ? QStringLiteral("-") : QStringLiteral("+") + LapText(-gap, fmt);
  return cell;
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
              QString::number(l.iLaps) + QStringLiteral("</td>") + kTD +
              LapText(l.dTotalTime, fmt) + QStringLiteral("</td>") + kTD + GapCell(l, fmt) +
              QStringLiteral("</td>") + kTD + BestLapCell(l.dBestLap, fmt) +
              QStringLiteral("</td>");
    }
  }
  html += QStringLiteral("  </tr>") + QStringLiteral("</tbody>") + QStringLiteral(" </table>");

  for (int i = 1; i <= n; ++i) {
    const LaneRecord& l = race.lanes[i].lane;
    if (l.bInactive) continue;
    const double best = ReadBack(l.dBestLap, fmt);
    html += QStringLiteral("<br>") + HtmlEscape(l.sDriverName) + QStringLiteral("<br>");
    const std::vector<double>& laps = race.lanes[i].laps;
    for (size_t m = 1; m < laps.size(); ++m) {
      // The lap as shown: the best lap is the one that shows the best lap's text.
      const double t = ReadBack(laps[m], fmt);
      const QString lap = QStringLiteral("  [") + QString::number(m) + QStringLiteral(".] ") +
                          LapText(t, fmt);
      html += QStringLiteral(" ");
      if (t == best)
        html +=
            QStringLiteral("<span style=\"font-weight: bold;\">") + lap + QStringLiteral("</span>");
      else
        html += lap + QStringLiteral("   ");
    }
    html += QStringLiteral("<br><br>");
  }
  return html;
}
