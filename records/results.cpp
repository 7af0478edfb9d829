/*
 * Turns the lines of the records file and the ranking tables in memory into the text rows the
 * results window shows, and settles its key actions, delete questions and file rewrite. A file
 * line goes through RecordsListRow, which works out the speed before it formats the times, and
 * RecordsList then sorts the rows by speed and date. The current tables are read straight from
 * gRanking and gPointsTable, which nothing here changes. How numbers are read and times are shown
 * depends on the live settings at the moment of the call.
 */
#include "records/results.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/basic.h"
#include "core/cp1252.h"
#include "core/hardware.h"
#include "core/lanelimit.h"
#include "core/lapround.h"
#include "core/settings.h"
#include "race/modes.h"
#include "records/racelog.h"
#include "records/ranking.h"

namespace {

// A number as the system reads it; with "." as the settings' decimal separator, the commas
// of the file have become points and are read as such.
std::optional<double> ListNumber(const QString& text, bool pointDecimal) {
  const auto v =
      pointDecimal ? basic::CDbl(text, QLatin1Char('.'), QLatin1Char(',')) : basic::CDbl(text);
  // A value that parses but is infinite or NaN counts as no number too, so callers need a single
  // test.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

double Round(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  const double scaled = v * f;
  // Beyond this size a double has hardly any decimals left to round, so the value goes back
  // unchanged. Otherwise a half goes to the even neighbour: 0.125 at 2 decimals scales to 12.5 and
  // gives 0.12.
  if (!std::isfinite(scaled) || std::fabs(scaled) > 1e15) return v;
  return basic::RoundHalfEven(scaled) / f;
}

// A lap or time in the user's time format, rounded to the millisecond first as every time column
// of this window is, by the rule every window rounds a lap with.
QString SecondsText(double v) { return LapText(v, Live().sTimeFormat); }

// A time column: rounded to 3 decimals in the time format; text that is no number stays. With
// "." as decimal separator a comma of the file is a decimal point here too.
QString TimeText(const QString& text, bool pointDecimal) {
  QString t = text;
  if (pointDecimal) t.replace(QLatin1Char(','), QLatin1Char('.'));
  const auto v = ListNumber(t, pointDecimal);
  // Returns the argument and not t, so text that is no number keeps its commas.
  if (!v) return text;
  return SecondsText(*v);
}

// The best-lap column: a lane without a timed lap shows nothing, also where an older file holds
// the no-lap value.
QString BestLapText(const QString& text, bool pointDecimal) {
  QString t = text;
  if (pointDecimal) t.replace(QLatin1Char(','), QLatin1Char('.'));
  // Tested before TimeText, which would take the no-lap value for an ordinary number and print it.
  if (const auto v = ListNumber(t, pointDecimal); v && IsNoLap(*v)) return QString();
  return TimeText(text, pointDecimal);
}

}  // namespace

QString PointsTableHeader(int lanes, bool bCarIds) {
  QStringList titles;
  // Three titles per lane, in the order in which CurrentPointsRows and OverallPointsRows fill
  // their cells; 2 lanes give six columns.
  for (int k = 1; k <= lanes; ++k) {
    titles << (bCarIds ? QStringLiteral("AutoID %1").arg(k) : QStringLiteral("Spur%1  ").arg(k))
           << QStringLiteral("Punkte") << QStringLiteral("Siege");
  }
  return titles.join(QLatin1Char('|'));
}

bool CarIdMode() {
  const int16_t mode = gUsbBox[1].iMode;
  return Live().iSensorMode > kSensorContacts || (mode >= kUsbCarIds && mode <= kUsbHoleCount);
}

QString RaceModeText(const QString& field) {
  const QString t = field.trimmed();
  // Two characters are the race kind and the best-lap flag: "11" splits into "1" and "1" and gives
  // "Zeitrennen Bestzeit". A field of another length is the kind as a whole, and an unknown or
  // empty one ends as "Rundenrennen".
  const QString kind = t.size() == 2 ? t.left(1) : t;
  const bool bestLap = t.size() == 2 && t.at(1) == QLatin1Char('1');
  const QString timeRace = QString::number(1);
  const QString groupLaps = QString::number(RaceLogKind(0, true));
  const QString groupTime = QString::number(RaceLogKind(1, true));
  QString text = kind == timeRace    ? QStringLiteral("Zeitrennen")
                 : kind == groupLaps ? QStringLiteral("Gruppenrennen (Rundenrennen)")
                 : kind == groupTime ? QStringLiteral("Gruppenrennen (Zeitrennen)")
                                     : QStringLiteral("Rundenrennen");
  if (bestLap) text += QStringLiteral(" Bestzeit");
  return text;
}

RaceLogRow RecordsListRow(const RaceLogRow& line, std::optional<double>* sortSpeed) {
  RaceLogRow row = line;
  auto& c = row.col;
  const bool pointDecimal = Live().sDecimalSeparator == QLatin1String(".");
  // Cleared first, so a "?" row leaves no speed from an earlier use of the caller's variable.
  if (sortSpeed) sortSpeed->reset();

  const auto total = ListNumber(c[RaceLogRow::kTotal], pointDecimal);
  // A total of zero would be the divisor of the speed below.
  if (total && *total != 0) {
    if (pointDecimal) {
      c[RaceLogRow::kMetres].replace(QLatin1Char(','), QLatin1Char('.'));
      c[RaceLogRow::kTotal].replace(QLatin1Char(','), QLatin1Char('.'));
    }
    const auto laps = ListNumber(c[RaceLogRow::kLaps], pointDecimal);
    const auto metres = ListNumber(c[RaceLogRow::kMetres], pointDecimal);
    // Metres to kilometres over seconds to hours: 10 laps of 500 metres in 180 seconds are 5 km in
    // 0.05 h, shown as "100,00".
    if (laps && metres) {
      // Penalty laps can leave a lane below 0 laps: no counted distance, no negative speed.
      const double speed = Round(std::max(0.0, *laps) * *metres / 1000.0 / (*total / 3600.0), 2);
      // Speeds in their own fixed format: two decimals, always with the comma.
      c[RaceLogRow::kSpeed] =
          basic::Format(speed, QStringLiteral("###0.00"), QLatin1Char(','), QLatin1Char('.'));
      if (sortSpeed) *sortSpeed = speed;
    } else {
      c[RaceLogRow::kSpeed] = QStringLiteral("?");
    }
  } else {
    c[RaceLogRow::kSpeed] = QStringLiteral("?");
  }

  c[RaceLogRow::kBestLap] = BestLapText(c[RaceLogRow::kBestLap], pointDecimal);
  // Only after the speed is worked out, because this replaces the file's value with the rounded
  // display text.
  c[RaceLogRow::kTotal] = TimeText(c[RaceLogRow::kTotal], pointDecimal);
  // RecordsList sorts by the date column, so such a line needs its date there; the place cell
  // keeps its text as well.
  if (ParseRaceDate(c[RaceLogRow::kPlace])) c[RaceLogRow::kDate] = c[RaceLogRow::kPlace];
  if (c[RaceLogRow::kPlace].isEmpty()) c[RaceLogRow::kPlace] = QStringLiteral("0");
  // Works one way only: a row sent through here twice would turn from "Zeitrennen" to
  // "Rundenrennen", the fallback for unknown codes.
  c[RaceLogRow::kMode] = RaceModeText(c[RaceLogRow::kMode]);
  return row;
}

std::vector<RaceLogRow> RecordsList(const std::vector<RaceLogRow>& lines) {
  const size_t n = lines.size();
  std::vector<RaceLogRow> rows(n);
  std::vector<std::optional<double>> speed(n);
  std::vector<std::optional<QDateTime>> date(n);
  for (size_t i = 0; i < n; ++i) {
    rows[i] = RecordsListRow(lines[i], &speed[i]);
    date[i] = ParseRaceDate(rows[i].col[RaceLogRow::kDate]);
  }
  // Only indexes are sorted, so rows, speed and date stay parallel to each other. Three lines
  // start as 2, 1, 0, and the stable sort keeps that order for full ties.
  std::vector<size_t> order(n);
  std::iota(order.rbegin(), order.rend(), size_t{0});  // the later line first
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (speed[a].has_value() != speed[b].has_value()) return speed[a].has_value();
    // Past the line above, both speeds are present or both are missing, so testing one covers
    // both; the dates below follow the same pattern.
    if (speed[a] && *speed[a] != *speed[b]) return *speed[a] > *speed[b];
    if (date[a].has_value() != date[b].has_value()) return date[a].has_value();
    return date[a] && *date[a] > *date[b];
  });
  std::vector<RaceLogRow> sorted;
  sorted.reserve(n);
  // Each index occurs once in order, so no row is moved from twice.
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  return sorted;
}

std::vector<QStringList> CurrentRankingRows() {
  struct Row {
    double average;
    QStringList cells;
  };
  std::vector<Row> rows;
  for (size_t i = gRanking.size(); i-- > 1;) {  // each inserted at the top
    const RankingEntryRecord& e = gRanking[i];
    // The cast keeps the fraction: 7 points in 2 races average 3.5, not 3. An entry without races
    // counts as 0.
    const double average = e.iRaces != 0 ? static_cast<double>(e.iPoints) / e.iRaces : 0.0;
    rows.push_back(
        {average,
         {QString(), e.sDriverName, QString::number(e.iPoints), QString::number(e.iWins),
          QString::number(e.iRaces),
          IsNoLap(e.dFastestLap) ? QString() : SecondsText(e.dFastestLap)}});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.average > b.average; });
  std::vector<QStringList> out;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Numbered after the sort, so equal averages get successive positions rather than a shared
    // one.
    rows[i].cells[0] = QString::number(i + 1);
    out.push_back(rows[i].cells);
  }
  return out;
}

std::vector<QStringList> CurrentPointsRows(int iLaneCount) {
  // Keeps the lane index inside the arrays of kMaxLanes + 1 elements, whose element 0 is not a
  // lane.
  const int lanes = std::clamp<int>(iLaneCount, 0, kMaxLanes);
  std::vector<std::pair<int, QStringList>> rows;
  // Runs from the last row down to 1 and skips row 0, which holds just the points per place; a
  // table of 4 rows is visited as 3, 2, 1.
  for (size_t r = gPointsTable.size(); r-- > 1;) {
    const PointsTableRecord& p = gPointsTable[r];
    QStringList cells;
    for (int l = 1; l <= lanes; ++l) {
      cells << p.aLineupNames[l] << QString::number(p.aLanePoints[l])
            << QString::number(p.aLaneWins[l]);
    }
    // The sort key is lane 1's wins alone; with no lanes all keys are 0 and the later row stays
    // first.
    rows.emplace_back(lanes >= 1 ? p.aLaneWins[1] : 0, cells);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<QStringList> out;
  for (auto& r : rows) out.push_back(std::move(r.second));
  return out;
}

std::vector<QStringList> OverallRankingRows(const std::vector<OverallRankingRow>& ranking) {
  std::vector<QStringList> out;
  for (const OverallRankingRow& r : ranking) {
    // Order and positions are taken as handed in; nothing is sorted or renumbered here.
    out.push_back({QString::number(r.iPosition), r.sDriverName, QString::number(r.iPoints),
                   QString::number(r.iWins), QString::number(r.iRaces)});
  }
  return out;
}

std::vector<QStringList> OverallPointsRows(const std::vector<OverallPointsRow>& table,
                                           int iLaneCount) {
  const int lanes = std::clamp<int>(iLaneCount, 0, kMaxLanes);
  std::vector<QStringList> out;
  for (const OverallPointsRow& r : table) {
    QStringList cells;
    for (int l = 1; l <= lanes; ++l)
      cells << r.aNames[l] << QString::number(r.aPoints[l]) << QString::number(r.aWins[l]);
    out.push_back(cells);
  }
  return out;
}

QString TrackRecordText() {
  const SettingsRecord& s = Live();
  // The holder's name decides whether there is a record, not the time.
  if (s.sTrackRecordHolder.isEmpty()) return QString();
  return QStringLiteral("Rekord: ") + LapText(s.dTrackRecord, s.sTimeFormat) +
         QStringLiteral(" von ") + s.sTrackRecordHolder;
}

ResultsKey ResultsKeyAction(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Other modifiers, such as the keypad flag, do not block a key.
  if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
    return ResultsKey::None;
  switch (qtKey) {
    case Qt::Key_F1: return ResultsKey::Page0;
    case Qt::Key_F2: return ResultsKey::Page1;
    case Qt::Key_F3: return ResultsKey::Page2;
    case Qt::Key_F7: return ResultsKey::ResetRecord;
    case Qt::Key_F8: return ResultsKey::Delete;
    case Qt::Key_F9: return ResultsKey::Copy;
    case Qt::Key_F10: return ResultsKey::Close;
    default: return ResultsKey::None;
  }
}

QString DeleteQuestion(int page, bool rowMarked) {
  // A mark in the records list counts only while page 2 is showing, since the other pages have no
  // row deletion.
  return page == 2 && rowMarked ? QStringLiteral("Makierte Zeilen wirklich löschen?")
                                : QStringLiteral("Wirklich alle Daten löschen?");
}

QString RecordsBackupName(const QString& fileName, const QDateTime& now) {
  const qint64 day = QDate(1899, 12, 30).daysTo(now.date());
  // Rounded to whole seconds and appended without padding: 07:20:05 gives 26405. The last half
  // second of a day can give 86400, still with that day's number.
  const auto seconds =
      static_cast<qint64>(basic::RoundHalfEven(now.time().msecsSinceStartOfDay() / 1000.0));
  return fileName + QString::number(day) + QString::number(seconds);
}

QByteArray WithoutMarkedLines(const QByteArray& file, const std::vector<DeleteKeyRecord>& keys) {
  QByteArray out;
  out.reserve(file.size());
  const qsizetype n = file.size();
  qsizetype start = 0;
  while (start < n) {
    qsizetype end = start;
    while (end < n && file[end] != '\r' && file[end] != '\n') ++end;
    // CR LF, a lone CR and a lone LF each end one line, so next lands on the first byte of the
    // following line, or on n at the end of the file.
    qsizetype next = end;
    if (next < n && file[next] == '\r') ++next;
    if (next < n && file[next] == '\n' && (next == end || file[next - 1] == '\r')) ++next;

    // Decoded for the comparison only; what is kept is copied from the raw bytes.
    const RaceLogRow row = SplitRaceLogLine(cp1252::Decode(file.mid(start, end - start)));
    bool drop = false;
    if (const auto date = ParseRaceDate(row.col[RaceLogRow::kDate])) {
      for (const DeleteKeyRecord& k : keys) {
        // Name and time must both match exactly, so other drivers of the same race stay, while
        // repeated lines of this driver and time all go.
        if (row.col[RaceLogRow::kName] == k.sDriverName && *date == k.dtRaceDate) {
          drop = true;
          break;
        }
      }
    }
    // The slice reaches to next, so it takes the line's own ending along; a last line without one
    // gets none added.
    if (!drop) out += file.mid(start, next - start);
    start = next;
  }
  return out;
}
