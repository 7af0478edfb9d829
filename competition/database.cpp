/*
 * Keeps the competition classes in a SQLite file and reads them back into gClasses. A save, a load
 * or a query about a stored class first calls OpenCompetitionDb, which reopens the file under one
 * named connection; the statements then go through Run, which throws DbFailure when one fails.
 * DB_SaveRace writes one class in a single transaction, so a failure leaves the stored data as it
 * was. DB_LoadRace replaces the classes the file describes, checks the values it reads and
 * collects in gReport what it could not take. The functions below them ask the user, in an order
 * that saves changes before a load overwrites them.
 */
#include "competition/database.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

#include "competition/data.h"
#include "competition/heatengine.h"
#include "competition/lineup.h"
#include "competition/participants.h"
#include "competition/raceconfig.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/msgbox2.h"
#include "core/paths.h"
#include "core/settings.h"
#include "race/lanes.h"

const char* const gDbConnection = "talmeko_competition";
// The class number %1 stands in two places and is filled in both by the one argument. The other
// four are the stored title and the counts read from the file, not those of the class in memory.
const char* const kReplaceStoredQuestion =
    "In den gespeicherten Renndaten steht schon die Klasse %1 \"%2\" mit %3 Fahrern und %4 "
    "Rennen, davon %5 gefahren.\nSoll sie durch die aktuelle Klasse %1 ersetzt werden?\nBei "
    ">Nein< bleibt die gespeicherte Klasse erhalten.";

namespace {
// Asked before each statement in Run and once more before the commit in DB_SaveRace. An answer of
// false is thrown as a DbFailure and so takes the same path as a real database error; an empty
// function asks nothing.
std::function<bool()> gHook;

// ID is the class number in Description, Driver and Race, while IDR stands for one lane of one
// heat and ties its laps in Rounds to it. No foreign keys are declared, so the code that deletes
// Race rows must remove their Rounds itself. SQLite does not enforce the declared column types,
// which is why the readers below check the values.
const char* const kCreate[] = {
    "Create Table TK ([ID] Decimal(6)) ",
    "create table Description (ID integer not null, sTitel varchar not null, sDate varchar, Info "
    "varchar, "
    "iModus integer, Status integer, iRacemodus integer, RaceLength integer, constraint pk_Desc "
    "primary key (ID))",
    "create table Driver (ID integer not null, DrvIndex integer not null, Name varchar, IDNumName "
    "varchar, "
    "constraint pk_Driver primary key (ID, DrvIndex))",
    "create table Race (IDR integer not null, ID integer not null, iRace integer not null, "
    "DrvIndex integer not "
    "null, iRounds integer, TTime float, BTime float, iPosition integer, Track_ID integer, "
    "constraint pk_Race "
    "primary key (IDR))",
    "create table Rounds (IDR integer not null, Round integer not null, RTime float, constraint "
    "pk_Rounds primary "
    "key (IDR,Round))",
    "create table DBVersion (iVersion integer , Info varchar, sDate varchar  )",
};
// The tables a non-empty file must have to be accepted. TK is created too but not asked for, and
// TakenRounds is left out because a file may well lack it.
const QStringList kTables = {"Description", "Driver", "Race", "Rounds", "DBVersion"};
// The laps of a heat that did not count. A table of its own, made at the first save that
// needs it: a file without it is read as before (no such laps), and a program that does not
// know it reads the others as they are.
const char* const kTakenTable = "TakenRounds";
// Seq is part of the key because several laps can share the same AfterRound; it also keeps their
// order.
const char* const kCreateTaken =
    "create table if not exists TakenRounds (IDR integer not null, Seq integer not null, "
    "AfterRound integer, RTime float, Reason integer, constraint pk_TakenRounds primary key "
    "(IDR, Seq))";

// The false keeps Qt from opening the connection by itself, so OpenCompetitionDb must have
// succeeded before this is used.
QSqlDatabase Db() { return QSqlDatabase::database(QString::fromLatin1(gDbConnection), false); }

// A statement that failed: what and why.
struct DbFailure {
  QString text;
};

// Values are bound by position, in the order of the question marks. The hook is asked before
// anything is prepared, so a refused statement has no effect. The query comes back standing before
// its first row: a caller needs next() before it reads a value.
QSqlQuery Run(const QString& sql, const QVariantList& values = {}) {
  QSqlQuery q(Db());
  if (gHook && !gHook()) throw DbFailure{QStringLiteral("Abbruch vor: ") + sql};
  if (!q.prepare(sql)) throw DbFailure{q.lastError().text()};
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) throw DbFailure{q.lastError().text()};
  return q;
}

// A file that starts as SQLite files do.
bool LooksLikeSqlite(const QString& path) {
  // The signature is 16 bytes long including its closing zero byte, hence the explicit length. A
  // file shorter than that yields fewer bytes and compares unequal.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

void LogDb(const QString& where, const QString& what, bool box) {
  WriteLogFile(where + QStringLiteral(" : ") + what, err::kDeviceIO, box);
}

// Numbers read from the file; nullopt for a missing or non-numeric value.
std::optional<qint64> Int(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toString().trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}
// Infinity and NaN are refused as well: one of them in a lap would spoil each sum and comparison
// made with it.
std::optional<double> Real(const QVariant& v) {
  if (v.isNull()) return std::nullopt;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}
// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would turn it negative.
int16_t Short(qint64 v) {
  return static_cast<int16_t>(std::clamp<qint64>(v, std::numeric_limits<int16_t>::min(),
                                                 std::numeric_limits<int16_t>::max()));
}

// What a load could not take, one line each: one line in the log per load, and all of them
// told to the user once the load is done.
struct LoadReport {
  QStringList lines;
  // The list is still empty at the first line only, and that is what limits the log to one entry
  // per load.
  void add(const QString& line) {
    if (lines.isEmpty())
      LogDb(QStringLiteral("DB_LoadRace"),
            QStringLiteral("ungültige Werte nicht übernommen (") + line + QLatin1Char(')'), false);
    lines << line;
  }
};
// Points to a local of DB_LoadRace while that runs and is null otherwise. The row readers can
// therefore be used outside a load, as StoredClasses does, without reporting anything. It must be
// cleared before the report goes out of scope.
LoadReport* gReport = nullptr;

// An empty text is a text, not a missing value.
QString Text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }
// A row of the table that cannot be placed anywhere.
void Skip(const QString& table) {
  if (gReport)
    gReport->add(QStringLiteral("eine Zeile der Tabelle %1 ist nicht lesbar und fehlt").arg(table));
}
// For a value that could not be read although its row has a place; Skip is for the whole row.
void NotTaken(const QString& line) {
  if (gReport) gReport->add(line);
}

void ForeignNotice(const QString& where) {
  LogDb(where, QStringLiteral("fremde Datei ") + CompetitionDbFile(), false);
  MsgBox2(QStringLiteral("Die Datei ist keine Renndaten-Datei dieses Programms und wird nicht "
                         "verändert!\nDatei: ") +
              CompetitionDbFile(),
          16, QString());
}

// A save that failed (a full disk): the class stays in memory with its changes, so the
// competition's end and the program's close still ask to save it.
void UnsavedNotice(int iClass) {
  // Qt keeps override cursors on a stack, so the arrow covers a busy pointer set by the caller and
  // the restore brings that one back.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  MsgBox2(WriteFailureText(QStringLiteral("Die Wettkampfdaten der Klasse ") +
                               QString::number(iClass),
                           CompetitionDbFile()) +
              QStringLiteral("\nDie gespeicherten Renndaten bleiben, wie sie waren.\nEs geht "
                             "nichts verloren: die Daten bleiben im Programm. Bitte Platz "
                             "schaffen und noch einmal speichern."),
          16, QString());
  QApplication::restoreOverrideCursor();
}

// A file this run began and could not finish goes again, journal and all: nothing of a save
// that failed stays behind to be taken for saved data.
void RemoveUnfinishedDb(const QString& path) {
  // The connection is closed first so that it no longer holds the files. The empty suffix stands
  // for the database itself; the others are the names SQLite gives its side files.
  CloseCompetitionDb();
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    QFile::remove(path + QString::fromLatin1(suffix));
}

// Holds the busy pointer for a scope and gives it back on each way out, early returns and
// exceptions included. Notices shown meanwhile may push and pop their own pointer on top.
struct BusyPointer {
  BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
  ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

void SetDbStatementHook(std::function<bool()> hook) { gHook = std::move(hook); }

// Put together anew at each call, so a changed data folder counts from the next opening on.
QString CompetitionDbFile() {
  return JoinPath(Live().sDataFolder, ProgramFileName() + QStringLiteral(".db"));
}

// Does nothing when there is no such connection, so it may be called at any time, also twice.
void CloseCompetitionDb() {
  const QString name = QString::fromLatin1(gDbConnection);
  if (!QSqlDatabase::contains(name)) return;
  {
    // The inner block ends the local handle before removeDatabase, which expects that no
    // QSqlDatabase object still uses the connection.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isOpen()) db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

// Starts from a closed connection and leaves it open only with Ok. Foreign means a non-empty file
// that lacks the SQLite signature or one of kTables; Failed means a database error. A missing or
// empty file is given its tables here, so merely opening can create the file: callers that must
// not do so check for its existence first.
DbState OpenCompetitionDb() {
  CloseCompetitionDb();
  const QString path = CompetitionDbFile();
  const QFileInfo fi(path);
  const bool existed = fi.exists();
  // A file of 0 bytes is a valid empty database to SQLite, so it gets its tables like a new one
  // instead of being turned away as foreign.
  const bool fresh = !existed || fi.size() == 0;
  // Checked before SQLite gets the path, so a file of another kind is only read.
  if (!fresh && !LooksLikeSqlite(path)) return DbState::Foreign;
  QSqlDatabase db =
      QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(gDbConnection));
  db.setDatabaseName(path);
  if (!db.open()) {
    LogDb(QStringLiteral("OpenCompetitionDb"), db.lastError().text(), false);
    // Only a file that was not there before is removed; an empty one that already existed stays.
    if (!existed) RemoveUnfinishedDb(path);
    return DbState::Failed;
  }
  if (!fresh) {
    // SQLite ignores case in table names, and so does this comparison.
    const QStringList have = db.tables();
    for (const QString& t : kTables) {
      if (!have.contains(t, Qt::CaseInsensitive)) {
        CloseCompetitionDb();
        return DbState::Foreign;
      }
    }
    return DbState::Ok;
  }
  try {
    // SQLite can roll back table creation too. The tables and the version row appear together or
    // not at all, and the table check of a later opening never meets half a set.
    db.transaction();
    for (const char* sql : kCreate) Run(QString::fromLatin1(sql));
    Run(QStringLiteral("insert into DBVersion (iVersion, Info, sDate) values (?, ?, ?)"),
        {1, QStringLiteral("Zero Version"),
         QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))});
    if (!db.commit()) throw DbFailure{db.lastError().text()};
  } catch (const DbFailure& f) {
    db.rollback();
    LogDb(QStringLiteral("OpenCompetitionDb"), f.text, false);
    if (existed)
      CloseCompetitionDb();
    else
      RemoveUnfinishedDb(path);
    return DbState::Failed;
  }
  return DbState::Ok;
}

namespace {
// The slot's laps that did not count replace what the table held for its row.
void SaveTakenLaps(qint64 idr, const std::vector<TakenLap>& laps, bool* tableMade) {
  // The flag belongs to the caller and is shared by the lanes of one save, so the table is created
  // at most once there.
  if (!*tableMade) {
    Run(QString::fromLatin1(kCreateTaken));
    *tableMade = true;
  }
  // Deleting first makes a shorter list right as well: with three laps stored and one left, only
  // Seq 1 remains. An empty list just clears the row's laps.
  Run(QStringLiteral("delete from TakenRounds where IDR = ?"), {idr});
  int seq = 0;
  for (const TakenLap& t : laps)
    Run(QStringLiteral(
            "insert into TakenRounds (IDR, Seq, AfterRound, RTime, Reason) values (?, ?, ?, ?, ?)"),
        {idr, ++seq, t.iAfter, t.dTime, static_cast<int>(t.kind)});
}

// Needs the table to exist; DB_LoadRace checks that once before it calls this. Order by Seq brings
// the laps back in the order they were saved.
std::vector<TakenLap> LoadTakenLaps(qint64 iIdr) {
  std::vector<TakenLap> out;
  QSqlQuery q = Run(QStringLiteral(
                        "select AfterRound, RTime, Reason from TakenRounds where IDR = ? order by Seq"),
                    {iIdr});
  while (q.next()) {
    const auto after = Int(q.value(0));
    const auto t = Real(q.value(1));
    const auto reason = Int(q.value(2));
    // The ranges are tested before the casts below, so no number wraps in the 16-bit field and no
    // LapKind outside Penalty to TyresBurst arises. A row that fails is left out and reported, the
    // others stay.
    if (!after || !t || !reason || *after < 0 || *after > 32767 ||
        *reason < static_cast<int>(LapKind::Penalty) ||
        *reason > static_cast<int>(LapKind::TyresBurst)) {
      Skip(QStringLiteral("TakenRounds"));
      continue;
    }
    out.push_back(TakenLap{static_cast<int16_t>(*after), *t, static_cast<LapKind>(*reason)});
  }
  return out;
}
}  // namespace

// False means the class was not written; kept then tells the user's choice to keep the stored
// class from a failure. Callers that treat such a choice as settled pass kept and accept either
// result.
bool DB_SaveRace(int iGNr, bool* kept) {
  if (kept) *kept = false;
  CompetitionClassRecord* c = ClassAt(iGNr);
  if (!c || iGNr < 1) return false;
  // The first save makes the file: when it fails, the file goes with it.
  const QString path = CompetitionDbFile();
  // Must be asked before the opening, which creates the file. It later decides whether a failed
  // save closes the file or removes it.
  const bool existed = QFileInfo::exists(path);
  const DbState state = OpenCompetitionDb();
  if (state == DbState::Foreign) {
    ForeignNotice(QStringLiteral("DB_SaveRace"));
    return false;
  }
  if (state != DbState::Ok) {
    WriteLogFile(QStringLiteral("DB_SaveRace"), err::kDeviceIO, false);
    UnsavedNotice(iGNr);
    return false;
  }
  QSqlDatabase db = Db();
  // The lane count in force now decides how many lanes are written, and stored lanes beyond it are
  // deleted further down.
  const int L = LaneCount();
  try {
    // Another evening's class, never loaded into this run, goes only when the user says so.
    if (!ClassStoredStateKnown(iGNr)) {
      // The question comes up only when the file really has this class; without a Description row
      // the save goes on at once.
      QSqlQuery d = Run(QStringLiteral("select sTitel from Description where ID = ?"), {iGNr});
      if (d.next()) {
        const QString title = d.value(0).toString();
        QSqlQuery n = Run(QStringLiteral("select count(*) from Driver where ID = ?"), {iGNr});
        const qint64 drivers = n.next() ? n.value(0).toLongLong() : 0;
        // Race has one row per lane, so distinct heat numbers are counted. The case gives null for
        // a lane without laps, and count passes over nulls. Two heats of four lanes, only the
        // first with laps, give 8 rows but 2 stored and 1 driven.
        QSqlQuery r = Run(QStringLiteral("select count(distinct iRace), count(distinct case when "
                                         "iRounds > 0 then iRace end) from Race where ID = ?"),
                          {iGNr});
        qint64 stored = 0, driven = 0;
        if (r.next()) {
          stored = r.value(0).toLongLong();
          driven = r.value(1).toLongLong();
        }
        // One pass, so that a title holding "%3" stays as it is.
        const QString q = QString::fromUtf8(kReplaceStoredQuestion)
                              .arg(QString::number(iGNr), title, QString::number(drivers),
                                   QString::number(stored), QString::number(driven));
        // The question waits for the user: the pointer is no busy one meanwhile.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        // A reflex Return keeps the stored class.
        const int a = MsgBox2(q, 36 | vb::DefaultButton2, QString());
        QApplication::restoreOverrideCursor();
        // Anything but a clear yes keeps the stored class. No transaction has begun yet, so there
        // is nothing to undo.
        if (a != mb2::kYes) {
          if (kept) *kept = true;
          return false;
        }
      }
    }

    // Begun after the question, so that no transaction stays open while the user thinks. From here
    // to the commit, an error undoes the whole save.
    if (!db.transaction()) throw DbFailure{db.lastError().text()};
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // One list serves both statements below: the class number stands last because it closes the
    // update's where and the insert's column list alike. Keep the three in step. Text turns a null
    // title into an empty one, since a null would be bound as NULL and sTitel does not allow that.
    const QVariantList desc = {
        Text(c->sTitle), now, Text(c->sTitle), c->iDistributionKind, 0, Live().iRaceType, 0, iGNr};
    if (Run(QStringLiteral("select ID from Description where ID = ?"), {iGNr}).next())
      Run(QStringLiteral(
              "update Description set sTitel = ?, sDate = ?, Info = ?, iModus = ?, Status = ?, "
              "iRacemodus = ?, RaceLength = ? where ID = ?"),
          desc);
    else
      Run(QStringLiteral("insert into Description (sTitel, sDate, Info, iModus, Status, "
                         "iRacemodus, RaceLength, ID) "
                         "values (?, ?, ?, ?, ?, ?, ?, ?)"),
          desc);

    EnsureDrivers(*c, c->iDriverCount);
    for (int d = 1; d <= c->iDriverCount; ++d) {
      const CompetitionDriverRecord& r = c->aDrivers[static_cast<size_t>(d)];
      const QString id = QString::number(r.lDriverIdNum);
      // A row whose participant number is unchanged only gets its name renewed; otherwise the row
      // is replaced. The delete must come first, because ID and DrvIndex form the key and the
      // insert would collide with the old row.
      QSqlQuery q = Run(
          QStringLiteral("select IDNumName from Driver where ID = ? and DrvIndex = ?"), {iGNr, d});
      if (q.next() && q.value(0).toString() == id) {
        Run(QStringLiteral("update Driver set Name = ? where ID = ? and DrvIndex = ?"),
            {Text(r.sDriverName), iGNr, d});
      } else {
        Run(QStringLiteral("delete from Driver where ID = ? and DrvIndex = ?"), {iGNr, d});
        Run(QStringLiteral(
                "insert into Driver (ID, DrvIndex, Name, IDNumName) values (?, ?, ?, ?)"),
            {iGNr, d, Text(r.sDriverName), id});
      }
    }
    // Drops participants the class no longer has: with 8 stored and 5 left, rows 6 to 8 go. With
    // no participants, the class's rows all go.
    Run(QStringLiteral("delete from Driver where ID = ? and (DrvIndex < 1 or DrvIndex > ?)"),
        {iGNr, c->iDriverCount});

    // Without the table, lanes that have no such laps leave it unmade. Once it exists, lanes with
    // an empty list are saved too, since older entries have to be cleared.
    bool takenTable = db.tables().contains(QString::fromLatin1(kTakenTable), Qt::CaseInsensitive);
    EnsureHeats(*c, c->iHeatCount);
    for (int h = 1; h <= c->iHeatCount; ++h) {
      for (int t = 1; t <= L; ++t) {
        const HeatLaneRecord& s = c->aHeats[static_cast<size_t>(h)].aLanes[static_cast<size_t>(t)];
        const QVariantList values = {s.iDriver, s.iLaps, s.dTotalTime, s.dBestLap, s.iPlace};
        // The table does not prevent two rows for the same heat and lane. The one with the
        // smallest IDR is kept and updated, the others are removed.
        QSqlQuery q = Run(
            QStringLiteral(
                "select IDR from Race where ID = ? and iRace = ? and Track_ID = ? order by IDR"),
            {iGNr, h, t});
        qint64 idr = 0;
        if (q.next()) {
          idr = q.value(0).toLongLong();
          // The laps go before their Race rows, because the subquery finds them through Race.
          Run(QStringLiteral("delete from Rounds where IDR in (select IDR from Race where ID = ? "
                             "and iRace = ? and "
                             "Track_ID = ? and IDR <> ?)"),
              {iGNr, h, t, idr});
          Run(QStringLiteral(
                  "delete from Race where ID = ? and iRace = ? and Track_ID = ? and IDR <> ?"),
              {iGNr, h, t, idr});
          Run(QStringLiteral(
                  "update Race set DrvIndex = ?, iRounds = ?, TTime = ?, BTime = ?, iPosition = ? "
                  "where IDR = ?"),
              values + QVariantList{idr});
        } else {
          // IDR is unique across the classes, not within one, hence the maximum over the whole
          // table. An empty table gives 1, and rows inserted earlier in this transaction already
          // count.
          QSqlQuery m = Run(QStringLiteral("select coalesce(max(IDR), 0) + 1 from Race"));
          idr = m.next() ? m.value(0).toLongLong() : 1;
          Run(QStringLiteral("insert into Race (DrvIndex, iRounds, TTime, BTime, iPosition, IDR, "
                             "ID, iRace, Track_ID) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              values + QVariantList{idr, iGNr, h, t});
        }
        // Index 0 of the lap times is not a lap, so a vector of 6 holds 5 laps. An empty vector
        // gives -1: the loop does not run and the delete below limits it to 0.
        const int laps = s.aLapTimes ? static_cast<int>(s.aLapTimes->size()) - 1 : 0;
        for (int i = 1; i <= laps; ++i) {
          const double v = (*s.aLapTimes)[static_cast<size_t>(i)];
          if (Run(QStringLiteral("select RTime from Rounds where IDR = ? and Round = ?"), {idr, i})
                  .next())
            Run(QStringLiteral("update Rounds set RTime = ? where IDR = ? and Round = ?"),
                {v, idr, i});
          else
            Run(QStringLiteral("insert into Rounds (IDR, Round, RTime) values (?, ?, ?)"),
                {idr, i, v});
        }
        // Laps left from an earlier, longer result go: with 10 stored and 7 now, rounds 8 to 10
        // are deleted, and without laps the lane's rounds all go.
        Run(QStringLiteral("delete from Rounds where IDR = ? and (Round < 1 or Round > ?)"),
            {idr, std::max(laps, 0)});
        if (!s.aTakenLaps.empty() || takenTable)
          SaveTakenLaps(idr, s.aTakenLaps, &takenTable);
      }
    }
    // Heats and lanes the class no longer has.
    const QString gone =
        QStringLiteral("ID = ? and (iRace < 1 or iRace > ? or Track_ID < 1 or Track_ID > ?)");
    // Again laps before lanes, as the subquery needs the Race rows. With 6 heats and 4 lanes this
    // takes away heat 7 as well as lane 5 of heat 2.
    Run(QStringLiteral("delete from Rounds where IDR in (select IDR from Race where ") + gone +
            QLatin1Char(')'),
        {iGNr, c->iHeatCount, L});
    Run(QStringLiteral("delete from Race where ") + gone, {iGNr, c->iHeatCount, L});
    // Comes after the Race rows are gone, so that it also catches the laps of lanes and duplicate
    // rows deleted above.
    if (takenTable)
      Run(QStringLiteral("delete from TakenRounds where IDR not in (select IDR from Race)"));
    // The last point at which the save can be stopped: the statements have run, but the file still
    // counts as unchanged.
    if (gHook && !gHook()) throw DbFailure{QStringLiteral("Abbruch vor dem Abschluss")};
    if (!db.commit()) throw DbFailure{db.lastError().text()};
  } catch (const DbFailure& f) {
    // Brings back what the file held before the transaction. Only then is the file closed or, if
    // this save created it, removed.
    db.rollback();
    LogDb(QStringLiteral("DB_SaveRace"), f.text, false);
    if (existed)
      CloseCompetitionDb();
    else
      RemoveUnfinishedDb(path);
    UnsavedNotice(iGNr);
    return false;
  }
  // Only after the commit, so a class whose save failed keeps its unsaved mark.
  MarkClassSaved(iGNr);
  return true;
}

// Sorted by class number: slot 2 is class 2, slot 0 stays empty, and an empty slot means the class
// is not stored. Like the other row readers it needs an open connection and lets DbFailure pass to
// the caller.
std::array<std::optional<DescriptionRow>, 11> LoadDescriptions() {
  std::array<std::optional<DescriptionRow>, 11> out;
  QSqlQuery q = Run(
      QStringLiteral("select ID, sTitel, sDate, Info, iModus, Status, iRacemodus, RaceLength from "
                     "Description order by ID desc"));
  while (q.next()) {
    const auto id = Int(q.value(0));
    const auto kind = Int(q.value(4));
    // Without a usable number or kind the row is dropped, and with it the class: DB_LoadRace reads
    // participants and heats only for classes found here.
    if (!id || *id < 1 || *id > kMaxClass || !kind) {
      Skip(QStringLiteral("Description"));
      continue;
    }
    DescriptionRow r;
    r.id = static_cast<int>(*id);
    r.sTitel = q.value(1).toString();
    r.sDate = q.value(2).toString();
    r.Info = q.value(3).toString();
    // Kept within 16 bits because the load casts it to int16_t.
    r.iModus = static_cast<int>(std::clamp<qint64>(*kind, -32768, 32767));
    // These three do not decide whether a class can be loaded, so an unreadable value becomes 0
    // without a report.
    r.Status = static_cast<int>(Int(q.value(5)).value_or(0));
    r.iRacemodus = static_cast<int>(Int(q.value(6)).value_or(0));
    r.RaceLength = static_cast<int>(Int(q.value(7)).value_or(0));
    out[static_cast<size_t>(r.id)] = r;
  }
  return out;
}

std::vector<DriverRow> LoadDriverRows(int iId) {
  std::vector<DriverRow> out;
  QSqlQuery q = Run(
      QStringLiteral("select DrvIndex, Name, IDNumName from Driver where ID = ? order by DrvIndex"),
      {iId});
  while (q.next()) {
    const auto index = Int(q.value(0));
    if (!index) {
      Skip(QStringLiteral("Driver"));
      continue;
    }
    DriverRow r;
    // Limited before the cast to int, or 4294967297 would wrap to 1 and take the first
    // participant's place. Limited, it stays a large number that the range check of the load can
    // refuse.
    r.DrvIndex = static_cast<int>(std::clamp<qint64>(*index, -1, 1000000));
    r.Name = q.value(1).toString();
    const auto id = Int(q.value(2));
    // The column is text. An unreadable, non-positive or too large number becomes 0; the
    // participant stays in the list with the name.
    r.IDNumName =
        id && *id > 0 && *id <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(*id) : 0;
    out.push_back(r);
  }
  return out;
}

// The sign plays no part: -5 fits, 2E+9 does not. Used for totals and single laps, but not for the
// best lap, whose 1E+33 for a lane without laps would be refused.
bool StoredTimeFits(double seconds) {
  // Far beyond any race (31 years), yet small enough that sums of laps stay numbers.
  return std::isfinite(seconds) && std::abs(seconds) <= 1E+9;
}

// Returns the rows by rising IDR. The order matters when a heat and lane occur twice, because the
// load lets the later row replace the earlier one.
std::vector<RaceRow> LoadRaceRows(int iId) {
  std::vector<RaceRow> out;
  QSqlQuery q = Run(
      QStringLiteral("select iRace, DrvIndex, iRounds, TTime, BTime, iPosition, Track_ID, IDR from "
                     "Race where ID = ? order by IDR"),
      {iId});
  while (q.next()) {
    const auto race = Int(q.value(0)), drv = Int(q.value(1)), laps = Int(q.value(2)),
               pos = Int(q.value(5)), track = Int(q.value(6)), idr = Int(q.value(7));
    const auto tt = Real(q.value(3)), bt = Real(q.value(4));
    // Without its heat, lane, participant or key the row belongs nowhere; any other value
    // that cannot be taken is derived from the laps by the load.
    if (!race || !drv || !track || !idr) {
      Skip(QStringLiteral("Race"));
      continue;
    }
    RaceRow r;
    // Limited like the participant index, so that no huge number wraps into a valid heat or lane.
    r.iRace = static_cast<int>(std::clamp<qint64>(*race, -1, 1000000));
    r.DrvIndex = static_cast<int>(std::clamp<qint64>(*drv, -1, 1000000));
    // A value out of range is stored as 0 with its flag set. The flag is what tells
    // TakeWhatTheLapsGive apart an unreadable value from a genuine 0.
    r.bBadRounds = !laps || *laps < 0 || *laps > 32767;
    r.iRounds = r.bBadRounds ? 0 : Short(*laps);
    r.bBadTotal = !tt || !StoredTimeFits(*tt);
    r.TTime = r.bBadTotal ? 0 : *tt;
    r.bBadBest = !bt;  // any number: 1E+33 is the best lap of a lane without a lap
    r.BTime = bt.value_or(0);
    r.bBadPosition = !pos || *pos < 0 || *pos > kHeatSlots;
    r.iPosition = r.bBadPosition ? 0 : Short(*pos);
    r.Track_ID = static_cast<int>(std::clamp<qint64>(*track, -1, 100));
    r.IDR = *idr;
    out.push_back(r);
  }
  return out;
}

// The result is indexed by lap number with slot 0 unused, or empty when there are no rows. Numbers
// of laps whose time could not be taken go into refused, if given, so the caller can name them.
std::vector<double> LoadLapRows(qint64 iIdr, std::vector<qint64>* refused) {
  QSqlQuery q = Run(QStringLiteral("select Round, RTime from Rounds where IDR = ? order by Round"),
                    {iIdr});
  // Collected first, because the size of the result depends on how many rows there are.
  std::vector<std::pair<qint64, double>> rows;
  while (q.next()) {
    const auto round = Int(q.value(0));
    if (!round) {
      Skip(QStringLiteral("Rounds"));
      continue;
    }
    // A time that cannot be taken leaves its lap without a time (no lap), in its place.
    const auto t = Real(q.value(1));
    const bool fits = t && StoredTimeFits(*t);
    if (!fits && refused) refused->push_back(*round);
    rows.emplace_back(*round, fits ? *t : 0.0);
  }
  if (rows.empty()) return {};
  // Sized by the number of rows, not by the highest lap number, so a stray number cannot demand a
  // huge vector. Rows for rounds 1, 2 and 5 give four slots: 5 is above 3 and is skipped, and slot
  // 3 stays 0.0, which counts as no lap.
  std::vector<double> out(rows.size() + 1, 0.0);
  for (const auto& [round, t] : rows) {
    if (round < 1 || round > static_cast<qint64>(rows.size())) {
      Skip(QStringLiteral("Rounds"));
      continue;
    }
    out[static_cast<size_t>(round)] = t;
  }
  return out;
}

namespace {
// What a heat row holds that cannot be taken, made from its laps as a heat's end makes it:
// laps counted, the total their sum, the best lap their smallest; each named in the report.
// True when the heat's places are to be given anew (its place could not be read).
bool TakeWhatTheLapsGive(const CompetitionClassRecord& c, int iClass, const RaceRow& r,
                         const std::vector<qint64>& refusedLaps, HeatLaneRecord& s) {
  // The common case: with nothing flagged, the stored values stand and the heat is not placed
  // anew.
  if (!r.bBadRounds && !r.bBadTotal && !r.bBadBest && !r.bBadPosition && refusedLaps.empty())
    return false;
  QString where = QStringLiteral("Klasse %1, Rennen %2, Spur %3").arg(iClass).arg(r.iRace).arg(
      r.Track_ID);
  // The name is looked up only if the index fits both the count and the array, since the row's
  // participant number has not been checked yet.
  if (r.DrvIndex >= 1 && r.DrvIndex <= c.iDriverCount &&
      r.DrvIndex < static_cast<int>(c.aDrivers.size()))
    where += QStringLiteral(" (") + c.aDrivers[static_cast<size_t>(r.DrvIndex)].sDriverName +
             QLatin1Char(')');
  for (qint64 k : refusedLaps)
    NotTaken(where + QStringLiteral(": die Zeit der Runde %1 ist nicht lesbar, die Runde fehlt")
                         .arg(k));
  // Times of 0 or less are no laps. From 5.1, 0 and 4.9 come 2 counted laps and a best of 4.9;
  // without a lap, best keeps 1E+33, the mark of a lane that has none.
  int counted = 0;
  double best = 1E+33;
  if (s.aLapTimes)
    for (size_t k = 1; k < s.aLapTimes->size(); ++k) {
      const double t = (*s.aLapTimes)[k];
      if (t <= 0) continue;
      ++counted;
      best = std::min(best, t);
    }
  // Only flagged values are replaced; those that could be read stay even where they differ from
  // what the laps give.
  if (r.bBadRounds) {
    s.iLaps = static_cast<int16_t>(std::min(counted, 32767));
    NotTaken(where + QStringLiteral(": die Rundenzahl ist nicht lesbar, die Runden sind gezählt"));
  }
  if (r.bBadTotal) {
    s.dTotalTime = ShownLapSum(s);
    NotTaken(where +
             QStringLiteral(": die Gesamtzeit ist nicht lesbar, die Runden sind zusammengezählt"));
  }
  if (r.bBadBest) {
    s.dBestLap = best;
    NotTaken(where + QStringLiteral(": die beste Runde ist nicht lesbar, sie ist aus den Runden"));
  }
  // A place that can be read is the one the heat gave: it stays with its points, also where
  // the total is made up from the laps left.
  if (r.bBadPosition)
    NotTaken(where + QStringLiteral(": der Platz ist nicht lesbar, das Rennen ist neu gewertet"));
  // The place cannot be worked out from one lane, so the caller is told to rank the heat once its
  // lanes are loaded.
  return r.bBadPosition;
}
}  // namespace

const char* const kLoadNotTakenNotice =
    "Nicht alles in den gespeicherten Renndaten ist lesbar:\n%1\nAlles andere ist geladen.";

// Shows at most 12 lines so the box stays of a readable size: 15 lines become 12 and a closing one
// that speaks of 3 more. An empty list shows nothing.
void ShowNotTaken(const QStringList& lines) {
  if (lines.isEmpty()) return;
  QStringList shown = lines.mid(0, 12);
  if (lines.size() > shown.size())
    shown << QStringLiteral("… und %1 weitere").arg(lines.size() - shown.size());
  // The box waits for the user: the pointer is no busy one meanwhile.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  MsgBox2(QString::fromUtf8(kLoadNotTakenNotice).arg(shown.join(QStringLiteral("\n"))), 48,
          QString());
  QApplication::restoreOverrideCursor();
}

// With notTaken the lines are appended for the caller to show, without it they are shown here. A
// database error midway returns false; classes already gone through keep what was read.
bool DB_LoadRace(QStringList* notTaken) {
  const DbState state = OpenCompetitionDb();
  if (state == DbState::Foreign) {
    ForeignNotice(QStringLiteral("DB_LoadRace"));
    return false;
  }
  if (state != DbState::Ok) return false;
  LoadReport report;
  // Set only after the early returns above, so that the two exits below are the ones that must
  // clear it.
  gReport = &report;
  const int L = LaneCount();
  const bool takenTable =
      Db().tables().contains(QString::fromLatin1(kTakenTable), Qt::CaseInsensitive);
  try {
    const auto descriptions = LoadDescriptions();
    // Classes without a description in the file are left in memory as they are.
    for (int i = 1; i <= kMaxClass; ++i) {
      const auto& d = descriptions[static_cast<size_t>(i)];
      if (!d) continue;
      CompetitionClassRecord& c = gClasses[static_cast<size_t>(i)];
      // Compared at the end of this pass, so that only lines this class added decide how it is
      // marked.
      const qsizetype notTakenBefore = report.lines.size();
      c.sTitle = d->sTitel;
      c.iDistributionKind = static_cast<int16_t>(d->iModus);
      const auto drivers = LoadDriverRows(i);
      if (!drivers.empty()) {
        // The indexes are expected to run from 1 to the number of rows. With 5 rows an index of 7
        // is reported and skipped, and the place it leaves open stays a blank participant.
        const int n = static_cast<int>(drivers.size());
        c.aDrivers.assign(static_cast<size_t>(n) + 1, CompetitionDriverRecord());
        c.iDriverCount = static_cast<int16_t>(n);
        for (const DriverRow& r : drivers) {
          if (r.DrvIndex < 1 || r.DrvIndex > n) {
            Skip(QStringLiteral("Driver"));
            continue;
          }
          c.aDrivers[static_cast<size_t>(r.DrvIndex)].sDriverName = r.Name;
          c.aDrivers[static_cast<size_t>(r.DrvIndex)].lDriverIdNum = r.IDNumName;
        }
      }
      const auto races = LoadRaceRows(i);
      QList<int> replace;  // heats placed anew: a place that could not be read
      if (!races.empty()) {
        // The number of rows is an upper bound for the heat number, as each heat has at least one
        // row. Two heats of four lanes allow for 8; the real count is found in the loop.
        const int m = static_cast<int>(races.size());
        c.aHeats.assign(static_cast<size_t>(m) + 1, HeatRecord());
        c.iHeatCount = 0;
        for (const RaceRow& r : races) {
          if (r.iRace < 1 || r.iRace > m || r.Track_ID < 1 || r.Track_ID >= kHeatSlots) {
            Skip(QStringLiteral("Race"));
            continue;
          }
          HeatRecord& h = c.aHeats[static_cast<size_t>(r.iRace)];
          HeatLaneRecord& s = h.aLanes[static_cast<size_t>(r.Track_ID)];
          // Resets the slot first, so that a second row for the same lane leaves nothing of the
          // first behind.
          s = HeatLaneRecord();
          s.iDriver = static_cast<int16_t>(r.DrvIndex);
          s.iLaps = static_cast<int16_t>(r.iRounds);
          s.dTotalTime = r.TTime;
          s.dBestLap = r.BTime;
          s.iPlace = static_cast<int16_t>(r.iPosition);
          // The highest heat number met, not the number of rows. It has to start from 0 above, or
          // the count from before the load would win.
          c.iHeatCount = static_cast<int16_t>(std::max(r.iRace, static_cast<int>(c.iHeatCount)));
          std::vector<qint64> refused;
          auto laps = LoadLapRows(r.IDR, &refused);
          // Fewer than two entries would mean no lap beyond the unused slot 0; the slot then keeps
          // no lap list.
          if (laps.size() >= 2) s.aLapTimes = std::move(laps);
          if (takenTable) s.aTakenLaps = LoadTakenLaps(r.IDR);
          // Comes after the laps are in the slot, because it counts and sums them from there.
          if (TakeWhatTheLapsGive(c, i, r, refused, s)) replace << r.iRace;
          // One lane with laps is enough for the whole heat to count as driven.
          if (s.iLaps > 0) h.iStatus = heat::kFinished;
        }
        // Waits until the rows are all in, since a heat's ranking depends on its other lanes too.
        for (int n : replace) PlaceHeat(c.aHeats[static_cast<size_t>(n)], L);
      }
      // A class stored with neither participants nor heats takes only its title and kind. For the
      // others, the slots are cleared of unknown participants before the totals are summed from
      // them.
      if (!drivers.empty() || !races.empty()) {
        // A slot naming a participant the class no longer has becomes empty.
        for (size_t h = 1; h < c.aHeats.size(); ++h)
          for (HeatLaneRecord& s : c.aHeats[h].aLanes)
            if (s.iDriver < 0 || s.iDriver > c.iDriverCount) s.iDriver = 0;
        EnsureDrivers(c, c.iDriverCount + 1);
        EnsureHeats(c, c.iHeatCount);
        SumDriverTotals(c, L);
      }
      // When something was not taken, the class in memory differs from the file and must not pass
      // as saved.
      if (report.lines.size() > notTakenBefore)
        MarkClassStoredOtherwise(i);
      else
        MarkClassSaved(i);
    }
  } catch (const DbFailure& f) {
    // The report is a local and is about to end, so the pointer must not outlive it.
    gReport = nullptr;
    LogDb(QStringLiteral("DB_LoadRace"), f.text, false);
    return false;
  }
  gReport = nullptr;
  if (notTaken)
    *notTaken << report.lines;
  else
    ShowNotTaken(report.lines);
  return true;
}

namespace {
// The classes the file holds: the ones a load replaces. None when it cannot be read.
std::array<bool, kMaxClass + 1> StoredClasses() {
  // Starts with no class stored, and stays so when the file cannot be opened. No report is active
  // here, so rows that cannot be read are passed over silently; the load that follows names them.
  std::array<bool, kMaxClass + 1> out{};
  if (OpenCompetitionDb() != DbState::Ok) return out;
  try {
    const auto descriptions = LoadDescriptions();
    for (int i = 1; i <= kMaxClass; ++i)
      out[static_cast<size_t>(i)] = descriptions[static_cast<size_t>(i)].has_value();
  } catch (const DbFailure& f) {
    LogDb(QStringLiteral("StoredClasses"), f.text, false);
  }
  return out;
}

// "der Klasse 2 „Titel“" or "der Klassen 2 „A“, 3 „B“": what a "Ja" would save.
QString ClassesNamed(const QList<int>& classes) {
  QStringList named;
  for (int i : classes) {
    const QString title = gClasses[static_cast<size_t>(i)].sTitle.trimmed();
    // The title is put in last, so a "%1" inside it is not taken for a placeholder. A class
    // without a title appears by its number alone.
    named << (title.isEmpty() ? QString::number(i)
                              : QStringLiteral("%1 \u201E%2\u201C").arg(i).arg(title));
  }
  return (classes.size() == 1 ? QStringLiteral("der Klasse ") : QStringLiteral("der Klassen ")) +
         named.join(QStringLiteral(", "));
}

// bLoad: the question before a load, which names the classes it would replace.
bool AskSaveClasses(const QList<int>& changed, bool bLoad = false) {
  // True tells the caller to go on: nothing was changed, the user declined to save, or the classes
  // were dealt with. False comes from a cancelled box or a failed save.
  if (changed.isEmpty()) return true;
  const QString text =
      bLoad ? QStringLiteral("Wettkampfdaten ") + ClassesNamed(changed) +
                  QStringLiteral(" speichern?\r\nDas Laden ersetzt sie durch die gespeicherten Daten.")
            : QStringLiteral("Wettkampfdaten speichern?");
  // The platform's box: closed without a button it answers "Abbrechen", and nothing goes.
  const int a = MsgBox(text, vb::YesNoCancel | vb::Question, AppTitle());
  if (a == vb::No) return true;
  if (a != vb::Yes) return false;
  BusyPointer busy;
  bool ok = true;
  for (int i : changed) {
    bool kept = false;
    // The save stands before "&& ok", so the remaining classes are still tried after one has
    // failed. A stored class the user chose to keep counts as settled, not as a failure.
    ok = (DB_SaveRace(i, &kept) || kept) && ok;
  }
  return ok;
}
}  // namespace

// Asks about the changed classes whether or not the file holds them, unlike LoadStoredClasses,
// which asks only about those a load would replace.
bool AskSaveCompetitionData() {
  QList<int> changed;
  for (int i = 1; i <= kMaxClass; ++i)
    if (ClassHasUnsavedChanges(i)) changed << i;
  return AskSaveClasses(changed);
}

std::optional<StoredClassInfo> StoredClass(int iClass) {
  // The file is looked for first, because opening would create it and a mere query should not.
  if (!ValidClass(iClass) || !QFileInfo::exists(CompetitionDbFile())) return std::nullopt;
  if (OpenCompetitionDb() != DbState::Ok) return std::nullopt;
  try {
    QSqlQuery d = Run(QStringLiteral("select sTitel from Description where ID = ?"), {iClass});
    if (!d.next()) return std::nullopt;
    StoredClassInfo out;
    out.sTitle = d.value(0).toString();
    QSqlQuery n = Run(QStringLiteral("select count(*) from Driver where ID = ?"), {iClass});
    if (n.next()) out.iDrivers = n.value(0).toLongLong();
    // Counts heats rather than lanes, in the same way as the question in DB_SaveRace, so both give
    // the same figures for a class.
    QSqlQuery r = Run(QStringLiteral("select count(distinct iRace), count(distinct case when "
                                     "iRounds > 0 then iRace end) from Race where ID = ?"),
                      {iClass});
    if (r.next()) {
      out.iHeats = r.value(0).toLongLong();
      out.iDriven = r.value(1).toLongLong();
    }
    return out;
  } catch (const DbFailure& f) {
    LogDb(QStringLiteral("StoredClass"), f.text, false);
    return std::nullopt;
  }
}

bool LoadStoredClasses() {
  // The load replaces the classes the file holds; only what goes is asked about.
  {
    // Found out before anything is overwritten. A changed class the file does not hold is left
    // out, as the load does not touch it.
    const auto stored = StoredClasses();
    QList<int> changed;
    for (int i = 1; i <= kMaxClass; ++i)
      if (stored[static_cast<size_t>(i)] && ClassHasUnsavedChanges(i)) changed << i;
    // A cancelled box or a failed save ends it here, with the classes in memory untouched.
    if (!AskSaveClasses(changed, true)) return false;
  }
  QStringList notTaken;
  {
    // This scope ends before ShowNotTaken, so the busy pointer is gone when the box opens; passing
    // the list keeps DB_LoadRace from showing it too early.
    BusyPointer busy;
    SpurFarbe();
    DB_LoadRace(&notTaken);
    gDistributionKind = 1;
    // The kind combo shows the kind the next build takes.
    if (FrmRaceConfig* w = ExistingRaceConfig()) w->ShowDistributionKind(gDistributionKind);
    Heats().RennAufstellungAnzeigen();
    Heats().Platzierung();
    // An exception from this step is caught here so that the next heat and the notice about
    // unreadable values are still shown.
    try {
      Heats().NewFillRace();
    } catch (const std::exception&) {}
    Heats().ShowNextHeat();
  }
  // Told over what was loaded.
  ShowNotTaken(notTaken);
  return true;
}

// 0 saves, 1 loads and 2 deletes the stored file; any other index does nothing.
void RenndatenButton(int index) {
  const QString path = CompetitionDbFile();
  switch (index) {
    case 0: {
      if (gCurrentClass < 1 || gCurrentClass > kMaxClass) {
        MsgBox2(QStringLiteral("Gespeichert werden können nur die Klassen 1 bis 10!"), 64,
                QString());
        return;
      }
      bool ok = false;
      {
        BusyPointer busy;
        // Called without kept: if the user keeps the stored version of the current class, ok is
        // false, the other classes are not saved and no success is announced.
        ok = DB_SaveRace(gCurrentClass);
        // "Alle Daten": the other classes with changes not yet saved go with it, so that the
        // competition's end has nothing left to ask about.
        for (int i = 1; ok && i <= kMaxClass; ++i)
          if (i != gCurrentClass && ClassHasUnsavedChanges(i)) {
            // For the other classes, keeping the stored version does count as success. The loop
            // ends at the first real failure, which DB_SaveRace has already reported.
            bool kept = false;
            ok = DB_SaveRace(i, &kept) || kept;
          }
      }
      if (ok) MsgBox2(QStringLiteral("Alle Daten wurden gespeichert!"), 64, QString());
      return;
    }
    case 1: {
      // Looked for before loading, since opening a missing file would create an empty one and the
      // load would then find nothing.
      if (!QFileInfo::exists(path)) {
        MsgBox2(QStringLiteral("Keine Renndaten vorhanden!\nDatei: ") + path, 64, QString());
        return;
      }
      if (MsgBox2(QStringLiteral("Daten laden ?"), 36, QString()) != mb2::kYes) return;
      LoadStoredClasses();
      return;
    }
    case 2: {
      if (!QFileInfo::exists(path)) {
        MsgBox2(QStringLiteral("Keine gespeicherten Renndaten vorhanden!"), 64, QString());
        return;
      }
      const QFileInfo fi(path);
      // An empty file is not opened, because that would fill it with tables just before it is
      // deleted. A file that belongs to something else is refused before the user is even asked.
      if (fi.size() > 0 && OpenCompetitionDb() == DbState::Foreign) {
        ForeignNotice(QStringLiteral("Renndaten löschen"));
        return;
      }
      if (MsgBox2(QStringLiteral("Gespeicherte Renndaten löschen?\nHinweis: \nEs werden die "
                                 "gespeicherten Renndaten "
                                 "gelöscht - nicht die aktuellen Renndaten!"),
                  36 | vb::DefaultButton2, QString()) != mb2::kYes)
        return;
      // The check above may have left the connection open, and it has to let go of the file before
      // the removal.
      CloseCompetitionDb();
      QFile f(path);
      f.remove();
      // Whether the file is still there decides, not the result of remove(). A file already
      // deleted elsewhere thus counts as gone.
      if (QFileInfo::exists(path)) {
        MsgBox2(
            QStringLiteral("Renndaten können nicht gelöscht werden !\nFehler : ") + f.errorString(),
            16, QString());
        return;
      }
      // What was saved went with the file: the competition's end and the close ask again.
      MarkDatabaseDeleted();
      MsgBox2(QStringLiteral("Renndaten gelöscht!"), 64, QString());
      return;
    }
    default: return;
  }
}
