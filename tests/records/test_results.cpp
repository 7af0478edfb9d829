/*
 * Feeds hand-written records-file lines and ranking rows through the code behind the results
 * window and compares the texts it shows. A tab-separated line is split into a row, the speed is
 * worked out, the columns are formatted, and the list is sorted by speed. The other tests read the
 * global ranking and points tables, build column headers, map keys to actions, and drop marked
 * lines from a file's bytes. Settings such as the time format and the decimal separator live in
 * shared state, so a test sets them before it asks for a text.
 */
#include <gtest/gtest.h>

#include "core/hardware.h"
#include "records/ranking.h"
#include "records/results.h"
#include "tests/records/recordstest.h"

namespace {

class ResultsTest : public RecordsTest {
 protected:
  // This override replaces the base's set-up, so the base must be called here, and before the
  // two-lane race is laid on top of it.
  void SetUp() override {
    RecordsTest::SetUp();
    setUpRace(2);
  }
  // Takes one line the whole way: split into fields, then turned into a list row. A line starts
  // with a tab, so its first field is empty and the name lands in column 1; column 0 is where the
  // speed appears.
  static QStringList Shown(const QString& line) {
    const RaceLogRow row = RecordsListRow(SplitRaceLogLine(line));
    return QStringList(row.col.begin(), row.col.end());
  }
};

// The speed is laps times lap length over total time, times 3,6 for km/h: Anna's 10 laps of 185,6
// in 60 s give 30,93 m/s, so 111,36. A total of 0 would divide by zero and shows "?" instead.
TEST_F(ResultsTest, EachLineAsTheRecordsListShowsIt) {
  struct Case {
    // The last field packs two digits: the first picks the race type, the second, when 1, adds
    // "Bestzeit". Blanks around it are ignored, a lone "1" is a time race without best lap, and an
    // empty field falls back to a lap race.
    const char* line;
    // A total that is no number is shown as it stands, with "?" for the speed, so a damaged line
    // stays visible in the list. An empty place becomes "0".
    const char* shown;  // the columns joined by "|"
  } cases[] = {
      {"\tAnna\t60\t10\t5,8\t185,6\t1\tFerrari\t1\t01.03.2026 10:00:00\t00",
       "111,36|Anna|60,000|10|5,800|185,6|1|Ferrari|1|01.03.2026 10:00:00|Rundenrennen"},
      {"\tBen\t0\t10\t7,25\t185,6\t2\t\t\t01.03.2026 10:00:00\t01",
       "?|Ben|0,000|10|7,250|185,6|2||0|01.03.2026 10:00:00|Rundenrennen Bestzeit"},
      // No timed lap: written empty, or as the no-lap value by older versions.
      {"\tHugo\t0\t10\t\t185,6\t3\t\t0\t01.03.2026 10:00:00\t00",
       "?|Hugo|0,000|10||185,6|3||0|01.03.2026 10:00:00|Rundenrennen"},
      {"\tIda\t0\t10\t1E+33\t185,6\t4\t\t0\t01.03.2026 10:00:00\t00",
       "?|Ida|0,000|10||185,6|4||0|01.03.2026 10:00:00|Rundenrennen"},
      {"\tJan\t0\t10\t1E+34\t185,6\t4\t\t0\t01.03.2026 10:00:00\t00",
       "?|Jan|0,000|10||185,6|4||0|01.03.2026 10:00:00|Rundenrennen"},
      {"\tCleo\t61,25\t7\t8,1234\t185,6\t1\t\t2\t02.03.2026 11:00:00\t10",
       "76,36|Cleo|61,250|7|8,123|185,6|1||2|02.03.2026 11:00:00|Zeitrennen"},
      {"\tDirk\t30\t5\t5,9\t185,6\t2\t\t1\t02.03.2026 11:00:00\t 11 ",
       "111,36|Dirk|30,000|5|5,900|185,6|2||1|02.03.2026 11:00:00|Zeitrennen Bestzeit"},
      // Penalty laps beyond the laps driven: no negative speed.
      {"\tKai\t61,25\t-1\t8,1234\t185,6\t2\t\t0\t02.03.2026 11:00:00\t10",
       "0,00|Kai|61,250|-1|8,123|185,6|2||0|02.03.2026 11:00:00|Zeitrennen"},
      {"\tEva\t50\t4\t12\t185,6\t1\t\t1\t03.03.2026 09:00:00\t1",
       "53,45|Eva|50,000|4|12,000|185,6|1||1|03.03.2026 09:00:00|Zeitrennen"},
      {"\tFinn\tkaputt\t4\t12\t185,6\t1\t\t1\t03.03.2026 09:00:00\t",
       "?|Finn|kaputt|4|12,000|185,6|1||1|03.03.2026 09:00:00|Rundenrennen"},
      // A group race's runs: lap race 2, time race 3.
      {"\tLea\t60\t10\t5,8\t185,6\t1\t\t1\t06.03.2026 10:00:00\t20",
       "111,36|Lea|60,000|10|5,800|185,6|1||1|06.03.2026 10:00:00|Gruppenrennen (Rundenrennen)"},
      {"\tMax\t60\t10\t5,8\t185,6\t1\t\t1\t06.03.2026 10:00:00\t31",
       "111,36|Max|60,000|10|5,800|185,6|1||1|06.03.2026 10:00:00|Gruppenrennen (Zeitrennen) "
       "Bestzeit"},
      // A date in the place column is copied into the date column.
      {"\tGabi\t100\t1\t100\t10\t1\t\t04.03.2026 08:00:00\t\t00",
       "0,36|Gabi|100,000|1|100,000|10|1||04.03.2026 08:00:00|04.03.2026 08:00:00|Rundenrennen"},
      // A speed keeps its two decimals also where they are zeros.
      {"\tHans\t60\t10\t5,8\t180\t1\t\t1\t05.03.2026 08:00:00\t00",
       "108,00|Hans|60,000|10|5,800|180|1||1|05.03.2026 08:00:00|Rundenrennen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Shown(QString::fromUtf8(c.line)).join('|'), QString::fromUtf8(c.shown));
  }
}

// Times keep the time format's decimals also where the settings file holds no pattern; the
// speed keeps its own.
TEST_F(ResultsTest, TimesInTheDefaultFormatWithoutAPattern) {
  // With the pattern gone, 291,4 must still come out as 291,400. The speed is 50 * 1000 / 291,4 *
  // 3,6 = 617,71, with two decimals.
  s().sTimeFormat.clear();
  EXPECT_EQ(Shown("\tAnna\t291,4\t50\t5,8\t1000\t1\t\t1\t01.03.2026 10:00:00\t00").mid(0, 5),
            (QStringList{"617,71", "Anna", "291,400", "50", "5,800"}));
}

TEST_F(ResultsTest, WithPointDecimalsTheCommasOfTheFileBecomePoints) {
  s().sDecimalSeparator = ".";
  // The lap length is copied from the file as text, so its comma is the one exchanged; the
  // computed speed and the formatted times still carry commas here.
  EXPECT_EQ(Shown("\tAnna\t60\t10\t5,8\t185,6\t1\t\t1\t01.03.2026 10:00:00\t00").mid(0, 6),
            (QStringList{"111,36", "Anna", "60,000", "10", "5,800", "185.6"}));
}

TEST_F(ResultsTest, ListIsFastestFirstWithoutSpeedLast) {
  // Anna stands before Dirk here, so keeping the input order for equal speeds would fail the test.
  // Eva's 40 laps in 50 s give 534,53 and put her first; Ben's total of 0 gives no speed.
  const std::vector<RaceLogRow> lines = {
      SplitRaceLogLine("\tAnna\t60\t10\t5,8\t185,6\t1\t\t1\t01.03.2026 10:00:00\t00"),
      SplitRaceLogLine("\tBen\t0\t10\t1E+33\t185,6\t2\t\t\t01.03.2026 10:00:00\t00"),
      SplitRaceLogLine("\tCleo\t61,25\t7\t8\t185,6\t1\t\t2\t02.03.2026 11:00:00\t10"),
      SplitRaceLogLine("\tDirk\t30\t5\t5,9\t185,6\t2\t\t1\t02.03.2026 11:00:00\t11"),
      SplitRaceLogLine("\tEva\t50\t40\t12\t185,6\t1\t\t1\t03.03.2026 09:00:00\t1"),
  };
  QStringList names;
  for (const RaceLogRow& r : RecordsList(lines)) names << r.col[RaceLogRow::kName];
  // Anna and Dirk drove 111,36 km/h: the newer race first.
  EXPECT_EQ(names, (QStringList{"Eva", "Dirk", "Anna", "Cleo", "Ben"}));
}

TEST_F(ResultsTest, CurrentRankingByAveragePointsAndPointsTableByFirstLaneWins) {
  // Fields are name, points, wins, races and fastest lap. Xaver has more points than Yvonne but
  // averages 4/3 = 1,33 against her 3/2 = 1,5, so she leads. Both no-lap values used here must
  // show as an empty column.
  gRanking.push_back({"Xaver", 4, 1, 3, 9.87654});
  gRanking.push_back({"Yvonne", 3, 1, 2, 1E+33});
  gRanking.push_back({"Zoe", 2, 0, 2, kNoFastestLap});
  // Whole and short laps keep the time format's three decimals, as the list's do.
  gRanking.push_back({"Uwe", 1, 0, 2, 3});
  gRanking.push_back({"Vera", 0, 0, 2, 1.63});
  const auto rows = CurrentRankingRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (QStringList{"1", "Yvonne", "3", "1", "2", ""}));
  EXPECT_EQ(rows[1], (QStringList{"2", "Xaver", "4", "1", "3", "9,877"}));
  EXPECT_EQ(rows[2], (QStringList{"3", "Zoe", "2", "0", "2", ""}));
  EXPECT_EQ(rows[3], (QStringList{"4", "Uwe", "1", "0", "2", "3,000"}));
  EXPECT_EQ(rows[4], (QStringList{"5", "Vera", "0", "0", "2", "1,630"}));

  PointsTableRecord a, b;
  // Index 0 is unused, since lanes count from 1. Row b is added last but comes first, as its first
  // lane has two wins against one.
  a.aLineupNames = {"", "A", "B"};
  a.aLanePoints = {0, 2, 1};
  a.aLaneWins = {0, 1, 0};
  b.aLineupNames = {"", "B", "A"};
  b.aLanePoints = {0, 4, 2};
  b.aLaneWins = {0, 2, 1};
  gPointsTable.push_back(a);
  gPointsTable.push_back(b);
  const auto points = CurrentPointsRows(2);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (QStringList{"B", "4", "2", "A", "2", "1"}));
  EXPECT_EQ(points[1], (QStringList{"A", "2", "1", "B", "1", "0"}));
}

TEST_F(ResultsTest, PointsTableHeadersForEveryLaneCount) {
  EXPECT_EQ(PointsTableHeader(2, false), "Spur1  |Punkte|Siege|Spur2  |Punkte|Siege");
  EXPECT_EQ(PointsTableHeader(2, true), "AutoID 1|Punkte|Siege|AutoID 2|Punkte|Siege");
  EXPECT_EQ(PointsTableHeader(3, false),
            "Spur1  |Punkte|Siege|Spur2  |Punkte|Siege|Spur3  |Punkte|Siege");
  EXPECT_EQ(PointsTableHeader(1, true), "AutoID 1|Punkte|Siege");
  for (int lanes : {4, 5, 7, 8}) {
    // Three columns per lane and no separator at the end, so splitting yields exactly 3 * lanes
    // parts.
    EXPECT_EQ(PointsTableHeader(lanes, false).split('|').size(), 3 * lanes);
    EXPECT_TRUE(PointsTableHeader(lanes, true)
                    .endsWith(QStringLiteral("AutoID %1|Punkte|Siege").arg(lanes)));
  }

  // Either setting is enough for car IDs: sensor mode 1, or mode 1 or 3 of USB box 1. USB mode 4
  // does not count, so a plain test for non-zero would be wrong.
  struct Case {
    int16_t sensorMode, usbMode;
    bool carIds;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {0, 3, true}, {0, 4, false}};
  for (const Case& c : cases) {
    s().iSensorMode = c.sensorMode;
    gUsbBox[1].iMode = c.usbMode;
    EXPECT_EQ(CarIdMode(), c.carIds) << c.sensorMode << "/" << c.usbMode;
  }
}

TEST_F(ResultsTest, KeysOnlyWithoutShiftCtrlAndAlt) {
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F1, Qt::NoModifier), ResultsKey::Page0);
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F2, Qt::NoModifier), ResultsKey::Page1);
  // The keypad modifier does not block a key; Shift, Ctrl and Alt do.
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F3, Qt::KeypadModifier), ResultsKey::Page2);
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F7, Qt::NoModifier), ResultsKey::ResetRecord);
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F8, Qt::NoModifier), ResultsKey::Delete);
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F9, Qt::NoModifier), ResultsKey::Copy);
  EXPECT_EQ(ResultsKeyAction(Qt::Key_F10, Qt::NoModifier), ResultsKey::Close);
  for (int key : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F11, Qt::Key_Delete}) {
    EXPECT_EQ(ResultsKeyAction(key, Qt::NoModifier), ResultsKey::None) << key;
  }
  for (auto m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    EXPECT_EQ(ResultsKeyAction(Qt::Key_F8, m), ResultsKey::None) << m;
  }
}

TEST_F(ResultsTest, TextsOfTheWindow) {
  // The wording for marked lines needs both arguments: 2 with false, or true with 0, asks about
  // all data.
  EXPECT_EQ(DeleteQuestion(2, true), "Makierte Zeilen wirklich löschen?");
  EXPECT_EQ(DeleteQuestion(2, false), "Wirklich alle Daten löschen?");
  EXPECT_EQ(DeleteQuestion(0, true), "Wirklich alle Daten löschen?");
  EXPECT_EQ(DeleteQuestion(1, false), "Wirklich alle Daten löschen?");
  // The suffix is the day number counted from 30.12.1899, then the seconds since midnight: 46369
  // for 13.12.2026 and 7 * 3600 + 20 * 60 + 5 = 26405.
  EXPECT_EQ(RecordsBackupName("talmeko.lst", kRaceStart), "talmeko.lst4636926405");
  // Day 1, and 0,6 s rounds up to second 1. The seconds are not padded with zeros, hence "11".
  EXPECT_EQ(RecordsBackupName("4_talmeko.lst", QDateTime(QDate(1899, 12, 31), QTime(0, 0, 0, 600))),
            "4_talmeko.lst11");

  // Without a record set, the text is empty rather than a record of zero.
  EXPECT_EQ(TrackRecordText(), "");
  s().dTrackRecord = 7.1234;
  s().sTrackRecordHolder = "Fahrer1";
  EXPECT_EQ(TrackRecordText(), "Rekord: 7,123 von Fahrer1");
}

TEST_F(ResultsTest, RewriteKeepsEveryOtherLineByteForByte) {
  // The line ends differ on purpose: CR LF, a bare LF, a blank line and a last line with no end.
  // The name is in code page bytes, so it must be decoded before it can match the Unicode key.
  const QByteArray file =
      "\tAnna\t60\t10\t5,8\t185,6\t1\t\t1\t01.03.2026 10:00:00\t00\r\n"
      "\tBen\t60\t10\t5,8\t185,6\t2\t\t2\t01.03.2026 10:00:00\t00\n"
      "\r\n"
      "\tAnna\t60\t10\t5,8\t185,6\t1\t\t1\t02.03.2026 10:00:00\t00\r\n"
      "\tAnna\t60\t10\t5,8\t185,6\t2\t\t1\tkein Datum\t00\r\n"
      "\tJ\xfcrgen\t60\t10\t5,8\t185,6\t2\t\t2\t01.03.2026 10:00:00\t00";
  const std::vector<DeleteKeyRecord> keys = {
      {"Anna", QDateTime(QDate(2026, 3, 1), QTime(10, 0))},
      {QString::fromUtf8("Jürgen"), QDateTime(QDate(2026, 3, 1), QTime(10, 0))},
  };
  // Name and date must both match. Ben shares the date and Anna's second line the name, so both
  // stay, as does the line whose date cannot be read. Ben's bare LF must not turn into CR LF.
  EXPECT_EQ(WithoutMarkedLines(file, keys),
            QByteArray("\tBen\t60\t10\t5,8\t185,6\t2\t\t2\t01.03.2026 10:00:00\t00\n"
                       "\r\n"
                       "\tAnna\t60\t10\t5,8\t185,6\t1\t\t1\t02.03.2026 10:00:00\t00\r\n"
                       "\tAnna\t60\t10\t5,8\t185,6\t2\t\t1\tkein Datum\t00\r\n"));
  EXPECT_EQ(WithoutMarkedLines(file, {}), file);
}

}  // namespace
