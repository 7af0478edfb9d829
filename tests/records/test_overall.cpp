/*
 * Checks how the race log is turned into the ranking and the points table over all races. Tests
 * build log lines, write them to a real file, read them back with ReadRaceLog and compare both
 * results as flat strings. Lines with the same date make up one race, and races with the same
 * names on the same lanes add up in one row of the points table. What a place earns comes from
 * LoadPointsTable for the current lane count, so a test that changes the count has to load again.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "records/overall.h"
#include "records/points.h"
#include "records/ranking.h"
#include "tests/records/recordstest.h"

namespace {

// The leading tab leaves column 0 empty, so the name is column 1, the lane 6, the place 8 and the
// date 9. The other columns are fixed filler.
QString Line(const QString& name, int lane, const QString& place, const QString& date) {
  return QStringLiteral("\t%1\t20\t2\t9,5\t185,6\t%2\tAuto\t%3\t%4\t00").arg(name).arg(lane).arg(place, date);
}

// Ascending dates; the first two fall on one day and differ only in the time, so the time has to
// count when races are told apart.
const QString kDay1 = QStringLiteral("01.03.2026 10:00:00");
const QString kDay2 = QStringLiteral("01.03.2026 10:05:00");
const QString kDay3 = QStringLiteral("02.03.2026 09:00:00");

class OverallTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The lane count must be set before the load, which derives the points per place from it.
    s().iLaneCount = 2;
    LoadPointsTable();  // places earn 2 and 1
  }
  std::vector<RaceLogRow> read(const QStringList& lines) {
    // Opening with WriteOnly truncates the file, so each call replaces the log of the call before.
    QFile f(dataFile("talmeko.lst"));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this helper returns
    // rows.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    for (const QString& l : lines) f.write(l.toLatin1() + "\r\n");
    f.close();
    std::vector<RaceLogRow> rows;
    EXPECT_TRUE(ReadRaceLog(dataFile("talmeko.lst"), &rows));
    return rows;
  }
  // One string per driver: position, name, points, wins, races.
  static QStringList ranking(const std::vector<RaceLogRow>& rows) {
    QStringList out;
    for (const OverallRankingRow& r : OverallRanking(rows)) {
      out << QStringLiteral("%1,%2,%3,%4,%5").arg(r.iPosition).arg(r.sDriverName).arg(r.iPoints).arg(r.iWins).arg(r.iRaces);
    }
    return out;
  }
  static QStringList table(const std::vector<RaceLogRow>& rows, int lanes) {
    QStringList out;
    for (const OverallPointsRow& r : OverallPointsTable(rows, lanes)) {
      QStringList cells;
      // Lanes count from 1 in these arrays. Each lane gives name, points and wins, so a lane
      // without a driver shows as ",0,0" with nothing before the first comma.
      for (int l = 1; l <= lanes; ++l) cells << r.aNames[l] << QString::number(r.aPoints[l]) << QString::number(r.aWins[l]);
      out << cells.join(',');
    }
    return out;
  }
};

TEST_F(OverallTest, OneRaceThenTheSameLineUpThenSwappedLanes) {
  QStringList lines{Line("A", 1, "1", kDay1), Line("B", 2, "2", kDay1)};
  auto rows = read(lines);
  EXPECT_EQ(ranking(rows), (QStringList{"1,A,2,1,1", "2,B,1,0,1"}));
  EXPECT_EQ(table(rows, 2), QStringList{"A,2,1,B,1,0"});

  lines << Line("A", 1, "2", kDay2) << Line("B", 2, "1", kDay2);
  rows = read(lines);
  // A has 2 + 1 and B has 1 + 2 points: level on 3 with one win each, and A stands first.
  EXPECT_EQ(ranking(rows), (QStringList{"1,A,3,1,2", "2,B,3,1,2"}));
  EXPECT_EQ(table(rows, 2), QStringList{"A,3,1,B,3,1"});

  // B and A on swapped lanes: a second line-up. The newest race's line-up stands last.
  lines << Line("B", 1, "1", kDay3) << Line("A", 2, "2", kDay3);
  rows = read(lines);
  // The third race gives B 2 more points and a second win, and A 1 more point: 5 and 4.
  EXPECT_EQ(ranking(rows), (QStringList{"1,B,5,2,3", "2,A,4,1,3"}));
  // The ranking adds a driver's lanes together, while this table keeps the swapped race in a row
  // of its own: B 2 and A 1.
  EXPECT_EQ(table(rows, 2), (QStringList{"A,3,1,B,3,1", "B,2,1,A,1,0"}));

  // The order of the file does not matter, only the race dates.
  std::reverse(lines.begin(), lines.end());
  rows = read(lines);
  EXPECT_EQ(table(rows, 2), (QStringList{"A,3,1,B,3,1", "B,2,1,A,1,0"}));
}

TEST_F(OverallTest, PlaceZeroAndPlacesOutsideTheTable) {
  // A earns 2 for place 1 and nothing for place 12; B earns nothing for place 0 and 2 for "1.0".
  const auto rows = read({Line("A", 1, "1", kDay1), Line("B", 2, "0", kDay1),  //
                          Line("A", 1, "12", kDay2), Line("B", 2, "1.0", kDay2)});
  // "1.0" is place 1 for the points but no win in the ranking, which counts only "1".
  EXPECT_EQ(ranking(rows), (QStringList{"1,A,2,1,2", "2,B,2,0,2"}));
  // Unlike the ranking, the points table does count "1.0" as a win for B.
  EXPECT_EQ(table(rows, 2), QStringList{"A,2,1,B,2,1"});
}

TEST_F(OverallTest, ARaceWithAGapHasAnEmptyNameThere) {
  s().iLaneCount = 4;
  // With four lanes the places earn 4, 3, 2 and 1.
  LoadPointsTable();
  const auto rows = read({Line("A", 1, "1", kDay1), Line("C", 3, "2", kDay1),  //
                          Line("A", 1, "2", kDay2), Line("C", 3, "1", kDay2),  //
                          Line("A", 1, "1", kDay3), Line("B", 2, "2", kDay3), Line("C", 3, "3", kDay3),
                          Line("X", 9, "4", kDay3)});  // a lane past the table stores nothing
  // The first two races share a line-up and give A 4 + 3 and C 3 + 4. The third has B on lane 2,
  // which makes another line-up.
  EXPECT_EQ(table(rows, 4), (QStringList{"A,7,1,,0,0,C,7,1,,0,0", "A,4,1,B,3,0,C,2,0,,0,0"}));
}

TEST_F(OverallTest, NoFileAnEmptyFileAndBlankLines) {
  std::vector<RaceLogRow> rows;
  EXPECT_FALSE(ReadRaceLog(dataFile("talmeko.lst"), &rows));
  // The failed read left rows empty, and both calculations take that without an entry in their
  // result.
  EXPECT_TRUE(OverallRanking(rows).empty());
  EXPECT_TRUE(OverallPointsTable(rows, 2).empty());

  rows = read({});
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(OverallPointsTable(rows, 2).empty());

  rows = read({Line("A", 1, "1", kDay1), "", "   ", Line("B", 2, "2", kDay1), "\tkurz"});
  ASSERT_EQ(rows.size(), 3u);
  // A line that ends early is kept as a row; its absent columns read as empty strings.
  EXPECT_EQ(rows[2].col[1], "kurz");
  EXPECT_EQ(rows[2].col[10], "");
  // Without a place the short line earns no points, yet it still counts as a race driven.
  EXPECT_EQ(ranking(rows), (QStringList{"1,A,2,1,1", "2,B,1,0,1", "3,kurz,0,0,1"}));
}

TEST_F(OverallTest, ManyRacesAreComputedCompletely) {
  QStringList lines;
  const QDateTime first(QDate(2026, 1, 1), QTime(8, 0));
  for (int race = 0; race < 200; ++race) {
    // Races start ten minutes apart, so every pair of lines has a date of its own; the last race
    // falls on 2 January at 17:10.
    const QString date = first.addSecs(race * 600).toString("dd.MM.yyyy HH:mm:ss");
    const bool even = race % 2 == 0;
    lines << Line(even ? "A" : "B", 1, "1", date) << Line(even ? "B" : "A", 2, "2", date);
  }
  const auto rows = read(lines);
  // Each driver wins 100 races and comes second in 100: 100 * 2 + 100 * 1 = 300.
  EXPECT_EQ(ranking(rows), (QStringList{"1,A,300,100,200", "2,B,300,100,200"}));
  // The newest race has B on lane 1, so that line-up stands last.
  EXPECT_EQ(table(rows, 2), (QStringList{"A,200,100,B,100,0", "B,200,100,A,100,0"}));
}

TEST_F(OverallTest, RaceDatesAsTheRecordsHoldThem) {
  EXPECT_EQ(ParseRaceDate("13.12.2026 07:20:05"), QDateTime(QDate(2026, 12, 13), QTime(7, 20, 5)));
  // A date without a time means midnight, and a time without seconds means second 0. Day, month
  // and hour may have one digit.
  EXPECT_EQ(ParseRaceDate("1.2.2026"), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
  EXPECT_EQ(ParseRaceDate("1.2.2026 7:05"), QDateTime(QDate(2026, 2, 1), QTime(7, 5)));
  // Refused are empty text, a lone number, a day the month does not have, a two-digit year,
  // slashes and hour 25.
  for (const char* bad : {"", "0", "31.02.2026", "13.12.26 07:20:05", "12/13/2026", "13.12.2026 25:00:00"}) {
    EXPECT_FALSE(ParseRaceDate(bad).has_value()) << bad;
  }
}

}  // namespace
