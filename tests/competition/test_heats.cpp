#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QGroupBox>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <set>

#include "competition/database.h"
#include "competition/heats.h"
#include "competition/lineup.h"
#include "competition/service.h"
#include "competitiontest.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "race/buttons.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/raceclock.h"
#include "race/stop.h"

namespace {
// A caption as a button or frame shows it: "&&" is an "&", a single "&" marks the next key.
QString Shown(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

// Heats as lists of lane participants (lanes 1..shown).
using Lineup = std::vector<std::vector<int>>;

Lineup Shown(const std::vector<HeatSlots>& heats, int lanes) {
  Lineup out;
  for (const HeatSlots& h : heats) {
    std::vector<int> row;
    for (int t = 1; t <= lanes; ++t) row.push_back(h[static_cast<size_t>(t)]);
    out.push_back(row);
  }
  return out;
}

TEST(LineUp, EveryKind) {
  struct Case {
    int kind, N, L;
    Lineup heats;
  };
  const std::vector<Case> cases = {
      {1, 5, 2, {{1, 2}, {3, 4}, {5, 0}}},
      {1, 2, 4, {{1, 2, 0, 0}}},
      {1, 1, 1, {{1}}},
      {2, 5, 2, {{1, 2}, {3, 4}, {5, 1}, {2, 3}, {4, 5}}},
      {2, 5, 4, {{1, 2, 3, 4}, {5, 1, 2, 3}, {2, 3, 4, 5}, {3, 4, 5, 1}, {4, 5, 1, 2}}},
      {2, 3, 4, {{1, 2, 3, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}}},
      {2, 1, 2, {{1, 0}}},
      {2, 3, 1, {{1}, {2}, {3}}},
      {3, 4, 2, {{1, 2}, {3, 4}, {2, 1}, {4, 3}}},
      {3, 6, 3, {{1, 2, 3}, {4, 5, 6}, {2, 3, 1}, {5, 6, 4}, {3, 1, 2}, {6, 4, 5}}},
      {3, 2, 1, {{1}, {2}}},
      {4, 4, 2, {{1, 2}, {3, 1}, {1, 4}, {3, 2}, {2, 4}, {4, 3}}},
      {4, 3, 3, {{1, 2, 0}, {3, 1, 0}, {2, 3, 0}}},
      {4, 1, 2, {}},
      {1, 0, 2, {}},
      {3, 0, 2, {}},
  };
  for (const Case& c : cases) {
    const auto heats = DistributeHeats(c.kind, c.N, c.L);
    ASSERT_TRUE(heats.has_value()) << c.kind << " " << c.N << " " << c.L;
    EXPECT_EQ(Shown(*heats, c.L), c.heats) << c.kind << " " << c.N << " " << c.L;
  }
  EXPECT_FALSE(DistributeHeats(3, 6, 4).has_value());
  EXPECT_FALSE(DistributeHeats(3, 1, 2).has_value());
}

CompetitionClassRecord ClassOf(int N) {
  CompetitionClassRecord c;
  c.iDriverCount = static_cast<int16_t>(N);
  c.aDrivers.resize(static_cast<size_t>(N) + 2);
  c.aHeats.resize(static_cast<size_t>(N) + 2);
  return c;
}

TEST(LineUp, ClassKeepsItsDrivenHeats) {
  // N = 0 stores the kind only.
  CompetitionClassRecord empty = ClassOf(0);
  EXPECT_TRUE(LineUpClass(empty, 2, 2));
  EXPECT_EQ(empty.iDistributionKind, 2);
  EXPECT_EQ(empty.iHeatCount, 0);

  // Kind 4 grows the heats past N + 1.
  CompetitionClassRecord four = ClassOf(5);
  EXPECT_TRUE(LineUpClass(four, 4, 2));
  EXPECT_EQ(four.iHeatCount, 10);
  EXPECT_GE(four.aHeats.size(), 11u);

  // Two participants added after heat 1 was driven: they get their heats among themselves,
  // after the class's heats, which stay as they were.
  CompetitionClassRecord c = ClassOf(4);
  ASSERT_TRUE(LineUpClass(c, 3, 2));
  c.aHeats[1].iStatus = heat::kFinished;
  c.aHeats[1].aLanes[1].iLaps = 7;
  c.aHeats[1].aLanes[1].aLapTimes = std::vector<double>{0, 5};
  c.aHeats[2].iStatus = heat::kLocked;
  c.iDriverCount = 6;
  EnsureHeats(c, 7);
  EnsureDrivers(c, 7);
  ASSERT_TRUE(LineUpClass(c, 3, 2));
  EXPECT_EQ(c.iHeatCount, 4 + 2);
  EXPECT_EQ(c.aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(c.aHeats[1].aLanes[1].iLaps, 7);
  EXPECT_TRUE(c.aHeats[1].aLanes[1].aLapTimes.has_value());
  EXPECT_EQ(c.aHeats[2].iStatus, heat::kLocked);
  EXPECT_EQ(c.aHeats[4].aLanes[1].iDriver, 4);  // the earlier heat 4 (4, 3)
  Lineup added;
  for (int h = 5; h <= 6; ++h)
    added.push_back({c.aHeats[static_cast<size_t>(h)].aLanes[1].iDriver,
                     c.aHeats[static_cast<size_t>(h)].aLanes[2].iDriver});
  EXPECT_EQ(added, (Lineup{{5, 6}, {6, 5}}));
  // Kind 3 refused for one more: the class keeps its heats.
  c.iDriverCount = 7;
  EnsureDrivers(c, 8);
  EXPECT_FALSE(LineUpClass(c, 3, 2));
  EXPECT_EQ(c.iHeatCount, 6);
}

// Participants added to a class whose first heat was driven drive exactly as many heats as a
// class built with all of them at once gives each, none more: no earlier participant gets
// his heats a second time, so no result counts twice.
TEST(LineUp, AddedParticipantsOnlyGetHeats) {
  for (int kind = 1; kind <= 4; ++kind) {
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    CompetitionClassRecord c = ClassOf(4);
    ASSERT_TRUE(LineUpClass(c, kind, 2));
    const int before = c.iHeatCount;
    const std::vector<HeatRecord> old(c.aHeats.begin(), c.aHeats.begin() + before + 1);
    c.aHeats[1].iStatus = heat::kFinished;
    c.aHeats[1].aLanes[1].iLaps = 3;
    c.iDriverCount = 6;
    EnsureHeats(c, 7);
    EnsureDrivers(c, 7);
    ASSERT_TRUE(LineUpClass(c, kind, 2));
    for (int h = 2; h <= before; ++h)
      for (int t = 1; t <= 2; ++t)
        EXPECT_EQ(c.aHeats[static_cast<size_t>(h)].aLanes[static_cast<size_t>(t)].iDriver,
                  old[static_cast<size_t>(h)].aLanes[static_cast<size_t>(t)].iDriver);
    EXPECT_EQ(c.aHeats[1].aLanes[1].iLaps, 3);
    CompetitionClassRecord all = ClassOf(6);
    ASSERT_TRUE(LineUpClass(all, kind, 2));
    auto count = [](const CompetitionClassRecord& k, int d) {
      int n = 0;
      for (int h = 1; h <= k.iHeatCount; ++h)
        for (int t = 1; t <= 2; ++t)
          if (k.aHeats[static_cast<size_t>(h)].aLanes[static_cast<size_t>(t)].iDriver == d) ++n;
      return n;
    };
    for (int d = 1; d <= 6; ++d) EXPECT_EQ(count(c, d), count(all, d)) << "participant " << d;
    // Kind 4: every pair once, over all heats.
    if (kind == 4) {
      std::set<std::pair<int, int>> pairs;
      for (int h = 1; h <= c.iHeatCount; ++h) {
        const auto& l = c.aHeats[static_cast<size_t>(h)].aLanes;
        pairs.insert({std::min(l[1].iDriver, l[2].iDriver), std::max(l[1].iDriver, l[2].iDriver)});
      }
      EXPECT_EQ(pairs.size(), 15u);
      EXPECT_EQ(c.iHeatCount, 15);
    }
  }
}

TEST(LineUp, PlacesAndPoints) {
  // A 12 / 65.2, B 12 / 63.9, C 11 / 60.0; D and E level; F without a total; G after corrections.
  CompetitionClassRecord c = ClassOf(7);
  const std::vector<std::pair<int, double>> sums = {{12, 65.2}, {12, 63.9}, {11, 60.0}, {10, 50.0},
                                                    {10, 50.0}, {0, 0.0},   {-1, 10.0}};
  for (int d = 1; d <= 7; ++d) {
    c.aDrivers[static_cast<size_t>(d)].iLaps =
        static_cast<int16_t>(sums[static_cast<size_t>(d) - 1].first);
    c.aDrivers[static_cast<size_t>(d)].dTotalTime = sums[static_cast<size_t>(d) - 1].second;
  }
  c.aDrivers[6].iPlace = 4;  // an earlier place that no longer holds
  c.iHeatCount = 3;
  // Heat 1 finished (1st, 2nd), heat 2 finished with lane 2 unplaced, heat 3 locked.
  c.aHeats[1].iStatus = heat::kFinished;
  c.aHeats[1].aLanes[1] = HeatLaneRecord{1, 0, 0, 0, 2, {}, 0};
  c.aHeats[1].aLanes[2] = HeatLaneRecord{2, 0, 0, 0, 1, {}, 0};
  c.aHeats[2].iStatus = heat::kFinished;
  c.aHeats[2].aLanes[1] = HeatLaneRecord{3, 0, 0, 0, 1, {}, 0};
  c.aHeats[2].aLanes[2] = HeatLaneRecord{4, 0, 0, 0, 0, {}, 0};
  c.aHeats[3].iStatus = heat::kLocked;
  c.aHeats[3].aLanes[1] = HeatLaneRecord{5, 0, 0, 0, 1, {}, 0};
  PlaceAndScore(c, 2);
  std::vector<int> places, points;
  for (int d = 1; d <= 7; ++d) {
    places.push_back(c.aDrivers[static_cast<size_t>(d)].iPlace);
    points.push_back(c.aDrivers[static_cast<size_t>(d)].iPoints);
  }
  EXPECT_EQ(places, (std::vector<int>{2, 1, 3, 4, 5, 0, 0}));
  EXPECT_EQ(points, (std::vector<int>{1, 2, 2, 0, 0, 0, 0}));

  // Four lanes: places 1..4 give 4..1.
  CompetitionClassRecord f = ClassOf(4);
  f.iHeatCount = 1;
  f.aHeats[1].iStatus = heat::kFinished;
  for (int t = 1; t <= 4; ++t)
    f.aHeats[1].aLanes[static_cast<size_t>(t)] =
        HeatLaneRecord{static_cast<int16_t>(t), 0, 0, 0, static_cast<int16_t>(t), {}, 0};
  PlaceAndScore(f, 4);
  for (int d = 1; d <= 4; ++d) EXPECT_EQ(f.aDrivers[static_cast<size_t>(d)].iPoints, 5 - d);
}

// The heat engine on the window, the results window's procedures recorded.
class Engine : public CompetitionHeats {
 public:
  void NewFillRace() override { calls << "NewFillRace"; }
  void ShowResults() override { calls << "ShowResults"; }
  void RaiseResults() override { calls << "RaiseResults"; }
  void CloseResults() override { calls << "CloseResults"; }
  QStringList calls;
};

class HeatsTest : public CompetitionTest {
 protected:
  void SetUp() override {
    CompetitionTest::SetUp();
    setUpRace(2, 2);
    lane(1).lBackColor = 0x0000FF;  // red
    lane(2).lBackColor = 0xFF0000;  // blue
    SetHeatEngine(&engine);
    s().iRaceMode = kModeCompetition;
  }
  // Class 1 built through the participants page.
  void build(QStringList names, int kind) {
    FrmRaceConfig& w = window();
    SetEntries(w.lstDriver, names);
    w.cmbAufteilung->setCurrentIndex(kind - 1);
    w.cmbAufteilung_Click();
    w.txtRennTitel->setText("Pokal");
    w.cmbKlasse->setEditText("1");
    w.cmd_Click(7);
  }
  QString cell(int row, int col) {
    QTableWidgetItem* it = window().sevRace->item(row - 1, col - 1);
    return it ? it->text() : QStringLiteral("<none>");
  }
  QColor back(int row, int col) {
    return window().sevRace->item(row - 1, col - 1)->background().color();
  }
  QString header(int col) { return window().sevRace->horizontalHeaderItem(col - 1)->text(); }
  CompetitionClassRecord& cls() { return gClasses[1]; }
  std::vector<int> sums(int what) {
    std::vector<int> out;
    for (int d = 1; d <= cls().iDriverCount; ++d) {
      const CompetitionDriverRecord& r = cls().aDrivers[static_cast<size_t>(d)];
      out.push_back(what == 0 ? r.iLaps : what == 1 ? r.iPlace : r.iPoints);
    }
    return out;
  }
  // A heat driven to its end: lane 1 in lap times a, lane 2 in b.
  void drive(double a, double b) {
    window().cmdRace_Click(0);
    runRace();
    firstCrossings();
    for (int i = 0; i < 2; ++i) {
      lap(1, a);
      lap(2, b);
    }
  }
  Engine engine;
};

TEST_F(HeatsTest, GridTextsColoursAndCaptions) {
  build({"Anna", "Ben", "Cleo"}, 1);
  FrmRaceConfig& w = window();
  EXPECT_EQ(cls().iHeatCount, 2);
  EXPECT_EQ(header(1), "Rennen");
  EXPECT_EQ(header(2), "SPUR 1");
  EXPECT_EQ(header(3), "SPUR 2");
  EXPECT_EQ(w.sevRace->horizontalHeaderItem(1)->background().color(), QColor(255, 0, 0));
  EXPECT_EQ(cell(1, 1), "1");
  EXPECT_EQ(cell(1, 2), "Anna");
  EXPECT_EQ(cell(2, 2), "Cleo");
  EXPECT_EQ(cell(2, 3), "");
  EXPECT_EQ(back(1, 1), QColor(Qt::white));
  EXPECT_TRUE(w.sevRace->alternatingRowColors());
  EXPECT_EQ(w.sevRace->palette().color(QPalette::AlternateBase), QColor(192, 192, 192));
  EXPECT_EQ(cls().aHeats[1].aLanes[2].lColour, 0xFF0000);
  EXPECT_EQ(w.fraRace->title(), "Rennaufstellung <Kurzes Rennen> | Titel :Pokal");
  EXPECT_EQ(w.fraAKlasse->title(), "aktuelle Klasse:1");
  EXPECT_EQ(w.cmbKlasseAnsicht->count(), 1);
  EXPECT_EQ(w.cmbKlasseAnsicht->currentText(), "1");
  EXPECT_EQ(engine.calls.count("NewFillRace"), 2);
  // A title shows every character as typed: an "&" is no key's mark.
  cls().sTitle = "Jugend <A> & \"B\"";
  engine.RennAufstellungAnzeigen();
  EXPECT_EQ(Shown(w.fraRace->title()),
            "Rennaufstellung <Kurzes Rennen> | Titel :Jugend <A> & \"B\"");

  cls().aHeats[1].iStatus = heat::kFinished;
  cls().aHeats[2].iStatus = heat::kLocked;
  s().iSensorMode = 1;
  engine.RennAufstellungAnzeigen();
  EXPECT_EQ(header(2), "Auto ID 1");
  EXPECT_EQ(cell(1, 1), "OK");
  EXPECT_EQ(back(1, 1), QColor(255, 255, 0));
  EXPECT_EQ(cell(2, 1), "X");
  EXPECT_EQ(back(2, 1), QColor(255, 0, 0));
  s().iSensorMode = 0;
  gUsbBox[1].iMode = 2;
  engine.InitRaceConfig();
  EXPECT_EQ(header(3), "Auto ID 2");
}

// The next morning: the program started afresh, the lanes named as the last heat left them.
// The participants page offers what the file holds; taken, it opens on the heat to drive next,
// whose drivers stand on the lanes.
TEST_F(HeatsTest, TheStoredCompetitionIsOfferedWhereTheDirectorStartsAndOpensOnTheNextHeat) {
  build({"Anna", "Ben", "Cleo", "Dora", "Emil", "Fritz"}, 1);  // heats 1..3, two lanes
  ASSERT_EQ(cls().iHeatCount, 3);
  cls().aHeats[1].aLanes[1] = HeatLaneRecord{1, 21.5, 10.25, 2, 1, std::vector<double>{0, 11.25, 10.25}};
  cls().aHeats[1].aLanes[2] = HeatLaneRecord{2, 23.5, 11.5, 2, 2, std::vector<double>{0, 12, 11.5}};
  cls().aHeats[1].iStatus = heat::kFinished;
  ASSERT_TRUE(DB_SaveRace(1));
  UnloadRaceConfig();
  ResetCompetitionData();
  CloseCompetitionDb();
  lane(1).sDriverName = "Anna";
  lane(2).sDriverName = "Ben";

  FrmRaceConfig& w = frmRaceConfig();
  w.Form_Load();
  ASSERT_TRUE(w.ParticipantsPageShown());
  ASSERT_FALSE(w.cmdGespeichert->isHidden());
  const QString stored =
      QString::fromUtf8("Klasse 1 \u201EPokal\u201C: 6 Fahrer, 3 Rennen, davon 1 gefahren");
  EXPECT_EQ(w.cmdGespeichert->toolTip(), stored);
  const QString question = QString::fromUtf8(kLoadStoredListQuestion).arg(stored);
  prompts->answer(mb2::kNo);
  w.cmdGespeichert_Click();
  EXPECT_EQ(prompts->texts(), QStringList{question});
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(cls().iDriverCount, 0);

  prompts->clear();
  prompts->answer(mb2::kYes);
  w.cmdGespeichert_Click();
  EXPECT_EQ(prompts->texts(), QStringList{question});
  ASSERT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(gCurrentClass, 1);
  EXPECT_EQ(cls().iDriverCount, 6);
  EXPECT_EQ(cls().aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(w.CurrentGridRow(), 2);
  EXPECT_EQ(lane(1).sDriverName, "Cleo");
  EXPECT_EQ(lane(2).sDriverName, "Dora");

  // A race under way keeps its drivers; the grid still shows the next heat.
  w.sevRace->setCurrentCell(0, 0);
  s().bRaceReleased = true;
  engine.ShowNextHeat();
  EXPECT_EQ(w.CurrentGridRow(), 2);
  EXPECT_EQ(lane(1).sDriverName, "Cleo");
  s().bRaceReleased = false;
  cls().aHeats[2].iStatus = heat::kLocked;
  engine.ShowNextHeat();
  EXPECT_EQ(w.CurrentGridRow(), 3);
  EXPECT_EQ(lane(1).sDriverName, "Emil");
  EXPECT_EQ(lane(2).sDriverName, "Fritz");
  // A heat's figures on the screen keep the names they were driven under.
  lane(1).iLaps = 2;
  cls().aHeats[2].iStatus = heat::kOpen;
  engine.ShowNextHeat();
  EXPECT_EQ(w.CurrentGridRow(), 2);
  EXPECT_EQ(lane(1).sDriverName, "Emil");
  lane(1).iLaps = 0;

  // No file: nothing offered.
  CloseCompetitionDb();
  ASSERT_TRUE(QFile::remove(CompetitionDbFile()));
  w.ShowParticipantsPage();
  EXPECT_TRUE(w.cmdGespeichert->isHidden());
}

// A "Meisterschaft" that cannot be grouped is refused on the participants page, where the
// director can still change the list or the kind: the heat page never shows, the class stays
// as it was, and the list is there to complete.
TEST_F(HeatsTest, KindThreeRefused) {
  s().iLaneCount = 2;
  FrmRaceConfig& w = window();
  w.show();
  bool heatPageWhileAsked = true;
  prompts->onAsk = [&](const PromptRequest&) { heatPageWhileAsked = w.fraRace->isVisible(); };
  build({"Anna", "Ben", "Cleo"}, 3);
  prompts->onAsk = nullptr;
  EXPECT_EQ(prompts->texts(), QStringList{"Fahrer müssen ein vielfaches der Spuranzahl sein!"});
  EXPECT_FALSE(heatPageWhileAsked);
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_EQ(cls().iDriverCount, 0);
  EXPECT_EQ(cls().iHeatCount, 0);
  EXPECT_EQ(listed(), (QStringList{"Anna", "Ben", "Cleo"}));
  // One more makes two groups of two.
  SetEntries(w.lstDriver, {"Anna", "Ben", "Cleo", "Dora"});
  prompts->clear();
  w.cmd_Click(7);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(cls().iHeatCount, 4);
  EXPECT_EQ(cls().iDistributionKind, 3);
}

// While a group race's runs have moved the drivers with their colours (the competition window
// left open beside it), a class built there and its heat page take the lanes' own colours.
TEST_F(HeatsTest, TheHeatPageShowsTheLanesOwnColoursUnderAGroupRace) {
  s().iRaceMode = kModeGroupRace;
  s().iGroupRunsLeft = 2;
  SpurWechsel(true);
  ASSERT_EQ(lane(1).lBackColor, 0xFF0000);  // lane 2's driver, blue, on lane 1
  build({"Anna", "Ben"}, 1);
  EXPECT_EQ(cls().aLaneColours, (std::vector<int32_t>{0, 0x0000FF, 0xFF0000}));
  QTableWidget* g = window().sevRace;
  EXPECT_EQ(g->horizontalHeaderItem(1)->background().color(), QColor(255, 0, 0));
  EXPECT_EQ(g->horizontalHeaderItem(2)->background().color(), QColor(0, 0, 255));
}

TEST_F(HeatsTest, WholeCompetition) {
  build({"Anna", "Ben", "Cleo"}, 2);  // (1,2) (3,1) (2,3)
  ASSERT_EQ(cls().iHeatCount, 3);
  fakes.screen.roundTimes = {0, 5, 5};

  // Heat 1 kept: Anna 2 laps in 10 s, Ben 2 laps in 12 s.
  drive(5, 6);
  EXPECT_EQ(cls().aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(cell(1, 1), "OK");
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(sums(0), (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(sums(1), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(sums(2), (std::vector<int>{2, 1, 0}));
  EXPECT_DOUBLE_EQ(cls().aDrivers[1].dTotalTime, 10.0);

  // Saved, heat 1 hands on to heat 2: its row chosen, its drivers on the lanes, its clock from
  // zero without heat 1's figures and banner.
  EXPECT_EQ(window().CurrentGridRow(), 2);
  EXPECT_EQ(lane(1).sDriverName, "Cleo");
  EXPECT_EQ(lane(2).sDriverName, "Anna");
  EXPECT_DOUBLE_EQ(ClockSeconds(), 0);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  EXPECT_FALSE(LastRaceShown());
  ShowMessage("Rundenbestzeit von Anna", 0);
  window().cmdRace_Click(0);
  EXPECT_DOUBLE_EQ(ClockSeconds(), 0);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  EXPECT_EQ(MainModel().lbl0.sCaption, "");
  // Nothing of heat 1 stands under heat 2's drivers: no laps, times, places or best laps.
  EXPECT_FALSE(LastRaceShown());
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(lane(n).iPlace, 0);
    EXPECT_EQ(lane(n).dBestLap, kNoLaneBestLap);
    EXPECT_EQ(lane(n).dGapTime, 0);
  }

  // Heat 2 stopped before the release stays open and zero.
  EXPECT_EQ(cls().iCurrentHeat, 2);
  EXPECT_EQ(lane(1).sDriverName, "Cleo");
  EXPECT_EQ(lane(2).sDriverName, "Anna");
  EXPECT_EQ(lane(2).iDriverTotalLaps, 2);
  EXPECT_FALSE(window().isVisible());
  ScriptRandom({0.0});
  CmdF_Click(0);
  time->advanceMs(2000);
  RennenStopp(true);
  EXPECT_EQ(cls().aHeats[2].iStatus, heat::kOpen);
  EXPECT_EQ(cls().aHeats[2].aLanes[1].iLaps, 0);
  EXPECT_EQ(sums(0), (std::vector<int>{2, 2, 0}));

  // Heat 2 stopped by hand with lane 2 finished, and Yes: Anna 2 laps, Cleo 1 lap.
  window().cmdRace_Click(0);
  runRace();
  firstCrossings();
  lap(2, 4);
  lap(1, 7);
  lap(2, 4);
  prompts->clear();
  prompts->answer(vb::Yes);
  prompts->answer(vb::Yes);
  CmdF_Click(2);
  EXPECT_EQ(cls().aHeats[2].iStatus, heat::kFinished);
  EXPECT_EQ(sums(0), (std::vector<int>{4, 2, 1}));
  EXPECT_DOUBLE_EQ(cls().aDrivers[1].dTotalTime, 18.0);
  EXPECT_EQ(sums(1), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sums(2), (std::vector<int>{4, 1, 1}));

  // Repeat heat 2: its number on white, the earlier sums back.
  window().sevRace->setCurrentCell(1, 0);
  prompts->answer(vb::Yes);
  window().cmdRace_Click(2);
  EXPECT_EQ(cell(2, 1), "2");
  EXPECT_EQ(back(2, 1), QColor(Qt::white));
  EXPECT_EQ(sums(0), (std::vector<int>{2, 2, 0}));
  EXPECT_EQ(sums(2), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(cls().aHeats[2].iStatus, heat::kOpen);

  // The current row on a finished heat starts the lowest open one.
  window().sevRace->setCurrentCell(0, 0);
  drive(5, 6);
  EXPECT_EQ(cls().aHeats[2].iStatus, heat::kFinished);
  cls().aHeats[3].iStatus = heat::kLocked;
  prompts->clear();
  window().cmdRace_Click(0);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Wettkampf Ende!");
  EXPECT_EQ(cls().iCurrentHeat, 2);
}

// A heat saved moves the competition on: the next open heat after it is chosen, with its
// drivers on the lanes, and after the last one the first still open. A heat not saved stays
// chosen, its drivers on the lanes.
TEST_F(HeatsTest, ASavedHeatMovesOnToTheNextOpenHeat) {
  build({"Anna", "Ben", "Cleo"}, 2);  // (1,2) (3,1) (2,3)
  FrmRaceConfig& w = window();
  w.sevRace->setCurrentCell(1, 0);
  drive(5, 6);
  ASSERT_EQ(cls().aHeats[2].iStatus, heat::kFinished);
  EXPECT_EQ(w.CurrentGridRow(), 3);
  EXPECT_EQ(lane(1).sDriverName, "Ben");
  EXPECT_EQ(lane(2).sDriverName, "Cleo");
  EXPECT_FALSE(LastRaceShown());

  drive(5, 6);
  ASSERT_EQ(cls().aHeats[3].iStatus, heat::kFinished);
  EXPECT_EQ(w.CurrentGridRow(), 1);
  EXPECT_EQ(lane(1).sDriverName, "Anna");
  EXPECT_EQ(lane(2).sDriverName, "Ben");

  // Stopped before its release, heat 1 is not saved: it stays chosen.
  w.cmdRace_Click(0);
  ScriptRandom({0.0});
  CmdF_Click(0);
  time->advanceMs(2000);
  RennenStopp(true);
  EXPECT_EQ(cls().aHeats[1].iStatus, heat::kOpen);
  EXPECT_EQ(w.CurrentGridRow(), 1);
  EXPECT_EQ(lane(1).sDriverName, "Anna");
}

// The main window starts only the heat the competition window hands it: F1 before "&Start"
// (or after that heat's race) is refused with a notice, the competition window in front; the
// handed heat runs with its drivers and ends at its lap limit.
TEST_F(HeatsTest, TheMainWindowStartsOnlyAHandedHeat) {
  build({"Anna", "Ben", "Cleo"}, 2);
  FrmRaceConfig& w = window();
  w.show();
  lane(1).iLaps = 19;  // laps a race before the competition left on the lanes
  const auto f1Refused = [&](const char* when) {
    SCOPED_TRACE(when);
    prompts->clear();
    key(vk::kF1);
    EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(kNoHeatHandedNotice)});
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_FALSE(MainModel().CmdF[2].bEnabled);  // no race to stop
    time->advanceMs(8000);
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 1000));
  };
  f1Refused("before a heat");
  EXPECT_EQ(lane(1).iLaps, 19);

  drive(5, 6);  // "&Start" hands heat 1 over; F1 starts it; two laps end it
  EXPECT_EQ(cls().aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(cls().aHeats[1].aLanes[1].iLaps, 2);
  f1Refused("after the heat");
}

// The heat page shows class 1 while the class box still says 2: drivers added after "Ja" to
// "Fahrer hinzufügen?" go to class 1, under its title, and only they get heats.
TEST_F(HeatsTest, DriversAddedGoToTheClassShownAndDriveOnce) {
  FrmRaceConfig& w = window();
  build({"Dora", "Emil"}, 1);  // class 1: (Dora, Emil)
  w.cmdRace_Click(5);          // no heat started: back without a question
  SetEntries(w.lstDriver, {"Anna", "Ben", "Cleo"});
  w.txtRennTitel->setText("Klasse zwei");
  w.cmbKlasse->setEditText("2");
  w.cmd_Click(7);  // class 2: (Anna, Ben), (Cleo)
  ASSERT_EQ(gClasses[2].iHeatCount, 2);
  w.cmbKlasseAnsicht->setEditText("1");
  w.cmbKlasseAnsicht_Click();
  ASSERT_EQ(gCurrentClass, 1);
  ASSERT_EQ(w.cmbKlasse->currentText(), "2");
  fakes.screen.roundTimes = {0, 5, 5};
  drive(5, 6);
  ASSERT_EQ(cls().aHeats[1].iStatus, heat::kFinished);

  prompts->clear();
  prompts->answer(mb2::kYes);  // "Fahrer hinzufügen?"
  w.cmdRace_Click(5);
  ASSERT_TRUE(w.AddingMode());
  EXPECT_EQ(w.cmbKlasse->currentText(), "1");
  EXPECT_EQ(w.txtRennTitel->text(), "Pokal");
  EXPECT_FALSE(w.cmbKlasse->isEnabled());  // the class stays the one shown
  w.txtDriver->setText("Gina");
  w.txtDriver_KeyPress(13);
  w.cmd_Click(7);
  EXPECT_TRUE(w.cmbKlasse->isEnabled());

  EXPECT_EQ(gCurrentClass, 1);
  ASSERT_EQ(cls().iDriverCount, 3);
  EXPECT_EQ(cls().aDrivers[3].sDriverName, "Gina");
  EXPECT_EQ(cls().sTitle, "Pokal");
  // One heat each: Gina alone in the new heat, Dora and Emil not again.
  ASSERT_EQ(cls().iHeatCount, 2);
  EXPECT_EQ(cls().aHeats[2].aLanes[1].iDriver, 3);
  EXPECT_EQ(cls().aHeats[2].aLanes[2].iDriver, 0);
  EXPECT_EQ(cls().aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(sums(0), (std::vector<int>{2, 2, 0}));
  // Class 2 untouched.
  EXPECT_EQ(gClasses[2].iDriverCount, 3);
  EXPECT_EQ(gClasses[2].iHeatCount, 2);
  EXPECT_EQ(gClasses[2].sTitle, "Klasse zwei");
}

// A heat of one driver on four lanes leaves three lanes without a name. After the competition
// every lane has its driver from before again and counts the next race's laps.
TEST_F(HeatsTest, LanesRaceUnderTheirDriversAfterTheCompetition) {
  setUpRace(4, 2);
  lane(3).lDriverIdNum = 7;
  build({"Solo"}, 1);
  window().cmdRace_Click(0);
  ASSERT_EQ(lane(1).sDriverName, "Solo");
  ASSERT_EQ(lane(3).sDriverName, "");
  RennenStopp(true);  // the heat ends unfinished

  struct Case {
    const char* how;
    std::function<void()> end;
  };
  for (const Case& c :
       std::vector<Case>{{"competition window closed",
                          [&] {
                            prompts->answer(mb2::kYes);  // "Wettkampf wirklich beenden?"
                            prompts->answer(vb::No);     // "Wettkampfdaten speichern?"
                            EXPECT_TRUE(window().close());
                          }},
                         {"program closed",
                          [&] {
                            prompts->answer(vb::No);  // "Wettkampfdaten speichern?"
                            EXPECT_TRUE(EndCompetitionAtClose());
                          }},
                         {"another mode chosen with the window open", [&] {
                            fakes.screen.onModeWindow = [&] { s().iRaceMode = 0; };
                            CmdF_Click(6);
                            fakes.screen.onModeWindow = nullptr;
                          }}}) {
    SCOPED_TRACE(c.how);
    s().iRaceMode = kModeCompetition;
    window().cmdRace_Click(0);
    ASSERT_EQ(lane(2).sDriverName, "");
    RennenStopp(true);
    c.end();
    EXPECT_EQ(lane(1).sDriverName, "Anna");
    EXPECT_EQ(lane(2).sDriverName, "Ben");
    EXPECT_EQ(lane(3).sDriverName, "Cleo");
    EXPECT_EQ(lane(3).lDriverIdNum, 7);
    EXPECT_EQ(lane(4).sDriverName, "Dirk");
    // Opened again, the window keeps the lanes as they are now for the next competition.
    CompetitionServices().ShowRaceConfig();
  }

  // The next race counts on every lane.
  s().iRaceMode = 0;
  runRace();
  firstCrossings();
  for (int t = 1; t <= 4; ++t) lap(t, 5 + t);
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(lane(t).iLaps, 1) << "lane " << t;
}

}  // namespace

namespace {
// A "Meisterschaft" of four on two lanes, heat 1 driven, saved and loaded again: drivers who
// join it through "&zurück" ("Ja") are lined up, shown and stored by the class's own kind,
// whatever the kind combo last chose; a number the kind cannot group is refused before the
// class changes.
TEST_F(HeatsTest, JoiningDriversKeepTheClassKindThroughLoadAndBack) {
  FrmRaceConfig& w = window();
  s().sDataFolder = dataFolder();
  build({"Anna", "Ben", "Cleo", "Dora"}, 3);  // (1,2) (3,4) (2,1) (4,3)
  ASSERT_EQ(cls().iHeatCount, 4);
  fakes.screen.roundTimes = {0, 5, 5};
  drive(5, 6);
  ASSERT_EQ(cls().aHeats[1].iStatus, heat::kFinished);
  prompts->clear();
  w.cmdRenndaten_Click(0);
  ASSERT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});
  prompts->answer(mb2::kYes);  // "Daten laden ?"
  w.cmdRenndaten_Click(1);
  EXPECT_EQ(gDistributionKind, 1);
  EXPECT_EQ(w.cmbAufteilung->currentText(), "Kurzes Rennen");

  // "&zurück", "Ja": the page shows the class's kind, with which the drivers join.
  prompts->clear();
  prompts->answer(mb2::kYes);
  w.cmdRace_Click(5);
  ASSERT_TRUE(w.AddingMode());
  EXPECT_EQ(w.cmbAufteilung->currentText(), "Meisterschaft");
  type("Emil");
  prompts->clear();
  w.cmd_Click(7);
  // Refused: one more is no group of two; the class and the page stay as they were.
  EXPECT_EQ(prompts->texts(), QStringList{"Fahrer müssen ein vielfaches der Spuranzahl sein!"});
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_TRUE(w.AddingMode());
  EXPECT_EQ(cls().iDriverCount, 4);
  EXPECT_EQ(cls().iHeatCount, 4);
  type("Fritz");
  // Even a kind chosen meanwhile (here set behind the disabled combo) leaves the class's.
  gDistributionKind = 1;
  w.cmd_Click(7);
  EXPECT_FALSE(w.ParticipantsPageShown());
  EXPECT_EQ(cls().iDriverCount, 6);
  EXPECT_EQ(cls().iDistributionKind, 3);
  ASSERT_EQ(cls().iHeatCount, 6);
  EXPECT_EQ(cls().aHeats[5].aLanes[1].iDriver, 5);
  EXPECT_EQ(cls().aHeats[5].aLanes[2].iDriver, 6);
  EXPECT_EQ(cls().aHeats[6].aLanes[1].iDriver, 6);
  EXPECT_EQ(cls().aHeats[6].aLanes[2].iDriver, 5);
  EXPECT_EQ(cls().aHeats[1].iStatus, heat::kFinished);
  EXPECT_EQ(w.fraRace->title(), "Rennaufstellung <Meisterschaft> | Titel :Pokal");

  // Stored with its kind.
  prompts->clear();
  w.cmdRenndaten_Click(0);
  ASSERT_EQ(prompts->texts(), QStringList{"Alle Daten wurden gespeichert!"});
  ASSERT_EQ(OpenCompetitionDb(), DbState::Ok);
  const auto stored = LoadDescriptions();
  CloseCompetitionDb();
  ASSERT_TRUE(stored[1].has_value());
  EXPECT_EQ(stored[1]->iModus, 3);
}
}  // namespace
