/*
 * Checks the points per place, the running ranking and the points table of the line-ups.
 * LoadPointsTable fills the place points in entry 0 of gPointsTable from defaults and an optional
 * file chosen by lane count; RangListe and TabelleListeNeu then use them to count results into the
 * entries from 1 on. The lane count therefore has to be set before loading, and loading has to
 * come before counting. Entry 0 of both lists outlives ClearRankingTables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/inifile.h"
#include "records/points.h"
#include "records/ranking.h"
#include "tests/records/recordstest.h"

namespace {

class PointsTest : public RecordsTest {
 protected:
  // The bytes go out unchanged, byte-order marks and line ends included. The file is closed when f
  // leaves scope, so the content is on disk before LoadPointsTable reads it.
  void writePointsFile(const QString& name, const QByteArray& bytes) {
    QFile f(dataFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  std::vector<int> placePoints() const {
    const auto& p = gPointsTable[0].aPlacePoints;
    return std::vector<int>(p.begin(), p.end());
  }
};

// By default place p earns lanes + 1 - p, so four lanes give 4, 3, 2, 1; one lane takes the values
// of eight. In the file, spaces inside a number are skipped (" 1 2 Punkte" is 12), text counts as
// 0, and halves go to the even neighbour: 6.5 becomes 6 and -1.5 becomes -2.
TEST_F(PointsTest, PointsPerPlaceFromDefaultsAndThePointsFile) {
  struct Case {
    const char* name;
    int lanes;
    const char* file;         // nullptr: none
    const char* content;      // the points file before
    std::vector<int> points;  // places 0..8
    const char* after;        // the points file afterwards (nullptr: as before / none)
  } cases[] = {
      {"four lanes, no file", 4, nullptr, nullptr, {0, 4, 3, 2, 1, 0, 0, 0, 0}, nullptr},
      {"two lanes, no file", 2, nullptr, nullptr, {0, 2, 1, 0, 0, 0, 0, 0, 0}, nullptr},
      {"eight lanes, no file", 8, nullptr, nullptr, {0, 8, 7, 6, 5, 4, 3, 2, 1}, nullptr},
      {"one lane, no file", 1, nullptr, nullptr, {0, 8, 7, 6, 5, 4, 3, 2, 1}, nullptr},
      {"a partial file gains its keys",
       4,
       "4_talmeko.pkt",
       "[Points]\r\n1=10\r\n",
       {0, 10, 3, 2, 1, 0, 0, 0, 0},
       "[Points]\r\n1=10\r\n2=3\r\n3=2\r\n4=1\r\n"},
      {"an empty key gets its default back",
       3,
       "3_talmeko.pkt",
       "[Points]\r\n1=5\r\n2=\r\n3=1\r\n",
       {0, 5, 2, 1, 0, 0, 0, 0, 0},
       "[Points]\r\n1=5\r\n2=2\r\n3=1\r\n"},
      {"one lane: key 1 written with 1, place 1 keeps 8",
       1,
       "1_talmeko.pkt",
       "[Points]\r\n",
       {0, 8, 7, 6, 5, 4, 3, 2, 1},
       "[Points]\r\n1=1\r\n"},
      {"leading numbers, halves to even",
       4,
       "4_talmeko.pkt",
       "[Points]\r\n1= 1 2 Punkte\r\n2=6.5\r\n3=abc\r\n4=-1.5\r\n",
       {0, 12, 6, 0, -2, 0, 0, 0, 0},
       nullptr},
      {"a value too large keeps its default, the rest is read",
       2,
       "2_talmeko.pkt",
       "[Points]\r\n1=40000\r\n2=7\r\n",
       {0, 2, 7, 0, 0, 0, 0, 0, 0},
       nullptr},
      // An editor's byte-order mark hides no section, and the mark stays.
      {"a byte-order mark before the section",
       4,
       "4_talmeko.pkt",
       "\xEF\xBB\xBF[Points]\r\n1=10\r\n2=5\r\n",
       {0, 10, 5, 2, 1, 0, 0, 0, 0},
       "\xEF\xBB\xBF[Points]\r\n1=10\r\n2=5\r\n3=2\r\n4=1\r\n"},
      // A file that once got a second section of defaults behind the mark: the user's
      // first section counts again, and nothing more is added.
      {"a second section of defaults behind a byte-order mark",
       2,
       "2_talmeko.pkt",
       "\xEF\xBB\xBF[Points]\r\n1=10\r\n2=5\r\n[Points]\r\n1=2\r\n2=1\r\n",
       {0, 10, 5, 0, 0, 0, 0, 0, 0},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases use the same lane count and so the same file name; a file left by an earlier
    // case would be read instead of the defaults.
    for (const QString& f : QDir(dataFolder()).entryList({"*.pkt"})) QFile::remove(dataFile(f));
    // Loading leaves places above the lane count as they are, so the values of the previous case
    // have to go first.
    gPointsTable[0].aPlacePoints = {};
    s().iLaneCount = static_cast<int16_t>(c.lanes);
    // Emptied so that the check below proves that the load itself sets the name.
    s().sRaceLogFile.clear();
    if (c.file) writePointsFile(c.file, c.content);

    LoadPointsTable();

    EXPECT_EQ(placePoints(), c.points);
    EXPECT_EQ(s().sRaceLogFile, s().aRaceLogFiles[c.lanes]);
    if (c.file) {
      // A case without an "after" text expects the file to be byte for byte what it was.
      EXPECT_EQ(fileBytes(c.file), QByteArray(c.after ? c.after : c.content));
    } else {
      EXPECT_TRUE(QDir(dataFolder()).entryList({"*.pkt"}).isEmpty());  // never created
    }
  }
}

TEST_F(PointsTest, PlacesAboveTheLaneCountKeepWhatTheyHeld) {
  s().iLaneCount = 8;
  LoadPointsTable();
  s().iLaneCount = 3;
  LoadPointsTable();
  // Eight lanes gave 8 down to 1; loading for three replaces places 1 to 3 with 3, 2, 1, and
  // places 4 to 8 keep 5, 4, 3, 2, 1.
  EXPECT_EQ(placePoints(), (std::vector<int>{0, 3, 2, 1, 5, 4, 3, 2, 1}));
  EXPECT_EQ(s().sRaceLogFile, "3_talmeko.lst");
}

TEST_F(PointsTest, RankingCountersStayAtTheirLimit) {
  s().iLaneCount = 8;
  LoadPointsTable();
  // The first driver lands in entry 1, because entry 0 is already taken.
  RangListe("Anna", 1, 9.5);
  gRanking[1].iPoints = 32760;
  gRanking[1].iRaces = 32767;
  RangListe("Anna", 1, 9.75);  // 8 more points would pass the limit
  RangListe("anna", 9, 8.0);   // another driver; a place past the table earns nothing
  RangListe("Anna", 3, 9.25);

  ASSERT_EQ(gRanking.size(), 3u);
  // 32760 + 8 would be 32768, past the 16-bit limit of 32767, so those points are dropped whole
  // and not cut to fit. The 6 points for place 3 still fit afterwards.
  EXPECT_EQ(gRanking[1].iPoints, 32760 + 6);
  EXPECT_EQ(gRanking[1].iRaces, 32767);
  // The win is counted even in the race whose points were dropped.
  EXPECT_EQ(gRanking[1].iWins, 2);
  // The fastest lap only goes down: 9.75 did not replace 9.5, but 9.25 did.
  EXPECT_EQ(gRanking[1].dFastestLap, 9.25);
  EXPECT_EQ(gRanking[2].sDriverName, "anna");
  EXPECT_EQ(gRanking[2].iPoints, 0);
  EXPECT_EQ(gRanking[2].iRaces, 1);
  EXPECT_EQ(gRanking[2].iWins, 0);
}

TEST_F(PointsTest, PointsTableEndsAtAValueItCannotCountWithALogLine) {
  s().iLaneCount = 3;
  LoadPointsTable();
  for (int i = 1; i <= 3; ++i) lane(i).sDriverName = QStringLiteral("D%1").arg(i);
  lane(1).iPlace = 1;
  lane(2).iPlace = 9;  // past the table
  lane(3).iPlace = 2;
  // Lanes are counted in order and the first error ends the call: lane 1 has its 3 points and its
  // win, lane 2 fails on place 9, and lane 3 is left at 0.
  TabelleListeNeu();
  ASSERT_EQ(gPointsTable.size(), 2u);
  EXPECT_EQ(gPointsTable[1].aLanePoints[1], 3);
  EXPECT_EQ(gPointsTable[1].aLaneWins[1], 1);
  EXPECT_EQ(gPointsTable[1].aLanePoints[3], 0);  // not reached
  ASSERT_EQ(errorLog().size(), 1);
  EXPECT_TRUE(errorLog()[0].contains("TabelleListeNeu\tFehlernummer: 9"));

  // Removes the half-counted line-up, so the same three names start again in entry 1.
  ClearRankingTables();
  lane(2).iPlace = 2;
  TabelleListeNeu();
  // 32766 + 3 passes 32767, so the next call stops at lane 1 before it stores points or a win.
  gPointsTable[1].aLanePoints[1] = 32766;
  TabelleListeNeu();  // the same line-up: lane 1's 3 points would pass the limit
  ASSERT_EQ(gPointsTable.size(), 2u);
  EXPECT_EQ(gPointsTable[1].aLanePoints[1], 32766);
  EXPECT_EQ(gPointsTable[1].aLaneWins[1], 1);
  // Still the 2 points of the first call; a completed second call would have made them 4.
  EXPECT_EQ(gPointsTable[1].aLanePoints[2], 2);  // not reached the second time
  ASSERT_EQ(errorLog().size(), 2);
  EXPECT_TRUE(errorLog()[1].contains("TabelleListeNeu\tFehlernummer: 6"));
  // Both errors go to the log only; the user is not asked anything.
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(PointsTest, ClearingKeepsThePlacePoints) {
  s().iLaneCount = 4;
  LoadPointsTable();
  RangListe("Anna", 1, 9.5);
  TabelleListeNeu();
  ClearRankingTables();
  // Clearing cuts both lists back to entry 0, which is where the place points are kept.
  EXPECT_EQ(gRanking.size(), 1u);
  ASSERT_EQ(gPointsTable.size(), 1u);
  EXPECT_EQ(placePoints(), (std::vector<int>{0, 4, 3, 2, 1, 0, 0, 0, 0}));
}

}  // namespace
