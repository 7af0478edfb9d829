#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <limits>

#include "competition/lineup.h"
#include "competition/resultgrid.h"
#include "competition/service.h"
#include "competition/results.h"
#include "competitiontest.h"
#include "core/basic.h"
#include "core/clock.h"
#include "core/userstore.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "ui/msgbox2.h"

namespace {

// "10.123" with the system's decimal separator.
QString Dec(const char* text) {
  return QString::fromLatin1(text).replace('.', basic::DecimalSeparator());
}

QStringList Cells(ResultGrid* g) {
  QStringList out;
  for (int r = 1; r <= g->Rows(); ++r) {
    QStringList row;
    for (int c = 1; c <= g->Cols(); ++c) row << g->Text(r, c);
    out << row.join('|');
  }
  return out;
}

// Class 1: A, B, C, D. Heat 1 finished (A lane 1 with a 0-second lap, B lane 2, C lane 3), heat 2
// locked, heat 3 finished (B lane 1, A lane 2), heat 4 open. Driven on three lanes, now two.
class ResultsTest : public CompetitionTest {
 protected:
  void SetUp() override {
    CompetitionTest::SetUp();
    setUpRace(2, 2);
    SetHeatEngine(&CompetitionResultsEngine());
    FillDistributionTexts(false);
    s().sTimeFormat = "###0.000";
    CompetitionClassRecord& c = gClasses[1];
    c.sTitle = "Pokal";
    c.iDistributionKind = 2;
    c.iDriverCount = 4;
    c.aDrivers.resize(6);
    const char* names[] = {"", "A", "B", "C", "D"};
    for (int d = 1; d <= 4; ++d) c.aDrivers[static_cast<size_t>(d)].sDriverName = names[d];
    c.iHeatCount = 4;
    c.aHeats.resize(6);
    c.aLaneColours = {0, 0x0000FF, 0x00FF00, 0xFF0000};
    auto slot = [&](int h, int t, int d, std::vector<double> laps, double best) {
      HeatLaneRecord& s = c.aHeats[static_cast<size_t>(h)].aLanes[static_cast<size_t>(t)];
      s.iDriver = static_cast<int16_t>(d);
      s.aLapTimes = laps;
      s.iLaps = static_cast<int16_t>(laps.size() - 1);
      for (double x : laps) s.dTotalTime += x;
      s.dBestLap = best;
    };
    c.aHeats[1].iStatus = heat::kFinished;
    slot(1, 1, 1, {0, 10.1234, 0, 9.5}, 9.5);
    slot(1, 2, 2, {0, 11, 12}, 11);
    slot(1, 3, 3, {0, 8.0}, 8);
    c.aHeats[1].aLanes[1].iPlace = 1;
    c.aHeats[1].aLanes[2].iPlace = 2;
    c.aHeats[2].iStatus = heat::kLocked;
    c.aHeats[2].aLanes[1].iDriver = 3;
    c.aHeats[3].iStatus = heat::kFinished;
    slot(3, 1, 2, {0, 9.5, 9.5}, 9.5);
    slot(3, 2, 1, {0, 9.5}, 9.5);
    c.aDrivers[1].iPlace = 2;
    c.aDrivers[2].iPlace = 1;
    c.aDrivers[3].iPlace = 2;
    c.aDrivers[1].iLaps = 4;
    c.aDrivers[1].dTotalTime = 29.1234;
    c.aDrivers[2].iPoints = 3;
    s().iLaneCount = 2;
    gCurrentClass = 1;
  }
  void TearDown() override {
    UnloadRace();
    CompetitionTest::TearDown();
  }
  FrmRace& w() { return frmRace(); }
  CompetitionClassRecord& cls() { return gClasses[1]; }
};

TEST_F(ResultsTest, NewFillRaceFillsAllThreeGrids) {
  w().NewFillRace();
  EXPECT_EQ(w().windowTitle(),
            "Wettkampf Übersicht : Rennaufstellung <Komplettes Rennen> | Titel :Pokal");
  ResultGrid* laps = w().sevAllRace;
  EXPECT_EQ(laps->Caption(1), "Runde ");
  EXPECT_EQ(laps->Caption(3), "B");
  EXPECT_EQ(laps->ColumnKey(5), "4");
  EXPECT_EQ(Cells(laps), (QStringList{"1|" + Dec("10.123") + "|" + Dec("11.000") + "||",
                                      "2||" + Dec("12.000") + "||",
                                      "3|" + Dec("9.500") + "|" + Dec("9.500") + "||",
                                      "4|" + Dec("9.500") + "|" + Dec("9.500") + "||"}));
  EXPECT_TRUE(laps->FooterVisible());
  EXPECT_EQ(laps->FooterText(1), "SUMME:");
  EXPECT_EQ(laps->FooterText(2), Dec("29.123"));
  EXPECT_EQ(laps->FooterText(3), Dec("42.000"));
  EXPECT_EQ(laps->FooterText(4), Dec("0.000"));
  // The fastest formatted lap, the upper one on ties; none in an empty column.
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(laps->Marked(r, 2), r == 3) << r;
    EXPECT_EQ(laps->Marked(r, 3), r == 3) << r;
    EXPECT_FALSE(laps->Marked(r, 4));
  }
  EXPECT_FALSE(laps->Background(1, 2).isValid());
  // Best laps over finished heats on lanes 1..2 only.
  EXPECT_DOUBLE_EQ(cls().aDrivers[1].dBestLap, 9.5);
  EXPECT_DOUBLE_EQ(cls().aDrivers[3].dBestLap, 2.3E+26);
  EXPECT_DOUBLE_EQ(cls().aDrivers[4].dBestLap, 2.3E+26);

  ResultGrid* rank = w().sevRaceRangList;
  EXPECT_EQ(rank->Caption(4), "Zeit ");
  EXPECT_EQ(Cells(rank),
            (QStringList{"1|B|0|" + FormatSeconds(0) + " min:sec.|3|" + Dec("9.500"),
                         "2|A|4|" + FormatSeconds(29.123) + " min:sec.|0|" + Dec("9.500"),
                         "2|C|0|" + FormatSeconds(0) + " min:sec.|0|"}));

  ResultGrid* times = w().sevRaceZeiten;
  EXPECT_EQ(times->Cols(), 3);
  EXPECT_EQ(times->Caption(2), "Spur1");
  EXPECT_EQ(Cells(times), (QStringList{"Name|A|B", "1|" + Dec("19.623") + "|" + Dec("23.000"),
                                       "Name|B|A", "3|" + Dec("19.000") + "|" + Dec("9.500")}));
  s().iSensorMode = 2;
  w().NewFillRace();
  EXPECT_EQ(times->Caption(3), "Auto ID2");
}

TEST_F(ResultsTest, LaneColoursWhenTicked) {
  w().chkSpurFarbe->setChecked(true);
  w().chkSpurFarbe_Click();
  ResultGrid* laps = w().sevAllRace;
  EXPECT_EQ(laps->Background(1, 2), QColor(255, 0, 0));  // A, heat 1 on lane 1
  EXPECT_EQ(laps->Background(4, 2), QColor(0, 255, 0));  // A, heat 3 on lane 2
  EXPECT_EQ(laps->Background(1, 3), QColor(0, 255, 0));  // B, heat 1 on lane 2
  EXPECT_EQ(laps->Background(4, 3), QColor(255, 0, 0));  // B, heat 3 on lane 1
  // B's fastest lap keeps the colour of the lane it was driven on.
  ASSERT_TRUE(laps->Marked(3, 3));
  EXPECT_EQ(laps->Background(3, 3), QColor(255, 0, 0));  // heat 3 on lane 1
  EXPECT_FALSE(laps->Background(2, 2).isValid());        // the 0-second lap
  // The times read on every lane colour: black on red and green, white on a dark blue.
  EXPECT_EQ(laps->Foreground(1, 2), QColor(Qt::black));
  EXPECT_EQ(laps->Foreground(1, 3), QColor(Qt::black));
  gClasses[1].aLaneColours[1] = 0x800000;  // dark blue
  w().NewFillRace();
  EXPECT_EQ(laps->Background(1, 2), QColor(0, 0, 128));
  EXPECT_EQ(laps->Foreground(1, 2), QColor(Qt::white));
  w().chkSpurFarbe->setChecked(false);
  w().chkSpurFarbe_Click();
  EXPECT_FALSE(laps->Background(4, 2).isValid());
}

TEST_F(ResultsTest, NoFinishedHeat) {
  for (HeatRecord& h : cls().aHeats) h.iStatus = heat::kOpen;
  cls().iDistributionKind = 1;
  cls().sTitle.clear();
  w().NewFillRace();
  EXPECT_TRUE(w().windowTitle().endsWith("> | Titel :"));
  EXPECT_EQ(w().sevAllRace->Rows(), 0);
  EXPECT_EQ(w().sevAllRace->FooterText(2), Dec("0.000"));
  EXPECT_EQ(w().sevRaceZeiten->Rows(), 0);
  EXPECT_EQ(w().sevRaceRangList->Rows(), 3);
}

// One lap on the half millisecond: the lap, the heat's time, the ranking's total and every sum
// show the same figure.
TEST_F(ResultsTest, OneLapAndItsTotalsShowTheSameFigure) {
  CompetitionClassRecord& c = cls();
  for (int h = 1; h <= 4; ++h) c.aHeats[static_cast<size_t>(h)] = HeatRecord();
  c.aHeats[1].iStatus = heat::kFinished;
  HeatLaneRecord& s = c.aHeats[1].aLanes[1];
  s.iDriver = 1;
  s.aLapTimes = std::vector<double>{0, 15.2945};
  s.iLaps = 1;
  s.dTotalTime = 15.2945;
  s.dBestLap = 15.2945;
  c.aDrivers[1].iLaps = 1;
  c.aDrivers[1].dTotalTime = 15.2945;
  c.aDrivers[1].iPlace = 1;
  w().NewFillRace();
  EXPECT_EQ(w().sevAllRace->Text(1, 2), Dec("15.294"));
  EXPECT_EQ(w().sevAllRace->FooterText(2), Dec("15.294"));
  EXPECT_EQ(w().sevRaceZeiten->Text(2, 2), Dec("15.294"));
  EXPECT_EQ(w().sevRaceRangList->Text(1, 4), FormatSeconds(15.294) + " min:sec.");
  EXPECT_EQ(w().sevRaceRangList->Text(1, 6), Dec("15.294"));
  w().sevRaceZeiten_DblClick(2, 2);
  EXPECT_EQ(w().sevModRounds->Text(1, 2), Dec("15.294"));
  EXPECT_EQ(w().sevModRounds->FooterText(2), Dec("15.294"));
}

// A lap typed with four decimals in the correction panel: the panel's footer, the lap times'
// footer and the driver's total are what the laps shown add up to.
TEST_F(ResultsTest, FootersAndTotalsAddUpTheLapsAsShown) {
  CompetitionClassRecord& c = cls();
  for (int h = 1; h <= 4; ++h) c.aHeats[static_cast<size_t>(h)] = HeatRecord();
  c.aHeats[1].iStatus = heat::kFinished;
  HeatLaneRecord& s = c.aHeats[1].aLanes[1];
  s.iDriver = 1;
  s.aLapTimes = std::vector<double>{0, 10.1225, 10.5};
  s.iLaps = 2;
  s.dTotalTime = 20.6225;
  s.dBestLap = 10.1225;
  c.aDrivers[1].iLaps = 2;
  c.aDrivers[1].dTotalTime = 20.6225;
  c.aDrivers[1].iPlace = 1;
  w().NewFillRace();
  w().sevRaceZeiten_DblClick(2, 2);
  ResultGrid* g = w().sevModRounds;
  ASSERT_EQ(g->Text(1, 2), Dec("10.122"));
  g->SetText(2, 2, Dec("10.5285"));  // shown as 10,528 once stored
  EXPECT_EQ(g->FooterText(2), Dec("20.650"));
  w().cmdTabMod_Click(2);
  EXPECT_EQ(w().sevAllRace->Text(1, 2), Dec("10.122"));
  EXPECT_EQ(w().sevAllRace->Text(2, 2), Dec("10.528"));
  EXPECT_EQ(w().sevAllRace->FooterText(2), Dec("20.650"));
  EXPECT_EQ(w().sevRaceZeiten->Text(2, 2), Dec("20.650"));
  EXPECT_EQ(w().sevRaceRangList->Text(1, 4), FormatSeconds(20.65) + " min:sec.");
}

// A heat with a lap that did not count, stored as the race's stop stores it: the lap list shows
// every lap in the order driven, the taken one marked, and adds up to the heat's total and the
// ranking's; the taken lap is no best lap.
TEST_F(ResultsTest, ALapThatDidNotCountIsListedAndAddsUpToTheTotal) {
  CompetitionClassRecord& c = cls();
  for (int h = 1; h <= 4; ++h) c.aHeats[static_cast<size_t>(h)] = HeatRecord();
  c.aHeats[1].aLanes[1].iDriver = 1;
  c.iCurrentHeat = 1;
  ClearLapLog();
  AddToLapLog({1, 1, SecondsToTicks(10.1234), 0, 0, LapKind::Counted});
  AddToLapLog({1, 2, SecondsToTicks(8.5), 0, 0, LapKind::Penalty});
  AddToLapLog({1, 2, SecondsToTicks(9.8761), 0, 0, LapKind::Counted});
  AddToLapLog({1, 3, SecondsToTicks(7.25), 0, 0, LapKind::TankEmpty});
  CompetitionService store;
  store.StoreHeatLane(1, ShownTotal(1), 2, 1, 9.8761, LapTimesOf(1));
  c.aHeats[1].iStatus = heat::kFinished;
  SumDriverTotals(c, 2);
  c.aDrivers[1].iPlace = 1;
  w().NewFillRace();
  ResultGrid* g = w().sevAllRace;
  EXPECT_EQ(g->Text(1, 2), Dec("10.123"));
  EXPECT_EQ(g->Text(2, 2), Dec("8.500") + " Strafrunde");
  EXPECT_EQ(g->Text(3, 2), Dec("9.876"));
  EXPECT_EQ(g->Text(4, 2), Dec("7.250") + " Tank leer");
  EXPECT_EQ(g->FooterText(2), Dec("35.749"));
  EXPECT_EQ(w().sevRaceZeiten->Text(2, 2), Dec("35.749"));
  EXPECT_EQ(w().sevRaceRangList->Text(1, 3), "2");
  EXPECT_EQ(w().sevRaceRangList->Text(1, 4), FormatSeconds(35.749) + " min:sec.");
  EXPECT_TRUE(g->Marked(3, 2));
  EXPECT_FALSE(g->Marked(4, 2));
  // The correction panel lists them too, locked, and its sum is the heat's total; a corrected
  // lap keeps them where they were driven, in the total.
  w().sevRaceZeiten_DblClick(2, 2);
  ResultGrid* m = w().sevModRounds;
  EXPECT_EQ(Cells(m), (QStringList{"1|" + Dec("10.123"), "Strafrunde|" + Dec("8.500"),
                                   "2|" + Dec("9.876"), "Tank leer|" + Dec("7.250")}));
  EXPECT_FALSE(m->model().item(1, 1)->isEditable());
  EXPECT_EQ(m->FooterText(1), "2");
  EXPECT_EQ(m->FooterText(2), Dec("35.749"));
  m->SetText(3, 2, Dec("9.5"));
  EXPECT_EQ(m->FooterText(2), Dec("35.373"));
  w().cmdTabMod_Click(2);
  const HeatLaneRecord& s = c.aHeats[1].aLanes[1];
  EXPECT_DOUBLE_EQ(s.dTotalTime, 35.373);
  EXPECT_EQ(s.iLaps, 2);
  EXPECT_EQ(s.aTakenLaps, (std::vector<TakenLap>{{1, 8.5, LapKind::Penalty},
                                                 {2, 7.25, LapKind::TankEmpty}}));
  EXPECT_EQ(w().sevAllRace->FooterText(2), Dec("35.373"));
  ClearLapLog();
}

// A question of the results window belongs to it even while another window is active, and the
// results window takes no click while the question waits.
TEST_F(ResultsTest, AQuestionStaysWithItsWindowWhichTakesNoClickMeanwhile) {
  QMainWindow main;
  main.setWindowTitle("Talmeko   Version");
  main.show();
  FrmRace& f = w();
  f.NewFillRace();
  f.show();
  f.sevRaceZeiten_DblClick(2, 2);
  f.cmdTabMod_Click(0);        // a lap without a time: "OK" refuses it
  SetPromptBackend(nullptr);  // the real boxes from here
  QApplication::setActiveWindow(&main);
  bool looked = false;
  QTimer t;
  t.setInterval(10);
  QObject::connect(&t, &QTimer::timeout, [&] {
    FrmMsgBox* box = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->objectName() == "frmMsgBox") box = static_cast<FrmMsgBox*>(top);
    if (!box || looked) return;
    looked = true;
    EXPECT_EQ(box->parentWidget(), &f);
    const int page = f.SSTab1->currentIndex();
    QTabBar* bar = f.SSTab1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page == 0 ? 1 : 0).center());
    EXPECT_EQ(f.SSTab1->currentIndex(), page);
    box->button(1)->click();
  });
  t.start();
  f.cmdTabMod_Click(2);
  EXPECT_TRUE(looked);
  SetPromptBackend(prompts.get());
}

TEST_F(ResultsTest, ModRoundTimes) {
  CompetitionClassRecord& c = cls();
  // Heat 1 lane 2 (B) corrected to four laps: ahead of A's three.
  ASSERT_TRUE(ModRoundTimes(c, 1, 2, {10, 10, 10.5, 10}, 2));
  const HeatLaneRecord& b = c.aHeats[1].aLanes[2];
  EXPECT_EQ(*b.aLapTimes, (std::vector<double>{0, 10, 10, 10.5, 10}));
  EXPECT_DOUBLE_EQ(b.dTotalTime, 40.5);
  EXPECT_EQ(b.iLaps, 4);
  EXPECT_DOUBLE_EQ(b.dBestLap, 10);
  EXPECT_EQ(b.iPlace, 1);
  EXPECT_EQ(c.aHeats[1].aLanes[1].iPlace, 2);
  EXPECT_EQ(c.aDrivers[2].iLaps, 4 + 2);
  EXPECT_DOUBLE_EQ(c.aDrivers[2].dTotalTime, 40.5 + 19);
  EXPECT_DOUBLE_EQ(c.aDrivers[2].dBestLap, 9.5);
  EXPECT_EQ(c.aHeats[3].aLanes[1].iLaps, 2);  // other heats untouched

  // Equal laps and totals: lane order.
  ASSERT_TRUE(ModRoundTimes(c, 1, 1, {10, 10, 10.5, 10}, 2));
  EXPECT_EQ(c.aHeats[1].aLanes[1].iPlace, 1);
  EXPECT_EQ(c.aHeats[1].aLanes[2].iPlace, 2);

  // Every lap deleted: no place, no best lap.
  ASSERT_TRUE(ModRoundTimes(c, 1, 1, {}, 2));
  const HeatLaneRecord& a = c.aHeats[1].aLanes[1];
  EXPECT_EQ(*a.aLapTimes, (std::vector<double>{0}));
  EXPECT_EQ(a.iLaps, 0);
  EXPECT_EQ(a.iPlace, 0);
  EXPECT_DOUBLE_EQ(a.dBestLap, 1E+33);
  EXPECT_EQ(c.aHeats[1].aLanes[2].iPlace, 1);
  // A driver without a positive best lap in his finished heats.
  c.aHeats[3].aLanes[2].dBestLap = 0;
  ASSERT_TRUE(ModRoundTimes(c, 1, 1, {}, 2));
  EXPECT_DOUBLE_EQ(c.aDrivers[1].dBestLap, 2E+12);
  EXPECT_FALSE(ModRoundTimes(c, 9, 1, {}, 2));
  EXPECT_FALSE(ModRoundTimes(c, 1, 3, {}, 2));
}

// A correction keeps the heat's best lap while it is still true; the race counted no best lap
// from the first lap (from the start), which is faster here.
TEST_F(ResultsTest, ACorrectionKeepsTheBestLapWhileItIsTrue) {
  struct Case {
    const char* what;
    std::vector<double> laps;
    double best;
  } cases[] = {
      {"nothing changed", {8.0, 9.5, 9.7}, 9.5},
      {"another lap slower", {8.0, 9.5, 9.9}, 9.5},
      {"a lap added, slower", {8.0, 9.5, 9.7, 9.8}, 9.5},
      {"a corrected lap faster", {8.0, 9.5, 9.2}, 9.2},
      {"the best lap deleted", {8.0, 9.7}, 8.0},
      {"the best lap corrected", {8.0, 9.6, 9.7}, 8.0},
  };
  for (const Case& k : cases) {
    HeatLaneRecord& lane = cls().aHeats[1].aLanes[1];
    lane.aLapTimes = std::vector<double>{0, 8.0, 9.5, 9.7};
    lane.dBestLap = 9.5;
    ASSERT_TRUE(ModRoundTimes(cls(), 1, 1, k.laps, 2)) << k.what;
    EXPECT_DOUBLE_EQ(lane.dBestLap, k.best) << k.what;
  }
}

TEST_F(ResultsTest, CorrectionPanel) {
  FrmRace& f = w();
  cls().aHeats[3].aLanes[2].iDriver = 0;  // heat 3 with nobody on lane 2
  f.NewFillRace();
  // A name row, the heat column, an empty cell and a lane nobody drove open nothing.
  EXPECT_EQ(f.sevRaceZeiten->Text(4, 1), "3");
  EXPECT_EQ(f.sevRaceZeiten->Text(4, 3), "");
  f.sevRaceZeiten_DblClick(1, 2);
  f.sevRaceZeiten_DblClick(2, 1);
  f.sevRaceZeiten_DblClick(9, 2);
  f.sevRaceZeiten_DblClick(4, 3);
  EXPECT_TRUE(f.fraMoD->isHidden());
  cls().aHeats[3].aLanes[2].iDriver = 1;
  f.NewFillRace();

  f.sevRaceZeiten_DblClick(2, 2);  // heat 1, lane 1: A
  EXPECT_FALSE(f.fraMoD->isHidden());
  EXPECT_EQ(f.fraMoD->title(), "Runden Änderung von Fahrer: A");
  ResultGrid* g = f.sevModRounds;
  EXPECT_EQ(Cells(g), (QStringList{"1|" + Dec("10.123"), "3|" + Dec("9.500")}));
  EXPECT_EQ(g->FooterText(1), "3");
  EXPECT_EQ(g->FooterText(2), Dec("19.623"));

  // OK without an edit keeps the stored laps (the 0-second one gone).
  f.cmdTabMod_Click(2);
  EXPECT_TRUE(f.fraMoD->isHidden());
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 10.1234, 9.5}));
  EXPECT_DOUBLE_EQ(cls().aHeats[1].aLanes[1].dTotalTime, 19.623) << "the laps as shown";
  EXPECT_EQ(cls().aHeats[1].aLanes[1].iLaps, 2);
  EXPECT_EQ(cls().aDrivers[1].iLaps, 3);  // 2 + heat 3's lap
  // Platzierung ran over the recomputed sums: only A has a total now.
  EXPECT_EQ(cls().aDrivers[1].iPlace, 1);
  EXPECT_EQ(cls().aDrivers[2].iPlace, 0);

  // Edit, add, delete, confirm.
  f.sevRaceZeiten_DblClick(2, 2);
  g->SetText(2, 2, Dec("9.25"));
  EXPECT_EQ(g->FooterText(2), Dec("19.373"));
  f.cmdTabMod_Click(0);
  ASSERT_EQ(g->Rows(), 3);
  EXPECT_EQ(g->Text(3, 1), "3");
  g->SetText(3, 2, Dec("8.5"));
  g->view()->clearSelection();
  g->view()->selectionModel()->select(g->model().index(0, 0), QItemSelectionModel::Select);
  f.cmdTabMod_Click(1);
  EXPECT_EQ(Cells(g), (QStringList{"1|" + Dec("9.250"), "2|" + Dec("8.500")}));
  f.cmdTabMod_Click(2);
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 9.25, 8.5}));
  EXPECT_DOUBLE_EQ(cls().aHeats[1].aLanes[1].dBestLap, 8.5);
  EXPECT_EQ(Cells(f.sevAllRace).first(), "1|" + Dec("9.250") + "|" + Dec("11.000") + "||");

  // A bad time is refused; the panel stays and nothing is stored.
  f.sevRaceZeiten_DblClick(2, 2);
  prompts->clear();
  g->SetText(1, 2, "abc");
  f.cmdTabMod_Click(2);
  EXPECT_EQ(prompts->texts().last(), "Ungültige Rundenzeit in Zeile 1!");
  EXPECT_FALSE(f.fraMoD->isHidden());
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 9.25, 8.5}));
  g->SetText(1, 2, "0");
  f.cmdTabMod_Click(2);
  EXPECT_FALSE(f.fraMoD->isHidden());
  f.cmdTabMod_Click(3);
  EXPECT_TRUE(f.fraMoD->isHidden());
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 9.25, 8.5}));

  // A time typed with the other decimal mark is seconds and a fraction, not ten times more.
  f.sevRaceZeiten_DblClick(2, 2);
  g->SetText(2, 2, basic::DecimalSeparator() == QLatin1Char(',') ? "7.5" : "7,5");
  EXPECT_EQ(g->FooterText(2), Dec("16.750"));
  f.cmdTabMod_Click(2);
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 9.25, 7.5}));
}

// A typed lap that no lap can be (no number, not finite, not above a thousandth, beyond an
// hour) is refused once, with the range, and the cell shows its last time again: the totals
// never become "Inf" or a number of hundreds of digits.
TEST_F(ResultsTest, ATypedLapThatNoLapCanBeIsRefused) {
  FrmRace& f = w();
  f.NewFillRace();
  f.sevRaceZeiten_DblClick(2, 2);  // heat 1, lane 1: A, laps 10,123 and 9,500
  ResultGrid* g = f.sevModRounds;
  ASSERT_EQ(g->FooterText(2), Dec("19.623"));
  const QString refused =
      "„%1“ ist keine gültige Rundenzeit.\r\nBitte eine Zahl von %2 bis %3 Sekunden eingeben.";
  struct Case {
    int row;
    QString typed;
  } cases[] = {{1, "abc"},         {1, "1e308"},       {2, "1e308"},
               {2, "inf"},         {1, "nan"},         {1, "0"},
               {2, "-3"},          {1, Dec("0.0004")}, {2, Dec("3600.5")},
               {1, "99999999999"}, {3, "abc"}};
  f.cmdTabMod_Click(0);  // a lap being added, still without a time
  for (const Case& k : cases) {
    const QString before = g->Text(k.row, 2);
    prompts->clear();
    g->SetText(k.row, 2, k.typed);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(prompts->asked().size(), 1u) << k.typed.toStdString();
    EXPECT_EQ(prompts->asked()[0].text, refused.arg(k.typed, Dec("0.001"), "3600"))
        << k.typed.toStdString();
    EXPECT_EQ(prompts->asked()[0].style, vb::OKOnly | vb::Exclamation);
    EXPECT_EQ(g->Text(k.row, 2), before) << k.typed.toStdString();
    EXPECT_EQ(g->FooterText(2), Dec("19.623")) << k.typed.toStdString();
  }
  // The range's ends are laps; a refused edit left the stored lap as it was.
  prompts->clear();
  g->SetText(1, 2, "3600");
  g->SetText(3, 2, Dec("0.001"));
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join(" / ").toStdString();
  EXPECT_EQ(g->FooterText(2), Dec("3609.501"));
  f.cmdTabMod_Click(2);
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 3600, 9.5, 0.001}));
  EXPECT_EQ(f.sevRaceZeiten->Text(2, 2), Dec("3609.501"));
}

// The refusal names the driver as typed, "&" and all; a lap typed and taken reads as every
// other lap of the panel does.
TEST_F(ResultsTest, TheCorrectionNamesTheDriverAsTypedAndShowsTypedLapsInTheTimeFormat) {
  cls().aDrivers[1].sDriverName = QStringLiteral("Anna <&> \"A\"");
  FrmRace& f = w();
  f.NewFillRace();
  f.sevRaceZeiten_DblClick(2, 2);  // heat 1, lane 1
  ResultGrid* g = f.sevModRounds;
  prompts->clear();
  g->SetText(1, 2, "abc");
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].title, "Runden Änderung von Fahrer: Anna <&> \"A\"");
  prompts->clear();
  for (const char* typed : {"3", "3,5", "12,0004"}) {
    g->SetText(1, 2, QString::fromUtf8(typed).replace(',', basic::DecimalSeparator()));
    QCoreApplication::sendPostedEvents();
  }
  EXPECT_TRUE(prompts->asked().empty()) << prompts->texts().join(" / ").toStdString();
  EXPECT_EQ(g->Text(1, 2), Dec("12.000"));
  f.cmdTabMod_Click(0);
  g->SetText(3, 2, "3");
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(g->Text(3, 2), Dec("3.000"));
  EXPECT_EQ(g->FooterText(2), Dec("24.500"));
  f.cmdTabMod_Click(2);
  EXPECT_EQ(*cls().aHeats[1].aLanes[1].aLapTimes, (std::vector<double>{0, 12, 9.5, 3}));
}

// The ranking's "Zeit" says "min:sec.": a total of an hour and more keeps counting minutes.
TEST_F(ResultsTest, TotalsStayMinutesAndSeconds) {
  struct Case {
    double seconds;
    const char* shown;
  } cases[] = {{5.3, "0:5.300"},        {3599.9, "59:59.900"},   {3599.9996, "60:0.000"},
               {3725.6, "62:5.600"},  {7322.25, "122:2.250"},  {360000, "6000:0.000"},
               {1E+9, "16666666:40.000"}};
  for (const Case& k : cases)
    EXPECT_EQ(ResultTotal(k.seconds), Dec(k.shown) + " min:sec.") << k.seconds;
  EXPECT_EQ(ResultTotal(std::numeric_limits<double>::infinity()), "");
}

// A very long name keeps the ranking's other columns in view: it is cut short in its cell and
// whole in its tooltip.
TEST_F(ResultsTest, ALongNameLeavesTheRankingsColumnsInView) {
  const QString name =
      QString("Maximilian-Alexander von und zu Hohenzollern-Sigmaringen ").repeated(4);
  FrmRace& f = w();
  f.resize(820, 637);
  f.show();
  // Filled while another tab is in front (it opens on "Rennzeiten"), with the widths of the
  // last fill kept: fitted once it shows.
  f.SSTab1->setCurrentIndex(0);
  f.NewFillRace();
  f.SSTab1->setCurrentIndex(2);
  cls().aDrivers[2].sDriverName = name;
  f.NewFillRace();
  f.SSTab1->setCurrentIndex(0);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  ResultGrid* g = f.sevRaceRangList;
  ASSERT_EQ(g->Text(1, 2), name);
  QTableView* v = g->view();
  QHeaderView* h = v->horizontalHeader();
  EXPECT_LE(h->sectionPosition(5) + h->sectionSize(5), v->viewport()->width());
  for (int c = 0; c < 6; ++c) EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << c;
  EXPECT_LT(h->sectionSize(1), v->fontMetrics().horizontalAdvance(name));
  EXPECT_EQ(g->model().item(0, 1)->toolTip(), name);
  EXPECT_EQ(g->model().item(1, 1)->toolTip(), "A");
}

TEST_F(ResultsTest, WindowOpensOnRaceTimesAndRefusesCloseInACompetition) {
  FrmRace& f = w();
  EXPECT_EQ(f.SSTab1->currentIndex(), 2);
  EXPECT_EQ(f.SSTab1->tabText(0), "Rang");
  EXPECT_EQ(f.SSTab1->tabText(1), "Rundenzeiten");
  EXPECT_EQ(f.SSTab1->tabText(2), "Rennzeiten");
  EXPECT_FALSE(f.chkSpurFarbe->isChecked());
  // Every second ranking row on grey.
  EXPECT_TRUE(f.sevRaceRangList->view()->alternatingRowColors());
  EXPECT_EQ(f.sevRaceRangList->view()->palette().color(QPalette::AlternateBase),
            QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(f.lblHinweis->text(), "Hinweis: Rundenzeit ändern -> Doppelklick auf die Gesamtzeit");
  f.show();
  s().iRaceMode = kModeCompetition;
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(prompts->asked().empty());
  s().iRaceMode = 0;
  EXPECT_TRUE(f.close());
}

TEST_F(ResultsTest, LayoutsSurviveAReopen) {
  w().NewFillRace();
  w().sevRaceRangList->view()->setColumnWidth(1, 177);
  w().sevAllRace->view()->setColumnWidth(0, 66);
  s().iRaceMode = 0;
  w().close();
  UnloadRace();
  w().NewFillRace();
  EXPECT_EQ(w().sevRaceRangList->view()->columnWidth(1), 177);
  EXPECT_EQ(w().sevAllRace->view()->columnWidth(0), 66);
}

// A layout kept from a class with more participants or from more lanes adds no empty columns.
TEST_F(ResultsTest, ALayoutOfMoreColumnsAddsNoEmptyOnes) {
  s().iLaneCount = 3;
  w().NewFillRace();
  w().sevAllRace->SaveLayout();
  w().sevRaceZeiten->SaveLayout();
  s().iLaneCount = 2;
  cls().iDriverCount = 3;
  w().NewFillRace();
  for (ResultGrid* g : {w().sevAllRace, w().sevRaceZeiten}) {
    EXPECT_EQ(g->view()->horizontalHeader()->count(), g->Cols()) << g->objectName().toStdString();
    g->SaveLayout();
  }
  EXPECT_EQ(w().sevAllRace->Cols(), 4);
  EXPECT_EQ(w().sevRaceZeiten->Cols(), 3);
}

// The first competition opens the window centred on the main window, each later one where it
// was closed; it is placed before it shows, so no frame moves it on the way.
TEST_F(ResultsTest, OpensWhereItWasClosedOrCentredTheFirstTime) {
  OpenUserStore(QStringLiteral("Talmeko"))->remove(QStringLiteral("frmRace"));
  QMainWindow main;
  main.setGeometry(100, 75, 600, 450);
  main.show();
  w().resize(400, 300);  // within the test screen, as far as its layout allows
  CompetitionResults& engine = CompetitionResultsEngine();
  QPoint atShow;
  struct ShowWatch : QObject {
    QPoint* at;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show) *at = static_cast<QWidget*>(o)->pos();
      return false;
    }
  } watch;
  watch.at = &atShow;
  w().installEventFilter(&watch);
  engine.ShowResults();
  EXPECT_LE((w().geometry().center() - main.geometry().center()).manhattanLength(), 3)
      << w().geometry().x() << "," << w().geometry().y();
  EXPECT_EQ(atShow, w().pos());
  w().move(130, 140);
  for (int competition = 2; competition <= 4; ++competition) {
    SCOPED_TRACE(competition);
    s().iRaceMode = 0;
    engine.CloseResults();
    w().installEventFilter(&watch);
    engine.ShowResults();
    EXPECT_EQ(atShow, QPoint(130, 140));
    EXPECT_EQ(w().pos(), QPoint(130, 140));
  }
}

// The competition ended, the window comes back with the next competition as newly loaded: no
// caption, results, tab or open correction of the class shown before.
TEST_F(ResultsTest, ShownAgainAfterTheEndAsNewlyLoaded) {
  CompetitionResults& engine = CompetitionResultsEngine();
  engine.ShowResults();
  w().NewFillRace();
  w().sevRaceZeiten_DblClick(2, 2);
  w().chkSpurFarbe->setChecked(true);
  w().SSTab1->setCurrentIndex(0);
  ASSERT_GT(w().sevRaceZeiten->Rows(), 0);
  s().iRaceMode = 0;
  engine.CloseResults();
  EXPECT_TRUE(ExistingRace() == nullptr || ExistingRace()->isHidden());

  gCurrentClass = 2;
  engine.ShowResults();
  FrmRace& f = w();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.windowTitle(), "Wettkampf Übersicht");
  EXPECT_EQ(f.SSTab1->currentIndex(), 2);
  EXPECT_TRUE(f.fraMoD->isHidden());
  EXPECT_FALSE(f.chkSpurFarbe->isChecked());
  EXPECT_EQ(f.sevRaceZeiten->Rows(), 0);
  EXPECT_EQ(f.sevRaceRangList->Rows(), 0);
}

}  // namespace
