#pragma once
// The records file: one line per driver and race, appended at the end of every saved normal
// race or group-race run. Eleven TAB-separated fields, CR LF, Windows-1252:
//   (empty) name total laps best-lap track-metres lane car place date mode-code
#include <QDateTime>
#include <QString>
#include <cstdint>

// The program's short date (the locale's own short date is not what files are written with).
inline const QString kShortDateFormat = QStringLiteral("dd.MM.yyyy");
// The long time.
inline const QString kLongTimeFormat = QStringLiteral("HH:mm:ss");

// A short-date format as "dd", "mm" and "yyyy" notation, taken from how 1 June 2000 looks in
// it: "dd.MM.yyyy" gives "dd.mm.yyyy", "d.M.yy" gives "d.m.yy", "M/d/yyyy" gives "m/d/yyyy".
QString ShortDatePattern(const QString& shortDateFormat = kShortDateFormat);

// The date field: "dd.MM.yyyy HH:mm:ss" under the German short date; otherwise the short date,
// a blank and the long time, the time left out at exactly midnight.
QString RaceDateText(const QDateTime& dt, const QString& shortDateFormat = kShortDateFormat);

// A best lap that is no lap: the engine's value for a lane without a timed lap (1E+33), the
// ranking's start value (1E+34) and anything above, also as older records files hold it.
// Files and screens show such a best lap as empty.
bool IsNoLap(double seconds);

// A driver or car name as a field: TAB, CR and LF become blanks, so the fields never shift.
QString RaceLogField(const QString& text);

// The line of one lane without its CR LF. Applies the blank-name rule: a lane whose driver name
// is only blanks is renamed "Fahrer<lane>" in its lane record. Empty for a lane outside 1..8.
QString RaceLogLine(int16_t iLane, int16_t iPlace, int16_t iRaceKind);

// Appends the lane's line to sFolder/sFile (created when missing). The file is only ever
// appended to; a last line without its CR LF gets one first. A line that cannot be written (a
// full disk) is kept and goes first at the next append, at the user's "Wiederholen" or at the
// close; the user hears of it once per race, and the error log gets a line ("AppendRaceLog").
void AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane, int16_t iPlace,
                   int16_t iRaceKind);

// Records lines kept because they could not be written yet.
int UnwrittenRaceLogLines();
// Forgets them (a test's fresh start).
void ForgetUnwrittenRaceLog();
