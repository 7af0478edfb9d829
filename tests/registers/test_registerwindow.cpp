#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QtTest/QTest>
#include <functional>

#include "core/inifile.h"
#include "core/random.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/state.h"
#include "race/stop.h"
#include "registerfixture.h"
#include "registers/thumbs.h"

namespace {

class RecordingScreen : public RaceScreen {
 public:
  void IntGridMorePlayer() override { calls << "IntGridMorePlayer"; }
  void InitGridMorePlayerResize() override { calls << "InitGridMorePlayerResize"; }
  QStringList calls;
};

class FakeStudio : public PhotoStudioHook {
 public:
  void ShowModal() override {
    ++shown;
    if (onShow) onShow();
  }
  std::function<void()> onShow;
  QString sDriverPicFileNamePS() const override { return file; }
  bool NewPictureThisShowing() const override { return saved; }
  int shown = 0;
  QString file;
  bool saved = false;
};

QImage Picture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::red);
  return img;
}

class RegisterWindowTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    ResetRaceEngine();
    SetRaceScreen(&screen);
    Live().iDisplayType = 1;
  }
  void TearDown() override {
    RegisterTest::TearDown();
    SetRaceScreen(nullptr);
    ResetRaceEngine();
  }
  RegisterWindow& driver() { return frmDriverManager(); }
  int screenWidth() const { return QGuiApplication::primaryScreen()->geometry().width(); }
  QListWidgetItem* entry(RegisterWindow& w, int i) { return w.lstthumbs->item(i); }
  void doubleClickEntry(RegisterWindow& w, int i) {
    QListWidgetItem* item = entry(w, i);
    ASSERT_NE(item, nullptr);
    w.lstthumbs->doItemsLayout();
    const QPoint at = w.lstthumbs->visualItemRect(item).center();
    // A user's double click: press and release, then the second press.
    QTest::mouseClick(w.lstthumbs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.lstthumbs->viewport(), Qt::LeftButton, {}, at);
  }
  QStringList texts(RegisterWindow& w) {
    QStringList out;
    for (int i = 0; i < w.lstthumbs->count(); ++i) out << w.lstthumbs->item(i)->text();
    return out;
  }
  int lines(const QString& file) { return cp1252::SplitLines(cp1252::Decode(bytes(file))).size(); }
  RecordingScreen screen;
};

TEST_F(RegisterWindowTest, ShowMeSetsWidthPlaceLaneAndSwitch) {
  RegisterWindow& w = driver();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "Fahrer");
  EXPECT_EQ(w.cmdOpen->text(), "<<");
  EXPECT_EQ(w.width(), 938);  // design width

  struct Case {
    bool visible, all;
    int16_t lane;
    int width;
    bool rightOfCentre;
    QString caption, tag;
  };
  const Case cases[] = {
      {true, false, 2, 169, true, ">>", "2"},
      {true, true, 0, 935, false, "<<", ""},
      {true, false, -1, 169, true, ">>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lane);
    w.ShowMe(c.visible, c.all, c.lane);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.width(), c.width);
    EXPECT_EQ(w.x(),
              c.rightOfCentre ? screenWidth() / 2 + c.width / 2 : screenWidth() / 2 - c.width / 2);
    EXPECT_EQ(w.cmdOpen->text(), c.caption);
    EXPECT_EQ(w.Tag(), c.tag);
  }
  // The switch turns the view over.
  w.cmdOpen_Click();
  EXPECT_EQ(w.width(), 935);
  EXPECT_EQ(w.cmdOpen->text(), "<<");

  // A hidden window stays hidden, but takes the width and the lane.
  w.hide();
  w.ShowMe(false, true, 4);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.width(), 935);
  EXPECT_EQ(w.Tag(), "4");
  // The drivers button: 14125 twips, lane kept.
  RegisterWindowsService().ShowDriverManager();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.width(), 942);
  EXPECT_EQ(w.Tag(), "4");
  RegisterWindowsService().ShowMe(true, false, 6);
  EXPECT_EQ(w.Tag(), "6");
  EXPECT_EQ(w.width(), 169);
}

TEST_F(RegisterWindowTest, F10HidesButNotWithShift) {
  RegisterWindow& w = driver();
  w.ShowMe(true, true, 1);
  QTest::keyClick(w.sevGrid, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_TRUE(w.isVisible());
  QTest::keyClick(w.CmbAuswahl->lineEdit(), Qt::Key_F10, Qt::ControlModifier);
  EXPECT_TRUE(w.isVisible());
  QTest::keyClick(w.sevGrid, Qt::Key_F10);
  EXPECT_FALSE(w.isVisible());
}

// Escape in an open cell editor drops what was typed there and leaves the window open; the next
// Escape leaves it.
TEST_F(RegisterWindowTest, EscapeFirstDropsTheOpenEditorsText) {
  RegisterWindow& w = driver();
  w.ShowMe(true, true, 1);
  RegisterTable& t = w.table();
  const QModelIndex cell = t.index(0, 2);
  const QString before = t.data(cell, Qt::EditRole).toString();
  w.sevGrid->setCurrentIndex(cell);
  w.sevGrid->edit(cell);
  auto* editor = w.sevGrid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("getippt");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(t.data(cell, Qt::EditRole).toString(), before);
  QTest::keyClick(w.sevGrid, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}

TEST_F(RegisterWindowTest, PicksPutTheDriverOnTheLane) {
  RegisterWindow& w = driver();
  EXPECT_EQ(w.CmbAuswahl->currentText(), "Privat");
  ASSERT_EQ(texts(w), QStringList({"Driver 1", "Driver 2", "Driver 3", "Driver 4"}));

  struct Case {
    const char* name;
    int16_t displayType;
    bool rebuilt;
  };
  for (const Case& c : {Case{"grid screen", 1, true}, Case{"two-lane screen", 0, false}}) {
    SCOPED_TRACE(c.name);
    ResetLanes();
    screen.calls.clear();
    Live().iDisplayType = c.displayType;
    w.ShowMe(true, false, 3);
    doubleClickEntry(w, 1);
    EXPECT_EQ(gLanes[3].sDriverName, "Driver 2");
    EXPECT_EQ(gLanes[3].lDriverIdNum, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(screen.calls, c.rebuilt
                                ? QStringList({"IntGridMorePlayer", "InitGridMorePlayerResize"})
                                : QStringList());

    // Enter in the group combo puts the typed name on the lane with number 0.
    w.ShowMe(true, false, 3);
    screen.calls.clear();
    w.CmbAuswahl->setEditText("Fremder Fahrer");
    QTest::keyClick(w.CmbAuswahl->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(gLanes[3].sDriverName, "Fremder Fahrer");
    EXPECT_EQ(gLanes[3].lDriverIdNum, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(screen.calls.size(), c.rebuilt ? 2 : 0);

    // Typed as a user does: the combo has the focus and gets the keys.
    w.ShowMe(true, false, 2);
    w.activateWindow();
    w.CmbAuswahl->setFocus();
    w.CmbAuswahl->lineEdit()->selectAll();
    QTest::keyClicks(w.CmbAuswahl, "Gast");
    EXPECT_EQ(w.CmbAuswahl->currentText(), "Gast");
    screen.calls.clear();
    QTest::keyClick(w.CmbAuswahl, Qt::Key_Return);
    EXPECT_EQ(gLanes[2].sDriverName, "Gast");
    EXPECT_EQ(gLanes[2].lDriverIdNum, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(screen.calls.size(), c.rebuilt ? 2 : 0);
    w.CmbAuswahl->setEditText("Privat");
  }

  // Without a lane nothing happens and the window stays open.
  ResetLanes();
  w.ShowMe(true, false, 0);
  doubleClickEntry(w, 0);
  w.CmbAuswahl->setEditText("Jemand");
  QTest::keyClick(w.CmbAuswahl->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(gLanes[3].sDriverName, "");
}

// A register opened for a lane before a group race's run ended puts nobody on it while the
// run's message is open: the lanes rotate after the message, and a driver put there now would
// carry on with another driver's laps and times. Car picks wait too.
TEST_F(RegisterWindowTest, NoPickWhileTheGroupRunsMessageIsOpen) {
  Live().iLaneCount = 4;
  for (int i = 1; i <= 4; ++i) gLanes[i].sDriverName = QStringLiteral("L%1").arg(i);
  Live().iRaceMode = kModeGroupRace;
  Live().iGroupRunsLeft = 4;
  RegisterWindow& w = driver();
  RegisterWindow& car = frmCarManager();
  w.ShowMe(true, false, 3);
  car.ShowMe(true, false, 2);
  QStringList inside;
  prompts->onAsk = [&](const PromptRequest&) {
    doubleClickEntry(w, 1);
    w.CmbAuswahl->setEditText("Gast");
    QTest::keyClick(w.CmbAuswahl->lineEdit(), Qt::Key_Return);
    doubleClickEntry(car, 1);
    for (int i = 1; i <= 4; ++i) inside << gLanes[i].sDriverName + "/" + gLanes[i].sCarName;
  };
  GruppenRennenNachLauf(false);
  prompts->onAsk = nullptr;
  EXPECT_EQ(inside, QStringList({"L1/", "L2/", "L3/", "L4/"}));
  EXPECT_EQ(gLanes[3].sDriverName, "L4");  // one rotation, after the message
  EXPECT_EQ(gLanes[2].sCarName, "");
  w.CmbAuswahl->setEditText("Privat");
}

// Under a race (its countdown and a pause included) the registers are there to look: a pick
// leaves the lane's driver and car alone, so no driver takes over another's laps, and the
// window stays open. After the stop the same pick puts him on the lane.
TEST_F(RegisterWindowTest, UnderARaceAPickChangesNoLane) {
  Live().iLaneCount = 2;
  Live().iRaceLaps = 10;
  Live().iRaceMode = kModeNormal;
  gLanes[1].sDriverName = QStringLiteral("Anna");
  gLanes[2].sDriverName = QStringLiteral("Ben");
  RegisterWindow& w = driver();
  RegisterWindow& car = frmCarManager();
  const auto tryPicks = [&] {
    w.ShowMe(true, false, 2);
    doubleClickEntry(w, 1);
    w.CmbAuswahl->setEditText("Gast");
    QTest::keyClick(w.CmbAuswahl->lineEdit(), Qt::Key_Return);
    w.CmbAuswahl->setEditText("Privat");
    car.ShowMe(true, false, 2);
    doubleClickEntry(car, 1);
  };
  const auto unchanged = [&](const char* phase) {
    SCOPED_TRACE(phase);
    tryPicks();
    EXPECT_EQ(gLanes[2].sDriverName, "Ben");
    EXPECT_EQ(gLanes[2].sCarName, "");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(car.isVisible());
  };
  ScriptRandom({0.0});
  CmdF_Click(0);
  unchanged("countdown");
  time->advanceMs(5 * 999 + 1000);
  ASSERT_TRUE(Live().bRaceReleased);
  CarEvent(2, 0);
  time->advanceSeconds(3);
  CarEvent(2, 0);
  ASSERT_EQ(gLanes[2].iLaps, 1);
  unchanged("released");
  PauseStart();
  ASSERT_TRUE(Live().bPauseActive);
  unchanged("pause");
  PauseStopp(false);
  RennenStopp(true);
  ASSERT_FALSE(RaceUnderWay());
  w.ShowMe(true, false, 2);
  doubleClickEntry(w, 1);
  car.ShowMe(true, false, 2);
  doubleClickEntry(car, 1);
  EXPECT_EQ(gLanes[2].sDriverName, "Driver 2");
  EXPECT_EQ(gLanes[2].sCarName, "Ferrari");
}

// "neuer Eintrag" lists the new row under the default picture's file name until it gets a
// name; that entry is no driver or car, so a double click puts nothing on the lane.
TEST_F(RegisterWindowTest, AnEntryWithoutANameIsNoPick) {
  for (RegisterWindow* w : {&driver(), &frmCarManager()}) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    ResetLanes();
    w->ShowMe(true, false, 3);
    w->cmd[0]->click();
    ASSERT_EQ(texts(*w), QStringList({"tk.jpg"}));
    doubleClickEntry(*w, 0);
    EXPECT_EQ(gLanes[3].sDriverName, "");
    EXPECT_EQ(gLanes[3].sCarName, "");
    EXPECT_TRUE(w->isVisible());
    // Once named, the entry is picked.
    RegisterTable& t = w->table();
    t.SetCellText(t.GetRowCount(), t.gNameColumn, "Neu");
    w->RebuildThumbs();
    doubleClickEntry(*w, 0);
    EXPECT_EQ(w->isDriver() ? gLanes[3].sDriverName : gLanes[3].sCarName, "Neu");
    w->hide();
  }
}

TEST_F(RegisterWindowTest, EqualNamesPickTheFirstRow) {
  put(data("driver.dat"),
      "ID\tGruppe\tName\tBild\tInfo\r\n1\tA\tHans\t\t\r\n2\tB\tHans\t\t\r\n3\tA\tHans\t\t\r\n");
  RegisterWindow& w = driver();
  w.CmbAuswahl->setEditText("A");
  ASSERT_EQ(texts(w), QStringList({"Hans", "Hans"}));
  w.ShowMe(true, false, 2);
  doubleClickEntry(w, 1);
  EXPECT_EQ(gLanes[2].sDriverName, "Hans");
  EXPECT_EQ(gLanes[2].lDriverIdNum, 1);
}

TEST_F(RegisterWindowTest, CarWindowPicksWithSetCarNameAndIgnoresEnter) {
  RegisterWindow& car = frmCarManager();
  EXPECT_EQ(car.windowTitle(), "Auto");
  EXPECT_EQ(car.cmd[6]->text(), "Fahrer- verwaltung");
  EXPECT_TRUE(car.cmd[5]->isHidden());
  EXPECT_EQ(car.CmbAuswahl->currentText(), "F1");
  car.ShowMe(true, false, 2);
  doubleClickEntry(car, 1);
  EXPECT_EQ(gLanes[2].sCarName, "Ferrari");
  EXPECT_EQ(gLanes[2].lCarIdNum, 2);
  EXPECT_FALSE(car.isVisible());
  car.ShowMe(true, false, 2);
  car.CmbAuswahl->setEditText("Eigenbau");
  QTest::keyClick(car.CmbAuswahl->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(car.isVisible());
  EXPECT_EQ(gLanes[2].sCarName, "Ferrari");
  // The label shows the ID cell and the name.
  car.CmbAuswahl->setEditText("DTM");
  car.lstthumbs->setCurrentRow(1);
  car.lstthumbs_Click();
  EXPECT_EQ(car.lbl->text(), "0 Audi A4");

  // Button 6 of each window opens the other.
  car.cmd[6]->click();
  EXPECT_FALSE(car.isVisible());
  EXPECT_TRUE(driver().isVisible());
  driver().ShowMe(true, false, 1);
  driver().cmd[6]->click();
  EXPECT_FALSE(driver().isVisible());
  EXPECT_TRUE(car.isVisible());
  EXPECT_EQ(car.width(), 942);
}

// A deleted driver leaves the list at once, so it cannot be picked for a lane any more.
TEST_F(RegisterWindowTest, DeletedRowsLeaveTheThumbnailList) {
  RegisterWindow& w = driver();
  w.show();
  ASSERT_EQ(texts(w), QStringList({"Driver 1", "Driver 2", "Driver 3", "Driver 4"}));
  w.sevGrid->selectRow(1);
  prompts->answer(vb::Yes);
  w.cmd[1]->click();
  EXPECT_EQ(texts(w), QStringList({"Driver 1", "Driver 3", "Driver 4"}));
  // The last driver of a group takes the group's list with it.
  for (int row = 0; row < 3; ++row) {
    w.sevGrid->selectRow(0);
    prompts->answer(vb::Yes);
    w.cmd[1]->click();
  }
  EXPECT_TRUE(texts(w).isEmpty());
}

TEST_F(RegisterWindowTest, WhenTheDriverTableIsWritten) {
  RegisterWindow& w = driver();
  const QString dat = data("driver.dat");
  // A new row is numbered and written at once.
  w.cmd[0]->click();
  EXPECT_EQ(DriverTable().GetCellText(5, 0), "5");
  EXPECT_EQ(lines(dat), 6);
  EXPECT_FALSE(DriverTable().DataChanged());

  // Deleting rows, then the close box, writes the table; the window is only hidden.
  w.show();
  w.sevGrid->selectRow(0);
  prompts->answer(vb::Yes);
  w.cmd[1]->click();
  ASSERT_EQ(prompts->asked().back().text, "Markierte(n) Zeile(n) löschen?");
  EXPECT_EQ(prompts->asked().back().style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_EQ(DriverTable().GetRowCount(), 4);
  EXPECT_EQ(lines(dat), 6);
  w.close();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(ExistingDriverManager(), &w);  // only hidden
  EXPECT_EQ(lines(dat), 5);
  EXPECT_FALSE(bytes(dat).contains("Driver 1"));

  // A removed column is written at once.
  w.iMenuColumn = 4;
  prompts->answer(vb::Yes);
  w.mnuColDelete_Click();
  EXPECT_EQ(prompts->asked().back().text, "Splate: Info\r\n löschen?");
  EXPECT_EQ(prompts->asked().back().style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_TRUE(bytes(dat).startsWith("ID\tGruppe\tName\tBild\r\n"));

  // An unchanged driver window writes nothing at its close; the car window always writes.
  QFile::remove(dat);
  w.close();
  EXPECT_FALSE(QFile::exists(dat));
  RegisterWindow& car = frmCarManager();
  const QByteArray before = bytes(data("car.dat"));
  car.close();
  EXPECT_NE(bytes(data("car.dat")), before);
  EXPECT_TRUE(bytes(data("car.dat")).contains("0\tF1\tMc Laren\t\t\t100\t\t\r\n"));
}

// Every way the user leaves a register window writes its edits, as the close box does, so a
// crash later in the evening loses none of them; a window left unchanged writes nothing.
TEST_F(RegisterWindowTest, LeavingAWindowWritesItsEdits) {
  struct Case {
    const char* how;
    RegisterKind kind;
    std::function<void(RegisterWindow&)> leave;
  };
  const auto pick = [this](RegisterWindow& w) {
    w.ShowMe(true, true, 2);
    doubleClickEntry(w, 0);
  };
  const std::vector<Case> cases = {
      {"Schließen", RegisterKind::Driver, [](RegisterWindow& w) { w.cmd[4]->click(); }},
      {"F10", RegisterKind::Driver,
       [](RegisterWindow& w) { QTest::keyClick(w.sevGrid, Qt::Key_F10); }},
      {"pick", RegisterKind::Driver, pick},
      {"Esc", RegisterKind::Driver,
       [](RegisterWindow& w) { QTest::keyClick(w.sevGrid, Qt::Key_Escape); }},
      {"Auto Verwaltung", RegisterKind::Driver, [](RegisterWindow& w) { w.cmd[6]->click(); }},
      {"Schließen", RegisterKind::Car, [](RegisterWindow& w) { w.cmd[4]->click(); }},
      {"F10", RegisterKind::Car,
       [](RegisterWindow& w) { QTest::keyClick(w.sevGrid, Qt::Key_F10); }},
      {"pick", RegisterKind::Car, pick},
      {"Esc", RegisterKind::Car,
       [](RegisterWindow& w) { QTest::keyClick(w.CmbAuswahl->lineEdit(), Qt::Key_Escape); }},
      {"Fahrerverwaltung", RegisterKind::Car, [](RegisterWindow& w) { w.cmd[6]->click(); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    const bool isDriver = c.kind == RegisterKind::Driver;
    RegisterWindow& w = isDriver ? frmDriverManager() : frmCarManager();
    RegisterTable& t = w.table();
    const QString file = data(isDriver ? "driver.dat" : "car.dat");
    const QString name = QStringLiteral("Korrektur %1").arg(++n);
    w.show();
    ASSERT_TRUE(t.setData(t.index(0, 2), name, Qt::EditRole));
    ASSERT_TRUE(t.DataChanged());
    const QByteArray before = bytes(file);
    c.leave(w);
    EXPECT_FALSE(w.isVisible()) << c.how;
    EXPECT_TRUE(bytes(file).contains(name.toLatin1())) << c.how << " " << bytes(file).toStdString();
    EXPECT_FALSE(t.DataChanged()) << c.how;
    EXPECT_NE(bytes(file), before) << c.how;
    // Unchanged: nothing written.
    QFile::remove(file);
    w.show();
    c.leave(w);
    EXPECT_FALSE(QFile::exists(file)) << c.how;
    t.Save();
    frmDriverManager().hide();
    frmCarManager().hide();
  }
}

TEST_F(RegisterWindowTest, ThumbnailGeometry) {
  struct Case {
    int w, h;
    ThumbPlacement p;
  };
  const Case cases[] = {
      {640, 480, {0, 12, 100, 75}},  {300, 600, {25, 0, 50, 100}}, {101, 1000, {45, 0, 10, 100}},
      {80, 60, {10, 20, 80, 60}},    {32, 32, {34, 34, 32, 32}},   {100, 100, {0, 0, 100, 100}},
      {1000, 101, {0, 45, 100, 10}}, {250, 100, {0, 30, 100, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.w).arg(c.h).toStdString());
    const ThumbPlacement p = PlaceThumb(c.w, c.h);
    EXPECT_EQ(p.x, c.p.x);
    EXPECT_EQ(p.y, c.p.y);
    EXPECT_EQ(p.w, c.p.w);
    EXPECT_EQ(p.h, c.p.h);
  }
  // The canvas stays transparent outside the picture.
  const QImage t = MakeThumbImage(Picture(640, 480));
  EXPECT_EQ(t.size(), QSize(100, 100));
  EXPECT_EQ(qAlpha(t.pixel(50, 5)), 0);
  EXPECT_EQ(qAlpha(t.pixel(50, 50)), 255);
}

TEST_F(RegisterWindowTest, TheDefaultGroupWritesNoFile) {
  auto listing = [](const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
  };
  DriverTable().DataOpen();
  const QStringList dataBefore = listing(temp->path());
  const QStringList programBefore = listing(ProgramFolder());
  const QVector<ThumbEntry> entries = BuildThumbList(DriverTable(), "Privat");
  ASSERT_EQ(entries.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].text, QStringLiteral("Driver %1").arg(i + 1));
    EXPECT_EQ(entries[i].idnum, QString::number(i + 1));
    EXPECT_EQ(entries[i].resolution, "32x32");
    EXPECT_EQ(entries[i].thumb.size(), QSize(100, 100));
  }
  EXPECT_EQ(listing(temp->path()), dataBefore);
  EXPECT_EQ(listing(ProgramFolder()), programBefore);
  EXPECT_FALSE(QFile::exists(JoinPath(ProgramFolder(), "tk.jpg")));
  // Neither name nor picture: the entry keeps the old text.
  DriverTable().SetCellText(DriverTable().AddRow(), 1, "Privat");
  EXPECT_EQ(BuildThumbList(DriverTable(), "Privat").last().text, "tk.jpg");
  // Letter case of the group counts.
  EXPECT_TRUE(BuildThumbList(DriverTable(), "privat").isEmpty());
}

TEST_F(RegisterWindowTest, PicturesOfTheListAndAnUnreadableFile) {
  const QString folder = Live().sDriverImageFolder;
  QDir().mkpath(folder);
  ASSERT_TRUE(Picture(640, 480).save(folder + "anna.jpg"));
  put(folder + "kaputt.jpg", "kein Bild");
  put(data("driver.dat"),
      "ID\tGruppe\tName\tBild\tInfo\r\n"
      "1\tP\tAnna\t/anna.jpg\t\r\n"
      "2\tP\tKaputt\t/kaputt.jpg\t\r\n"
      "3\tP\t\t/anna.jpg\t\r\n");
  DriverTable().DataOpen();
  const QVector<ThumbEntry> e = BuildThumbList(DriverTable(), "P");
  ASSERT_EQ(e.size(), 3);
  EXPECT_EQ(e[0].resolution, "640x480");
  EXPECT_EQ(e[0].fullPath, folder + "anna.jpg");
  // An unreadable picture gets the default, not the entry before it.
  EXPECT_EQ(e[1].resolution, "32x32");
  EXPECT_EQ(e[1].thumb, MakeThumbImage(DefaultPicture()));
  EXPECT_EQ(e[2].text, "anna.jpg");
}

TEST_F(RegisterWindowTest, ChoosingAPictureForACell) {
  const QString folder = Live().sDriverImageFolder;
  QDir().mkpath(folder);
  ASSERT_TRUE(Picture(64, 48).save(folder + "anna.jpg"));
  const QString elsewhere = tempPath("anna.jpg");
  ASSERT_TRUE(Picture(64, 48).save(elsewhere));
  RegisterWindow& w = driver();
  RegisterTable& t = DriverTable();
  w.sevGrid->setCurrentIndex(t.index(0, 0));

  struct Case {
    const char* name;
    int studioAnswer;
    QString chosen;
    bool accepted;
    QString cell;
  };
  const Case cases[] = {
      {"in the folder", vb::No, folder + "anna.jpg", true, "/anna.jpg"},
      {"elsewhere", vb::No, elsewhere, true, elsewhere},
      {"other letter case", vb::No, folder.toUpper() + "ANNA.JPG", true,
       folder.toUpper() + "ANNA.JPG"},
      {"cancel", vb::No, folder + "anna.jpg", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.SetCellText(1, 3, "");
    t.SetDataChanged(false);
    prompts->clear();
    prompts->answer(c.studioAnswer);
    prompts->answerText(c.chosen, c.accepted);
    w.PictureChoice(1, 3);
    ASSERT_EQ(prompts->asked().size(), 2u);
    EXPECT_EQ(prompts->asked()[0].text, "Foto-Studio starten?");
    EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question);
    EXPECT_EQ(prompts->asked()[1].kind, PromptKind::OpenFile);
    EXPECT_EQ(prompts->asked()[1].filter, "Bilddateien (*.jpg *.gif *.bmp *.wmf *.tif);;Alle (*)");
    EXPECT_EQ(t.GetCellText(1, 3), c.cell);
    EXPECT_EQ(t.DataChanged(), !c.cell.isEmpty());
    if (!c.accepted) continue;
    // The detail list of the row shown names the picture chosen.
    QStringList detail;
    for (int i = 0; i < w.ListDrv->count(); ++i) detail << w.ListDrv->item(i)->text();
    EXPECT_EQ(detail.join('|').toStdString(), t.DetailLines(1).join('|').toStdString());
  }
  // A text column asks nothing.
  prompts->clear();
  w.PictureChoice(1, 2);
  EXPECT_TRUE(prompts->asked().empty());

  // The studio: its file goes into the cell only when it saved in this showing.
  FakeStudio studio;
  SetPhotoStudio(&studio);
  studio.file = folder + "Driver 1.jpg";
  t.SetCellText(1, 3, "/alt.jpg");
  t.SetDataChanged(false);
  prompts->answer(vb::Yes);
  w.PictureChoice(1, 3);
  EXPECT_EQ(studio.shown, 1);
  EXPECT_EQ(t.GetCellText(1, 3), "/alt.jpg");
  EXPECT_FALSE(t.DataChanged());
  studio.saved = true;
  prompts->answer(vb::Yes);
  w.PictureChoice(1, 3);
  EXPECT_EQ(t.GetCellText(1, 3), "/Driver 1.jpg");
  EXPECT_TRUE(t.DataChanged());

  // The car window asks no question and opens the dialog at once.
  RegisterWindow& car = frmCarManager();
  QDir().mkpath(Live().sCarImageFolder);
  prompts->clear();
  prompts->answerText(Live().sCarImageFolder + "f1.jpg");
  car.PictureChoice(2, 3);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::OpenFile);
  EXPECT_EQ(CarTable().GetCellText(2, 3), "/f1.jpg");
}

// The studio writes the picture into the driver's row itself; closed, the driver's list entry
// shows that picture at once, not the default one.
TEST_F(RegisterWindowTest, APictureSavedInTheStudioShowsInTheList) {
  const QString folder = Live().sDriverImageFolder;
  QDir().mkpath(folder);
  const QString file = folder + "Driver 2.jpg";
  ASSERT_TRUE(Picture(64, 48).save(file));
  const QImage expected = MakeThumbImage(QImage(file));
  auto iconOf = [](QListWidgetItem* item) {
    return item->icon()
        .pixmap(kThumbSize, kThumbSize)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  RegisterTable& t = DriverTable();
  FakeStudio studio;
  SetPhotoStudio(&studio);
  RegisterWindow& w = driver();
  w.ShowMe(true, true, 0);
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"the Foto Studio button", [&] { w.cmd[5]->click(); }},
      {"a picture cell's question",
       [&] {
         prompts->answer(vb::Yes);
         w.PictureChoice(2, 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.SetCellText(2, 3, "");
    w.RebuildThumbs();
    ASSERT_NE(iconOf(entry(w, 1)), expected);
    studio.onShow = [&] {
      t.SetCellText(2, 3, "/Driver 2.jpg");
      studio.file = file;
      studio.saved = true;
    };
    c.open();
    EXPECT_EQ(iconOf(entry(w, 1)), expected);
  }
}

TEST_F(RegisterWindowTest, ARenameSurvivesSaveAndReload) {
  RegisterWindow& w = driver();
  w.iMenuColumn = 3;
  prompts->answerText("");
  w.mnuColRename_Click();
  EXPECT_EQ(DriverTable().GetColumnCaption(3), "Bild");
  EXPECT_EQ(prompts->asked().back().text, "Neuer Spaltenname : ");
  EXPECT_EQ(prompts->asked().back().title, "Spalte: Bild");
  prompts->answerText("Foto");
  w.mnuColRename_Click();
  EXPECT_EQ(DriverTable().GetColumnCaption(3), "Foto");
  EXPECT_TRUE(DriverTable().DataChanged());
  w.close();  // the close box writes the changed table
  EXPECT_TRUE(bytes(data("driver.dat")).startsWith("ID\tGruppe\tName\tFoto\tInfo\r\n"));
  UnloadRegisterWindows();
  ResetRegisterTables();
  RegisterWindow& again = driver();
  EXPECT_EQ(DriverTable().GetColumnCaption(3), "Foto");
  EXPECT_EQ(DriverTable().ColumnType(3), 513);
  EXPECT_EQ(Live().iDriverImageColumn, 3);
  (void)again;
}

// The fixed ID column cannot be dragged elsewhere nor another column before it, and the order
// the user leaves is the one of the next start.
TEST_F(RegisterWindowTest, TheFixedColumnStaysFirstAndTheOrderIsKept) {
  RegisterWindow& w = driver();
  QHeaderView* h = w.sevGrid->horizontalHeader();
  auto order = [h] {
    QVector<int> out;
    for (int v = 0; v < h->count(); ++v) out << h->logicalIndex(v);
    return out;
  };
  const QVector<int> start = order();
  h->moveSection(0, 2);  // ID dragged behind "Name"
  EXPECT_EQ(order(), start);
  h->moveSection(h->visualIndex(3), 0);  // "Bild" dragged before ID
  EXPECT_EQ(order(), (QVector<int>{0, 3, 1, 2, 4}));
  h->moveSection(h->visualIndex(4), 1);
  const QVector<int> left = order();
  EXPECT_EQ(left, (QVector<int>{0, 4, 3, 1, 2}));
  w.close();
  UnloadRegisterWindows();
  ResetRegisterTables();
  RegisterWindow& again = driver();
  QHeaderView* h2 = again.sevGrid->horizontalHeader();
  QVector<int> reloaded;
  for (int v = 0; v < h2->count(); ++v) reloaded << h2->logicalIndex(v);
  EXPECT_EQ(reloaded, left);
}

TEST_F(RegisterWindowTest, NewColumnPanelAndSearch) {
  RegisterWindow& w = driver();
  w.ShowNewColumnPanel();
  EXPECT_FALSE(w.lblNewCol->isHidden());
  EXPECT_EQ(w.cmbType->count(), 10);
  EXPECT_EQ(w.cmbType->currentText(), "Text");
  w.txtName->setText("   ");
  w.cmdNewCol_Click(0);
  EXPECT_EQ(w.txtName->text(), "Neue Spalte");
  EXPECT_FALSE(w.lblNewCol->isHidden());
  w.txtName->setText(" Verein ");
  w.cmbType->setEditText("Auswahlbox");
  w.cmdNewCol_Click(0);
  EXPECT_TRUE(w.lblNewCol->isHidden());
  EXPECT_EQ(DriverTable().GetColumnCaption(5), "Verein");
  EXPECT_EQ(DriverTable().ColumnType(5), 32);
  EXPECT_TRUE(DriverTable().DataChanged());
  EXPECT_EQ(IniReadValue("5", "Type", data("driver.def")), "TYPE_COMBOBOX");

  // The search: the text as a prefix, letter case ignored.
  w.chkSearch->click();
  EXPECT_FALSE(w.searchBar->isHidden());
  EXPECT_EQ(w.lblSearch->text(), "Suche:");
  w.txtSearch->setText("driver 3");
  EXPECT_EQ(w.sevGrid->currentIndex().row(), 2);
  w.txtSearch->setText("river");
  EXPECT_EQ(w.sevGrid->currentIndex().row(), 2);
  w.txtSearch->setText("D*4");
  EXPECT_EQ(w.sevGrid->currentIndex().row(), 3);
}

TEST_F(RegisterWindowTest, EditingCellsOfferGroupsAndHidePasswords) {
  RegisterWindow& w = driver();
  w.show();
  RegisterTable& t = DriverTable();
  t.SetCellText(2, 1, "Verein");
  w.sevGrid->edit(t.index(0, 1));
  auto* combo = w.sevGrid->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items, QStringList({"Privat", "Verein"}));
  EXPECT_TRUE(combo->isEditable());
  combo->setEditText("Team");
  emit w.sevGrid->itemDelegate()->commitData(combo);
  emit w.sevGrid->itemDelegate()->closeEditor(combo);
  EXPECT_EQ(t.GetCellText(1, 1), "Team");
  EXPECT_TRUE(t.DataChanged());
  // The group list follows an edit in the group column; the combo shows the row's group.
  EXPECT_EQ(t.Groups(), QStringList({"Team", "Verein", "Privat"}));

  const long col = t.AddUserColumn("Kennwort", "TYPE_PASSWORD", "0");
  t.SetCellText(1, col, "geheim");
  w.sevGrid->edit(t.index(0, static_cast<int>(col)));
  QLineEdit* editor = nullptr;
  for (QLineEdit* e : w.sevGrid->findChildren<QLineEdit*>())
    if (e->text() == "geheim") editor = e;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.sevGrid->model()->data(t.index(0, static_cast<int>(col))).toString(), "******");
}

}  // namespace
