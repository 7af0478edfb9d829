#pragma once
// The decisions of the records results window that need no widget: the records list rows as
// shown, the current ranking and points table, the grids' header texts, the window's keys,
// the delete question and the records file's rewrite after a row deletion.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <qnamespace.h>
#include <optional>
#include <vector>

#include "core/prompt.h"
#include "records/overall.h"

// Header texts, columns separated by "|".
inline const QString kRecordsListHeader = QStringLiteral(
    "ø km/h| Name  | Zeit [sec.]| Runden | schnellste Runde [sec.] | Strecke 1:1 [m]| "
    "Spur|Auto|Platz|Datum|Modus      ");
inline const QString kCurrentRankingHeader =
    QStringLiteral("Rang|Name |Punkte|Siege|Rennen|schnellste Runde [sec.]");
inline const QString kOverallRankingHeader = QStringLiteral("Rang| Name |Punkte|Siege|Rennen");

// The points tables' header for any lane count: "Spur1  |Punkte|Siege|Spur2  |..." or, when
// cars are told apart by ID, "AutoID 1|Punkte|Siege|...".
QString PointsTableHeader(int lanes, bool bCarIds);
// Cars are told apart by ID: light-barrier mode above 0 or the USB box in mode 1, 2 or 3.
bool CarIdMode();

// Column 10 as the list shows it: "Rundenrennen" or "Zeitrennen", " Bestzeit" appended when
// places went by best lap ("00", "01", "10", "11"; "1" alone is a time race).
QString RaceModeText(const QString& field);

// One line of the records file as the list shows it: the speed at scale 1:1 in column 0
// ("?" when the total time is 0 or no number), both times formatted with sTimeFormat, a date
// in the place column copied to the date column, "0" for an empty place, the mode as text.
// sortSpeed receives the speed (empty for "?").
RaceLogRow RecordsListRow(const RaceLogRow& line, std::optional<double>* sortSpeed = nullptr);

// The records list: every line reworked, then fastest first; lines without a speed last.
// Equal speeds: the newer race first, then the later line of the file.
std::vector<RaceLogRow> RecordsList(const std::vector<RaceLogRow>& lines);

// The rows of the current ranking (position, name, points, wins, races, fastest lap), by
// average points per race, highest first; equal averages keep the later driver first.
std::vector<QStringList> CurrentRankingRows();
// The rows of the current points table (name, points, wins per lane), by the first lane's wins,
// highest first.
std::vector<QStringList> CurrentPointsRows(int iLaneCount);
// Rows of the overall tables as the grids show them.
std::vector<QStringList> OverallRankingRows(const std::vector<OverallRankingRow>& ranking);
std::vector<QStringList> OverallPointsRows(const std::vector<OverallPointsRow>& table,
                                           int iLaneCount);

// "Rekord: 7,123 von Fahrer1", or "" while the record has no holder.
QString TrackRecordText();

// What a key does in the window: only without Shift, Ctrl and Alt.
enum class ResultsKey { None, Page0, Page1, Page2, ResetRecord, Delete, Copy, Close };
ResultsKey ResultsKeyAction(int qtKey, Qt::KeyboardModifiers modifiers);

// The delete question, by page and whether a data row of the records list is marked.
QString DeleteQuestion(int page, bool rowMarked);
// The question before the track record is reset.
inline const QString kResetRecordQuestion = QStringLiteral("Streckenrekord wirklich löschen?");
// Both questions destroy results with "Ja": Return answers "Nein".
constexpr int kDeleteQuestionStyle = vb::YesNo | vb::Question | vb::DefaultButton2;

// The records file's name after "delete all": its own name, the day number (days since
// 30.12.1899) and the seconds since midnight ("talmeko.lst4636926405").
QString RecordsBackupName(const QString& fileName, const QDateTime& now);

// One marked row: the lines of this driver in this race go.
struct DeleteKeyRecord {
  QString sDriverName;
  QDateTime dtRaceDate;
};

// The records file without the lines of the marked races: every other line byte for byte,
// with its own line end, in its order. Lines whose date field is no date are kept.
QByteArray WithoutMarkedLines(const QByteArray& file, const std::vector<DeleteKeyRecord>& keys);
