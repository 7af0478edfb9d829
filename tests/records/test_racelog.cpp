#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/fileutil.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/stop.h"
#include "records/points.h"
#include "records/racelog.h"
#include "records/ranking.h"
#include "tests/records/recordstest.h"

namespace {

// Lines as the records file holds them, each with its CR LF.
QByteArray Lines(std::initializer_list<const char*> lines) {
  QByteArray out;
  for (const char* l : lines) out += QByteArray(l) + "\r\n";
  return out;
}

class RaceLogTest : public RecordsTest {};

// Each lane's line holds the laps it drove, finished or not, and its total as the race's lists
// show it: the laps rounded to the millisecond and added (37,621, where the exact sum 37,6205
// would round to 37,620).
TEST_F(RaceLogTest, LapRaceLinesHoldTheLapsEachLaneDroveAndTheTotalAsShown) {
  for (bool aborted : {false, true}) {
    SCOPED_TRACE(aborted ? "aborted and kept" : "ended at the first finish");
    QFile::remove(dataFile("4_talmeko.lst"));
    setUpRace(4, 3);
    s().bEndAtFirstFinish = true;
    lane(4).bInactive = true;  // counts as finished: the abort asks whether to keep the race
    lane(1).sCarName = QStringLiteral("Ferrari 312");
    startRace();
    cross(1);
    cross(2);  // Cleo never crosses the line
    lap(1, 12.3456);
    lap(2, 13.1);
    lap(1, 12.3456);
    if (aborted) {
      prompts->answer(vb::Yes);  // abort
      prompts->answer(vb::Yes);  // keep the results
      RennenStopp();
    } else {
      lap(1, 12.9293);  // Anna finishes; the race is over and stops
    }

    ASSERT_FALSE(s().bRaceReleased);
    EXPECT_EQ(fileBytes("4_talmeko.lst"),
              aborted ? Lines({"\tAnna\t24,692\t2\t12,3456\t185,6\t1\tFerrari 312\t1\t"
                               "13.12.2026 07:20:05\t00",
                               "\tBen\t13,1\t1\t13,1\t185,6\t2\t\t2\t13.12.2026 07:20:05\t00",
                               "\tCleo\t0\t0\t\t185,6\t3\t\t0\t13.12.2026 07:20:05\t00"})
                      : Lines({"\tAnna\t37,621\t3\t12,3456\t185,6\t1\tFerrari 312\t1\t"
                               "13.12.2026 07:20:05\t00",
                               "\tBen\t13,1\t1\t13,1\t185,6\t2\t\t2\t13.12.2026 07:20:05\t00",
                               "\tCleo\t0\t0\t\t185,6\t3\t\t0\t13.12.2026 07:20:05\t00"}));
  }
}

TEST_F(RaceLogTest, TimeRaceWithPlacesByBestLapLogsEachLanesOwnLaps) {
  setUpRace(2);
  s().iRaceType = 1;
  s().dRaceDuration = 30;
  s().bBestLapRanking = true;
  startRace();
  cross(1);
  cross(2);
  lap(2, 7.5);
  lap(1, 8);
  lap(1, 8);
  lap(1, 8);
  time->advanceSeconds(10);  // time is up: the race ends at the clock's tick

  ASSERT_FALSE(s().bRaceReleased);
  EXPECT_EQ(fileBytes("talmeko.lst"),
            Lines({"\tAnna\t24\t3\t8\t185,6\t1\t\t2\t13.12.2026 07:20:05\t11",
                   "\tBen\t7,5\t1\t7,5\t185,6\t2\t\t1\t13.12.2026 07:20:05\t11"}));
}

TEST_F(RaceLogTest, EachLaneCountHasItsOwnFileAndTheLinesFollowTheLanes) {
  struct Case {
    int lanes;
    const char* file;
  } cases[] = {{2, "talmeko.lst"}, {4, "4_talmeko.lst"}, {7, "7_talmeko.lst"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lanes);
    setUpRace(c.lanes, 1);
    startRace();
    // The lanes finish in reverse order.
    for (int i = c.lanes; i >= 1; --i) cross(i);
    for (int i = c.lanes; i >= 1; --i) lap(i, 10 + (c.lanes - i));
    ASSERT_FALSE(s().bRaceReleased);
    QStringList lines = QString::fromLatin1(fileBytes(c.file)).split("\r\n");
    ASSERT_EQ(lines.size(), c.lanes + 1);
    EXPECT_EQ(lines.takeLast(), "");
    for (int i = 1; i <= c.lanes; ++i) {
      const QStringList f = lines[i - 1].split('\t');
      ASSERT_EQ(f.size(), 11);
      EXPECT_EQ(f[6], QString::number(i));
      EXPECT_EQ(f[8], QString::number(c.lanes - i + 1));
    }
    // No other lane count's file was touched.
    EXPECT_EQ(QDir(dataFolder()).entryList({"*.lst"}).size(),
              static_cast<qsizetype>(&c - cases + 1));
  }
}

TEST_F(RaceLogTest, BlankEmptyAndDeactivatedLanes) {
  setUpRace(4, 1);
  lane(2).sDriverName = QStringLiteral("   ");
  lane(3).sDriverName.clear();
  lane(4).bInactive = true;
  startRace();
  cross(1);
  cross(2);
  lap(2, 9);
  lap(1, 10);

  ASSERT_FALSE(s().bRaceReleased);
  EXPECT_EQ(fileBytes("4_talmeko.lst"),
            Lines({"\tAnna\t10\t1\t10\t185,6\t1\t\t2\t13.12.2026 07:20:05\t00",
                   "\tFahrer2\t9\t1\t9\t185,6\t2\t\t1\t13.12.2026 07:20:05\t00"}));
  EXPECT_EQ(lane(2).sDriverName, "Fahrer2");
  // The ranking saw the name before the records file renamed it; the points table after.
  ASSERT_EQ(gRanking.size(), 3u);
  EXPECT_EQ(gRanking[2].sDriverName, "   ");
  ASSERT_EQ(gPointsTable.size(), 2u);
  EXPECT_EQ(gPointsTable[1].aLineupNames[2], "Fahrer2");
  // Every lane takes part in the points table, the deactivated one too.
  EXPECT_EQ(gPointsTable[1].aLineupNames[4], "Dirk");
}

TEST_F(RaceLogTest, RankingAndPointsTableOverSameAndSwappedLineUps) {
  setUpRace(2, 1);
  auto race = [&](const char* one, const char* two, double lapOne, double lapTwo) {
    lane(1).sDriverName = QString::fromUtf8(one);
    lane(2).sDriverName = QString::fromUtf8(two);
    startRace();
    cross(1);
    cross(2);
    if (lapOne < lapTwo) {
      lap(1, lapOne);
      lap(2, lapTwo);
    } else {
      lap(2, lapTwo);
      lap(1, lapOne);
    }
    ASSERT_FALSE(s().bRaceReleased);
  };
  race("Anna", "Ben", 10, 11);  // Anna wins
  race("Anna", "Ben", 10, 9);   // Ben wins
  race("Ben", "Anna", 8, 12);   // swapped lanes, Ben wins

  ASSERT_EQ(gRanking.size(), 3u);
  EXPECT_EQ(gRanking[1].sDriverName, "Anna");
  EXPECT_EQ(gRanking[1].iPoints, 2 + 1 + 1);
  EXPECT_EQ(gRanking[1].iWins, 1);
  EXPECT_EQ(gRanking[1].iRaces, 3);
  EXPECT_EQ(gRanking[1].dFastestLap, 10);
  EXPECT_EQ(gRanking[2].sDriverName, "Ben");
  EXPECT_EQ(gRanking[2].iPoints, 1 + 2 + 2);
  EXPECT_EQ(gRanking[2].iWins, 2);
  EXPECT_EQ(gRanking[2].dFastestLap, 8);

  ASSERT_EQ(gPointsTable.size(), 3u);
  const PointsTableRecord& same = gPointsTable[1];
  EXPECT_EQ(same.aLineupNames[1], "Anna");
  EXPECT_EQ(same.aLineupNames[2], "Ben");
  EXPECT_EQ(same.aLanePoints[1], 3);
  EXPECT_EQ(same.aLaneWins[1], 1);
  EXPECT_EQ(same.aLanePoints[2], 3);
  EXPECT_EQ(same.aLaneWins[2], 1);
  const PointsTableRecord& swapped = gPointsTable[2];
  EXPECT_EQ(swapped.aLineupNames[1], "Ben");
  EXPECT_EQ(swapped.aLanePoints[1], 2);
  EXPECT_EQ(swapped.aLanePoints[2], 1);
  EXPECT_EQ(gPointsTable[0].aPlacePoints[1], 2);  // row 0 keeps only the place points
}

TEST_F(RaceLogTest, ALaneWithoutPlaceCountsARaceWithoutPoints) {
  setUpRace(3, 1);
  s().bEndAtFirstFinish = true;
  startRace();
  cross(1);
  lap(1, 10);
  ASSERT_FALSE(s().bRaceReleased);

  ASSERT_EQ(gRanking.size(), 4u);
  EXPECT_EQ(gRanking[3].sDriverName, "Cleo");
  EXPECT_EQ(gRanking[3].iRaces, 1);
  EXPECT_EQ(gRanking[3].iPoints, 0);
  EXPECT_EQ(gRanking[3].dFastestLap, 1E+33);
  EXPECT_EQ(gPointsTable[1].aLanePoints[1], 3);
  EXPECT_EQ(gPointsTable[1].aLanePoints[3], 0);
}

TEST_F(RaceLogTest, PlacesByBestLapLeaveLanesThatNeverCrossedWithoutPlaceAndPoints) {
  // A time race placed by best lap on eight lanes; only Anna and Ben drive.
  setUpRace(8);
  s().iRaceType = 1;
  s().dRaceDuration = 30;
  s().bBestLapRanking = true;
  LoadPointsTable();
  startRace();
  cross(1);
  cross(2);
  lap(2, 7.5);
  lap(1, 8);
  lap(1, 8.25);
  time->advanceSeconds(20);  // time is up: the race ends at the clock's tick
  ASSERT_FALSE(s().bRaceReleased);

  const QStringList lines = QString::fromLatin1(fileBytes("8_talmeko.lst")).split("\r\n");
  ASSERT_EQ(lines.size(), 9);
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    const QStringList f = lines[i - 1].split('\t');
    ASSERT_EQ(f.size(), 11);
    EXPECT_EQ(f[8], i == 1 ? "2" : i == 2 ? "1" : "0");
  }
  ASSERT_EQ(gRanking.size(), 9u);
  EXPECT_EQ(gRanking[2].iPoints, 8);
  EXPECT_EQ(gRanking[1].iPoints, 7);
  for (size_t i = 3; i <= 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gRanking[i].iPoints, 0);
    EXPECT_EQ(gRanking[i].iRaces, 1);
    EXPECT_EQ(gRanking[i].iWins, 0);
    EXPECT_EQ(gPointsTable[1].aLanePoints[i], 0);
  }
}

// A records file that cannot be written: the user is told once per race what and where, the
// lines wait in memory, and they go first, in order, at the next write that finds room.
TEST_F(RaceLogTest, AnUnwritableDataFolderIsSaidAndItsLinesWaitForTheNextWrite) {
  setUpRace(2, 1);
  // A file where the folder should be: no one can write into it.
  const QString blocked = tempPath("kein-ordner");
  QFile f(blocked);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  startRace();
  s().sRaceLogFolder = blocked;
  cross(1);
  cross(2);
  prompts->answer(vb::Retry);   // still no room
  prompts->answer(vb::Cancel);  // kept for later
  lap(1, 10);
  lap(2, 11);

  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_TRUE(MainModel().CmdF[0].bEnabled);  // the stop went through to its end
  const QStringList log = errorLog();
  ASSERT_EQ(log.size(), 1);  // both lanes' failures, one line with its count
  EXPECT_TRUE(log[0].contains("Fehler im Unterprogramm: AppendRaceLog")) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains("\tAnzahl: 2, zuletzt: ")) << log[0].toStdString();
  ASSERT_EQ(prompts->asked().size(), 2u);
  const PromptRequest& q = prompts->asked()[1];
  EXPECT_EQ(q.style, vb::RetryCancel | vb::Exclamation);
  EXPECT_TRUE(q.text.startsWith("Die Renndaten konnten nicht geschrieben werden:\r\n" +
                                QDir::toNativeSeparators(blocked + "/talmeko.lst") + "\r\n"))
      << q.text.toStdString();
  EXPECT_TRUE(q.text.contains("Es geht nichts verloren")) << q.text.toStdString();
  EXPECT_EQ(QFileInfo(blocked).size(), 0);
  EXPECT_EQ(UnwrittenRaceLogLines(), 2);
  EXPECT_EQ(UnwrittenList().size(), 1);
  EXPECT_EQ(gRanking.size(), 3u);  // the tables still count the race
  EXPECT_EQ(gPointsTable.size(), 2u);

  // Room again: the next race's line goes after the two that waited.
  ASSERT_TRUE(QFile::remove(blocked));
  ASSERT_TRUE(QDir().mkpath(blocked));
  prompts->clear();
  AppendRaceLog(blocked, "talmeko.lst", 1, 1, 0);
  EXPECT_TRUE(prompts->asked().empty());
  QFile lst(blocked + "/talmeko.lst");
  ASSERT_TRUE(lst.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = lst.readAll().split('\n');
  ASSERT_EQ(lines.size(), 4);  // three lines and the end
  // Lanes 1 and 2 of the race that waited, then lane 1 of the new one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].split('\t').value(6), i == 1 ? "2" : "1") << i;
  EXPECT_EQ(UnwrittenRaceLogLines(), 0);
  EXPECT_TRUE(UnwrittenList().isEmpty());
}

TEST_F(RaceLogTest, AppendsOnlyAndMendsAMissingLineEnd) {
  setUpRace(2);
  s().dtRaceStart = kRaceStart;
  lane(1).dTotalTime = 20;
  lane(1).iLaps = 2;
  lane(1).dBestLap = 10;
  QFile f(dataFile("talmeko.lst"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\tAlt\t1\t1\t1\t1\t1\t\t1\t01.01.2026 10:00:00\t00");  // no CR LF at its end
  f.close();

  AppendRaceLog(s().sRaceLogFolder, "talmeko.lst", 1, 1, 0);
  AppendRaceLog(s().sRaceLogFolder, "talmeko.lst", 1, 1, 0);
  EXPECT_EQ(fileBytes("talmeko.lst"),
            Lines({"\tAlt\t1\t1\t1\t1\t1\t\t1\t01.01.2026 10:00:00\t00",
                   "\tAnna\t20\t2\t10\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00",
                   "\tAnna\t20\t2\t10\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00"}));
}

TEST_F(RaceLogTest, LineFieldsKeepTheirPlaces) {
  setUpRace(2);
  s().dtRaceStart = kRaceStart;
  s().iRaceType = 1;
  struct Case {
    const char* name;
    const char* car;
    double total, best;
    int16_t laps, place, kind;
    bool bestLapRanking;
    const char* line;
  } cases[] = {
      {"An\tna", "Auto\r\n1", 61.25, 1E+33, 7, 1, 1, false,
       "\tAn na\t61,25\t7\t\t185,6\t1\tAuto  1\t1\t13.12.2026 07:20:05\t10"},
      {"Jürgen Öß", "", 0.5, 0.1234567890123456, -1, 0, 0, true,
       "\tJürgen Öß\t0,5\t-1\t0,123456789012346\t185,6\t1\t\t0\t13.12.2026 07:20:05\t01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    lane(1).sDriverName = QString::fromUtf8(c.name);
    lane(1).sCarName = QString::fromUtf8(c.car);
    lane(1).dTotalTime = c.total;
    lane(1).dBestLap = c.best;
    lane(1).iLaps = c.laps;
    s().bBestLapRanking = c.bestLapRanking;
    EXPECT_EQ(RaceLogLine(1, c.place, c.kind), QString::fromUtf8(c.line));
  }
  // The file holds the code page's bytes.
  AppendRaceLog(s().sRaceLogFolder, "talmeko.lst", 1, 0, 0);
  EXPECT_TRUE(fileBytes("talmeko.lst").startsWith("\tJ\xfcrgen \xd6\xdf\t"));
}

// A group race's line holds the group race so far: the laps of every run driven with the
// total time of those runs, so the records list's speed is the group race's average; a lane
// that did not finish a run holds the laps it drove in it.
TEST_F(RaceLogTest, AGroupRaceLineHoldsTheLapsOfTheTimeItHolds) {
  setUpRace(4, 3);
  s().dtRaceStart = kRaceStart;
  s().iRaceMode = kModeGroupRace;
  struct Case {
    int16_t raceType, runsLeft, laps, earlierLaps;
    const char* line;
    double earlierBest = kNoLaneBestLap;  // the best lap of the earlier runs
  } cases[] = {
      {0, 4, 3, 0, "\tAnna\t32,736\t3\t2,1\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00"},
      {0, 3, 3, 3, "\tAnna\t32,736\t6\t2,1\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00"},
      {0, 1, 1, 8, "\tAnna\t32,736\t9\t2,1\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00"},
      // The best lap is the best of every run, as the laps and the total are.
      {0, 2, 3, 3, "\tAnna\t32,736\t6\t1,95\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00", 1.95},
      {0, 2, 3, 3, "\tAnna\t32,736\t6\t2,1\t185,6\t1\t\t1\t13.12.2026 07:20:05\t00", 2.2},
      // A time race's laps add up over the runs by themselves.
      {1, 1, 15, 0, "\tAnna\t32,736\t15\t2,1\t185,6\t1\t\t1\t13.12.2026 07:20:05\t10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    s().iRaceType = c.raceType;
    s().iGroupRunsLeft = c.runsLeft;
    lane(1).iLaps = c.laps;
    lane(1).iEarlierLaps = c.earlierLaps;
    lane(1).dTotalTime = 32.736;
    lane(1).dBestLap = 2.1;
    lane(1).dEarlierBestLap = c.earlierBest;
    EXPECT_EQ(RaceLogLine(1, 1, c.raceType), QString::fromUtf8(c.line));
  }
}

TEST_F(RaceLogTest, DateFieldFollowsTheShortDatePattern) {
  struct Case {
    const char* format;
    const char* pattern;
    QDateTime when;
    const char* text;
  } cases[] = {
      {"dd.MM.yyyy", "dd.mm.yyyy", kRaceStart, "13.12.2026 07:20:05"},
      {"dd.MM.yyyy", "dd.mm.yyyy", QDateTime(QDate(2026, 1, 2), QTime(0, 0)),
       "02.01.2026 00:00:00"},
      {"d.M.yy", "d.m.yy", kRaceStart, "13.12.26 07:20:05"},
      {"M/d/yyyy", "m/d/yyyy", QDateTime(QDate(2026, 1, 2), QTime(0, 0)), "1/2/2026"},
      {"yyyy-MM-dd", "yyyy-mm-dd", kRaceStart, "2026-12-13 07:20:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(ShortDatePattern(c.format), c.pattern);
    EXPECT_EQ(RaceDateText(c.when, c.format), c.text);
  }
  EXPECT_EQ(ShortDatePattern(), "dd.mm.yyyy");
}

}  // namespace
