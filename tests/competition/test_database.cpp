#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "competition/database.h"
#include "competitiontest.h"
#include "core/msgbox2.h"

namespace {

// Reads the file through a connection of its own.
class Peek {
 public:
  explicit Peek(const QString& path) {
    auto db = QSqlDatabase::addDatabase("QSQLITE", "peek");
    db.setDatabaseName(path);
    db.open();
  }
  ~Peek() { QSqlDatabase::removeDatabase("peek"); }
  // Rows as "a|b|c" with each value's type letter for REAL columns (e.g. "10.5r").
  QStringList rows(const QString& sql) {
    QStringList out;
    QSqlQuery q(QSqlDatabase::database("peek"));
    q.exec(sql);
    while (q.next()) {
      QStringList cols;
      for (int i = 0; i < q.record().count(); ++i) {
        const QVariant v = q.value(i);
        cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
      }
      out << cols.join('|');
    }
    return out;
  }
  void exec(const QString& sql) { QSqlQuery(QSqlDatabase::database("peek")).exec(sql); }
};

class DatabaseTest : public CompetitionTest {
 protected:
  void SetUp() override {
    CompetitionTest::SetUp();
    setUpRace(2, 2);
    s().sDataFolder = dataFolder();
    s().iRaceType = 1;
    // Class 2: "O'Brien" (register row 3), "Ben"; heat 1 finished, heat 2 open, lane 2 of heat 1
    // empty.
    CompetitionClassRecord& c = gClasses[2];
    c.sTitle = "Pokal d'Or";
    c.iDistributionKind = 2;
    c.iDriverCount = 2;
    c.aDrivers.resize(4);
    c.aDrivers[1].sDriverName = "O'Brien";
    c.aDrivers[1].lDriverIdNum = 3;
    c.aDrivers[2].sDriverName = "Ben";
    c.iHeatCount = 2;
    c.aHeats.resize(4);
    c.aHeats[1].iStatus = heat::kFinished;
    c.aHeats[1].aLanes[1] =
        HeatLaneRecord{1, 21.5, 10.25, 2, 1, std::vector<double>{0, 11.25, 10.25}, 0};
    c.aHeats[2].aLanes[1].iDriver = 2;
    c.aHeats[2].aLanes[2].iDriver = 1;
    window();
    gCurrentClass = 2;
  }
  void TearDown() override {
    SetDbStatementHook(nullptr);
    CloseCompetitionDb();
    CompetitionTest::TearDown();
  }
  QString file() const { return CompetitionDbFile(); }
  QByteArray bytes() const {
    QFile f(file());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void save() {
    prompts->clear();
    window().cmdRenndaten_Click(0);
  }
  void load() {
    prompts->clear();
    prompts->answer(mb2::kYes);
    window().cmdRenndaten_Click(1);
  }
  QStringList allRows() {
    CloseCompetitionDb();
    Peek p(file());
    return p.rows("select * from Driver order by ID, DrvIndex") +
           p.rows("select * from Race order by IDR") +
           p.rows("select * from Rounds order by IDR, Round");
  }
};

TEST_F(DatabaseTest, FirstSaveWritesEveryRow) {
  save();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Alle Daten wurden gespeichert!")
      << prompts->asked()[0].text.toStdString();
  EXPECT_EQ(prompts->asked()[0].style, 64);
  EXPECT_EQ(file(), dataFolder() + "/" + ProgramFileName() + ".db");
  EXPECT_TRUE(bytes().startsWith(QByteArray("SQLite format 3\0", 16)));
  CloseCompetitionDb();
  Peek p(file());
  EXPECT_EQ(p.rows("select name from sqlite_master where type = 'table' order by name"),
            (QStringList{"DBVersion", "Description", "Driver", "Race", "Rounds", "TK"}));
  const QStringList version = p.rows("select iVersion, Info, sDate from DBVersion");
  ASSERT_EQ(version.size(), 1);
  EXPECT_TRUE(version[0].startsWith("1|Zero Version|"));
  const QStringList desc = p.rows(
      "select ID, sTitel, Info, iModus, Status, iRacemodus, RaceLength, sDate from Description");
  ASSERT_EQ(desc.size(), 1);
  EXPECT_TRUE(desc[0].startsWith("2|Pokal d'Or|Pokal d'Or|2|0|1|0|")) << desc[0].toStdString();
  EXPECT_TRUE(QDateTime::fromString(desc[0].section('|', 7), "dd.MM.yyyy HH:mm:ss").isValid());
  EXPECT_EQ(
      p.rows(
          "select ID, DrvIndex, Name, IDNumName, typeof(IDNumName) from Driver order by DrvIndex"),
      (QStringList{"2|1|O'Brien|3|text", "2|2|Ben|0|text"}));
  EXPECT_EQ(
      p.rows(
          "select IDR, ID, iRace, DrvIndex, iRounds, TTime, typeof(TTime), BTime, typeof(BTime), "
          "iPosition, Track_ID from Race order by IDR"),
      (QStringList{"1|2|1|1|2|21.5|real|10.25|real|1|1", "2|2|1|0|0|0|real|0|real|0|2",
                   "3|2|2|2|0|0|real|0|real|0|1", "4|2|2|1|0|0|real|0|real|0|2"}));
  EXPECT_EQ(p.rows("select IDR, Round, RTime, typeof(RTime) from Rounds order by IDR, Round"),
            (QStringList{"1|1|11.25|real", "1|2|10.25|real"}));
}

TEST_F(DatabaseTest, SavedAgainInPlaceAndContinued) {
  save();
  const QStringList first = allRows();
  save();
  EXPECT_EQ(allRows(), first);

  // A second class continues the run numbers.
  gClasses[5] = gClasses[2];
  gCurrentClass = 5;
  save();
  CloseCompetitionDb();
  Peek p(file());
  EXPECT_EQ(p.rows("select IDR from Race where ID = 5 order by IDR"),
            (QStringList{"5", "6", "7", "8"}));
}

TEST_F(DatabaseTest, RoundTripAndNoGhosts) {
  save();
  // Rebuilt smaller: one participant, one heat, one lap.
  CompetitionClassRecord& c = gClasses[2];
  c.iDriverCount = 1;
  c.aDrivers[1].lDriverIdNum = 4;
  c.iHeatCount = 1;
  c.aHeats[1].aLanes[1].aLapTimes = std::vector<double>{0, 21.5};
  c.aHeats[1].aLanes[1].iLaps = 1;
  save();
  EXPECT_EQ(allRows(), (QStringList{"2|1|O'Brien|4", "1|2|1|1|1|21.5|10.25|1|1",
                                    "2|2|1|0|0|0|0|0|2", "1|1|21.5"}));
  // Reload into a changed memory.
  gClasses[2] = CompetitionClassRecord();
  gClasses[3].sTitle = "bleibt";
  gDistributionKind = 3;
  load();
  EXPECT_EQ(heats.calls.mid(heats.calls.size() - 3),
            (QStringList{"RennAufstellungAnzeigen", "Platzierung", "NewFillRace"}));
  EXPECT_EQ(gDistributionKind, 1);
  const CompetitionClassRecord& r = gClasses[2];
  EXPECT_EQ(r.sTitle, "Pokal d'Or");
  EXPECT_EQ(r.iDistributionKind, 2);
  EXPECT_EQ(r.iDriverCount, 1);
  EXPECT_EQ(r.aDrivers[1].sDriverName, "O'Brien");
  EXPECT_EQ(r.aDrivers[1].lDriverIdNum, 4);
  EXPECT_EQ(r.iHeatCount, 1);
  EXPECT_EQ(r.aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(*r.aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 21.5}));
  EXPECT_FALSE(r.aHeats[1].aLanes[2].aLapTimes.has_value());
  EXPECT_EQ(r.aDrivers[1].iLaps, 1);
  EXPECT_DOUBLE_EQ(r.aDrivers[1].dTotalTime, 21.5);
  EXPECT_EQ(gClasses[3].sTitle, "bleibt");
  EXPECT_EQ(gClasses[3].iDriverCount, 0);
}

// Laps of a heat that did not count come back with their reason and place. A file without
// their table (an older one) reads as before; the table is made only once such laps are saved,
// and a slot that loses them loses its rows.
TEST_F(DatabaseTest, LapsThatDidNotCountComeBack) {
  const QString table = "select name from sqlite_master where name = 'TakenRounds'";
  save();
  {
    CloseCompetitionDb();
    Peek p(file());
    EXPECT_TRUE(p.rows(table).isEmpty());
  }
  gClasses[2] = CompetitionClassRecord();
  load();
  EXPECT_TRUE(gClasses[2].aHeats[1].aLanes[1].aTakenLaps.empty());
  const std::vector<TakenLap> taken = {TakenLap{1, 12.5, LapKind::Penalty},
                                       TakenLap{2, 30.25, LapKind::TankEmpty}};
  gClasses[2].aHeats[1].aLanes[1].aTakenLaps = taken;
  gClasses[2].aHeats[1].aLanes[1].dTotalTime = 64.25;
  save();
  {
    CloseCompetitionDb();
    Peek p(file());
    EXPECT_EQ(p.rows("select IDR, Seq, AfterRound, RTime, Reason from TakenRounds order by Seq"),
              (QStringList{"1|1|1|12.5|1", "1|2|2|30.25|2"}));
  }
  gClasses[2] = CompetitionClassRecord();
  load();
  const HeatLaneRecord& s = gClasses[2].aHeats[1].aLanes[1];
  EXPECT_EQ(s.aTakenLaps, taken);
  EXPECT_DOUBLE_EQ(ShownLapSum(s), s.dTotalTime);
  gClasses[2].aHeats[1].aLanes[1].aTakenLaps.clear();
  save();
  CloseCompetitionDb();
  Peek p(file());
  EXPECT_TRUE(p.rows("select * from TakenRounds").isEmpty());
}

TEST_F(DatabaseTest, OpenAndLockedHeatsComeBackOpen) {
  gClasses[2].aHeats[2].iStatus = heat::kLocked;
  gClasses[2].aHeats[1].iStatus = heat::kFinished;
  save();
  load();
  const CompetitionClassRecord& r = gClasses[2];
  EXPECT_EQ(r.iHeatCount, 2);
  EXPECT_EQ(r.aHeats[2].iStatus, heat::kOpen);
  EXPECT_EQ(r.aHeats[2].aLanes[1].iDriver, 2);
  EXPECT_EQ(r.aHeats[2].aLanes[2].iDriver, 1);
  EXPECT_EQ(r.aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(r.aDrivers[1].iLaps, 2);
  EXPECT_EQ(r.aDrivers[2].iLaps, 0);
}

TEST_F(DatabaseTest, WithoutAFile) {
  window().cmdRenndaten_Click(1);
  window().cmdRenndaten_Click(2);
  EXPECT_EQ(prompts->texts(), (QStringList{"Keine Renndaten vorhanden!\nDatei: " + file(),
                                           "Keine gespeicherten Renndaten vorhanden!"}));
  EXPECT_FALSE(QFile::exists(file()));

  save();
  prompts->clear();
  prompts->answer(mb2::kNo);
  window().cmdRenndaten_Click(2);
  EXPECT_TRUE(QFile::exists(file()));
  // A reflex Return answers "Nein".
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].style, 36 | vb::DefaultButton2);
  prompts->answer(mb2::kYes);
  window().cmdRenndaten_Click(2);
  EXPECT_FALSE(QFile::exists(file()));
  EXPECT_EQ(prompts->texts().last(), "Renndaten gelöscht!");
  EXPECT_EQ(gClasses[2].iDriverCount, 2);
}

TEST_F(DatabaseTest, ForeignFileLeftAlone) {
  for (const QByteArray& content : {QByteArray("Meine Notizen\r\n"), QByteArray()}) {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    if (content.isEmpty()) {
      // Another program's SQLite file.
      Peek p(file());
      p.exec("create table Fremd (x integer)");
    }
    const QByteArray before = bytes();
    save();
    load();
    prompts->answer(mb2::kYes);
    window().cmdRenndaten_Click(2);
    EXPECT_EQ(bytes(), before);
    for (const QString& t : prompts->texts())
      EXPECT_FALSE(t.contains("gespeichert!") || t == "Renndaten gelöscht!");
    EXPECT_EQ(gClasses[2].iDriverCount, 2);
    QFile::remove(file());
  }
}

// The next evening: a fresh class 2 saved over the stored one asks first, naming the stored
// class; "Nein" keeps it (no "gespeichert" notice), "Ja" replaces it. A class this run loaded or
// saved is its own: no question.
TEST_F(DatabaseTest, AnotherEveningsClassIsReplacedOnlyAfterTheQuestion) {
  save();
  const QStringList stored = allRows();
  prompts->clear();
  save();  // saved in this run: no question
  EXPECT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});

  ResetCompetitionData();  // the program started again
  CloseCompetitionDb();
  CompetitionClassRecord& c = gClasses[2];
  c.sTitle = "Neu";
  c.iDriverCount = 1;
  c.aDrivers.resize(3);
  c.aDrivers[1].sDriverName = "Carl";
  c.iHeatCount = 1;
  c.aHeats.resize(3);
  c.aHeats[1].aLanes[1].iDriver = 1;
  gCurrentClass = 2;
  const QString question =
      "In den gespeicherten Renndaten steht schon die Klasse 2 \"Pokal d'Or\" mit 2 Fahrern und 2 "
      "Rennen, davon 1 gefahren.\nSoll sie durch die aktuelle Klasse 2 ersetzt werden?\nBei "
      ">Nein< bleibt die gespeicherte Klasse erhalten.";
  prompts->clear();
  prompts->answer(mb2::kNo);
  window().cmdRenndaten_Click(0);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, question);
  EXPECT_EQ(prompts->asked()[0].style, 36 | vb::DefaultButton2);  // Return keeps it
  EXPECT_EQ(allRows(), stored);

  // Closing asks to save: the same question, and "Nein" there lets the program close.
  prompts->clear();
  prompts->answer(vb::Yes);
  prompts->answer(mb2::kNo);
  EXPECT_TRUE(AskSaveCompetitionData());
  EXPECT_EQ(prompts->texts(), (QStringList{"Wettkampfdaten speichern?", question}));
  EXPECT_EQ(allRows(), stored);

  prompts->clear();
  prompts->answer(mb2::kYes);
  window().cmdRenndaten_Click(0);
  EXPECT_EQ(prompts->texts(), (QStringList{question, "Alle Daten wurden gespeichert!"}));
  EXPECT_NE(allRows(), stored);
  prompts->clear();
  save();
  EXPECT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});

  // Loaded in this run: its own, no question.
  ResetCompetitionData();
  CloseCompetitionDb();
  load();
  gCurrentClass = 2;
  prompts->clear();
  save();
  EXPECT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});
}

// "speichern" says "Alle Daten wurden gespeichert!": every class with changes goes into the
// file, so the competition's end asks nothing about data just saved.
TEST_F(DatabaseTest, SavedMeansNothingLeftToAskAboutAtTheEnd) {
  CompetitionClassRecord& other = gClasses[1];
  other.sTitle = "Jugend";
  other.iDriverCount = 1;
  other.aDrivers.resize(3);
  other.aDrivers[1].sDriverName = "Eva";
  save();
  EXPECT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});
  prompts->clear();
  EXPECT_TRUE(AskSaveCompetitionData());
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join(" / ").toStdString();
  CloseCompetitionDb();
  EXPECT_EQ(Peek(file()).rows("select ID, Name from Driver where ID = 1"), QStringList{"1|Eva"});
}

// The stored data deleted: what was saved went with the file, so the end of the competition
// (and the close) asks to save every class, the ones loaded and left unchanged too, and "Ja"
// writes them all. A delete answered "Nein" keeps them saved.
TEST_F(DatabaseTest, ADeletedDatabaseLeavesEveryClassToSave) {
  struct Case {
    const char* what;
    bool deleted;
    bool otherClass;  // class 1 saved beside class 2, then left unchanged
    bool changed;     // class 2 changed after the save
  } cases[] = {
      {"one class saved, then deleted", true, false, false},
      {"class 1 unchanged, class 2 changed, deleted", true, true, true},
      {"the delete answered Nein", false, true, true},
  };
  const CompetitionClassRecord two = gClasses[2];
  for (const Case& k : cases) {
    ResetCompetitionData();
    CloseCompetitionDb();
    QFile::remove(file());
    gClasses[2] = two;
    if (k.otherClass) {
      gClasses[1].sTitle = "Jugend";
      gClasses[1].iDriverCount = 1;
      gClasses[1].aDrivers.resize(3);
      gClasses[1].aDrivers[1].sDriverName = "Eva";
    }
    gCurrentClass = 2;
    save();
    load();  // as the evening goes on: the classes as the file gave them
    if (k.changed) gClasses[2].aDrivers[2].sDriverName = "Bernd";
    prompts->clear();
    prompts->answer(k.deleted ? mb2::kYes : mb2::kNo);
    window().cmdRenndaten_Click(2);
    ASSERT_EQ(QFile::exists(file()), !k.deleted) << k.what;

    prompts->clear();
    prompts->answer(vb::Yes);
    EXPECT_TRUE(AskSaveCompetitionData()) << k.what;
    const bool asked = k.deleted || k.changed;
    EXPECT_EQ(prompts->texts(), asked ? QStringList{"Wettkampfdaten speichern?"} : QStringList())
        << k.what;
    if (!asked) continue;
    EXPECT_EQ(prompts->asked()[0].style, vb::YesNoCancel | vb::Question) << k.what;
    CloseCompetitionDb();
    Peek p(file());
    EXPECT_EQ(p.rows("select ID, DrvIndex, Name from Driver order by ID, DrvIndex"),
              k.otherClass ? (QStringList{"1|1|Eva", "2|1|O'Brien", "2|2|Bernd"})
                           : (QStringList{"2|1|O'Brien", "2|2|Ben"}))
        << k.what;
    EXPECT_EQ(
        p.rows("select count(*) from Rounds where IDR in (select IDR from Race where ID = 2)"),
        QStringList{"2"})
        << k.what;
    for (int i = 1; i <= kMaxClass; ++i) EXPECT_FALSE(ClassHasUnsavedChanges(i)) << k.what << i;
  }
}

TEST_F(DatabaseTest, FailedStatementRollsBack) {
  save();
  const QStringList first = allRows();
  gClasses[2].aDrivers[2].sDriverName = "Bernd";
  gClasses[2].aHeats[1].aLanes[1].aLapTimes = std::vector<double>{0, 1, 2, 3};
  int n = 0;
  SetDbStatementHook([&n] { return ++n < 12; });
  save();
  EXPECT_EQ(allRows(), first);
  // Said in plain words; the class stays unsaved in memory, so the end asks again.
  ASSERT_EQ(prompts->asked().size(), 1u);
  const QString said = prompts->asked()[0].text;
  EXPECT_TRUE(said.startsWith("Die Wettkampfdaten der Klasse 2 konnten nicht geschrieben "
                              "werden:\r\n" +
                              QDir::toNativeSeparators(CompetitionDbFile())))
      << said.toStdString();
  EXPECT_TRUE(said.contains("Es geht nichts verloren")) << said.toStdString();
  EXPECT_TRUE(ClassHasUnsavedChanges(2));
  EXPECT_EQ(gClasses[2].aDrivers[2].sDriverName, "Bernd");
}

// A first save that fails (a full disk: here a statement refused, while the file is being
// made or while the class goes in) leaves no file behind, neither empty nor half made, and
// says so; the next save makes the file afresh.
TEST_F(DatabaseTest, FailedFirstSaveLeavesNoFile) {
  for (const int failing : {1, 4, 12}) {
    int n = 0;
    SetDbStatementHook([&n, failing] { return ++n != failing; });
    save();
    SetDbStatementHook(nullptr);
    ASSERT_EQ(prompts->asked().size(), 1u) << failing;
    EXPECT_TRUE(
        prompts->asked()[0].text.startsWith("Die Wettkampfdaten der Klasse 2 konnten nicht"))
        << failing;
    EXPECT_TRUE(QDir(dataFolder()).entryList({"talmeko.db*"}, QDir::Files | QDir::Hidden).isEmpty())
        << failing << " " << QDir(dataFolder()).entryList(QDir::Files).join(",").toStdString();
    EXPECT_TRUE(ClassHasUnsavedChanges(2));
  }
  save();
  EXPECT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});
  EXPECT_EQ(allRows().size(), 8);
}

TEST_F(DatabaseTest, SaveKilledMidwayKeepsTheEarlierSave) {
  save();
  const QStringList first = allRows();
  gClasses[2].aDrivers[2].sDriverName = "Bernd";
  gClasses[2].iHeatCount = 2;
  const pid_t child = fork();
  if (child == 0) {
    int n = 0;
    SetDbStatementHook([&n] {
      if (++n == 15) ::kill(::getpid(), SIGKILL);
      return true;
    });
    DB_SaveRace(2);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(allRows(), first);
}

// A stored heat row holding a value the load cannot take (a total of Inf, a lap of 1e308, no
// number): the rest of the row is loaded, the value made up from the laps, and the user is told
// which. The driver keeps his heat, laps and points; the class is to be saved again.
TEST_F(DatabaseTest, AValueThatCannotBeTakenKeepsTheRestOfTheHeat) {
  struct Case {
    const char* sql;
    const char* line;  // what the notice names
    double total;
    int laps;
    std::vector<double> lapTimes;
    double best;
  } cases[] = {
      {"update Race set TTime = 9e999 where IDR = 1",
       "die Gesamtzeit ist nicht lesbar, die Runden sind zusammengezählt", 21.5, 2,
       {0, 11.25, 10.25}, 10.25},
      {"update Race set TTime = 2e308, BTime = 1e33 where IDR = 1; update Rounds set RTime = 1e308 "
       "where IDR = 1 and Round = 1",
       "die Zeit der Runde 1 ist nicht lesbar, die Runde fehlt", 10.25, 2, {0, 0, 10.25}, 1E+33},
      // Every lap unreadable too: the heat keeps its laps' number and its place.
      {"update Race set TTime = 9e999 where IDR = 1; update Rounds set RTime = 1e308 where IDR = 1",
       "die Zeit der Runde 2 ist nicht lesbar, die Runde fehlt", 0, 2, {0, 0, 0}, 10.25},
      {"update Race set iRounds = 'x' where IDR = 1",
       "die Rundenzahl ist nicht lesbar, die Runden sind gezählt", 21.5, 2, {0, 11.25, 10.25},
       10.25},
      {"update Race set iPosition = 'x' where IDR = 1",
       "der Platz ist nicht lesbar, das Rennen ist neu gewertet", 21.5, 2, {0, 11.25, 10.25},
       10.25},
  };
  gClasses[2].aHeats[1].aLanes[1].iPlace = 1;
  save();
  const QByteArray saved = bytes();
  for (const Case& k : cases) {
    CloseCompetitionDb();
    {
      QFile f(file());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(saved);
    }
    {
      Peek p(file());
      for (const QString& sql : QString(k.sql).split("; ")) p.exec(sql);
    }
    ResetCompetitionData();
    gCurrentClass = 2;
    load();
    const CompetitionClassRecord& r = gClasses[2];
    const HeatLaneRecord& s = r.aHeats[1].aLanes[1];
    EXPECT_EQ(s.iDriver, 1) << k.sql;
    EXPECT_EQ(r.aHeats[1].iStatus, heat::kFinished) << k.sql;
    EXPECT_EQ(s.iLaps, k.laps) << k.sql;
    EXPECT_DOUBLE_EQ(s.dTotalTime, k.total) << k.sql;
    ASSERT_TRUE(s.aLapTimes.has_value()) << k.sql;
    EXPECT_EQ(*s.aLapTimes, k.lapTimes) << k.sql;
    EXPECT_DOUBLE_EQ(s.dBestLap, k.best) << k.sql;
    EXPECT_EQ(s.iPlace, 1) << k.sql;
    EXPECT_EQ(r.aDrivers[1].iLaps, k.laps) << k.sql;
    EXPECT_DOUBLE_EQ(r.aDrivers[1].dTotalTime, k.total) << k.sql;
    // One notice after the load, naming the value among its lines.
    const QStringList told = prompts->texts().filter("Nicht alles in den gespeicherten");
    ASSERT_EQ(told.size(), 1) << k.sql << " " << prompts->texts().join(" / ").toStdString();
    const QString line = QStringLiteral("Klasse 2, Rennen 1, Spur 1 (O'Brien): ") +
                         QString::fromUtf8(k.line);
    EXPECT_TRUE(told[0].split('\n').contains(line)) << k.sql << " " << told[0].toStdString();
    EXPECT_TRUE(told[0].startsWith("Nicht alles in den gespeicherten Renndaten ist lesbar:\n"));
    EXPECT_TRUE(told[0].endsWith("\nAlles andere ist geladen."));
    EXPECT_TRUE(ClassHasUnsavedChanges(2)) << k.sql;
  }
}

TEST_F(DatabaseTest, BadRowsOfAHandEditedFileSkipped) {
  save();
  CloseCompetitionDb();
  {
    Peek p(file());
    p.exec("insert into Description values (11, 'zu hoch', '', '', 1, 0, 0, 0)");
    p.exec("insert into Description values (4, 'ohne Art', '', '', NULL, 0, 0, 0)");
    p.exec("insert into Race values (90, 2, 1, 1, 3, 1.0, 1.0, 1, 9)");   // lane 9
    p.exec("insert into Race values (91, 2, 50, 1, 3, 1.0, 1.0, 1, 1)");  // heat beyond the rows
    p.exec("insert into Race values (92, 2, 2, 7, 3, 1.0, 1.0, 1, 1)");   // participant 7
    p.exec("update Race set iRounds = 'x' where IDR = 4");
    p.exec("insert into Rounds values (1, 9, 5.0)");  // lap beyond the count
    p.exec("update Driver set DrvIndex = 5 where DrvIndex = 2");
  }
  load();
  const CompetitionClassRecord& r = gClasses[2];
  EXPECT_EQ(r.iDriverCount, 2);
  EXPECT_EQ(r.aDrivers[1].sDriverName, "O'Brien");
  EXPECT_TRUE(r.aDrivers[2].sDriverName.isEmpty());
  EXPECT_EQ(r.iHeatCount, 2);
  EXPECT_EQ(r.aHeats[2].aLanes[1].iDriver, 0);  // participant 7 is no participant
  // A row without its number of laps keeps its driver; the laps are counted (none).
  EXPECT_EQ(r.aHeats[2].aLanes[2].iDriver, 1);
  EXPECT_EQ(r.aHeats[2].aLanes[2].iLaps, 0);
  EXPECT_EQ(*r.aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 11.25, 10.25, 0}));
  EXPECT_EQ(gClasses[4].sTitle, "");
  QFile log(dataFolder() + "/talmeko-error.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(log.readAll()).count("DB_LoadRace"), 1);
}

}  // namespace
