#include <QApplication>
#include <QTableWidget>

#include "competitiontest.h"
#include "core/msgbox2.h"
#include "race/modes.h"
#include "race/stop.h"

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
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question);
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
  // No heat started: no question, the class's names back in the page.
  w.cmdRace_Click(5);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_TRUE(w.ParticipantsPageShown());
  EXPECT_FALSE(w.AddingMode());
  EXPECT_EQ(w.cmbKlasse->currentText(), "2");
  EXPECT_EQ(listed(), (QStringList{"F1", "F2", "F3"}));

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
  EXPECT_EQ(prompts->asked().back().style, 36);
  EXPECT_FALSE(heats.calls.contains("CloseResults"));

  // "Ja": mode 0, results window closed, this one hidden, the mode window, then the stop.
  prompts->answer(mb2::kYes);
  QStringList order;
  fakes.screen.onModeWindow = [&] {
    order << QStringLiteral("mode window, hidden=%1 mode=%2").arg(w.isHidden()).arg(s().iRaceMode);
    order << heats.calls;
  };
  fakes.log.clear();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(order, (QStringList{"mode window, hidden=1 mode=0", "CloseResults"}));
  EXPECT_LT(fakes.log.lines.indexOf("ShowModeWindow()"), fakes.log.lines.size());
  EXPECT_EQ(gClasses[2].iCurrentHeat, 0);
  EXPECT_EQ(gCurrentClass, 1);
  EXPECT_EQ(gClasses[2].iHeatCount, 4);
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

}  // namespace
