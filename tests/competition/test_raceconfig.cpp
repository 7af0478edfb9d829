#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include "competition/database.h"
#include "competitiontest.h"
#include "core/msgbox2.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/raceclock.h"
#include "race/stop.h"
#include "ui/inputclock.h"

namespace {

// Class 2 with three participants and four heats on two lanes: open, locked, finished, open.
class RaceConfigTest : public CompetitionTest {
 protected:
  void SetUp() override {
    CompetitionTest::SetUp();
    setUpRace(2, 2);
    CompetitionClassRecord& c = gClasses[2];
    c.iDriverCount = 3;
    c.aDrivers.resize(5);
    for (int d = 1; d <= 3; ++d)
      c.aDrivers[static_cast<size_t>(d)].sDriverName = QStringLiteral("F%1").arg(d);
    c.iHeatCount = 4;
    c.aHeats.resize(5);
    c.aHeats[2].iStatus = heat::kLocked;
    c.aHeats[3].iStatus = heat::kFinished;
    c.aHeats[3].aLanes[1].iLaps = 4;
    gCurrentClass = 2;
    FrmRaceConfig& w = window();
    gCurrentClass = 2;
    w.ShowHeatPage();
    w.sevRace->setColumnCount(3);
    w.sevRace->setRowCount(4);
    heats.calls.clear();
  }
  void row(int heat) { window().sevRace->setCurrentCell(heat - 1, 0); }
  int16_t status(int h) { return gClasses[2].aHeats[static_cast<size_t>(h)].iStatus; }
};

TEST_F(RaceConfigTest, LockAndRepeat) {
  FrmRaceConfig& w = window();
  // No current row: no question, no change.
  w.sevRace->setCurrentCell(-1, -1);
  w.cmdRace_Click(2);
  w.cmdRace_Click(3);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(heats.calls.isEmpty());

  struct Case {
    int heat;
    int16_t before, after;
  };
  for (const Case& c : std::vector<Case>{{1, 0, 1}, {2, 1, 0}, {3, -1, -1}}) {
    heats.calls.clear();
    row(c.heat);
    w.cmdRace_Click(3);
    EXPECT_EQ(status(c.heat), c.after) << c.heat;
    EXPECT_EQ(heats.calls, QStringList{"RennAufstellungAnzeigen"});
    w.cmdRace_Click(3);  // back
  }
  EXPECT_EQ(status(1), 0);
  EXPECT_EQ(status(2), 1);

  // Repeat: only a finished heat, only after "Ja".
  for (int h : {1, 2}) {
    heats.calls.clear();
    row(h);
    prompts->answer(vb::Yes);
    w.cmdRace_Click(2);
    EXPECT_TRUE(heats.calls.isEmpty()) << h;
  }
  EXPECT_EQ(status(2), heat::kLocked);
  row(3);
  prompts->clear();
  prompts->answer(vb::No);
  w.cmdRace_Click(2);
  EXPECT_TRUE(heats.calls.isEmpty());
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            "Rennen 3 wirklich zurücksetzten? \nRennergebnisse für dieses Rennen werden gelöscht!");
  // "Nein" is what Return answers.
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::MsgBox);
  prompts->answer(vb::Yes);
  w.cmdRace_Click(2);
  EXPECT_EQ(heats.calls, (QStringList{"DelRaceNR(3)", "Platzierung", "NewFillRace"}));

  heats.calls.clear();
  w.cmdRace_Click(0);
  w.cmdRace_Click(8);
  EXPECT_EQ(heats.calls, (QStringList{"StartRace", "RaiseResults"}));
}

TEST_F(RaceConfigTest, BackBeforeAndAfterAStartedHeat) {
  FrmRaceConfig& w = window();
  // No heat started or driven: no question, the class's names back in the page.
  gClasses[2].aHeats[3].iStatus = heat::kOpen;
  w.cmdRace_Click(5);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_FALSE(w.AddingMode());
  EXPECT_EQ(w.cmbKlasse->currentText(), "2");
  EXPECT_EQ(listed(), (QStringList{"F1", "F2", "F3"}));
  // A driven heat asks, though none was started since the window opened (a loaded class).
  gClasses[2].aHeats[3].iStatus = heat::kFinished;
  w.ShowHeatPage();
  prompts->answer(mb2::kCancel);
  w.cmdRace_Click(5);
  EXPECT_EQ(
      prompts->texts(),
      QStringList{
          "Fahrer hinzufügen?\nAchtung: Bei >Nein< werden alle Rennendurchläufe zurückgesetzt!"});
  EXPECT_FALSE(w.ParticipantsPageShown());

  gClasses[2].iCurrentHeat = 3;
  struct Case {
    int answer;
    bool page, adding;
    QStringList list;
  };
  for (const Case& c : std::vector<Case>{{mb2::kCancel, false, false, {"F1", "F2", "F3"}},
                                         {mb2::kYes, true, true, {}},
                                         {mb2::kNo, true, false, {"F1", "F2", "F3"}}}) {
    w.ShowHeatPage();
    SetEntries(w.lstDriver, {"F1", "F2", "F3"});
    w.fraAufteilung->setEnabled(true);
    prompts->clear();
    prompts->answer(c.answer);
    w.cmdRace_Click(5);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(
        prompts->asked()[0].text,
        "Fahrer hinzufügen?\nAchtung: Bei >Nein< werden alle Rennendurchläufe zurückgesetzt!");
    EXPECT_EQ(prompts->asked()[0].style, 3);
    EXPECT_EQ(w.ParticipantsPageShown(), c.page) << c.answer;
    EXPECT_EQ(w.AddingMode(), c.adding) << c.answer;
    EXPECT_EQ(listed(), c.list) << c.answer;
  }
  EXPECT_EQ(gClasses[2].iHeatCount, 4);
}

// A class loaded from the database has driven heats, though none was started since the
// window opened: a late driver joins it, and its heats and results stay.
TEST_F(RaceConfigTest, LoadedClassKeepsItsDrivenHeatsWhenADriverJoins) {
  FrmRaceConfig& w = window();
  gClasses[2].aHeats[3].aLanes[1] =
      HeatLaneRecord{2, 21.5, 10.25, 2, 1, std::vector<double>{0, 11.25, 10.25}, 0};
  ASSERT_TRUE(DB_SaveRace(2));
  ResetCompetitionData();
  w.cmbKlasse->setEditText("2");
  w.cmd_Click(7);
  prompts->answer(mb2::kYes);  // "Daten laden ?"
  w.cmdRenndaten_Click(1);
  CompetitionClassRecord& c = gClasses[2];
  ASSERT_EQ(c.iDriverCount, 3);
  ASSERT_EQ(c.aHeats[3].iStatus, heat::kFinished);
  ASSERT_EQ(c.iCurrentHeat, 0);

  // "&zurück" asks; "Ja": the late driver is added, the heats stay.
  prompts->clear();
  prompts->answer(mb2::kYes);
  w.cmdRace_Click(5);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(w.AddingMode());
  type("Spät");
  heats.calls.clear();
  w.cmd_Click(7);
  EXPECT_EQ(c.iDriverCount, 4);
  EXPECT_EQ(c.aDrivers[4].sDriverName, "Spät");
  EXPECT_EQ(c.iHeatCount, 4);
  EXPECT_EQ(c.aHeats[3].iStatus, heat::kFinished);
  EXPECT_EQ(c.aHeats[3].aLanes[1].iLaps, 2);
  EXPECT_EQ(c.aDrivers[2].sDriverName, "F2");
  EXPECT_EQ(heats.calls, (QStringList{"InitRaceConfig", "RennAufstellung"}));
}

// The window opened again: the page lists nothing, or the class again after a choice of its
// number. "&weiter" onto a class with driven heats asks before anything goes: "Abbrechen"
// stays on the page, "Ja" adds only the new names, "Nein" (here or at "&zurück") builds afresh.
TEST_F(RaceConfigTest, WeiterOntoAClassWithDrivenHeatsAsksFirst) {
  FrmRaceConfig& w = window();
  CompetitionClassRecord& c = gClasses[2];
  const QString question = QString::fromUtf8(kRebuildQuestion).arg(2).arg(1);
  ASSERT_EQ(question,
            "Klasse 2 hat schon gefahrene Rennen.\nFahrer hinzufügen?\nAchtung: Bei >Nein< werden "
            "alle Rennendurchläufe zurückgesetzt und die Ergebnisse von 1 gefahrenen Rennen "
            "gelöscht!");
  w.Form_Load();
  w.cmbKlasse->setEditText("2");
  w.cmbKlasse_Click();  // F1..F3 listed again
  type("Spät");
  prompts->answer(vb::Cancel);
  w.cmd_Click(7);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, question);
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNoCancel | vb::Question);
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(c.iDriverCount, 3);

  prompts->clear();
  prompts->answer(vb::Yes);
  c.sTitle = "Vereinsabend";
  w.txtRennTitel->setText("Rennen");
  w.cmd_Click(7);
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(c.sTitle, "Vereinsabend");
  EXPECT_EQ(c.iDriverCount, 4);
  EXPECT_EQ(c.aDrivers[4].sDriverName, "Spät");
  EXPECT_EQ(c.aHeats[3].iStatus, heat::kFinished);
  EXPECT_EQ(c.aHeats[3].aLanes[1].iLaps, 4);

  // Nothing new listed: the class as it was, shown.
  w.Form_Load();
  heats.calls.clear();
  prompts->clear();
  prompts->answer(vb::Yes);
  w.cmbKlasse->setEditText("2");
  w.cmd_Click(7);
  EXPECT_EQ(c.iDriverCount, 4);
  EXPECT_EQ(heats.calls, QStringList{"RennAufstellungAnzeigen"});

  // "Nein" builds the class afresh.
  w.Form_Load();
  prompts->clear();
  prompts->answer(vb::No);
  w.cmbKlasse->setEditText("2");
  type("Neu");
  w.cmd_Click(7);
  EXPECT_EQ(c.iDriverCount, 1);
  EXPECT_EQ(c.iHeatCount, 0);

  // "Nein" at "&zurück", then "&weiter": what goes is said with its number first; "Nein" (or
  // Escape, which that question ignores) keeps every heat, "Ja" builds afresh.
  c.iHeatCount = 2;
  EnsureHeats(c, 2);
  c.aHeats[1].iStatus = heat::kFinished;
  c.aHeats[2].iStatus = heat::kFinished;
  const QString reset =
      "Klasse 2 wird neu aufgebaut: alle Rennendurchläufe werden zurückgesetzt und die "
      "Ergebnisse von 2 gefahrenen Rennen gelöscht.\nKlasse 2 wirklich neu aufbauen?";
  EXPECT_EQ(QString::fromUtf8(kResetHeatsQuestion).arg(2).arg(2), reset);
  w.ShowHeatPage();
  prompts->clear();
  prompts->answer(mb2::kNo);
  w.cmdRace_Click(5);
  prompts->dismiss();
  prompts->answer(vb::No);
  w.cmd_Click(7);
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[1].text, reset);
  EXPECT_EQ(prompts->asked()[1].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_EQ(prompts->ignoredDismisses(), 1);
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(c.iHeatCount, 2);
  EXPECT_EQ(c.aHeats[2].iStatus, heat::kFinished);
  prompts->clear();
  prompts->answer(vb::Yes);
  w.cmd_Click(7);
  EXPECT_EQ(prompts->texts(), QStringList{reset});
  EXPECT_EQ(c.iHeatCount, 0);
}

// Escape or the close box on "Fahrer hinzufügen?" is "Abbrechen": the heat page and every
// driven heat stay, and "&weiter" has nothing to rebuild.
TEST_F(RaceConfigTest, EscapeOnAddDriversChangesNothing) {
  FrmRaceConfig& w = window();
  CompetitionClassRecord& c = gClasses[2];
  c.aHeats[3].iStatus = heat::kFinished;
  w.ShowHeatPage();
  prompts->dismiss();
  w.cmdRace_Click(5);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->pending(), 0u);
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(c.iHeatCount, 4);
  EXPECT_EQ(c.aHeats[3].iStatus, heat::kFinished);
}

// A click that brings up the other page does not act there with its second click ("laden"
// lies under "&weiter"): neither when the page is on the screen before the second click is
// made, nor when the page reaches the screen late, however late; a press made after the page
// was drawn, and not as the second half of that double click, counts. The clicks go through
// the window, as the display server's do, stamped when the user made them.
TEST_F(RaceConfigTest, ADoubleClickActsOnlyOnThePageItWasAimedAt) {
  std::vector<inputclock::Ready> drawn;
  inputclock::SetSource([&](QWidget*, inputclock::Ready ready) { drawn.push_back(ready); });
  struct SourceBack {
    ~SourceBack() { inputclock::SetSource(nullptr); }
  } back;
  FrmRaceConfig& w = window();
  s().sDataFolder = dataFolder();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QWindow* win = w.windowHandle();
  auto at = [&](QWidget* b) { return b->mapTo(&w, b->rect().center()); };
  // A press and its release made at `stamp` (ms on the input clock), delivered now.
  auto click = [&](QPoint pos, int stamp) {
    QTest::lastMouseTimestamp = stamp - 1;
    QTest::mousePress(win, Qt::LeftButton, {}, pos);
    QTest::lastMouseTimestamp = stamp;
    QTest::mouseRelease(win, Qt::LeftButton, {}, pos);
  };
  const QString noData = "Keine Renndaten vorhanden!\nDatei: " + CompetitionDbFile();
  w.ShowParticipantsPage();
  SetEntries(w.lstDriver, {"Anna", "Ben"});
  w.cmbKlasse->setEditText("3");
  const QPoint weiter = at(w.cmd[7]);

  // A quick machine: the heat page is on the screen 30 ms after the first click.
  click(weiter, 10000);
  ASSERT_FALSE(w.ParticipantsPageShown());
  ASSERT_EQ(gClasses[3].iDriverCount, 2);
  ASSERT_EQ(w.childAt(weiter), w.cmdRenndaten[1]) << "\"laden\" lies under \"&weiter\"";
  ASSERT_EQ(drawn.size(), 1u);
  drawn[0](10030);
  prompts->clear();
  click(weiter, 10080);  // the double click's second
  EXPECT_TRUE(prompts->asked().empty());
  // "&zurück" a second later counts.
  click(at(w.cmdRace[5]), 11000);
  ASSERT_TRUE(w.ParticipantsPageShown());
  ASSERT_EQ(drawn.size(), 2u);
  drawn[1](11010);

  // A busy machine: the second click, and a click made before the page was on the screen,
  // reach the program only after the page has changed.
  click(weiter, 20000);
  ASSERT_FALSE(w.ParticipantsPageShown());
  ASSERT_EQ(drawn.size(), 3u);
  click(weiter, 20080);
  time->advanceMs(5000);
  QCoreApplication::processEvents();
  click(weiter, 22000);
  EXPECT_TRUE(prompts->asked().empty());
  drawn[2](25000);  // the heat page is on the screen
  click(weiter, 24990);
  EXPECT_TRUE(prompts->asked().empty());
  click(weiter, 25010);
  EXPECT_EQ(prompts->texts(), QStringList{noData});
}

// Enlarged, the window's controls follow it in proportion; one-line boxes keep their height.
TEST_F(RaceConfigTest, ControlsFollowTheEnlargedWindow) {
  FrmRaceConfig& w = window();
  w.show();
  const QSize design = w.size();
  const QRect start = w.cmdRace[0]->geometry(), grid = w.sevRace->geometry(),
              list = w.lstDriver->geometry(), name = w.txtDriver->geometry(),
              page = w.fraDriver->geometry();
  w.resize(1000, 620);
  QCoreApplication::processEvents();
  ASSERT_EQ(w.size(), QSize(1000, 620));
  const double sx = 1000.0 / design.width(), sy = 620.0 / design.height();
  auto near = [](int a, double b) { return std::abs(a - b) <= 2.0; };
  EXPECT_TRUE(near(w.fraRace->width(), w.fraDriver->width()));
  EXPECT_TRUE(near(w.fraDriver->width(), page.width() * sx)) << w.fraDriver->width();
  EXPECT_TRUE(near(w.fraDriver->height(), page.height() * sy)) << w.fraDriver->height();
  EXPECT_TRUE(near(w.cmdRace[0]->x(), start.x() * sx)) << w.cmdRace[0]->x();
  EXPECT_TRUE(near(w.cmdRace[0]->width(), start.width() * sx)) << w.cmdRace[0]->width();
  EXPECT_TRUE(near(w.sevRace->height(), grid.height() * sy)) << w.sevRace->height();
  EXPECT_TRUE(near(w.lstDriver->width(), list.width() * sx)) << w.lstDriver->width();
  EXPECT_EQ(w.txtDriver->height(), name.height());
  EXPECT_TRUE(near(w.txtDriver->width(), name.width() * sx));
  // Back to the design size: every control where it was.
  w.resize(design);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.cmdRace[0]->geometry(), start);
  EXPECT_EQ(w.txtDriver->geometry(), name);
}

// The selected heat row keeps its marks' colours: "OK" on yellow, "X" on red.
TEST_F(RaceConfigTest, SelectedHeatRowShowsItsMark) {
  FrmRaceConfig& w = window();
  w.show();
  QTableWidget* g = w.sevRace;
  auto* ok = new QTableWidgetItem("OK");
  ok->setBackground(QColor(255, 255, 0));
  g->setItem(2, 0, ok);
  auto* x = new QTableWidgetItem("X");
  x->setBackground(QColor(255, 0, 0));
  g->setItem(1, 0, x);
  for (auto [row, colour] : {std::pair{2, QColor(255, 255, 0)}, std::pair{1, QColor(255, 0, 0)}}) {
    g->setCurrentCell(row, 0);
    ASSERT_TRUE(g->item(row, 0)->isSelected());
    QCoreApplication::processEvents();
    const QImage shot = g->viewport()->grab().toImage();
    const QRect r = g->visualItemRect(g->item(row, 0));
    const QPoint p(r.right() - 8, r.center().y());
    const QColor seen(shot.pixel(p * shot.devicePixelRatio()));
    // The mark's colour, not the selection's (a style may tint it a little).
    EXPECT_LT(std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green()) +
                  std::abs(seen.blue() - colour.blue()),
              80)
        << row << " " << seen.name().toStdString();
  }
}

TEST_F(RaceConfigTest, ClassView) {
  FrmRaceConfig& w = window();
  w.cmbKlasseAnsicht->setEditText("2");
  w.cmbKlasseAnsicht_Click();
  EXPECT_TRUE(heats.calls.isEmpty());
  w.cmbKlasseAnsicht->setEditText("");
  w.cmbKlasseAnsicht_Click();
  EXPECT_EQ(gCurrentClass, 1);
  EXPECT_EQ(w.cmbKlasseAnsicht->currentText(), "1");
  EXPECT_EQ(heats.calls, QStringList{"RennAufstellungAnzeigen"});
}

// A class number the view cannot take, typed and Return: the notice, and the box shows the
// class in view again, with no such number left in its list.
TEST_F(RaceConfigTest, ClassViewKeepsNoRefusedText) {
  FrmRaceConfig& w = window();
  w.show();
  QComboBox* box = w.cmbKlasseAnsicht;
  box->addItems({"1", "2"});
  box->setCurrentIndex(1);
  gCurrentClass = 2;
  for (const char* typed : {"12", "-1", "10.6"}) {
    prompts->clear();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(kClassRangeNotice)}) << typed;
    EXPECT_EQ(box->currentText(), "2") << typed;
    EXPECT_EQ(box->count(), 2) << typed;
    EXPECT_EQ(gCurrentClass, 2) << typed;
  }
  EXPECT_TRUE(heats.calls.isEmpty());
}

TEST_F(RaceConfigTest, CloseInCompetitionMode) {
  FrmRaceConfig& w = window();
  w.show();
  s().iRaceMode = kModeCompetition;
  gClasses[2].iCurrentHeat = 1;
  prompts->answer(mb2::kNo);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(s().iRaceMode, kModeCompetition);
  EXPECT_EQ(prompts->asked().back().text, "Wettkampf wirklich beenden?");
  EXPECT_EQ(prompts->asked().back().style, 36 + 256);  // Return keeps the competition
  EXPECT_FALSE(heats.calls.contains("CloseResults"));

  // "Ja": mode 0, results window closed, this one hidden, the mode window, then the stop.
  prompts->answer(mb2::kYes);
  QStringList order;
  fakes.screen.onModeWindow = [&] {
    order << QStringLiteral("mode window, hidden=%1 mode=%2").arg(w.isHidden()).arg(s().iRaceMode);
    order << heats.calls;
  };
  fakes.log.clear();
  s().sModeText = ModeText(kModeCompetition);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(order, (QStringList{"mode window, hidden=1 mode=0", "CloseResults"}));
  // The mode window left without "&Ok": the status bar names the normal race all the same.
  EXPECT_EQ(s().sModeText, ModeText(kModeNormal));
  EXPECT_LT(fakes.log.lines.indexOf("ShowModeWindow()"), fakes.log.lines.size());
  EXPECT_EQ(gClasses[2].iCurrentHeat, 0);
  EXPECT_EQ(gCurrentClass, 1);
  EXPECT_EQ(gClasses[2].iHeatCount, 4);
}

// After "&ENDE" the race screen is the next race's: no times, places or laps of the last heat
// under the lanes' own drivers, in the grid, the gap panel, the chart and the lap-time window.
TEST_F(RaceConfigTest, EndClearsTheRaceScreenForTheNextRace) {
  for (int display : {1, 0}) {
    FrmRaceConfig& w = window();
    w.show();
    s().iRaceMode = kModeCompetition;
    s().iDisplayType = static_cast<int16_t>(display);
    for (int n = 1; n <= 2; ++n) {
      gLanes[n].iLaps = 7;
      gLanes[n].dTotalTime = 70.5;
      gLanes[n].dBestLap = 9.5;
      gLanes[n].iPlace = static_cast<int16_t>(n);
    }
    AddToLapLog(LapLogEntry{});
    // The last heat's time and best-lap banner.
    s().iRaceType = 0;
    s().dRaceElapsed = 8.474;
    ShowMessage("Rundenbestzeit von Eva", 0);
    prompts->answer(mb2::kYes);
    prompts->answer(vb::No);
    fakes.log.clear();
    // Already behind the mode window the screen is the next race's.
    bool clearedForTheModeWindow = false;
    fakes.screen.onModeWindow = [&] {
      clearedForTheModeWindow = gLanes[1].iLaps == 0 && gLanes[2].iPlace == 0 &&
                                fakes.log.lines.contains(display == 1 ? "GAPAnzeigen()"
                                                                      : "InitTwoPlayerScreen()") &&
                                LapLog().empty() &&
                                ClockSeconds() == 0 && !MainModel().lbl0.bVisible;
    };
    ASSERT_TRUE(w.close()) << display;
    EXPECT_TRUE(clearedForTheModeWindow) << display;
    EXPECT_DOUBLE_EQ(ClockSeconds(), 0) << display;
    EXPECT_FALSE(MainModel().lbl0.bVisible) << display;
    for (int n = 1; n <= 2; ++n) {
      EXPECT_EQ(gLanes[n].iLaps, 0) << display;
      EXPECT_EQ(gLanes[n].dTotalTime, 0) << display;
      EXPECT_EQ(gLanes[n].dBestLap, kNoLaneBestLap) << display;
      EXPECT_EQ(gLanes[n].iPlace, 0) << display;
    }
    EXPECT_TRUE(LapLog().empty());
    const QStringList& log = fakes.log.lines;
    const qsizetype mode = log.indexOf("ShowModeWindow()");
    ASSERT_GE(mode, 0);
    // The grid screen's rebuild draws its chart anew; the two-lane screen's chart is drawn apart,
    // and its position panel is left as its set-up shows it (no lane would stand first there).
    const QStringList calls =
        display == 1 ? QStringList{"IntGridMorePlayer()", "InitGrid()", "GAPAnzeigen()"}
                     : QStringList{"InitTwoPlayerScreen()", "InitChart()", "InitGrid()"};
    for (const QString& call : calls)
      EXPECT_GT(log.lastIndexOf(call), mode) << call.toStdString() << " " << display;
    prompts->clear();
  }
}

// "&ENDE", and the mode window that follows chooses the competition again: the window is
// open (afresh, on the participants page) beside its results window, and the stop between
// runs no heat follow-up.
TEST_F(RaceConfigTest, CompetitionChosenAgainAfterTheEndKeepsTheWindowOpen) {
  FrmRaceConfig& w = window();
  w.show();
  s().iRaceMode = kModeCompetition;
  gClasses[2].iCurrentHeat = 2;  // the locked heat: a follow-up would open it
  prompts->answer(mb2::kYes);
  prompts->answer(vb::No);
  fakes.screen.onModeWindow = [&] {
    s().iRaceMode = kModeCompetition;
    CompetitionServices().ShowRaceConfig();
  };
  heats.calls.clear();
  w.cmdRace_Click(6);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(s().iRaceMode, kModeCompetition);
  EXPECT_EQ(heats.calls, (QStringList{"CloseResults", "ShowResults"}));
  EXPECT_EQ(gClasses[2].iCurrentHeat, 0);
  EXPECT_EQ(status(2), heat::kLocked);
  EXPECT_EQ(gCurrentClass, 1);
  // The main window's buttons as the competition mode has them.
  for (int i : {1, 3, 4, 5}) EXPECT_FALSE(MainModel().CmdF[i].bEnabled) << i;
}

TEST_F(RaceConfigTest, CloseInAnotherModeAsksNothing) {
  FrmRaceConfig& w = window();
  w.show();
  s().iRaceMode = 0;
  gClasses[2].iCurrentHeat = 1;
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(heats.calls.isEmpty());
  EXPECT_EQ(gClasses[2].iCurrentHeat, 1);
  EXPECT_EQ(gCurrentClass, 2);
}

// A heat's results arrive through the race engine's stop of a competition heat.
TEST_F(RaceConfigTest, HeatResultsFromTheEngine) {
  s().iRaceMode = kModeCompetition;
  s().iRaceLaps = 1;
  CompetitionClassRecord& c = gClasses[2];
  c.iCurrentHeat = 4;
  gHeatHandedOver = true;  // as the window's "&Start" leaves it
  c.aHeats[4].aLanes[1].iDriver = 3;
  c.aHeats[4].aLanes[2].iDriver = 1;
  fakes.screen.roundTimes = {0, 10};
  // The heat runs with the competition window hidden and the main window taking the keys.
  QWidget main;
  main.show();
  window().hide();
  main.activateWindow();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);  // decided
  EXPECT_EQ(c.aHeats[4].iStatus, heat::kFinished);
  const HeatLaneRecord& a = c.aHeats[4].aLanes[1];
  EXPECT_EQ(a.iDriver, 3);
  EXPECT_EQ(a.iLaps, 1);
  EXPECT_DOUBLE_EQ(a.dTotalTime, 10);
  EXPECT_EQ(a.iPlace, 1);
  ASSERT_TRUE(a.aLapTimes.has_value());
  EXPECT_EQ(*a.aLapTimes, (std::vector<double>{0, 10}));
  EXPECT_EQ(c.aHeats[4].aLanes[2].iPlace, 2);
  EXPECT_FALSE(c.aHeats[4].aLanes[3].aLapTimes.has_value());
  EXPECT_TRUE(heats.calls.contains("RaceOver"));
  // The competition window is back, in front of the main window and active.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(QApplication::activeWindow(), &window());
  // Other heats untouched.
  EXPECT_EQ(c.aHeats[3].aLanes[1].iLaps, 4);
  EXPECT_FALSE(c.aHeats[1].aLanes[1].aLapTimes.has_value());
}

// A class with driven heats is not lost without a question: ending the competition asks
// whether to save it; "Abbrechen" keeps the window, "Ja" saves, and after the next start the
// load brings participants, heats and results back.
TEST_F(RaceConfigTest, EndingAsksToSaveAndTheNextStartLoadsItBack) {
  FrmRaceConfig& w = window();
  w.show();
  s().iRaceMode = kModeCompetition;
  CompetitionClassRecord& c = gClasses[2];
  c.aHeats[3].aLanes[1] =
      HeatLaneRecord{2, 21.5, 10.25, 2, 1, std::vector<double>{0, 11.25, 10.25}, 0};
  const QString db = CompetitionDbFile();

  prompts->answer(mb2::kYes);   // "Wettkampf wirklich beenden?"
  prompts->answer(vb::Cancel);  // "Wettkampfdaten speichern?"
  EXPECT_FALSE(w.close());
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[1].text, "Wettkampfdaten speichern?");
  EXPECT_EQ(prompts->asked()[1].style, vb::YesNoCancel | vb::Question);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(s().iRaceMode, kModeCompetition);
  EXPECT_FALSE(QFile::exists(db));

  prompts->clear();
  prompts->answer(mb2::kYes);
  prompts->answer(vb::Yes);
  EXPECT_TRUE(w.close());
  EXPECT_EQ(prompts->asked().size(), 2u);
  EXPECT_TRUE(QFile::exists(db));
  // Saved: the program's close asks nothing more.
  prompts->clear();
  EXPECT_TRUE(EndCompetitionAtClose());
  EXPECT_TRUE(prompts->asked().empty());

  // The next start: nothing in memory; the competition window, "&weiter", "laden".
  ResetCompetitionData();
  CloseCompetitionDb();
  s().iRaceMode = kModeCompetition;
  CompetitionServices().ShowRaceConfig();
  w.cmd_Click(7);
  prompts->clear();
  prompts->answer(mb2::kYes);  // "Daten laden ?"
  w.cmdRenndaten_Click(1);
  EXPECT_EQ(prompts->texts(), QStringList{"Daten laden ?"});
  ASSERT_EQ(c.iDriverCount, 3);
  EXPECT_EQ(c.aDrivers[2].sDriverName, "F2");
  EXPECT_EQ(c.iHeatCount, 4);
  EXPECT_EQ(c.aHeats[3].iStatus, heat::kFinished);
  EXPECT_EQ(c.aHeats[3].aLanes[1].iDriver, 2);
  EXPECT_EQ(*c.aHeats[3].aLanes[1].aLapTimes, (std::vector<double>{0, 11.25, 10.25}));
  EXPECT_EQ(c.aDrivers[2].iLaps, 2);
  EXPECT_FALSE(ClassHasUnsavedChanges(2));
}

// "Nein" lets the data go, but only after the question; the program's close asks again,
// and a load that would replace changed classes asks first too.
TEST_F(RaceConfigTest, UnsavedDataAskedForAtEveryPointItCouldGo) {
  FrmRaceConfig& w = window();
  w.show();
  s().iRaceMode = kModeCompetition;
  prompts->answer(mb2::kYes);
  prompts->answer(vb::No);
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(QFile::exists(CompetitionDbFile()));
  EXPECT_TRUE(ClassHasUnsavedChanges(2));

  prompts->clear();
  prompts->answer(vb::Cancel);
  EXPECT_FALSE(EndCompetitionAtClose());
  EXPECT_EQ(prompts->texts(), QStringList{"Wettkampfdaten speichern?"});

  // A saved file, then a change of the results: the load asks; "Abbrechen" loads nothing.
  gCurrentClass = 2;
  gClasses[2].sTitle = QStringLiteral("Rennen der Klasse 2");
  ASSERT_TRUE(DB_SaveRace(2));
  EXPECT_FALSE(ClassHasUnsavedChanges(2));
  gClasses[2].aHeats[4].aLanes[1].iLaps = 9;
  EXPECT_TRUE(ClassHasUnsavedChanges(2));
  prompts->clear();
  prompts->answer(mb2::kYes);
  prompts->answer(vb::Cancel);
  w.cmdRenndaten_Click(1);
  // It names the class a "Ja" would save before the load replaces it.
  EXPECT_EQ(prompts->texts(),
            (QStringList{"Daten laden ?",
                         "Wettkampfdaten der Klasse 2 \u201ERennen der Klasse 2\u201C speichern?\r\n"
                         "Das Laden ersetzt sie durch die gespeicherten Daten."}));
  EXPECT_EQ(gClasses[2].aHeats[4].aLanes[1].iLaps, 9);
  // A lock is no data the file keeps: no question for it.
  gClasses[2].aHeats[4].aLanes[1].iLaps = 0;
  gClasses[2].aHeats[1].iStatus = heat::kLocked;
  EXPECT_FALSE(ClassHasUnsavedChanges(2));
  // A class without participants and heats has nothing to lose.
  EXPECT_FALSE(ClassHasUnsavedChanges(5));
  gClasses[5].sTitle = "Rennen der Klasse 5";
  EXPECT_FALSE(ClassHasUnsavedChanges(5));
}

// Opened again after "&ENDE", the window starts as new on class 1: no list, title or class of
// the last competition's page, so "&weiter" cannot build class 1 from them.
TEST_F(RaceConfigTest, OpenedAgainAfterTheEndStartsFresh) {
  FrmRaceConfig& w = window();
  w.show();
  s().iRaceMode = kModeCompetition;
  w.cmdRace_Click(5);  // the page with class 2: F1..F3, "Rennen der Klasse 2"
  ASSERT_EQ(listed(), (QStringList{"F1", "F2", "F3"}));
  w.txtDriver->setText("halb getippt");
  prompts->answer(mb2::kYes);
  prompts->answer(vb::No);
  ASSERT_TRUE(w.close());

  s().iRaceMode = kModeCompetition;
  CompetitionServices().ShowRaceConfig();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_FALSE(w.AddingMode());
  EXPECT_EQ(gCurrentClass, 1);
  EXPECT_EQ(w.cmbKlasse->currentText(), "1");
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_EQ(w.txtRennTitel->text(), "Rennen");
  EXPECT_EQ(w.txtDriver->text(), "");
  EXPECT_EQ(w.sevRace->rowCount(), 0);
  // An empty list builds nothing: the heat page shows class 1 as it stands.
  prompts->clear();
  w.cmd_Click(7);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(gClasses[1].iDriverCount, 0);
  EXPECT_EQ(gClasses[2].iDriverCount, 3);
}

// On a fresh start the class number alone brings a stored class back: chosen, its load is
// offered; "Ja" loads the file and the page shows the class's names, title and kind.
TEST_F(RaceConfigTest, ChoosingAStoredClassOffersItsLoad) {
  gClasses[2].sTitle = "Pokal Klasse 2";
  gClasses[2].iDistributionKind = 2;
  ASSERT_TRUE(DB_SaveRace(2));
  UnloadRaceConfig();
  ResetCompetitionData();
  CloseCompetitionDb();
  s().iRaceMode = kModeCompetition;
  CompetitionServices().ShowRaceConfig();
  FrmRaceConfig& w = frmRaceConfig();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QLineEdit* e = w.cmbKlasse->lineEdit();
  QTest::mouseClick(e, Qt::LeftButton);
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  prompts->answer(mb2::kYes);
  QTest::keyClicks(e, "2");
  QTest::mouseClick(w.txtRennTitel, Qt::LeftButton);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_TRUE(prompts->asked()[0].text.startsWith(
      "In den gespeicherten Renndaten steht die Klasse 2 \"Pokal Klasse 2\" mit 3 Fahrern"));
  EXPECT_EQ(listed(), (QStringList{"F1", "F2", "F3"}));
  EXPECT_EQ(w.txtRennTitel->text(), "Pokal Klasse 2");
  EXPECT_EQ(w.cmbAufteilung->currentText(), "Komplettes Rennen");
  EXPECT_EQ(gClasses[2].iHeatCount, 4);
  // Loaded: not offered again; a class the file does not hold offers nothing.
  prompts->clear();
  w.cmbKlasse_Click();
  w.cmbKlasse->setEditText("3");
  w.cmbKlasse_Click();
  EXPECT_TRUE(prompts->asked().empty());
}

// A competition saved last night, this morning: the program started afresh, the window opened
// on class 1. The class number, "&weiter" with no names and "laden" bring the stored classes
// back with no dummy class and no question about saving one. A class built next takes a title
// of its own, and the next load asks nothing about a class the file does not hold.
TEST_F(RaceConfigTest, AStoredCompetitionOpensAfterARestart) {
  CompetitionClassRecord& c = gClasses[2];
  c.sTitle = "Pokal Klasse 2";
  c.iDistributionKind = 2;
  c.aHeats[3].aLanes[1] =
      HeatLaneRecord{2, 21.5, 10.25, 2, 1, std::vector<double>{0, 11.25, 10.25}, 0};
  ASSERT_TRUE(DB_SaveRace(2));
  UnloadRaceConfig();
  ResetCompetitionData();
  CloseCompetitionDb();

  s().iRaceMode = kModeCompetition;
  CompetitionServices().ShowRaceConfig();
  FrmRaceConfig& w = frmRaceConfig();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const auto typeClass = [&](const QString& number) {
    QLineEdit* e = w.cmbKlasse->lineEdit();
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, number);
    QTest::mouseClick(w.txtRennTitel, Qt::LeftButton);
  };
  // A click on the page a click brought up comes as a click of its own, not as the second
  // click of a double click.
  const auto aimAnew = [&] { time->advanceMs(QApplication::doubleClickInterval()); };
  // The class chosen offers the stored one; "Nein" leaves the page as it was.
  const QString offer = QString::fromUtf8(kLoadStoredQuestion)
                            .arg(QString::number(2), "Pokal Klasse 2", QString::number(3),
                                 QString::number(4), QString::number(1));
  prompts->answer(mb2::kNo);
  typeClass("2");
  EXPECT_EQ(gCurrentClass, 2);
  EXPECT_EQ(prompts->texts(), QStringList{offer});
  EXPECT_TRUE(listed().isEmpty());
  prompts->clear();
  QTest::mouseClick(w.cmd[7], Qt::LeftButton);
  EXPECT_TRUE(prompts->asked().empty());
  ASSERT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(gClasses[2].iDriverCount, 0);  // nothing built

  aimAnew();
  prompts->answer(mb2::kYes);  // "Daten laden ?"
  QTest::mouseClick(w.cmdRenndaten[1], Qt::LeftButton);
  EXPECT_EQ(prompts->texts(), QStringList{"Daten laden ?"});
  ASSERT_EQ(c.iDriverCount, 3);
  EXPECT_EQ(c.sTitle, "Pokal Klasse 2");
  EXPECT_EQ(c.iDistributionKind, 2);
  EXPECT_EQ(c.iHeatCount, 4);
  EXPECT_EQ(c.aHeats[3].iStatus, heat::kFinished);
  EXPECT_EQ(*c.aHeats[3].aLanes[1].aLapTimes, (std::vector<double>{0, 11.25, 10.25}));
  for (int k = 1; k <= kMaxClass; ++k) EXPECT_FALSE(ClassHasUnsavedChanges(k)) << k;

  // Back to the page with class 2's names, and on to class 3 with names of its own.
  prompts->clear();
  prompts->answer(mb2::kNo);  // "Fahrer hinzufügen?": the list of class 2 again
  QTest::mouseClick(w.cmdRace[5], Qt::LeftButton);
  ASSERT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(w.txtRennTitel->text(), "Pokal Klasse 2");
  aimAnew();
  prompts->answer(vb::Yes);  // "Alle LÖSCHEN?"
  QTest::mouseClick(w.cmd[12], Qt::LeftButton);
  for (const char* name : {"Xaver", "Yve"}) {
    QTest::mouseClick(w.txtDriver, Qt::LeftButton);
    QTest::keyClicks(w.txtDriver, QString::fromUtf8(name));
    QTest::keyClick(w.txtDriver, Qt::Key_Return);
  }
  typeClass("3");
  EXPECT_EQ(w.txtRennTitel->text(), "Rennen der Klasse 3");
  QTest::mouseClick(w.cmd[7], Qt::LeftButton);
  ASSERT_EQ(gClasses[3].iDriverCount, 2);
  EXPECT_EQ(gClasses[3].sTitle, "Rennen der Klasse 3");
  EXPECT_EQ(c.sTitle, "Pokal Klasse 2");

  // The load replaces the stored classes only: class 3 stays, and nobody is asked to save it.
  aimAnew();
  prompts->clear();
  prompts->answer(mb2::kYes);
  QTest::mouseClick(w.cmdRenndaten[1], Qt::LeftButton);
  EXPECT_EQ(prompts->texts(), QStringList{"Daten laden ?"});
  EXPECT_EQ(gClasses[3].iDriverCount, 2);
  EXPECT_EQ(c.iDriverCount, 3);
}

}  // namespace
