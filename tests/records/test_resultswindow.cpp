/*
 * Drives the results window the way a user does, with clicks and keys on real widgets, and checks
 * three things: what the grids show, what is left in the records file and which questions were
 * asked. A test usually writes a records file, sets the race globals, opens the window, queues an
 * answer and then triggers an action. The answer must be queued first, because the question comes
 * up inside the click or key press. The fixture owns the one window, and a deleting action only
 * hides it, so its labels can still be read afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/twips.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "records/points.h"
#include "records/ranking.h"
#include "records/results.h"
#include "records/resultswindow.h"
#include "tests/records/recordstest.h"
#include "ui/userstore.h"

namespace {

// The records file of the window tests, in file order, with a blank line in it.
const QByteArray kAnna = "\tAnna\t60\t10\t5,8\t185,6\t1\tFerrari\t1\t01.03.2026 10:00:00\t00\r\n";
// A line starts with a tab, then name, time, laps, best lap, track length, lane, car, place, date
// and mode. This one has time 0, the huge best lap 1E+33 and empty car and place fields, so it
// covers the cases where no speed and no place can be given.
const QByteArray kBen1 = "\tBen\t0\t10\t1E+33\t185,6\t2\t\t\t01.03.2026 10:00:00\t01\r\n";
// Must survive a deletion byte for byte, although no grid row stands for it.
const QByteArray kBlank = "\r\n";
const QByteArray kCleo =
    "\tCleo\t61,25\t7\t8,1234\t185,6\t1\tPorsche\t2\t02.03.2026 11:00:00\t10\r\n";
const QByteArray kDirk = "\tDirk\t30\t5\t5,9\t185,6\t2\t\t1\t02.03.2026 11:00:00\t11\r\n";
// The mode has one digit instead of two. It is still expected to read as "Zeitrennen", as "10"
// does.
const QByteArray kEva = "\tEva\t50\t4\t12\t185,6\t1\t\t1\t03.03.2026 09:00:00\t1\r\n";
// Ben has a second race here under another date, so a deletion that matched lines by name alone
// would hit both of his lines.
const QByteArray kBen2 = "\tBen\t40\t3\t9\t185,6\t1\t\t1\t04.03.2026 09:00:00\t00\r\n";
// Six records on four dates: Anna and Ben share the first date, Cleo and Dirk the second. This is
// why the overall points table gets four rows.
const QByteArray kFile = kAnna + kBen1 + kBlank + kCleo + kDirk + kEva + kBen2;

// A cell without an item reads as an empty string, so a comparison cannot tell it from an item
// with empty text.
QStringList Row(const QTableWidget* grd, int tableRow) {
  QStringList cells;
  for (int c = 0; c < grd->columnCount(); ++c) {
    const QTableWidgetItem* it = grd->item(tableRow, c);
    cells << (it ? it->text() : QString());
  }
  return cells;
}

// Gives the cells from top to bottom as displayed, so the result also shows the current sort
// order.
QStringList Column(const QTableWidget* grd, int col) {
  QStringList cells;
  for (int r = 0; r < grd->rowCount(); ++r) {
    const QTableWidgetItem* it = grd->item(r, col);
    cells << (it ? it->text() : QString());
  }
  return cells;
}

// Each column must have a header item, because the pointer is used without a check.
QString Header(const QTableWidget* grd) {
  QStringList titles;
  for (int c = 0; c < grd->columnCount(); ++c) titles << grd->horizontalHeaderItem(c)->text();
  return titles.join('|');
}

// A folder nobody can write into, root included, while the object lives.
class LockedFolder {
 public:
  // The mode bits stop an ordinary user but not root, hence the immutable flag as well. The chmod
  // has to come first, as Linux refuses it on an inode that is already immutable.
  explicit LockedFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
    ::chmod(path_.constData(), 0555);
    setImmutable(true);
  }
  // Undoes the constructor in reverse: the flag has to go before the mode can be changed back.
  // Without this the folder could not be emptied afterwards.
  ~LockedFolder() {
    setImmutable(false);
    ::chmod(path_.constData(), 0755);
  }
  // Setting the flag needs privileges and a file system that supports it, and failures there are
  // ignored. So the lock is tested by really trying to create a file, and the probe is removed
  // again if that works.
  bool locked() const {
    const QByteArray probe = path_ + "/probe";
    const int fd = ::open(probe.constData(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.constData());
    return false;
  }

 private:
  // Reads the flags first and changes just the one bit, so other attributes of the folder are
  // kept. Where the flags cannot be read, nothing is written.
  void setImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
  // Kept in the file system's encoding for the system calls, and kept as a member because the
  // destructor needs it again.
  QByteArray path_;
};

// Gives each test a race of two lanes, a settings store of its own and at most one open window.
class ResultsWindowTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Must run before a window is built: QSettings objects that already exist keep their old path.
    // The tests thus neither read nor change the user's stored column widths.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tempPath("store"));
    setUpRace(2);
    LoadPointsTable();  // 2 and 1 points; talmeko.lst
  }
  void TearDown() override {
    // The window goes first, while the race data and the settings path of the test are still in
    // place. Left to the fixture's destructor, it would outlive both.
    window.reset();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    RecordsTest::TearDown();
  }
  // Replaces the whole file. The QFile closes at the end of the function, so the bytes are on disk
  // before a window opens. A failed ASSERT leaves just this helper, not the test that called it.
  void writeRecords(const QByteArray& bytes) {
    QFile f(dataFile("talmeko.lst"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The new window is built before the assignment destroys the previous one. A reference from an
  // earlier call is invalid from then on.
  ResultsWindow& open() {
    window = std::make_unique<ResultsWindow>(nullptr);
    window->show();
    return *window;
  }
  // The key goes to the records grid whichever page is showing, so the window must also react to
  // keys that reach one of its children.
  void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(window->Grid, static_cast<Qt::Key>(k), m);
  }
  // Marks the records list's rows from `from` to `to` (grid rows, header = 0) as a user does:
  // a click on the first, a Shift click on the last.
  void mark(int from, int to) {
    // Grid rows count the header as row 0, so grid row 5 is table row 4. The click lands in the
    // name column, and its position is relative to the viewport, which is why the viewport gets
    // the event.
    QTableWidget* g = window->Grid;
    auto centre = [g](int gridRow) { return g->visualItemRect(g->item(gridRow - 1, 1)).center(); };
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, centre(from));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(to));
  }
  // Closed means hidden here; the object itself lives until the next open() or TearDown.
  bool closed() const { return !window->isVisible(); }

  std::unique_ptr<ResultsWindow> window;
};

// The expected speed comes from the other fields: Anna's 10 laps of 185,6 m are 1856 m in 60 s, or
// 30,933 m/s, and times 3,6 that is 111,36 km/h. The list runs from the fastest to the slowest.
TEST_F(ResultsWindowTest, OpensOnTheRecordsListWithTheFileReworked) {
  writeRecords(kFile);
  s().dTrackRecord = 7.1234;
  s().sTrackRecordHolder = "Fahrer1";
  ResultsWindow& w = open();

  EXPECT_EQ(w.windowTitle(), "Ergebnisse aus Datei: talmeko.lst");
  EXPECT_EQ(w.objectName(), "frmTOP");
  EXPECT_EQ(w.SSTab1->currentIndex(), 2);
  const QStringList pages{w.SSTab1->tabText(0), w.SSTab1->tabText(1), w.SSTab1->tabText(2)};
  EXPECT_EQ(pages, (QStringList{"Aktuelle Rangliste (F1)", "Gesamte Ranglisten (F2)",
                                "Gesamte Zeitliste (F3)"}));
  EXPECT_EQ(w.Cmd[0]->text(), "&Schließen");
  EXPECT_EQ(w.Cmd[1]->text(), "&kopieren F9");
  EXPECT_EQ(w.Cmd[2]->text(), "&Löschen");
  EXPECT_EQ(w.Cmd[3]->text(), "Strecken- rekord löschen F7");
  EXPECT_EQ(w.lblStreckenRekord->text(), "Rekord: 7,123 von Fahrer1");

  EXPECT_EQ(Header(w.Grid),
            QString::fromUtf8("ø km/h| Name  | Zeit [sec.]| Runden | schnellste Runde [sec.] | "
                              "Strecke 1:1 [m]| Spur|Auto|Platz|Datum|Modus      "));
  ASSERT_EQ(w.Grid->rowCount(), 6);  // the blank line is skipped, the rest is read
  // Dirk's 5 laps in 30 s give the same 111,36 km/h as Anna's 10 in 60 s. Ben's line with time 0
  // comes last, below his other race at about 50 km/h.
  EXPECT_EQ(Column(w.Grid, 1), (QStringList{"Dirk", "Anna", "Cleo", "Eva", "Ben", "Ben"}));
  EXPECT_EQ(Row(w.Grid, 1), (QStringList{"111,36", "Anna", "60,000", "10", "5,800", "185,6", "1",
                                         "Ferrari", "1", "01.03.2026 10:00:00", "Rundenrennen"}));
  // Time 0 gives no speed, so a question mark stands in its place, and the empty place field turns
  // into 0.
  EXPECT_EQ(Row(w.Grid, 5).mid(0, 3), (QStringList{"?", "Ben", "0,000"}));
  EXPECT_EQ(Row(w.Grid, 5).mid(8),
            (QStringList{"0", "01.03.2026 10:00:00", "Rundenrennen Bestzeit"}));
  EXPECT_EQ(Column(w.Grid, 10).mid(0, 4),
            (QStringList{"Zeitrennen Bestzeit", "Rundenrennen", "Zeitrennen", "Zeitrennen"}));
  // The selection decides between deleting marked rows and deleting everything, so the window must
  // not open with a row already marked.
  EXPECT_TRUE(w.Grid->selectedRanges().isEmpty());
  EXPECT_LT(w.Grid->currentRow(), 0);

  // The overall tables over the whole file (places earn 2 and 1).
  EXPECT_EQ(Header(w.GridTOPGes), "Rang| Name |Punkte|Siege|Rennen");
  // Five names from six records, as Ben's two races are added up: no place gives 0 points, first
  // place gives 2, so he has 2 points from 2 races. Cleo's second place earns 1 point and no win,
  // which puts her last.
  ASSERT_EQ(w.GridTOPGes->rowCount(), 5);
  EXPECT_EQ(Row(w.GridTOPGes, 0), (QStringList{"1", "Dirk", "2", "1", "1"}));
  EXPECT_EQ(Row(w.GridTOPGes, 3), (QStringList{"4", "Ben", "2", "1", "2"}));
  EXPECT_EQ(Row(w.GridTOPGes, 4), (QStringList{"5", "Cleo", "1", "0", "1"}));
  EXPECT_EQ(Header(w.GridGESTabelle), "Spur1  |Punkte|Siege|Spur2  |Punkte|Siege");
  ASSERT_EQ(w.GridGESTabelle->rowCount(), 4);
  EXPECT_EQ(Row(w.GridGESTabelle, 0), (QStringList{"Anna", "2", "1", "Ben", "0", "0"}));
  // Ben drove alone on the last date, so the lane 2 half has an empty name and zeros.
  EXPECT_EQ(Row(w.GridGESTabelle, 3), (QStringList{"Ben", "2", "1", "", "0", "0"}));
}

// Eight car ids and two cars: the six that never crossed the line have no best lap, neither in
// the records file nor in the records list or the current ranking.
TEST_F(ResultsWindowTest, LanesThatNeverCrossedHaveNoBestLap) {
  // Replaces the two-lane race from SetUp, so the points table is loaded again below for the new
  // setup.
  setUpRace(8, 2);
  s().bEndAtFirstFinish = true;
  LoadPointsTable();
  startRace();
  cross(1);
  cross(2);
  lap(2, 9.75);
  lap(1, 10.5);
  lap(1, 10.25);
  // The race has to be over at this point, since the next lines read the records it wrote.
  ASSERT_FALSE(s().bRaceReleased);
  const QByteArray file = fileBytes("8_talmeko.lst");
  EXPECT_EQ(file.count("\r\n"), 8);
  EXPECT_FALSE(file.contains("E+")) << file.toStdString();
  // Hugo's line on lane 8 has nothing between the two tabs of the best lap field, and his place is
  // 0.
  EXPECT_TRUE(file.contains("\tHugo\t0\t0\t\t185,6\t8\t\t0\t")) << file.toStdString();

  ResultsWindow& w = open();
  ASSERT_EQ(w.Grid->rowCount(), 8);
  QStringList best;
  // Pairs each name with its best lap and sorts the pairs, so the check does not depend on the row
  // order.
  for (int r = 0; r < 8; ++r) best << w.Grid->item(r, 1)->text() + "=" + w.Grid->item(r, 4)->text();
  best.sort();
  EXPECT_EQ(best.join(' '), "Anna=10,250 Ben=9,750 Cleo= Dirk= Eva= Finn= Gabi= Hugo=");
  ASSERT_EQ(w.GridTop->rowCount(), 8);
  for (int r = 0; r < 8; ++r) {
    const QString name = w.GridTop->item(r, 1)->text();
    EXPECT_EQ(w.GridTop->item(r, 5)->text().isEmpty(), name != "Anna" && name != "Ben")
        << name.toStdString();
  }
}

TEST_F(ResultsWindowTest, AHostileHolderNameShowsAsTyped) {
  const QString hostile = "<img src=x onerror=alert(2)><b>Max</b><script>x</script>";
  s().dTrackRecord = 7.1234;
  s().sTrackRecordHolder = hostile;
  ResultsWindow& w = open();
  EXPECT_EQ(w.lblStreckenRekord->text(), "Rekord: 7,123 von " + hostile);
  // A label's text() gives back the raw string even when it is drawn as rich text, so the text
  // comparison alone proves little. The format has to be PlainText, because QLabel otherwise
  // guesses from the content.
  for (QLabel* l : w.findChildren<QLabel*>()) {
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
  }
}

TEST_F(ResultsWindowTest, WithoutRecordsFileTheListsStayEmpty) {
  ResultsWindow& w = open();
  EXPECT_EQ(w.windowTitle(), "Ergebnisse aus Datei: talmeko.lst");
  for (QTableWidget* g : {w.Grid, w.GridTop, w.GridTOPGes, w.GridGESTabelle, w.GridTabelle}) {
    // An empty list still has one blank row, so a row count of 1 does not by itself mean there is
    // a record.
    EXPECT_EQ(g->rowCount(), 1) << g->objectName().toStdString();  // the placeholder row
    EXPECT_EQ(Row(g, 0).join(""), "");
  }
  EXPECT_EQ(w.lblStreckenRekord->text(), "");
  EXPECT_TRUE(prompts->asked().empty());
}

TEST_F(ResultsWindowTest, CurrentRankingAndPointsTable) {
  // The fields are name, points, wins, races and best lap. Yvonne's 1E+33 must come out as an
  // empty cell, not as a number.
  gRanking.push_back({"Xaver", 4, 1, 3, 9.5});
  gRanking.push_back({"Yvonne", 3, 1, 2, 1E+33});
  PointsTableRecord row;
  row.aLineupNames = {"", "Xaver", "Yvonne"};
  // Lanes count from 1, so index 0 of each array is just filler.
  row.aLanePoints = {0, 3, 2};
  row.aLaneWins = {0, 1, 0};
  gPointsTable.push_back(row);
  ResultsWindow& w = open();
  EXPECT_EQ(Header(w.GridTop), "Rang|Name |Punkte|Siege|Rennen|schnellste Runde [sec.]");
  ASSERT_EQ(w.GridTop->rowCount(), 2);
  // Yvonne was pushed last and has 3 points to Xaver's 4, yet she takes rank 1. The window
  // therefore does not put the highest points first by itself.
  EXPECT_EQ(Row(w.GridTop, 0), (QStringList{"1", "Yvonne", "3", "1", "2", ""}));
  EXPECT_EQ(Row(w.GridTop, 1), (QStringList{"2", "Xaver", "4", "1", "3", "9,500"}));
  ASSERT_EQ(w.GridTabelle->rowCount(), 1);
  EXPECT_EQ(Row(w.GridTabelle, 0), (QStringList{"Xaver", "3", "1", "Yvonne", "2", "0"}));
}

TEST_F(ResultsWindowTest, PointsTableHeadersFollowLanesAndCarIds) {
  struct Case {
    int lanes;
    int16_t sensorMode;
    const char* header;
  } cases[] = {
      {2, 0, "Spur1  |Punkte|Siege|Spur2  |Punkte|Siege"},
      {2, 1, "AutoID 1|Punkte|Siege|AutoID 2|Punkte|Siege"},
      {3, 0, "Spur1  |Punkte|Siege|Spur2  |Punkte|Siege|Spur3  |Punkte|Siege"},
      {4, 2,
       "AutoID 1|Punkte|Siege|AutoID 2|Punkte|Siege|AutoID 3|Punkte|Siege|AutoID 4|Punkte|Siege"},
  };
  // Lane count and sensor mode have to be set before the window is opened, hence a new window for
  // each case. Mode 0 gives lane titles, modes 1 and 2 give car id titles.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    s().iLaneCount = static_cast<int16_t>(c.lanes);
    s().iSensorMode = c.sensorMode;
    ResultsWindow& w = open();
    EXPECT_EQ(Header(w.GridTabelle), c.header);
    EXPECT_EQ(Header(w.GridGESTabelle), c.header);
    w.close();
  }
}

TEST_F(ResultsWindowTest, KeysWithoutModifiersPickPagesAndCloseTheWindow) {
  ResultsWindow& w = open();
  key(Qt::Key_F1);
  EXPECT_EQ(w.SSTab1->currentIndex(), 0);
  key(Qt::Key_F2, Qt::ShiftModifier);
  key(Qt::Key_F2, Qt::ControlModifier);
  key(Qt::Key_F2, Qt::AltModifier);
  // Still page 0: F2 together with Shift, Ctrl or Alt must not change the page.
  EXPECT_EQ(w.SSTab1->currentIndex(), 0);
  key(Qt::Key_F2);
  EXPECT_EQ(w.SSTab1->currentIndex(), 1);
  EXPECT_FALSE(w.Cmd[2]->isEnabled());  // nothing to delete on the overall page
  key(Qt::Key_F3);
  EXPECT_EQ(w.SSTab1->currentIndex(), 2);
  EXPECT_TRUE(w.Cmd[2]->isEnabled());
  key(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_FALSE(closed());
  key(Qt::Key_F10);
  EXPECT_TRUE(closed());
}

// F7 asks first ("Nein" for Return); "Ja" resets the record, writes no file and closes the
// window, as every deleting action does.
TEST_F(ResultsWindowTest, F7AsksThenResetsTheTrackRecordAndClosesTheWindow) {
  writeRecords(kFile);
  s().dTrackRecord = 7.1234;
  s().sTrackRecordHolder = "Fahrer1";
  ResultsWindow& w = open();
  // Drops whatever opening the window logged, so the later check sees just the calls made by the
  // reset.
  fakes.log.clear();
  key(Qt::Key_F7, Qt::ControlModifier);
  EXPECT_TRUE(prompts->asked().empty());

  prompts->answer(vb::No);
  key(Qt::Key_F7);
  ASSERT_EQ(prompts->texts(), QStringList{"Streckenrekord wirklich löschen?"});
  // DefaultButton2 puts the focus on "Nein", so a stray Return deletes nothing.
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_EQ(s().sTrackRecordHolder, "Fahrer1");
  EXPECT_EQ(s().dTrackRecord, 7.1234);
  EXPECT_FALSE(closed());

  prompts->answer(vb::Yes);
  w.Cmd[3]->click();
  EXPECT_EQ(s().dTrackRecord, kNoRecord);
  EXPECT_EQ(s().sTrackRecordHolder, "");
  EXPECT_EQ(w.lblStreckenRekord->text(), "Streckenrekord:");
  EXPECT_EQ(fakes.log.lines, QStringList{"SetStatusBar()"});
  EXPECT_TRUE(closed());
  EXPECT_EQ(fileBytes("talmeko.lst"), kFile);
  EXPECT_FALSE(QFile::exists(s().sIniFile));
  // The closed window kept the bare caption in its label, while a window opened without a track
  // record shows no text at all.
  EXPECT_EQ(open().lblStreckenRekord->text(), "");
}

TEST_F(ResultsWindowTest, DeletingMarkedRowsFromFiveUpToThree) {
  writeRecords(kFile);
  ResultsWindow& w = open();
  // Marks from the bottom up, so the range has to work when its start lies below its end. Grid
  // rows 5, 4 and 3 are table rows 4, 3 and 2.
  mark(5, 3);  // Ben of 04.03., Eva, Cleo
  prompts->answer(vb::Yes);
  w.Cmd[2]->click();
  ASSERT_EQ(prompts->texts(), QStringList{"Makierte Zeilen wirklich löschen?"});
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_TRUE(closed());
  // Every other line as it was, the blank one too; Ben's other race stays.
  EXPECT_EQ(fileBytes("talmeko.lst"), kAnna + kBen1 + kBlank + kDirk);
  // Neither a temporary file nor a backup may be left behind after marked rows are deleted.
  EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{"talmeko.lst"});
}

TEST_F(ResultsWindowTest, NoKeepsEverythingAndTheWindowOpen) {
  writeRecords(kFile);
  ResultsWindow& w = open();
  mark(1, 1);
  prompts->answer(vb::No);
  key(Qt::Key_F8);
  EXPECT_EQ(prompts->texts(), QStringList{"Makierte Zeilen wirklich löschen?"});
  EXPECT_FALSE(closed());
  EXPECT_EQ(fileBytes("talmeko.lst"), kFile);
  (void)w;
}

TEST_F(ResultsWindowTest, DeletingAllMovesTheFileToItsSerialName) {
  writeRecords(kFile);
  open();
  prompts->answer(vb::Yes);
  // The backup name contains the time. Taking the clock before and after the key press allows for
  // a second that ticks over in between.
  const QDateTime before = QDateTime::currentDateTime();
  // No row is marked, so F8 asks about all data instead of the marked rows.
  key(Qt::Key_F8);
  const QDateTime after = QDateTime::currentDateTime();
  EXPECT_EQ(prompts->texts(), QStringList{"Wirklich alle Daten löschen?"});
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_TRUE(closed());
  EXPECT_FALSE(QFile::exists(dataFile("talmeko.lst")));
  const QStringList files = QDir(dataFolder()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0] == RecordsBackupName("talmeko.lst", before) ||
              files[0] == RecordsBackupName("talmeko.lst", after))
      << files[0].toStdString();
  EXPECT_EQ(fileBytes(files[0]), kFile);

  // A missing file is no error.
  open();
  // texts() keeps every question asked so far, so the first one is dropped before the second run.
  prompts->clear();
  prompts->answer(vb::Yes);
  key(Qt::Key_F8);
  EXPECT_EQ(prompts->texts(), QStringList{"Wirklich alle Daten löschen?"});
  EXPECT_TRUE(closed());
}

TEST_F(ResultsWindowTest, DeletingOnPageZeroEmptiesTheCurrentTables) {
  writeRecords(kFile);
  // First place for Anna with a best lap of 9,5 s, so that the current ranking has something to
  // delete.
  RangListe("Anna", 1, 9.5);
  TabelleListeNeu();
  ResultsWindow& w = open();
  key(Qt::Key_F1);
  prompts->answer(vb::Yes);
  w.Cmd[2]->click();
  EXPECT_EQ(prompts->texts(), QStringList{"Wirklich alle Daten löschen?"});
  EXPECT_TRUE(closed());
  // One entry is left in each list. It never shows as a row, and in the points table it holds the
  // points per place, so emptying the vectors completely would lose those.
  EXPECT_EQ(gRanking.size(), 1u);
  EXPECT_EQ(gPointsTable.size(), 1u);
  EXPECT_EQ(fileBytes("talmeko.lst"), kFile);

  // Reopened: page 0 is empty, the places still earn their points.
  ResultsWindow& again = open();
  EXPECT_EQ(again.GridTop->rowCount(), 1);
  EXPECT_EQ(again.GridTabelle->rowCount(), 1);
  EXPECT_EQ(gPointsTable[0].aPlacePoints[1], 2);
  EXPECT_EQ(gPointsTable[0].aPlacePoints[2], 1);
}

TEST_F(ResultsWindowTest, F8OnTheOverallPageOnlyCloses) {
  writeRecords(kFile);
  RangListe("Anna", 1, 9.5);
  open();
  key(Qt::Key_F2);
  prompts->answer(vb::Yes);
  // The delete button is disabled on this page, but the key still gets through: it asks and closes
  // without removing anything.
  key(Qt::Key_F8);
  EXPECT_EQ(prompts->texts(), QStringList{"Wirklich alle Daten löschen?"});
  EXPECT_TRUE(closed());
  EXPECT_EQ(fileBytes("talmeko.lst"), kFile);
  // The entry that never shows, plus Anna.
  EXPECT_EQ(gRanking.size(), 2u);
}

TEST_F(ResultsWindowTest, AMarkedRowWithoutDateDeletesNothing) {
  // The date field between the last tabs is empty. Zoe is slower than Anna, about 67 km/h, so she
  // is grid row 2.
  const QByteArray noDate = "\tZoe\t20\t2\t9\t185,6\t1\t\t1\t\t00\r\n";
  writeRecords(kAnna + noDate);
  ResultsWindow& w = open();
  ASSERT_EQ(Column(w.Grid, 1), (QStringList{"Anna", "Zoe"}));
  mark(2, 2);
  prompts->answer(vb::Yes);
  key(Qt::Key_F8);
  EXPECT_EQ(prompts->texts(), (QStringList{"Makierte Zeilen wirklich löschen?",
                                           "Windows Datums Format umstellen auf mm.dd.yyyy"}));
  // The second prompt is a plain message with nothing to choose, so one queued answer is enough.
  EXPECT_EQ(prompts->asked()[1].style, vb::OKOnly);
  EXPECT_TRUE(closed());
  EXPECT_EQ(fileBytes("talmeko.lst"), kAnna + noDate);
}

TEST_F(ResultsWindowTest, ARewriteThatFailsLeavesTheFileAsItWasAndIsLogged) {
  writeRecords(kFile);
  ResultsWindow& w = open();
  mark(1, 2);
  // The error log exists already, so its line can be written into the locked folder.
  QFile log(dataFile("talmeko-error.txt"));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.close();
  {
    // The lock covers just the click. It must be gone before TearDown, and its destructor also
    // runs when the test is skipped from inside the block.
    LockedFolder lock(dataFolder());
    if (!lock.locked()) GTEST_SKIP() << "this file system lets the folder be written";
    prompts->answer(vb::Yes);
    w.Cmd[2]->click();
  }
  EXPECT_TRUE(closed());
  EXPECT_EQ(fileBytes("talmeko.lst"), kFile);
  // The delete question comes first, the error message second.
  ASSERT_EQ(prompts->texts().size(), 2);
  EXPECT_TRUE(prompts->texts()[1].startsWith("Fehler im Unterprogramm: GridZeilenLoeschen"))
      << prompts->texts()[1].toStdString();
  ASSERT_EQ(errorLog().size(), 1);
  EXPECT_TRUE(errorLog()[0].contains("GridZeilenLoeschen"));
}

// The shortened records file would fit the write buffer, so only the last flush meets the
// full disk: the old file must stay whole.
TEST_F(ResultsWindowTest, ARewriteOntoAFullDiskLeavesTheFileAsItWasAndIsLogged) {
  FullTmpfs disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // Has to point to the small disk before the window opens, because opening reads the records from
  // there.
  Live().sRaceLogFolder = disk.path() + "/";
  {
    QFile f(disk.at("talmeko.lst"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(kFile), kFile.size());
  }
  ResultsWindow& w = open();
  mark(1, 2);
  // The disk is filled only now, as the old file had to fit on it first and the window had to read
  // it.
  disk.fill();
  prompts->answer(vb::Yes);
  w.Cmd[2]->click();
  QFile f(disk.at("talmeko.lst"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), kFile);
  ASSERT_EQ(errorLog().size(), 1);
  EXPECT_TRUE(errorLog()[0].contains("GridZeilenLoeschen"));
}

TEST_F(ResultsWindowTest, SortingByHeaderOnTheListAndTheCurrentRankingOnly) {
  writeRecords(kFile);
  ResultsWindow& w = open();
  QHeaderView* h = w.Grid->horizontalHeader();
  // Five pixels into the name column, clear of the edge where a press would grab the column width
  // instead of sorting.
  const QPoint name(h->sectionViewportPosition(1) + 5, h->height() / 2);
  QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, name);
  EXPECT_EQ(Column(w.Grid, 1), (QStringList{"Anna", "Ben", "Ben", "Cleo", "Dirk", "Eva"}));
  // The left button sorts upwards, the right button downwards.
  QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::NoModifier, name);
  EXPECT_EQ(Column(w.Grid, 1), (QStringList{"Eva", "Dirk", "Cleo", "Ben", "Ben", "Anna"}));
  EXPECT_TRUE(w.Grid->selectedRanges().isEmpty());

  // The overall ranking has no sorting by the user.
  const QStringList before = Column(w.GridTOPGes, 1);
  QHeaderView* g = w.GridTOPGes->horizontalHeader();
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(g->sectionViewportPosition(1) + 5, 5));
  EXPECT_EQ(Column(w.GridTOPGes, 1), before);
}

// In a window wide enough for every column, a column the user drags wider keeps its width through
// the grid's next fit, and the close stores it; the next opening loads the stored widths and,
// at the design size, still fits every column into the window (nothing to scroll sideways for).
TEST_F(ResultsWindowTest, ColumnWidthsSurviveAReopen) {
  writeRecords(kFile);
  ResultsWindow& w = open();
  // Resizing and fitting go through posted events that can post further ones, so a single pass may
  // not be enough.
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  w.resize(1600, 1000);
  settle();
  // The date column dragged 40 px wider by the grip at its right edge: no sort.
  const QStringList names = Column(w.Grid, 1);
  QHeaderView* h = w.Grid->horizontalHeader();
  const int wide = w.Grid->columnWidth(9) + 40;
  const QPoint grip(h->sectionViewportPosition(9) + h->sectionSize(9) - 1, h->height() / 2);
  QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, grip);
  // The drag goes in small steps, as a real one would, with each position measured from the point
  // of the press.
  for (int dx : {10, 20, 30, 40}) QTest::mouseMove(h->viewport(), grip + QPoint(dx, 0));
  QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(40, 0));
  EXPECT_EQ(w.Grid->columnWidth(9), wide);
  EXPECT_EQ(Column(w.Grid, 1), names);
  w.resize(w.width() + 10, w.height());  // a refit
  settle();
  // The refit may hand the column some of the extra 10 px, so it can grow but must not shrink.
  EXPECT_GE(w.Grid->columnWidth(9), wide);
  EXPECT_EQ(w.Grid->horizontalScrollBar()->maximum(), 0);
  // Taken after the refit, because the close stores the width the column has at that moment.
  const int kept = w.Grid->columnWidth(9);
  SetColumnWidthTwips(w.GridTop, 1, 2400);
  key(Qt::Key_F10);
  EXPECT_EQ(GetUserSetting("talmeko", "frmTOPGridTop", "1"), "2400");
  EXPECT_EQ(GetUserSetting("talmeko", "frmTOPGrid", "9"), QString::number(PixelsToTwips(kept)));

  // This window is never shown, so no fit has changed its columns yet and the widths are exactly
  // the stored ones.
  auto loaded = std::make_unique<ResultsWindow>(nullptr);
  EXPECT_EQ(ColumnWidthTwips(loaded->GridTop, 1), 2400);
  EXPECT_EQ(ColumnWidthTwips(loaded->Grid, 9), PixelsToTwips(kept));
  loaded.reset();
  // Has to be read before open(), which destroys the window that w refers to.
  const QSize size = w.size();
  ResultsWindow& again = open();
  settle();
  EXPECT_EQ(again.Grid->horizontalScrollBar()->maximum(), 0);
  // At the size it was closed at, the dragged column is as the user left it.
  again.resize(size);
  settle();
  EXPECT_EQ(again.Grid->columnWidth(9), kept);
  EXPECT_EQ(again.Grid->horizontalScrollBar()->maximum(), 0);
  // The current ranking sits on page 0, which has to be in front before its layout can be checked.
  again.SSTab1->setCurrentIndex(0);
  settle();
  EXPECT_EQ(again.GridTop->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ResultsWindowTest, CopyPutsThePagesListOnTheClipboard) {
  writeRecords(kAnna);
  RangListe("Anna", 1, 9.5);
  ResultsWindow& w = open();
  key(Qt::Key_F9);
  EXPECT_EQ(prompts->texts(), QStringList{"Daten wurden in Zwischenablage geschrieben !"});
  // The text starts with an empty line. The header and every row follow with tabs between the
  // cells and CR LF at the end, and the cells are copied as displayed.
  EXPECT_EQ(QApplication::clipboard()->text(),
            QString::fromUtf8("\r\nø km/h\t Name  \t Zeit [sec.]\t Runden \t schnellste Runde "
                              "[sec.] \t Strecke 1:1 [m]\t"
                              " Spur\tAuto\tPlatz\tDatum\tModus      \r\n"
                              "111,36\tAnna\t60,000\t10\t5,800\t185,6\t1\tFerrari\t1\t01.03.2026 "
                              "10:00:00\tRundenrennen\r\n"));
  key(Qt::Key_F1);
  w.Cmd[1]->click();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "\r\nRang\tName \tPunkte\tSiege\tRennen\tschnellste Runde "
            "[sec.]\r\n1\tAnna\t2\t1\t1\t9,500\r\n");
  EXPECT_FALSE(closed());
}

TEST_F(ResultsWindowTest, TheResultsButtonOpensItModallyInTheMainWindowsPlace) {
  writeRecords(kFile);
  QMainWindow main;
  main.setGeometry(40, 50, 800, 560);
  main.show();
  records.SetMainWindow(&main);
  QString title;
  QRect place;
  bool modal = false;
  // CmdF_Click blocks until the modal window closes, so the checks are queued beforehand and run
  // inside its event loop. They copy the values out, and F10 then ends that loop; without it the
  // test would hang.
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<ResultsWindow*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    title = w->windowTitle();
    place = w->geometry();
    modal = w->isModal();
    QTest::keyClick(w, Qt::Key_F10);
  });
  CmdF_Click(4);
  EXPECT_EQ(title, "Ergebnisse aus Datei: talmeko.lst");
  EXPECT_TRUE(modal);
  EXPECT_EQ(place, main.geometry());
  for (QWidget* tl : QApplication::topLevelWidgets())
    EXPECT_NE(tl->objectName(), "frmTOP");  // destroyed
}

}  // namespace
