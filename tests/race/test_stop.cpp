#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/hardware.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "race/grouprace.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/power.h"
#include "race/raceclock.h"
#include "race/roster.h"
#include "race/start.h"
#include "race/state.h"
#include "race/stop.h"
#include "tests/race/runtest.h"

namespace {

const QString kAbort = QStringLiteral("Soll das Rennen wirklich abgebrochen werden ?");
const QString kSave = QStringLiteral("Sollen die Renndaten gespeichert werden?");
constexpr int kAbortStyle = vb::YesNo | vb::Question | vb::DefaultButton2;
constexpr int kSaveStyle = vb::YesNo | vb::Question;

class StopTest : public RunningRaceTest {
 protected:
  void SetUp() override {
    RunningRaceTest::SetUp();
    setUpRace(3, 3);
    s().sRaceLogFolder = QStringLiteral("/daten");
    s().sRaceLogFile = QStringLiteral("3_talmeko.lst");
  }

  // The race idle again, whatever the stop ended.
  // (In training and qualifying every button press leaves the options disabled.)
  void expectIdle(bool optionsEnabled = true) {
    const MainWindowModel& m = MainModel();
    EXPECT_FALSE(s().bStartPhase);
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_FALSE(s().bRaceOver);
    EXPECT_FALSE(s().bRaceClockRunning);
    EXPECT_FALSE(gRaceArmed);
    EXPECT_FALSE(Timer1().running());
    EXPECT_FALSE(TimerZufallAmpel().running());
    EXPECT_FALSE(TimerHalfSec().running());
    EXPECT_FALSE(TimerSimulation().running());
    EXPECT_FALSE(m.ampel.bVisible);
    for (int b : {0, 3, 5, 6}) EXPECT_TRUE(m.CmdF[b].bEnabled) << "button " << b;
    EXPECT_EQ(m.CmdF[1].bEnabled, optionsEnabled);
    EXPECT_FALSE(m.CmdF[2].bEnabled);
    for (int i = 1; i <= kMaxLanes; ++i) EXPECT_FALSE(lane(i).bFinished) << "lane " << i;
    EXPECT_TRUE(m.chkBSMasterEnabled);
    EXPECT_TRUE(m.bTimeChartCopyEnabled);
    for (bool shown : m.fraStart) EXPECT_FALSE(shown);
    EXPECT_EQ(s().iRtsState, 0);
  }

  QStringList asked() { return prompts->texts(); }
};

TEST_F(StopTest, AbortAnsweredNoChangesNothingAndTheRaceGoesOn) {
  gControlUnit[1].bTankReset = true;  // would reset the unit on an abort
  runRace();
  firstCrossings();
  lap(1, 10);
  fakes.log.clear();
  prompts->answer(vb::No);
  CmdF_Click(2);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, kAbort);
  EXPECT_EQ(prompts->asked()[0].style, kAbortStyle);
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(s().bRaceClockRunning);
  EXPECT_TRUE(gRaceArmed);
  EXPECT_TRUE(MainModel().CmdF[2].bEnabled);
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
  EXPECT_FALSE(fakes.log.has("SETCUStart_Reset()"));
  EXPECT_EQ(fakes.log.count("SetStatusBar"), 0);
  lap(1, 10);
  EXPECT_EQ(lane(1).iLaps, 2);
}

TEST_F(StopTest, AbortAnsweredYesWithEveryLaneDrivenKeepsNothing) {
  const struct {
    bool tankReset, tower, resets;
  } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tankReset * 2 + c.tower);
    gControlUnit[1].bTankReset = c.tankReset;
    gControlUnit[1].bPositionTower = c.tower;
    runRace();
    firstCrossings();
    lap(1, 10);
    fakes.log.clear();
    prompts->clear();
    prompts->answer(vb::Yes);
    CmdF_Click(2);
    EXPECT_EQ(asked(), QStringList{kAbort});  // no lane has finished: no second question
    EXPECT_EQ(fakes.log.has("SETCUStart_Reset()"), c.resets);
    EXPECT_EQ(fakes.log.count("RangListe") + fakes.log.count("AppendRaceLog") +
                  fakes.log.count("TabelleListeNeu"),
              0);
    EXPECT_FALSE(MainModel().lbl0.bVisible && MainModel().lbl0.sCaption == "Rennabbruch !");
    expectIdle();
    EXPECT_EQ(lane(1).iLaps, 1);  // the lanes keep the race's values for the results
  }
}

TEST_F(StopTest, AbortWithADriverlessLaneAsksWhetherToSave) {
  for (int answer : {vb::No, vb::Yes}) {
    SCOPED_TRACE(answer);
    lane(3).sDriverName.clear();  // finished from Start on
    runRace();
    firstCrossings();
    lap(1, 10);
    lap(2, 11);
    fakes.log.clear();
    prompts->clear();
    prompts->answer(vb::Yes);
    prompts->answer(answer);
    CmdF_Click(2);
    ASSERT_EQ(asked(), (QStringList{kAbort, kSave}));
    EXPECT_EQ(prompts->asked()[1].style, kSaveStyle);
    EXPECT_EQ(MainModel().lbl0.sCaption, "Rennabbruch !");
    EXPECT_EQ(MainModel().lbl0.lForeColor, 255);
    EXPECT_TRUE(MainModel().lbl0.bVisible);
    if (answer == vb::Yes) {
      // Kept: the two drivers, not the empty lane.
      EXPECT_EQ(fakes.log.calls("RangListe"),
                (QStringList{"RangListe(Anna,1,10)", "RangListe(Ben,2,11)"}));
      EXPECT_EQ(fakes.log.calls("AppendRaceLog"),
                (QStringList{"AppendRaceLog(/daten,3_talmeko.lst,1,1,0)",
                             "AppendRaceLog(/daten,3_talmeko.lst,2,2,0)"}));
      EXPECT_EQ(fakes.log.count("TabelleListeNeu"), 1);
    } else {
      EXPECT_EQ(fakes.log.count("RangListe") + fakes.log.count("TabelleListeNeu"), 0);
    }
    expectIdle();
  }
}

// A read-only run asks nothing about saving: the aborted race's results go on as kept (their
// writers refuse the data folder themselves).
TEST_F(StopTest, AbortInAReadOnlyRunAsksNothingAboutSaving) {
  lane(3).sDriverName.clear();
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);
  fakes.log.clear();
  prompts->clear();
  prompts->answer(vb::Yes);
  SetReadOnlyDataFolder(QStringLiteral("/daten"));
  CmdF_Click(2);
  SetReadOnlyDataFolder(QString());
  EXPECT_EQ(asked(), QStringList{kAbort});
  EXPECT_EQ(fakes.log.count("RangListe"), 2);
  expectIdle();
}

TEST_F(StopTest, NoQuestionAbortsWithoutAskingAndKeepsNothing) {
  runRace();
  firstCrossings();
  for (int l = 1; l <= 3; ++l) lap(l, 10 + l);
  lap(1, 10);
  lap(1, 10);  // Anna has finished; the others drive on
  ASSERT_TRUE(lane(1).bFinished);
  ASSERT_FALSE(s().bRaceOver);
  fakes.log.clear();
  RennenStopp(true);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(MainModel().lbl0.sCaption, "Rennabbruch !");
  EXPECT_EQ(fakes.log.count("RangListe") + fakes.log.count("AppendRaceLog") +
                fakes.log.count("TabelleListeNeu"),
            0);
  expectIdle();
}

TEST_F(StopTest, ADecidedRaceHandsItsResultsOverOncePerActiveLaneWithADriver) {
  setUpRace(4, 2);
  lane(3).bInactive = true;
  lane(4).sDriverName.clear();
  s().bPrintAtRaceEnd = true;
  gReporterOn = true;
  gReporterIdleInterval = 60000;
  runRace();
  cross(1);
  cross(2);
  lap(1, 10);
  lap(2, 11);
  lap(1, 10);  // Anna wins
  fakes.log.clear();
  // The box's long press while the printout is being made: the stop is under way already.
  int presses = 0;
  fakes.records.onRacePrintOut = [&presses] {
    if (presses++ == 0) RennenStopp(true);
  };
  lap(2, 9.5);  // Ben is the last lane running: decided, and stopped without a question
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(fakes.log.calls("RangListe"),
            (QStringList{"RangListe(Anna,1,10)", "RangListe(Ben,2,9.5)"}));
  EXPECT_EQ(fakes.log.calls("AppendRaceLog"),
            (QStringList{"AppendRaceLog(/daten,3_talmeko.lst,1,1,0)",
                         "AppendRaceLog(/daten,3_talmeko.lst,2,2,0)"}));
  const QStringList& log = fakes.log.lines;
  ASSERT_EQ(fakes.log.count("TabelleListeNeu"), 1);
  EXPECT_LT(log.indexOf("AppendRaceLog(/daten,3_talmeko.lst,2,2,0)"),
            log.indexOf("TabelleListeNeu()"));
  EXPECT_EQ(log.indexOf("RacePrintOut()"), log.indexOf("TabelleListeNeu()") + 1);
  EXPECT_TRUE(fakes.log.has("SetIdleTimer(60000,true)"));
  expectIdle();
  EXPECT_EQ(lane(1).iPlace, 1);  // the results stay in the lanes for the results window

  // Pressing Stop again hands nothing over a second time.
  CmdF_Click(2);
  RennenStopp(true);
  EXPECT_EQ(fakes.log.count("RangListe"), 2);
  EXPECT_EQ(fakes.log.count("TabelleListeNeu"), 1);
}

TEST_F(StopTest, ARaceDecidedWhileTheAbortQuestionIsOpenIsStoppedOnce) {
  setUpRace(2, 1);
  runRace();
  firstCrossings();
  lap(1, 10);  // Anna has finished, Ben is still out
  fakes.log.clear();
  // While the question is open Ben finishes: the race is decided and stops itself.
  prompts->onAsk = [this](const PromptRequest&) { lap(2, 12); };
  prompts->answer(vb::Yes);
  CmdF_Click(2);
  EXPECT_EQ(asked(), QStringList{kAbort});
  EXPECT_EQ(fakes.log.calls("RangListe"),
            (QStringList{"RangListe(Anna,1,10)", "RangListe(Ben,2,12)"}));
  EXPECT_EQ(fakes.log.count("TabelleListeNeu"), 1);
  EXPECT_EQ(fakes.log.calls("SetRtsEnable"), QStringList{"SetRtsEnable(false)"});  // one clean-up
  expectIdle();
}

// The question belongs to the race it was asked for: a race started after that one ended by
// itself is not aborted by the late answer.
TEST_F(StopTest, ALateAbortAnswerLeavesTheNextRaceAlone) {
  setUpRace(2, 1);
  runRace();
  firstCrossings();
  lap(1, 10);
  prompts->onAsk = [this](const PromptRequest&) {
    prompts->onAsk = nullptr;
    lap(2, 12);  // decided and stopped
    runRace();   // the box's start key: the next race runs
  };
  prompts->answer(vb::Yes);
  CmdF_Click(2);
  EXPECT_EQ(asked(), QStringList{kAbort});
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(s().bRaceClockRunning);
  EXPECT_TRUE(MainModel().CmdF[2].bEnabled);
  firstCrossings();
  lap(1, 10);
  EXPECT_EQ(lane(1).iLaps, 1);
}

// Once the abort is confirmed the race stands: no lap counts, the clock stands, no race end
// runs while the save question is open; "Ja" keeps the race as it stood, "Nein" nothing.
TEST_F(StopTest, AConfirmedAbortHoldsTheRaceUntilTheSaveQuestionIsAnswered) {
  struct Case {
    const char* name;
    bool timeRace;
    int answer;
  } cases[] = {{"lap race, Ja", false, vb::Yes},
               {"lap race, Nein", false, vb::No},
               {"time race, Ja", true, vb::Yes},
               {"time race, Nein", true, vb::No}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpRace(4, 2);
    s().dTrackRecord = 9.5;
    s().sTrackRecordHolder = QStringLiteral("Alt");
    if (c.timeRace) {
      s().iRaceType = 1;
      s().dRaceDuration = 25;
      lane(4).sDriverName.clear();  // finished from Start on, so the save question comes
    }
    runRace();
    firstCrossings();
    lap(1, 10);
    lap(2, 11);
    lap(3, 12);
    if (!c.timeRace) lap(4, 13);
    lap(1, 10);  // the lap race: Anna has finished
    ASSERT_EQ(lane(1).bFinished, !c.timeRace);
    const double elapsedAtAbort = TicksToSeconds(now()) - s().dRaceStartTime;
    fakes.log.clear();
    sound->played.clear();
    prompts->clear();
    prompts->answer(vb::Yes);
    prompts->answer(c.answer);
    bool inQuestion = false;
    prompts->onAsk = [&](const PromptRequest& r) {
      if (r.text != kSave || inQuestion) return;
      inQuestion = true;
      CmdF_Click(2);  // Stop again: the abort is under way
      time->advanceSeconds(1.5);
      cross(4);  // 8.5 s: a track record, if it counted
      time->advanceSeconds(0.5);
      cross(3);
      time->advanceSeconds(1);
      cross(2);                  // every lane through: the lap race would be decided here
      time->advanceSeconds(10);  // and the time race's time up
    };
    CmdF_Click(2);
    prompts->onAsk = nullptr;
    EXPECT_EQ(asked(), (QStringList{kAbort, kSave}));
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(lane(i).iLaps, i == 4 && c.timeRace ? 0 : 1) << i;
    EXPECT_EQ(s().dTrackRecord, 9.5);
    EXPECT_EQ(s().sTrackRecordHolder, "Alt");
    if (!c.timeRace) {
      EXPECT_NEAR(s().dRaceElapsed, elapsedAtAbort, 1e-9);
    }
    EXPECT_TRUE(sound->played.isEmpty()) << sound->played.join(' ').toStdString();
    if (c.answer == vb::Yes) {
      const QStringList ranking =
          c.timeRace
              ? QStringList{"RangListe(Anna,1,10)", "RangListe(Ben,2,11)", "RangListe(Cleo,3,12)"}
              : QStringList{"RangListe(Anna,1,10)", "RangListe(Ben,2,11)", "RangListe(Cleo,3,12)",
                            "RangListe(Dirk,4,13)"};
      EXPECT_EQ(fakes.log.calls("RangListe"), ranking);
      EXPECT_EQ(fakes.log.count("AppendRaceLog"), ranking.size());
      EXPECT_EQ(fakes.log.count("TabelleListeNeu"), 1);
    } else {
      EXPECT_EQ(fakes.log.count("RangListe") + fakes.log.count("AppendRaceLog") +
                    fakes.log.count("TabelleListeNeu"),
                0);
    }
    EXPECT_EQ(fakes.log.calls("SetRtsEnable"), QStringList{"SetRtsEnable(false)"});
    expectIdle();
  }
  // The next race counts its laps again.
  runRace();
  firstCrossings();
  lap(2, 10);
  EXPECT_EQ(lane(2).iLaps, 1);
}

TEST_F(StopTest, EveryStopLeavesTheRaceIdle) {
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"Start pressed, no lamp yet", [this] { CmdF_Click(0); }},
      {"countdown",
       [this] {
         CmdF_Click(0);
         time->advanceMs(2 * 999);
       }},
      {"release pending",
       [this] {
         ScriptRandom({0.9});
         s().lStartDelayMax = 5;
         CmdF_Click(0);
         time->advanceMs(5 * 999 + 500);
       }},
      {"running with the simulation",
       [this] {
         s().iSimulation = 2;
         runRace();
         ASSERT_TRUE(TimerSimulation().running());
         prompts->answer(vb::Yes);
       }},
      {"decided",
       [this] {
         s().iRaceLaps = 1;
         runRace();
         firstCrossings();
         lap(1, 10);
         lap(2, 10);
         lap(3, 10);  // stops by itself; the Stop below finds an idle race
       }},
      {"training",
       [this] {
         gTrainingMode = true;
         s().iRaceMode = kModeTraining;
         CmdF_Click(0);
         firstCrossings();
         lap(1, 10);
         lap(1, 10);
       }},
      {"paused",
       [this] {
         runRace();
         PauseStart();
         prompts->answer(vb::Yes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompts->clear();
    c.before();
    CmdF_Click(2);
    const bool training = std::string(c.name) == "training";
    expectIdle(!training);
    EXPECT_FALSE(s().bPauseActive);
    EXPECT_EQ(fakes.log.count("RangListe"), std::string(c.name) == "decided" ? 3 : 0);
    if (training) {
      EXPECT_TRUE(prompts->asked().empty());  // no question, nothing stored
      gTrainingMode = false;
      s().iRaceMode = kModeNormal;
    }
    s().iSimulation = 0;
    s().iRaceLaps = 3;
    fakes.log.clear();
  }
}

TEST_F(StopTest, HardwareOutputsAndTheControlUnitGoBackToIdle) {
  gUsbBox[1].bAlive = true;
  gUsbBox[1].bTrafficLight = true;
  s().iControlUnitKind = 1;
  gControlUnit[1].bCuDialog = true;
  gControlUnit[1].bRaceActive = true;
  gControlUnit[1].bPaused = true;
  s().iBoxType = 4;
  CmdF_Click(0);
  s().bStartPhase = true;  // the unit's lights went out
  TimerZufallAmpel().setInterval(10);
  TimerZufallAmpel().setEnabled(true);
  time->advanceMs(20);
  ASSERT_TRUE(s().bRaceReleased);
  fakes.log.clear();

  // The "2X2" box: for one second its line break is no start key.
  int16_t rtsDuringWait = -1;
  ProgramTimer probe([&] {
    rtsDuringWait = s().iRtsState;
    probe.setEnabled(false);
  });
  probe.setInterval(500);
  const Ticks before = now();
  RennenStopp(true);
  EXPECT_EQ(now() - before, kTicksPerSecond);
  EXPECT_EQ(rtsDuringWait, 2);
  EXPECT_EQ(s().iRtsState, 0);
  EXPECT_TRUE(fakes.log.has("SetUsbGoLamp(false)"));
  EXPECT_TRUE(fakes.log.has("SetRtsEnable(false)"));
  EXPECT_TRUE(fakes.log.has("CUDialog_Visible(true)"));
  EXPECT_FALSE(gControlUnit[1].bRaceActive);
  EXPECT_FALSE(gControlUnit[1].bPaused);
  // Such a track starts from the unit's own light.
  EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
  EXPECT_TRUE(MainModel().CmdF[1].bEnabled);

  // In debug mode the RTS line is left alone.
  s().iBoxType = 0;
  s().bDebug = true;
  CmdF_Click(0);
  fakes.log.clear();
  RennenStopp(true);
  EXPECT_TRUE(fakes.log.calls("SetRtsEnable").isEmpty());
}

TEST_F(StopTest, ATimeRaceShowsItsFullTimeAfterTheStop) {
  s().iRaceType = 1;
  s().dRaceDuration = 300;
  runRace();
  time->advanceSeconds(100);
  ASSERT_GT(s().dRaceElapsed, 100);
  RennenStopp(true);
  EXPECT_EQ(s().dRaceElapsed, 300);
}

// A time race that runs out while the abort question is open ends as decided, and the question
// closes with it: no answer is waited for, nothing is asked again.
TEST_F(StopTest, ATimeRaceEndingUnderTheAbortQuestionClosesIt) {
  setUpRace(2, 1);
  s().iRaceType = 1;
  s().dRaceDuration = 60;
  runRace();
  firstCrossings();
  lap(1, 10);
  fakes.log.clear();
  prompts->onAsk = [this](const PromptRequest&) {
    prompts->onAsk = nullptr;
    time->advanceSeconds(70);  // the race clock runs out
  };
  prompts->answer(vb::Yes);  // a click that would come too late
  CmdF_Click(2);
  EXPECT_EQ(asked(), QStringList{kAbort});
  EXPECT_EQ(prompts->withdrawn(), QStringList{kAbort});
  EXPECT_EQ(prompts->pending(), 1u);
  EXPECT_EQ(fakes.log.count("TabelleListeNeu"), 1);  // kept, as a race that ended by its rules
  expectIdle();
}

TEST_F(StopTest, AfterFinishPowerCutHoldsTheTrackAndRefusesAStart) {
  struct Case {
    const char* name;
    int16_t portMode;
    bool boxAlive;
    QStringList calls;
  };
  const Case cases[] = {
      {"second port",
       3,
       false,
       {"BahnStromSpur1(true)", "BahnStromSpur2(true)", "BahnStromSpur1(false)",
        "BahnStromSpur2(false)"}},
      {"USB box", 10, true, {"UsbAllLanesOff()", "UsbAllLanesOn()"}},
      {"USB box silent", 10, false, {}},
      {"no switching", 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s().tTrackPower.bPowerOffAtFinish = true;
    s().tTrackPower.lFinishPowerOffTime = 60;
    s().iComPort2Mode = c.portMode;
    gUsbBox[1].bAlive = c.boxAlive;
    CmdF_Click(0);
    time->advanceMs(2 * 999);  // a countdown stop cuts the power too
    fakes.log.clear();
    MainModel().lbl0.sCaption.clear();

    // A Start pressed half-way through the cut is refused.
    QString refusal;
    ProgramTimer press([&] {
      press.setEnabled(false);
      CmdF_Click(0);
      refusal = MainModel().lbl0.sCaption;
    });
    press.setInterval(30000);
    const Ticks before = now();
    CmdF_Click(2);
    press.setEnabled(false);
    EXPECT_EQ(TimerAbSchaltungZielTimer().interval(), 60000);
    const QStringList power = fakes.log.calls("BahnStromSpur1") +
                              fakes.log.calls("BahnStromSpur2") +
                              fakes.log.calls("UsbAllLanesOff") + fakes.log.calls("UsbAllLanesOn");
    QStringList inOrder;
    for (const QString& line : fakes.log.lines) {
      if (power.contains(line)) inOrder << line;
    }
    EXPECT_EQ(inOrder, c.calls);
    if (!c.calls.isEmpty()) {
      // The stop waited the whole cut, and the Start pressed meanwhile was refused.
      EXPECT_EQ(now() - before, 60 * kTicksPerSecond);
      EXPECT_EQ(refusal, "Bahnstromabschaltung noch aktiv");
      EXPECT_FALSE(s().tTrackPower.bFinishPowerOffRunning);
    } else {
      EXPECT_TRUE(s().tTrackPower.bFinishPowerOffRunning);
      CmdF_Click(0);
      EXPECT_EQ(MainModel().lbl0.sCaption, "Bahnstromabschaltung noch aktiv");
      EXPECT_FALSE(gRaceArmed);
      time->advanceSeconds(60);
    }
    EXPECT_FALSE(s().tTrackPower.bFinishPowerOffRunning);
    CmdF_Click(0);  // the cut is over: Start works again
    EXPECT_TRUE(gRaceArmed);
    RennenStopp(true);
    time->advanceSeconds(60);
  }
}

// The director's stop holds the clock while the abort question is open (the laps driven
// meanwhile still count): "Ja" ends the race at the stop, "Nein" lets the clock run on the
// race's own time. A group race's run the same.
TEST_F(StopTest, TheClockStandsAtTheStopWhileTheAbortIsAsked) {
  auto clock = [] {
    return Live().iDisplayType == 1 ? MainModel().lblZeitMore : MainModel().lblZeit;
  };
  for (const int16_t mode : {kModeNormal, kModeGroupRace}) {
    for (const int answer : {vb::No, vb::Yes}) {
      SCOPED_TRACE(QStringLiteral("mode %1 answer %2").arg(mode).arg(answer).toStdString());
      s().iRaceMode = mode;
      s().iGroupRunsLeft = 0;
      runRace();
      firstCrossings();
      lap(1, 10);
      time->advanceSeconds(3);
      const double atStop =
          TicksToSeconds(GetExactSeconds() - SecondsToTicks(s().dRaceStartTime));
      QString shownDuring;
      double lane2 = 0;
      int laps2 = 0;
      prompts->clear();
      prompts->onAsk = [&](const PromptRequest& r) {
        if (r.text != kAbort) return;
        lap(2, 16);  // still counts
        lane2 = lane(2).dTotalTime;
        laps2 = lane(2).iLaps;
        time->advanceSeconds(3);
        shownDuring = clock();
      };
      prompts->answer(answer);
      CmdF_Click(2);
      prompts->onAsk = nullptr;
      EXPECT_EQ(shownDuring, FormatSeconds(atStop));
      EXPECT_EQ(laps2, 1);
      if (answer == vb::No) {
        ASSERT_TRUE(s().bRaceReleased);
        time->advanceSeconds(1);
        const double now = TicksToSeconds(GetExactSeconds() - SecondsToTicks(s().dRaceStartTime));
        EXPECT_NEAR(s().dRaceElapsed, now, 0.2) << "running on its own time";
        RennenStopp(true);
      } else {
        ASSERT_FALSE(s().bRaceReleased);
        // Lane 2's lap came after the stop: the clock is not left behind its total.
        EXPECT_EQ(s().dRaceElapsed, std::max(atStop, lane2));
        time->advanceSeconds(2);
        EXPECT_EQ(clock(), FormatSeconds(s().dRaceElapsed));
      }
      time->advanceSeconds(60);
    }
  }
}

// Every run of a group race is printed as it stands after the run, with the earlier runs'
// laps and time, the last run too before the group race is reset; its records lines name the
// group race (lap race 2, time race 3).
TEST_F(StopTest, EachGroupRaceRunIsPrintedWithItsEarlierRuns) {
  setUpRace(2, 1);
  s().bPrintAtRaceEnd = true;
  s().iRaceMode = kModeGroupRace;
  s().iGroupRunsLeft = 0;
  std::vector<std::pair<int, int>> printed;  // lane 1's laps in the run and before it
  fakes.records.onRacePrintOut = [&] { printed.emplace_back(lane(1).iLaps, TotalLaps(lane(1))); };
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    fakes.log.clear();
    runRace();
    firstCrossings();
    lap(1, 10);
    lap(2, 11);
    EXPECT_EQ(fakes.log.count("RacePrintOut"), 1);
    EXPECT_EQ(fakes.log.lines.indexOf("RacePrintOut()"),
              fakes.log.lines.indexOf("TabelleListeNeu()") + 1);
    EXPECT_EQ(fakes.log.calls("AppendRaceLog"),
              (QStringList{"AppendRaceLog(/daten,3_talmeko.lst,1,1,2)",
                           "AppendRaceLog(/daten,3_talmeko.lst,2,2,2)"}));
  }
  EXPECT_EQ(printed, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(s().iGroupRunsLeft, 0) << "the group race is over";
  // A group time race's lines.
  fakes.log.clear();
  s().iRaceType = 1;
  s().dRaceDuration = 30;
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 12);
  time->advanceSeconds(31);
  ASSERT_FALSE(s().bRaceReleased);
  EXPECT_EQ(fakes.log.calls("AppendRaceLog"),
            (QStringList{"AppendRaceLog(/daten,3_talmeko.lst,1,1,3)",
                         "AppendRaceLog(/daten,3_talmeko.lst,2,2,3)"}))
      << fakes.log.calls("AppendRaceLog").join(' ').toStdString();
  s().iRaceType = 0;
}

// A group race counts a run only when a car crossed the line in it: a stop before that (during
// the lamps, before the first lamp, after the release with nobody driving, or a time race run
// out unused) shows no run message, moves nobody and stores nothing, and the next Start drives
// the same run again.
TEST_F(StopTest, GroupRaceCountsARunOnlyWhenACarCrossedTheLine) {
  const QString yes = QStringLiteral("Ja");
  struct Case {
    const char* name;
    std::function<void()> run;  // from the idle group race to the stop
    QStringList questions;      // asked before the run's message
    bool counts;
  };
  const std::vector<Case> cases = {
      {"no race set up", [&] { RennenStopp(true); }, {}, false},
      {"during the lamps",
       [&] {
         CmdF_Click(0);
         time->advanceMs(2 * 999);
         key(vk::kF1 + 2);
       },
       {},
       false},
      {"F1 and F3 within 0.3 s",
       [&] {
         key(vk::kF1);
         time->advanceMs(300);
         key(vk::kF1 + 2);
       },
       {},
       false},
      {"released, nobody crossed",
       [&] {
         runRace();
         prompts->answer(vb::Yes);
         CmdF_Click(2);
       },
       {kAbort},
       false},
      {"released, nobody crossed, a lane without a driver",
       [&] {
         runRace();
         prompts->answer(vb::Yes);
         CmdF_Click(2);
       },
       {kAbort},
       false},
      {"a time race run out, nobody crossed",
       [&] {
         s().iRaceType = 1;
         s().dRaceDuration = 5;
         runRace();
         time->advanceSeconds(6);
       },
       {},
       false},
      {"released, one car crossed",
       [&] {
         runRace();
         cross(2);
         prompts->answer(vb::Yes);
         CmdF_Click(2);
       },
       {kAbort},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpRace(3, 3);
    s().iRaceMode = kModeGroupRace;
    s().iGroupRunsLeft = 0;
    // Such a lane counts as finished, which asks whether to save an aborted race.
    if (QString::fromUtf8(c.name).endsWith("without a driver")) lane(3).sDriverName.clear();
    const QStringList start = {lane(1).sDriverName, lane(2).sDriverName, lane(3).sDriverName};
    auto names = [this] {
      return QStringList{lane(1).sDriverName, lane(2).sDriverName, lane(3).sDriverName};
    };
    prompts->clear();
    fakes.log.clear();
    c.run();
    ASSERT_FALSE(s().bRaceReleased);
    QStringList asked = prompts->texts();
    if (c.counts) {
      ASSERT_EQ(asked.size(), c.questions.size() + 1);
      EXPECT_EQ(prompts->asked().back().kind, PromptKind::MsgBox2);
      EXPECT_EQ(asked.takeLast(), "Bitte, Spuren wechseln!\r\nDurchlauf 1 von 3 ist beendet!");
      EXPECT_EQ(s().iGroupRunsLeft, 2);
      EXPECT_EQ(names(), (QStringList{start[1], start[2], start[0]}));
    } else {
      EXPECT_EQ(s().iGroupRunsLeft, QString::fromUtf8(c.name) == "no race set up" ? 0 : 3);
      EXPECT_EQ(names(), start);
      EXPECT_EQ(fakes.log.count("AppendRaceLog"), 0);
      EXPECT_EQ(fakes.log.count("RangListe"), 0);
    }
    EXPECT_EQ(asked, c.questions);
    expectIdle();
    // Not counted, the next Start drives run 1 again.
    if (!c.counts) {
      CmdF_Click(0);
      EXPECT_EQ(MainModel().CmdF[6].sCaption, "Modus (F8)\r\n1 / 3");
      RennenStopp(true);
    }
    s().iRaceType = 0;
  }
}

// The heat keeps the laps as timed, whatever the screens show of them.
TEST_F(StopTest, AHeatKeepsItsLapsAtFullPrecisionWhateverTheTimeFormat) {
  s().iRaceMode = kModeCompetition;
  s().iRaceLaps = 2;
  s().sTimeFormat = QStringLiteral("###0.0");
  runRace();
  firstCrossings();
  lap(1, 10.2345);
  lap(2, 11.0001);
  lap(3, 12.25);
  lap(1, 9.8765);
  lap(2, 10.0499);
  lap(3, 13.05);  // decided
  EXPECT_EQ(fakes.competition.lapTimes[1], (std::vector<double>{0, 10.2345, 9.8765}));
  EXPECT_EQ(fakes.competition.lapTimes[2], (std::vector<double>{0, 11.0001, 10.0499}));
  EXPECT_EQ(fakes.competition.lapTimes[3], (std::vector<double>{0, 12.25, 13.05}));
  EXPECT_EQ(LapLog().size(), 6u);
  EXPECT_EQ(LapLog()[0].lapTime, 102345);
  EXPECT_EQ(LapLog()[0].crossing - LapLog()[3].crossing, -98765);
  // The next race starts with an empty log.
  s().iRaceMode = 0;
  runRace();
  EXPECT_TRUE(LapLog().empty());
}

TEST_F(StopTest, CompetitionHeatIsStoredWhenKeptAndHandedBackAlways) {
  s().iRaceMode = kModeCompetition;
  s().iRaceLaps = 1;
  fakes.screen.roundTimes = {0, 10};
  runRace();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);
  fakes.log.clear();
  lap(3, 12);  // decided
  EXPECT_EQ(fakes.log.calls("StoreHeatLane"),
            (QStringList{"StoreHeatLane(1,10,1,1,10,2)", "StoreHeatLane(2,11,1,2,11,2)",
                         "StoreHeatLane(3,12,1,3,12,2)"}));
  EXPECT_EQ(fakes.log.count("RoundTimes"), 0) << "the laps come from the engine's lap log";
  EXPECT_EQ(fakes.competition.lapTimes[2], (std::vector<double>{0, 11}));
  EXPECT_EQ(fakes.competition.status, -1);
  EXPECT_EQ(fakes.log.count("RaceOver"), 1);
  EXPECT_LT(fakes.log.lines.indexOf("SetCurrentHeatStatus(-1)"),
            fakes.log.lines.indexOf("RaceOver()"));
  EXPECT_EQ(fakes.log.count("RangListe"), 0);  // the competition keeps its own results
  for (int b : {1, 3, 4, 5}) EXPECT_FALSE(MainModel().CmdF[b].bEnabled) << b;
  EXPECT_TRUE(MainModel().CmdF[0].bEnabled);

  // An aborted heat is handed back unstored.
  fakes.competition.status = 0;
  runRace();
  fakes.log.clear();
  RennenStopp(true);
  EXPECT_EQ(fakes.log.count("StoreHeatLane") + fakes.log.count("SetCurrentHeatStatus"), 0);
  EXPECT_EQ(fakes.log.count("RaceOver"), 1);
}

// A race aborted and not kept (not saved, nothing to save, or aborted without questions), or
// taken up and not kept, leaves the track record and its holder as they were before it; a race
// kept keeps what it set, and so does one that goes on.
TEST_F(StopTest, OnlyARaceThrownAwayGivesTheTrackRecordBack) {
  enum How {
    AbortSaveYes,
    AbortSaveNo,
    AbortNothingFinished,
    NoQuestionAbort,
    Decided,
    AbortRefused,
    TakenUpStopKept,
    TakenUpStopThrownAway,
    TakenUpStopDrivenOn,
    TakenUpDecidedKept,
    TakenUpDecidedThrownAway,
    ResetThenThrownAway
  };
  const struct {
    How how;
    const char* name;
    double record;  // 5: the record before the race stands
    const char* holder;
    bool raceGoesOn;
  } cases[] = {
      {AbortSaveYes, "abort, saved", 3, "Anna", false},
      {AbortSaveNo, "abort, not saved", 5, "Zora", false},
      {AbortNothingFinished, "abort, nothing to save", 5, "Zora", false},
      {NoQuestionAbort, "abort without questions", 5, "Zora", false},
      {Decided, "race decided", 3, "Anna", false},
      {AbortRefused, "abort answered No", 3, "Anna", true},
      {TakenUpStopKept, "taken up, stopped, kept", 3, "Anna", false},
      {TakenUpStopThrownAway, "taken up, stopped, thrown away", 5, "Zora", false},
      {TakenUpStopDrivenOn, "taken up, stop cancelled", 5, "Zora", true},
      {TakenUpDecidedKept, "taken up, decided, kept", 3, "Anna", false},
      {TakenUpDecidedThrownAway, "taken up, decided, thrown away", 5, "Zora", false},
      {ResetThenThrownAway, "reset by hand, then thrown away", 1E+23, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setUpRace(3, 3);
    s().dNoRecord = 1E+23;
    s().dTrackRecord = 5;
    s().sTrackRecordHolder = QStringLiteral("Zora");
    const bool takenUp = c.how >= TakenUpStopKept && c.how <= TakenUpDecidedThrownAway;
    if (c.how != AbortNothingFinished) lane(3).sDriverName.clear();  // finished from Start on
    runRace();
    gRaceTakenUpByItself = takenUp;
    firstCrossings();
    if (c.how == ResetThenThrownAway) {
      lap(1, 3);
      TrackRecordReset();
      lap(1, 4);  // the record after the reset
      ASSERT_EQ(s().dTrackRecord, 4);
    } else {
      lap(1, 3);  // 3 s beats the record of 5 s
      lap(2, 6);
    }
    if (!takenUp && c.how != ResetThenThrownAway) {
      ASSERT_EQ(s().dTrackRecord, 3);
    }
    prompts->clear();
    switch (c.how) {
      case AbortSaveYes:
        prompts->answer(vb::Yes);
        prompts->answer(vb::Yes);
        break;
      case AbortSaveNo:
      case ResetThenThrownAway:
        prompts->answer(vb::Yes);
        prompts->answer(vb::No);
        break;
      case AbortNothingFinished: prompts->answer(vb::Yes); break;
      case AbortRefused: prompts->answer(vb::No); break;
      case TakenUpStopKept: prompts->answer(vb::Yes); break;
      case TakenUpStopThrownAway: prompts->answer(vb::No); break;
      case TakenUpStopDrivenOn: prompts->answer(vb::Cancel); break;
      case TakenUpDecidedKept: prompts->answer(vb::Yes); break;
      case TakenUpDecidedThrownAway: prompts->answer(vb::No); break;
      default: break;
    }
    if (c.how == NoQuestionAbort) {
      RennenStopp(true);
    } else if (c.how == Decided || c.how == TakenUpDecidedKept ||
               c.how == TakenUpDecidedThrownAway) {
      lap(1, 6);
      lap(2, 6);
      lap(1, 6);
      lap(2, 6);  // both drivers have finished: the race ends by itself
    } else {
      CmdF_Click(2);
    }
    EXPECT_EQ(s().bRaceReleased, c.raceGoesOn);
    EXPECT_EQ(s().dTrackRecord, c.record);
    EXPECT_EQ(s().sTrackRecordHolder, QString::fromUtf8(c.holder));
    // No message goes on announcing a record that was given back.
    const LabelState& label = MainModel().lbl0;
    if (c.record == 5) {
      EXPECT_FALSE(label.bVisible && label.sCaption.startsWith("STRECKENREKORD"))
          << label.sCaption.toStdString();
    }
    if (c.raceGoesOn) RennenStopp(true);
  }
}

// Stop on a race taken up without a start light costs one question, which says both whether
// the race ends and whether it counts; Return keeps it. At its end by itself the question is
// the same, without going on.
TEST_F(StopTest, ARaceTakenUpWithoutAStartLightIsLeftWithOneQuestionThatKeepsItOnReturn) {
  const QString takenUp = QStringLiteral(
      "Dieses Rennen wurde ohne Startampel aus den Runden der Control Unit übernommen "
      "(vielleicht freies Fahren).\r\nSoll es gewertet und gespeichert werden?");
  const struct {
    int answer;
    bool everyLaneDriven;  // no lane finished
    bool ended, kept;
  } cases[] = {{vb::Yes, false, true, true},
               {vb::No, false, true, false},
               {vb::Cancel, false, false, false},
               {vb::Yes, true, true, true},
               {vb::No, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answer << (c.everyLaneDriven ? " every lane driven" : ""));
    setUpRace(3, 3);
    if (!c.everyLaneDriven) lane(3).sDriverName.clear();
    runRace();
    gRaceTakenUpByItself = true;
    firstCrossings();
    lap(1, 10);
    fakes.log.clear();
    prompts->clear();
    prompts->answer(c.answer);
    key(114);  // F3
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].text,
              takenUp + QStringLiteral("\r\n\r\n(Abbrechen: das Rennen läuft weiter)"));
    EXPECT_EQ(prompts->asked()[0].style, vb::YesNoCancel | vb::Question);  // Return: "Ja"
    EXPECT_EQ(s().bRaceReleased, !c.ended);
    EXPECT_EQ(fakes.log.count("AppendRaceLog"), c.kept ? (c.everyLaneDriven ? 3 : 2) : 0);
    if (c.ended && !c.kept) {
      EXPECT_EQ(MainModel().lbl0.sCaption, "Rennen nicht gewertet");
    }
    if (!c.ended) {
      lap(1, 10);  // the race goes on
      EXPECT_EQ(lane(1).iLaps, 2);
      RennenStopp(true);
    }
  }

  // Decided by itself: the question without the way on, "Ja" on Return.
  setUpRace(2, 1);
  runRace();
  gRaceTakenUpByItself = true;
  firstCrossings();
  prompts->clear();
  prompts->answer(vb::Yes);
  lap(1, 10);
  lap(2, 10);
  ASSERT_FALSE(s().bRaceReleased);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, takenUp);
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question);
}

}  // namespace

// After an aborted race a new session (another mode) or another driver on a lane starts from
// empty cells: no laps, times, places or lap log of the race before, in every panel.
TEST_F(StopTest, ANewSessionOrANewDriverStartsFromEmptyCells) {
  const auto abortedRace = [this] {
    s().iRaceMode = kModeNormal;
    runRace();
    firstCrossings();
    lap(1, 10);
    lap(2, 11);
    RennenStopp(true);
    ASSERT_EQ(lane(1).iLaps, 1);
    ASSERT_FALSE(LapLog().empty());
    lane(1).dTankPercent = 0;  // run dry in that race
  };
  const auto expectEmpty = [this] {
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(lane(i).iLaps, 0) << i;
      EXPECT_EQ(lane(i).dTotalTime, 0) << i;
      EXPECT_EQ(lane(i).iPlace, 0) << i;
      EXPECT_EQ(lane(i).dTankPercent, 100) << i;
    }
    EXPECT_TRUE(LapLog().empty());
    EXPECT_TRUE(fakes.log.has("GAPAnzeigen()"));
    EXPECT_TRUE(fakes.log.has("IntGridMorePlayer()"));
  };

  abortedRace();
  fakes.log.clear();
  fakes.screen.onModeWindow = [this] {
    prompts->answer(vb::Yes);
    ModeWindowValues v = ModeWindowLoad();
    v.iMode = kModeTraining;
    ModeWindowOk(v);
  };
  CmdF_Click(6);
  EXPECT_EQ(s().iRaceMode, kModeTraining);
  expectEmpty();
  fakes.screen.onModeWindow = nullptr;
  TraninigModusOFF();

  abortedRace();
  fakes.log.clear();
  SetDriverName(2, QStringLiteral("Neu"), 0, 0);
  EXPECT_EQ(lane(2).sDriverName, "Neu");
  expectEmpty();
  // The same driver again changes nothing of a race shown.
  abortedRace();
  SetDriverName(1, lane(1).sDriverName, 0, 0);
  EXPECT_EQ(lane(1).iLaps, 1);
}
