// The competition database's rows: a file edited by hand or by another program must load
// without indexing past a class, a heat or a participant.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>
#include <limits>

#include "competition/data.h"
#include "competition/database.h"
#include "core/settings.h"
#include "fuzz/fuzztarget.h"

namespace {

// Reads the input a value at a time; past its end every value is NULL.
class Reader {
 public:
  explicit Reader(const QByteArray& data) : data_(data) {}
  bool atEnd() const { return at_ >= data_.size(); }
  int byte() { return atEnd() ? 0 : static_cast<unsigned char>(data_[at_++]); }
  QVariant value() {
    // Types 4 and 5 both fall to the text case. Past the end the type byte reads as 0, which gives
    // NULL.
    switch (byte() % 6) {
      case 0: return QVariant();
      // One signed byte, -128 to 127, so small and negative numbers near the valid indexes come up
      // often: byte 0xFF gives -1.
      case 1: return static_cast<qint64>(static_cast<signed char>(byte()));
      case 2: {
        qint64 v = 0;
        // High byte first; bytes missing at the end of the input count as 0.
        for (int i = 0; i < 8; ++i) v = (v << 8) | byte();
        return v;
      }
      case 3: {
        static const double kSpecial[] = {0.0,
                                          -1.5,
                                          1E+300,
                                          -1E+300,
                                          std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::denorm_min(),
                                          12.25};
        return kSpecial[byte() % 8];
      }
      default: {
        // Text of 0 to 11 characters, one for each byte, which may land in a numeric column as
        // well.
        const int n = byte() % 12;
        QByteArray text;
        for (int i = 0; i < n; ++i) text += static_cast<char>(byte());
        return QString::fromLatin1(text);
      }
    }
  }

 private:
  // Held by reference, so the bytes must outlive the reader.
  const QByteArray& data_;
  qsizetype at_ = 0;
};

// The column count must equal the number of question marks in the statement, as that many values
// are bound.
struct Table {
  const char* insert;
  int columns;
};
const Table kTables[] = {
    {"insert or replace into Description values (?, ?, ?, ?, ?, ?, ?, ?)", 8},
    {"insert or replace into Driver values (?, ?, ?, ?)", 4},
    {"insert or replace into Race values (?, ?, ?, ?, ?, ?, ?, ?, ?)", 9},
    {"insert or replace into Rounds values (?, ?, ?)", 3},
};

// What a load gave, to compare two loads and to check every index.
QStringList Loaded() {
  QStringList out;
  for (int i = 1; i <= kMaxClass; ++i) {
    const CompetitionClassRecord& c = gClasses[static_cast<size_t>(i)];
    // Participants and heats count from 1 and record 0 is extra, so 3 participants need at least 4
    // records. A count of 0 needs none.
    FuzzCheck(c.iDriverCount >= 0 && (c.iDriverCount == 0 ||
                                      static_cast<qsizetype>(c.aDrivers.size()) > c.iDriverCount),
              "db: fewer participant records than participants", QString::number(i));
    FuzzCheck(c.iHeatCount >= 0 &&
                  (c.iHeatCount == 0 || static_cast<qsizetype>(c.aHeats.size()) > c.iHeatCount),
              "db: fewer heat records than heats", QString::number(i));
    QString line = c.sTitle + QLatin1Char('|') + QString::number(c.iDriverCount) +
                   QLatin1Char('|') + QString::number(c.iHeatCount);
    for (size_t h = 1; h < c.aHeats.size(); ++h) {
      for (const HeatLaneRecord& s : c.aHeats[h].aLanes) {
        // Participant 0 is accepted too; the upper limit is the class's own count, not the size of
        // its array.
        FuzzCheck(s.iDriver >= 0 && s.iDriver <= c.iDriverCount, "db: a slot names no participant",
                  QString::number(s.iDriver));
        if (s.aLapTimes) FuzzCheck(s.aLapTimes->size() >= 2, "db: lap times without a lap");
        line += QLatin1Char('|') + QString::number(s.iDriver) + QLatin1Char('/') +
                QString::number(s.iLaps);
      }
    }
    out << line;
  }
  return out;
}

}  // namespace

// Input: the lane count, then rows: a table byte and each column's value (type byte first).
void FuzzCompetitionRows(const QByteArray& data) {
  if (data.isEmpty()) return;
  Reader in(data);
  // Maps the first byte to 1 to 8 lanes: 9 gives 1 + 9 % 8 = 2.
  Live().iLaneCount = static_cast<int16_t>(1 + in.byte() % 8);
  const QString path = CompetitionDbFile();
  QFile::remove(path);
  // The old file is gone, so this opening starts a new database. It is closed again before the
  // rows go in through a separate connection.
  if (OpenCompetitionDb() != DbState::Ok) return;
  CloseCompetitionDb();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
    db.setDatabaseName(path);
    if (db.open()) {
      db.transaction();
      // At most 64 rows, which bounds the time one input takes. A row begun before the input ends
      // is filled up with NULLs.
      for (int rows = 0; !in.atEnd() && rows < 64; ++rows) {
        // The divisor must match the number of entries in kTables.
        const Table& t = kTables[in.byte() % 4];
        QSqlQuery q(db);
        q.prepare(QLatin1String(t.insert));
        for (int c = 0; c < t.columns; ++c) q.addBindValue(in.value());
        q.exec();  // a row the table's constraints refuse is simply not there
      }
      db.commit();
      db.close();
    }
  }
  // Qt wants no QSqlDatabase or QSqlQuery of the connection left when it is removed, hence the
  // block above that ends their lives first.
  QSqlDatabase::removeDatabase(QStringLiteral("fuzz"));

  ResetCompetitionData();
  DB_LoadRace();
  const QStringList first = Loaded();
  // Reset again so that the second load starts as the first did and nothing left over from the
  // first can hide a difference.
  ResetCompetitionData();
  DB_LoadRace();
  FuzzCheck(Loaded() == first, "db: second load differs");
  CloseCompetitionDb();
  // The competition data is global, so it is cleared along with the file before the next input
  // runs.
  ResetCompetitionData();
  QFile::remove(path);
}
