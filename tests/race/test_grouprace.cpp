#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/hardware.h"
#include "core/msgbox2.h"
#include "core/prompt.h"
#include "race/buttons.h"
#include "race/grouprace.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/roster.h"
#include "race/state.h"
#include "tests/race/racetest.h"

namespace {

class GroupRaceTest : public RaceTest {
 protected:
  QStringList names(int lanes) {
    QStringList out;
    for (int i = 1; i <= lanes; ++i) out << lane(i).sDriverName;
    return out;
  }
  void setNames(const QStringList& list) {
    for (int i = 0; i < list.size(); ++i) lane(i + 1).sDriverName = list[i];
  }

  // Start, then the countdown runs until the release (one second after the fifth lamp).
  void startRun() {
    CmdF_Click(0);
    for (int ms = 0; ms < 20000 && !s().bRaceReleased; ++ms) time->advanceMs(1);
    ASSERT_TRUE(s().bRaceReleased);
  }
  // Every active lane crosses once, then drives its laps: lap 1 on lane k takes 20 + k s from
  // the release, every further lap 20 s.
  void driveRun() {
    for (int i = 1; i <= LaneCount(); ++i) cross(i);
    const Ticks from = lane(1).dLapStart;
    for (int lap = 1; lap <= s().iRaceLaps; ++lap) {
      for (int i = 1; i <= LaneCount(); ++i) {
        if (lane(i).bInactive) continue;
        const Ticks due = from + SecondsToTicks(lap * 20.0 + i);
        ASSERT_GE(due, now());
        time->advance(due - now());
        cross(i);
      }
    }
  }
  // The group race's part of the stop, after a counted run (the stop itself runs it too).
  void afterRun() { GruppenRennenNachLauf(false); }

  const PromptRequest& lastMessage() { return prompts->asked().back(); }
};

TEST_F(GroupRaceTest, RotationMovesEveryDriverDownOneActiveLane) {
  struct Case {
    const char* name;
    int lanes;
    std::vector<int> inactive;
    QStringList before, after;
  };
  const Case cases[] = {
      {"four active lanes", 4, {}, {"A", "B", "C", "D"}, {"B", "C", "D", "A"}},
      {"lane 2 inactive", 4, {2}, {"A", "x", "C", "D"}, {"C", "x", "D", "A"}},
      {"two lanes", 2, {}, {"A", "B"}, {"B", "A"}},
      {"lanes 1 and 4 inactive", 4, {1, 4}, {"w", "B", "C", "z"}, {"w", "C", "B", "z"}},
      {"a single active lane", 3, {1, 3}, {"w", "B", "z"}, {"w", "B", "z"}},
      {"no active lane", 2, {1, 2}, {"w", "z"}, {"w", "z"}},
      {"lanes above the lane count stay", 3, {}, {"A", "B", "C", "D"}, {"B", "C", "A", "D"}},
  };
  for (const Case& c : cases) {
    for (bool withTimes : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1, with times %2").arg(c.name).arg(withTimes).toStdString());
      for (int i = 1; i <= kMaxLanes; ++i) lane(i).bInactive = false;
      s().iLaneCount = static_cast<int16_t>(c.lanes);
      for (int i : c.inactive) lane(i).bInactive = true;
      setNames(c.before);
      EXPECT_FALSE(SpurWechsel(withTimes));
      EXPECT_EQ(names(static_cast<int>(c.before.size())), c.after);
      for (int i : c.inactive) EXPECT_TRUE(lane(i).bInactive) << i;
    }
  }
}

TEST_F(GroupRaceTest, WithTimesTheWholeRecordMovesWithoutOnlyNameAndPicture) {
  s().iLaneCount = 3;
  lane(2).bInactive = true;
  for (int i = 1; i <= 3; ++i) {
    LaneRecord& l = lane(i);
    l.sDriverName = QStringLiteral("Fahrer %1").arg(i);
    l.sDriverPicture = QStringLiteral("f%1.jpg").arg(i);
    l.lDriverIdNum = 10 + i;
    l.sCarName = QStringLiteral("Auto %1").arg(i);
    l.lBackColor = 100 + i;
    l.lForeColor = 200 + i;
    l.iLaps = static_cast<int16_t>(i);
    l.dTotalTime = 30.5 * i;
    l.dBestLap = 9 + i;
    l.dLapSpeed = 50 + i;
    l.dLapStart = 7000 + i;
  }
  const LaneRecord lane2 = lane(2);

  SpurWechsel(false);
  EXPECT_EQ(lane(1).sDriverName, "Fahrer 3");
  EXPECT_EQ(lane(1).sDriverPicture, "f3.jpg");
  EXPECT_EQ(lane(3).sDriverName, "Fahrer 1");
  EXPECT_EQ(lane(3).sDriverPicture, "f1.jpg");
  EXPECT_EQ(lane(1).lDriverIdNum, 11);  // the register row stays with the lane
  EXPECT_EQ(lane(1).sCarName, "Auto 1");
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(lane(1).lBackColor, 101);
  EXPECT_EQ(fakes.log.lines, QStringList{"initPlayer()"});

  setNames({"Fahrer 1", "Fahrer 2", "Fahrer 3"});
  lane(1).sDriverPicture = "f1.jpg";
  lane(3).sDriverPicture = "f3.jpg";
  fakes.log.clear();
  SpurWechsel(true);
  EXPECT_EQ(lane(1).sDriverName, "Fahrer 3");
  EXPECT_EQ(lane(1).lDriverIdNum, 13);
  EXPECT_EQ(lane(1).sCarName, "Auto 3");
  EXPECT_EQ(lane(1).lBackColor, 103);
  EXPECT_EQ(lane(1).lForeColor, 203);
  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_EQ(lane(1).dTotalTime, 91.5);
  EXPECT_EQ(lane(1).dBestLap, 12);
  EXPECT_EQ(lane(1).dLapStart, 7003);  // a running lap goes on on the new lane
  EXPECT_EQ(lane(3).sDriverName, "Fahrer 1");
  EXPECT_EQ(lane(3).iLaps, 1);
  EXPECT_EQ(lane(3).dTotalTime, 30.5);
  EXPECT_EQ(lane(2).sDriverName, lane2.sDriverName);
  EXPECT_EQ(lane(2).dTotalTime, lane2.dTotalTime);
  EXPECT_EQ(fakes.log.lines, (QStringList{"initPlayer()", "InGrid(1,3,0,12,91.5,53,true)",
                                          "InGrid(2,2,0,11,61,52,true)",
                                          "InGrid(3,1,0,10,30.5,51,true)", "GAPAnzeigen()"}));
}

// The place badges a run ended with go with their drivers, on either screen; a rotation of
// names only leaves them with the lanes, as it leaves the laps.
TEST_F(GroupRaceTest, PlaceBadgesMoveWithTheirDrivers) {
  s().iLaneCount = 3;
  setNames({"Anna", "Ben", "Cleo"});
  MainWindowModel& m = MainModel();
  for (int i = 1; i <= 3; ++i) {
    m.picDriver[static_cast<size_t>(i)] = {static_cast<int16_t>(4 + i), true};
    m.PicPlatz[static_cast<size_t>(i)] = {static_cast<int16_t>(7 + i), i != 2};
  }
  SpurWechsel(false);
  EXPECT_EQ(m.picDriver[1].iPicture, 5);
  EXPECT_EQ(m.PicPlatz[1].iPicture, 8);

  SpurWechsel(true);  // each lane takes the next lane's record, lane 3 takes lane 1's
  ASSERT_EQ(lane(1).sDriverName, "Cleo");
  EXPECT_EQ(m.picDriver[1].iPicture, 6);
  EXPECT_EQ(m.picDriver[2].iPicture, 7);
  EXPECT_EQ(m.picDriver[3].iPicture, 5);
  EXPECT_EQ(m.PicPlatz[1].iPicture, 9);
  EXPECT_FALSE(m.PicPlatz[1].bVisible) << "lane 2's hidden badge went to lane 1";
  EXPECT_EQ(m.PicPlatz[2].iPicture, 10);
  EXPECT_TRUE(m.PicPlatz[2].bVisible);
  EXPECT_EQ(m.PicPlatz[3].iPicture, 8);
}

TEST_F(GroupRaceTest, RotationEndsEveryLanesPowerCutAndPulsing) {
  s().iLaneCount = 3;
  s().iComPort2Mode = 3;
  s().tTrackPower.aLanePowerCut[1] = true;
  s().tTrackPower.aLanePowerCut[3] = true;
  s().tTrackPower.bPausePowerOff = true;
  SpurWechsel(false);
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(s().tTrackPower.aLanePowerCut[i]) << i;
  EXPECT_FALSE(s().tTrackPower.bPausePowerOff);
  EXPECT_EQ(fakes.log.calls("InitTimerBahnStrom"),
            (QStringList{"InitTimerBahnStrom(1,false,0)", "InitTimerBahnStrom(2,false,0)",
                         "InitTimerBahnStrom(3,false,0)"}));
}

TEST_F(GroupRaceTest, ThreeLanesRunThreeRunsAndEveryDriverDrivesEveryLane) {
  setUpRace(3, 2);
  s().iRaceMode = kModeGroupRace;
  const QStringList expectedNames[] = {
      {"Anna", "Ben", "Cleo"}, {"Ben", "Cleo", "Anna"}, {"Cleo", "Anna", "Ben"}};
  QMap<QString, double> totals;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    fakes.screen.inGrid.clear();
    const std::array<double, 4> carried{0, lane(1).dTotalTime, lane(2).dTotalTime,
                                        lane(3).dTotalTime};
    startRun();
    EXPECT_EQ(s().iGroupRunsLeft, 4 - run);
    EXPECT_EQ(MainModel().CmdF[6].sCaption, QStringLiteral("Modus (F8)\r\n%1 / 3").arg(run));
    ASSERT_GE(fakes.screen.inGrid.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
      const auto& call = fakes.screen.inGrid[static_cast<size_t>(i - 1)];
      EXPECT_EQ(call.lane, i);
      EXPECT_EQ(call.total, carried[static_cast<size_t>(i)]);
      EXPECT_EQ(lane(i).dTotalTime, carried[static_cast<size_t>(i)]);
      EXPECT_TRUE(call.redrawOnly);
    }
    EXPECT_EQ(names(3), expectedNames[run - 1]);

    // The stop tells the drivers before it rotates the lanes (or resets the group race).
    prompts->clear();
    std::array<double, 4> atMessage{};
    QStringList namesAtMessage;
    prompts->onAsk = [&](const PromptRequest&) {
      for (int i = 1; i <= 3; ++i) atMessage[static_cast<size_t>(i)] = lane(i).dTotalTime;
      namesAtMessage = names(3);
    };
    driveRun();
    prompts->onAsk = nullptr;
    EXPECT_FALSE(s().bRaceReleased);  // the race ended and stopped itself
    ASSERT_EQ(namesAtMessage, expectedNames[run - 1]);
    for (int i = 1; i <= 3; ++i) {
      const QString& driver = namesAtMessage[i - 1];
      totals[driver] += 2 * 20.0 + i;  // lap 1 from the release, lap 2 20 s
      EXPECT_NEAR(atMessage[static_cast<size_t>(i)], totals[driver], 1e-9) << i;
    }
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(lastMessage().kind, PromptKind::MsgBox2);
    EXPECT_EQ(lastMessage().style, 0);
    EXPECT_EQ(lastMessage().title, "Talmeko");
    if (run < 3) {
      EXPECT_EQ(
          lastMessage().text,
          QStringLiteral("Bitte, Spuren wechseln!\r\nDurchlauf %1 von 3 ist beendet!").arg(run));
      EXPECT_EQ(s().iGroupRunsLeft, 3 - run);
    }
  }
  EXPECT_EQ(lastMessage().text, "Das Gruppenrennen ist fertig!");
  EXPECT_EQ(s().iGroupRunsLeft, 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(lane(i).dTotalTime, 0) << i;
    EXPECT_EQ(lane(i).iLaps, 0) << i;
  }
  // Every driver drove lanes 1, 2 and 3: (20+20+1) + (20+20+2) + (20+20+3).
  for (const char* driver : {"Anna", "Ben", "Cleo"}) EXPECT_EQ(totals[driver], 126) << driver;

  // The next Start begins a new group race.
  startRun();
  EXPECT_EQ(s().iGroupRunsLeft, 3);
  EXPECT_EQ(MainModel().CmdF[6].sCaption, "Modus (F8)\r\n1 / 3");
}

// A lap race counts its laps afresh in every run while the total runs over the runs: the laps
// of the earlier runs count with it, so every speed comes from the laps of the time it divides.
TEST_F(GroupRaceTest, TheTotalsLapsCoverEveryRunDriven) {
  setUpRace(2, 3);
  s().iRaceMode = kModeGroupRace;
  std::vector<int> laps;
  std::vector<double> totals;
  prompts->onAsk = [&](const PromptRequest&) {
    laps.push_back(TotalLaps(lane(1)));
    totals.push_back(lane(1).dTotalTime);
  };
  for (int run = 1; run <= 2; ++run) {
    startRun();
    EXPECT_EQ(lane(1).iLaps, 0);
    driveRun();
  }
  prompts->onAsk = nullptr;
  // Lane 1 drove 3 laps per run: Anna first, Ben second.
  EXPECT_EQ(laps, (std::vector<int>{3, 6}));
  ASSERT_EQ(totals.size(), 2u);
  EXPECT_NEAR(totals[1], (3 * 20.0 + 2) + (3 * 20.0 + 1), 1e-9);
  // The group race over, a new one starts from nothing.
  EXPECT_EQ(TotalLaps(lane(1)), 0);
}

// A group lap race is ranked by what all its runs drove: the laps of every run, then the total
// of every run, as its table shows them; its best lap is the best of every run. Run 1 Anna 3
// laps, Ben 2; run 2 (rotated) Ben 3, Anna 2: both 5 laps, Anna the smaller total.
TEST_F(GroupRaceTest, PlacesAndBestLapsFollowEveryRunDriven) {
  setUpRace(2, 3);
  s().iRaceMode = kModeGroupRace;
  s().bEndAtFirstFinish = true;
  struct Seen {
    QString name;
    int16_t place;
    int laps;
    double total;
    double best;
  };
  std::vector<std::vector<Seen>> atMessage;
  prompts->onAsk = [&](const PromptRequest&) {
    std::vector<Seen> run;
    for (int i = 1; i <= 2; ++i)
      run.push_back({lane(i).sDriverName, lane(i).iPlace, TotalLaps(lane(i)),
                     ShownTotal(i), BestLapOfRuns(lane(i))});
    atMessage.push_back(run);
    // The run's message stands open for minutes: that time is nobody's lap.
    time->advanceSeconds(200);
  };
  startRun();
  firstCrossings();
  lap(1, 3.4);
  lap(2, 4.2);
  lap(1, 3.5);
  lap(2, 4.25);
  lap(1, 3.579);  // Anna 10,479 in 3 laps, Ben 8,450 in 2: the run ends
  ASSERT_FALSE(s().bRaceReleased);
  ASSERT_EQ(names(2), (QStringList{"Ben", "Anna"}));
  fakes.log.clear();
  time->advanceSeconds(60);
  startRun();
  firstCrossings();
  lap(2, 3.5);
  lap(1, 4.0);
  lap(1, 4.0);
  lap(2, 6.0);
  lap(1, 4.0);  // Ben finishes first: 8,450 + 12 = 20,450; Anna 10,479 + 9,5 = 19,979
  prompts->onAsk = nullptr;
  ASSERT_EQ(atMessage.size(), 2u);
  const std::vector<Seen>& end = atMessage[1];
  EXPECT_EQ(end[0].name, "Ben");
  EXPECT_EQ(end[0].laps, 5);
  EXPECT_NEAR(end[0].total, 20.45, 1e-9);
  EXPECT_EQ(end[0].place, 2);
  EXPECT_NEAR(end[0].best, 4.0, 1e-9);
  EXPECT_EQ(end[1].name, "Anna");
  EXPECT_EQ(end[1].laps, 5);
  EXPECT_NEAR(end[1].total, 19.979, 1e-9);
  EXPECT_EQ(end[1].place, 1);
  EXPECT_NEAR(end[1].best, 3.4, 1e-9) << "the best of run 1, not run 2's 3,5";
  // The ranking and the records lines get the same places and best laps.
  EXPECT_EQ(fakes.log.calls("RangListe"),
            (QStringList{"RangListe(Ben,2,4)", "RangListe(Anna,1,3.4)"}));
  const QStringList lines = fakes.log.calls("AppendRaceLog");
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].section(',', 2, 3), "1,2");  // lane, place
  EXPECT_EQ(lines[1].section(',', 2, 3), "2,1");
  // A new group race starts with no best lap of the last one.
  startRun();
  EXPECT_EQ(BestLapOfRuns(lane(1)), kNoLaneBestLap);
}

// The stop's message is not modal: Start (the key, the button, a box's start key) waits until
// it is answered, so no run starts under it and no rotation happens inside a run.
TEST_F(GroupRaceTest, StartWaitsForTheRunsMessage) {
  setUpRace(3, 1);
  s().iRaceMode = kModeGroupRace;
  const QStringList expectedNames[] = {
      {"Anna", "Ben", "Cleo"}, {"Ben", "Cleo", "Anna"}, {"Cleo", "Anna", "Ben"}};
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    startRun();
    EXPECT_EQ(names(3), expectedNames[run - 1]);
    bool startShownEnabled = true;
    prompts->onAsk = [&](const PromptRequest&) {
      startShownEnabled = MainModel().CmdF[0].bEnabled;
      int16_t f1 = vk::kF1;
      Form_KeyDown(f1, 0);
      CmdF_Click(0);
      EXPECT_FALSE(gRaceArmed);
      EXPECT_FALSE(MainModel().ampel.bVisible);
    };
    driveRun();
    prompts->onAsk = nullptr;
    EXPECT_FALSE(startShownEnabled);
    EXPECT_FALSE(gRaceArmed);
    EXPECT_FALSE(s().bStartPhase);
    EXPECT_TRUE(MainModel().CmdF[0].bEnabled);  // back once the message is answered
    EXPECT_EQ(s().iGroupRunsLeft, run < 3 ? 3 - run : 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(lane(i).iLaps, run < 3 ? 1 : 0) << i;
  }
}

TEST_F(GroupRaceTest, AnInactiveLaneKeepsItsDriverAndTheRunsStillNumberTheLanes) {
  setUpRace(4, 1);
  s().iRaceMode = kModeGroupRace;
  lane(2).bInactive = true;
  lane(2).sDriverName = "x";
  const QStringList expectedNames[] = {{"Anna", "x", "Cleo", "Dirk"},
                                       {"Cleo", "x", "Dirk", "Anna"},
                                       {"Dirk", "x", "Anna", "Cleo"},
                                       {"Anna", "x", "Cleo", "Dirk"}};
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE(run);
    startRun();
    EXPECT_EQ(MainModel().CmdF[6].sCaption, QStringLiteral("Modus (F8)\r\n%1 / 4").arg(run));
    EXPECT_EQ(names(4), expectedNames[run - 1]);
    EXPECT_TRUE(lane(2).bFinished);
    driveRun();
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_EQ(lane(2).iLaps, 0);
    EXPECT_EQ(
        lastMessage().text,
        run < 4
            ? QStringLiteral("Bitte, Spuren wechseln!\r\nDurchlauf %1 von 4 ist beendet!").arg(run)
            : QStringLiteral("Das Gruppenrennen ist fertig!"));
  }
  EXPECT_EQ(prompts->asked().size(), 4u);
  EXPECT_EQ(s().iGroupRunsLeft, 0);
}

TEST_F(GroupRaceTest, CarsChangeWhenTheLapSourceTellsCarsApart) {
  const struct {
    int16_t sensorMode, usbMode;
    const char* request;
  } cases[] = {{0, 0, "Bitte, Spuren wechseln!"}, {1, 0, "Bitte, Autos wechseln!"},
               {5, 0, "Bitte, Autos wechseln!"},  {0, 1, "Bitte, Autos wechseln!"},
               {0, 3, "Bitte, Autos wechseln!"},  {0, 4, "Bitte, Spuren wechseln!"}};
  setUpRace(2);
  s().iRaceMode = kModeGroupRace;
  for (const auto& c : cases) {
    s().iSensorMode = c.sensorMode;
    gUsbBox[1].iMode = c.usbMode;
    s().iGroupRunsLeft = 2;
    afterRun();
    EXPECT_EQ(lastMessage().text,
              QString::fromUtf8(c.request) + "\r\nDurchlauf 1 von 2 ist beendet!")
        << c.sensorMode << " " << c.usbMode;
  }
}

TEST_F(GroupRaceTest, OnlyACountedRunOfAGroupRaceMovesOn) {
  setUpRace(3);
  s().iRaceMode = kModeGroupRace;
  s().iGroupRunsLeft = 3;
  GruppenRennenNachLauf(true);  // stopped during the countdown
  for (int16_t mode : {kModeNormal, kModeTraining, kModeQualifying, kModeCompetition}) {
    s().iRaceMode = mode;
    GruppenRennenNachLauf(false);
  }
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(s().iGroupRunsLeft, 3);
  EXPECT_EQ(names(3), (QStringList{"Anna", "Ben", "Cleo"}));
  EXPECT_TRUE(fakes.log.lines.isEmpty());

  // Through the buttons: a stop during the lamps counts no run and moves nobody.
  s().iRaceMode = kModeGroupRace;
  s().iGroupRunsLeft = 0;
  CmdF_Click(0);
  time->advanceSeconds(2.5);
  ASSERT_TRUE(s().bStartPhase);
  CmdF_Click(2);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(s().iGroupRunsLeft, 3);
  EXPECT_EQ(names(3), (QStringList{"Anna", "Ben", "Cleo"}));
  CmdF_Click(0);
  EXPECT_EQ(MainModel().CmdF[6].sCaption, "Modus (F8)\r\n1 / 3");
}

TEST_F(GroupRaceTest, ResetEndsTheGroupRaceAndTheModeButtonAsksFirst) {
  setUpRace(3);
  lane(4).dTotalTime = 5;
  for (int i = 1; i <= 3; ++i) {
    lane(i).dTotalTime = 40;
    lane(i).iLaps = 4;
  }
  MainModel().CmdF[0].bEnabled = false;
  MainModel().CmdF[2].bEnabled = true;
  s().iGroupRunsLeft = 2;

  // Not asked outside the group race.
  GruppenRennenResetFrage();
  EXPECT_TRUE(prompts->asked().empty());

  s().iRaceMode = kModeGroupRace;
  prompts->answer(vb::No);
  GruppenRennenResetFrage();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(lastMessage().kind, PromptKind::MsgBox);
  EXPECT_EQ(lastMessage().text, QStringLiteral(" Gruppenrennen zurücksetzten ?"));
  EXPECT_EQ(lastMessage().style, vb::YesNo | vb::Question | vb::DefaultButton2) << "Return: Nein";
  EXPECT_EQ(s().iGroupRunsLeft, 2);
  EXPECT_EQ(lane(1).iLaps, 4);

  prompts->answer(vb::Yes);
  GruppenRennenResetFrage();
  EXPECT_EQ(s().iGroupRunsLeft, 0);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(lane(i).dTotalTime, 0);
    EXPECT_EQ(lane(i).iLaps, 0);
  }
  EXPECT_EQ(lane(4).dTotalTime, 5);
  for (int b : {0, 1, 3, 4, 5, 6}) EXPECT_TRUE(MainModel().CmdF[b].bEnabled) << b;
  EXPECT_FALSE(MainModel().CmdF[2].bEnabled);

  // No runs left: nothing to ask.
  GruppenRennenResetFrage();
  EXPECT_EQ(prompts->asked().size(), 2u);
}

}  // namespace

namespace {

class GroupRaceAfterRaceTest : public GroupRaceTest {
 protected:
  // What the mode window does when another mode is chosen there.
  void ChangeModeTo(int16_t mode) {
    const int16_t from = s().iRaceMode;
    if (from == kModeTraining) TraninigModusOFF();
    if (mode == kModeTraining) TraninigModusOn();
    s().iRaceMode = mode;
  }
  // Stop by hand: yes to the abort, no to keeping the results where that is asked.
  void abortRun() {
    prompts->answer(vb::Yes);
    prompts->answer(vb::No);
    CmdF_Click(2);
    prompts->clear();
  }
};

// The totals of a race driven before (or aborted) belong to that race: the first run of a new
// group race starts every lane at 0, the later runs add up.
TEST_F(GroupRaceAfterRaceTest, TheFirstRunStartsFromZeroAndTheLaterRunsAddUp) {
  for (int16_t raceType : {int16_t{0}, int16_t{1}}) {
    SCOPED_TRACE(raceType);
    setUpRace(2, 2);
    s().iRaceType = raceType;
    s().dRaceDuration = 600;
    s().iRaceMode = kModeNormal;
    s().iGroupRunsLeft = 0;
    startRun();
    driveRun();  // a lap race ends by itself; a time race is still running
    if (s().bRaceReleased) abortRun();
    ASSERT_FALSE(s().bRaceReleased);
    ASSERT_GT(lane(1).dTotalTime, 0);
    ASSERT_GT(lane(1).iLaps, 0);

    s().iRaceMode = kModeGroupRace;
    fakes.screen.inGrid.clear();
    startRun();
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(lane(i).dTotalTime, 0) << i;
      EXPECT_EQ(lane(i).iLaps, 0) << i;
      ASSERT_GE(fakes.screen.inGrid.size(), 2u);
      EXPECT_EQ(fakes.screen.inGrid[static_cast<size_t>(i - 1)].total, 0) << i;
    }
    driveRun();
    if (s().bRaceReleased) abortRun();
    // Run 1 of 2 over: Anna (lane 1) drove 20+20+1 s in a lap race.
    ASSERT_EQ(s().iGroupRunsLeft, 1);
    const double annaRun1 = lane(2).dTotalTime;  // rotated onto lane 2
    const int16_t annaLaps1 = lane(2).iLaps;
    EXPECT_EQ(lane(2).sDriverName, "Anna");
    EXPECT_NEAR(annaRun1, 2 * 20.0 + 1, 1e-9);
    startRun();
    // The second run keeps what the first one drove.
    EXPECT_EQ(lane(2).dTotalTime, annaRun1);
    EXPECT_EQ(lane(2).iLaps, raceType == 0 ? 0 : annaLaps1);
    cross(1);  // driven, so the abort ends the last run
    abortRun();
    EXPECT_EQ(s().iGroupRunsLeft, 0);
  }
}

// A run that the control unit's start light starts while " Gruppenrennen zurücksetzten ?" is
// open is not wiped by "Ja": its own abort question comes first; kept, it runs on with its
// laps and the group race keeps its runs; aborted, the group race is reset.
TEST_F(GroupRaceAfterRaceTest, AResetAskedWhileARunStartsStopsItFirst) {
  setUpRace(2, 3);
  s().iRaceMode = kModeGroupRace;
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort);
    s().iGroupRunsLeft = 2;
    prompts->clear();
    prompts->onAsk = [&](const PromptRequest& r) {
      if (!r.text.contains("zurücksetzten")) return;
      startRun();
      for (int i = 1; i <= 2; ++i) cross(i);
      time->advanceMs(21000);
      cross(1);
    };
    prompts->answer(vb::Yes);                   // " Gruppenrennen zurücksetzten ?"
    prompts->answer(abort ? vb::Yes : vb::No);  // "Soll das Rennen wirklich abgebrochen werden ?"
    CmdF_Click(6);
    prompts->onAsk = nullptr;
    ASSERT_GE(prompts->asked().size(), 2u);
    EXPECT_EQ(prompts->asked()[1].text, "Soll das Rennen wirklich abgebrochen werden ?");
    EXPECT_EQ(s().bRaceReleased, !abort);
    if (!abort) {
      EXPECT_EQ(s().iGroupRunsLeft, 2);
      EXPECT_EQ(lane(1).iLaps, 1);
      EXPECT_TRUE(MainModel().CmdF[2].bEnabled);  // Stop
      EXPECT_FALSE(MainModel().CmdF[0].bEnabled);
      abortRun();
    } else {
      EXPECT_EQ(s().iGroupRunsLeft, 0);
      EXPECT_EQ(lane(1).iLaps, 0);
    }
  }
}

// A group race left before its last run gives every lane back its driver, car and colours from
// before it: another mode (a competition's heat among them) and a reset see the lanes as they
// were; coming back with "Nein" to the reset question takes the runs up where they stood.
TEST_F(GroupRaceAfterRaceTest, LeftBeforeItsLastRunTheLanesGetTheirRosterBack) {
  setUpRace(4, 2);
  const QStringList drivers{"A", "B", "C", "D"};
  for (int i = 1; i <= 4; ++i) {
    lane(i).sDriverName = drivers[i - 1];
    lane(i).sCarName = QStringLiteral("Auto %1").arg(i);
    lane(i).lBackColor = 0x100 * i;
    lane(i).lForeColor = i;
  }
  auto roster = [&] {
    QStringList out;
    for (int i = 1; i <= 4; ++i)
      out << QStringLiteral("%1/%2/%3/%4")
                 .arg(lane(i).sDriverName, lane(i).sCarName)
                 .arg(lane(i).lBackColor)
                 .arg(lane(i).lForeColor);
    return out;
  };
  const QStringList home = roster();
  struct Case {
    const char* name;
    int16_t mode;  // chosen in the mode window
  };
  for (const Case& c : {Case{"normal race", kModeNormal}, Case{"competition", kModeCompetition},
                        Case{"training", kModeTraining}}) {
    SCOPED_TRACE(c.name);
    s().iRaceMode = kModeGroupRace;
    s().iGroupRunsLeft = 0;
    startRun();
    driveRun();
    ASSERT_EQ(s().iGroupRunsLeft, 3);
    ASSERT_EQ(lane(1).sDriverName, "B");
    const QStringList rotated = roster();

    // Left for another mode: the roster as before the group race.
    fakes.screen.onModeWindow = [&] { ChangeModeTo(c.mode); };
    prompts->clear();
    CmdF_Click(6);
    EXPECT_EQ(roster(), home);
    EXPECT_EQ(s().iGroupRunsLeft, 3);

    // Back, "Nein": the runs go on from the lanes they had reached.
    fakes.screen.onModeWindow = [&] { ChangeModeTo(kModeGroupRace); };
    prompts->answer(vb::No);
    CmdF_Click(6);
    EXPECT_EQ(prompts->texts().last(), " Gruppenrennen zurücksetzten ?");
    EXPECT_EQ(roster(), rotated);
    EXPECT_EQ(s().iGroupRunsLeft, 3);

    // Asked again and reset: the lanes as before it, and the next group race begins there.
    fakes.screen.onModeWindow = nullptr;
    prompts->answer(vb::Yes);
    CmdF_Click(6);
    EXPECT_EQ(s().iGroupRunsLeft, 0);
    EXPECT_EQ(roster(), home);
    fakes.screen.onModeWindow = [&] { ChangeModeTo(kModeNormal); };
    CmdF_Click(6);
    EXPECT_EQ(roster(), home);
    fakes.screen.onModeWindow = nullptr;
    prompts->clear();
  }
  // A group race driven to its end keeps the lanes its runs left: nothing to give back.
  s().iRaceMode = kModeGroupRace;
  for (int run = 1; run <= 4; ++run) {
    startRun();
    driveRun();
  }
  ASSERT_EQ(s().iGroupRunsLeft, 0);
  const QStringList ended = roster();
  EXPECT_NE(ended, home);
  GruppenRennenVerlassen();
  EXPECT_EQ(roster(), ended);
}

// Under a running run the lane change, the driver register and the options are greyed and
// their keys do nothing; once the run is over they work as between races.
TEST_F(GroupRaceAfterRaceTest, UnderARunNoKeyChangesLanesDriversOrOptions) {
  setUpRace(2, 2);
  s().iRaceMode = kModeGroupRace;
  startRun();
  for (int i = 1; i <= 2; ++i) cross(i);
  for (int b : {1, 3, 5, 6}) EXPECT_FALSE(MainModel().CmdF[b].bEnabled) << b;
  fakes.log.clear();
  for (int f : {4, 5, 7}) {
    auto key = static_cast<int16_t>(vk::kF1 + f - 1);
    Form_KeyDown(key, 0);
  }
  EXPECT_EQ(names(2), (QStringList{"Anna", "Ben"}));
  EXPECT_EQ(lane(1).iLapLogDriver, 1);
  EXPECT_TRUE(fakes.log.calls("ShowOptions").isEmpty());
  EXPECT_TRUE(fakes.log.calls("ShowDriverManager").isEmpty());
  abortRun();
  for (int b : {1, 3, 5, 6}) EXPECT_TRUE(MainModel().CmdF[b].bEnabled) << b;
  auto f4 = static_cast<int16_t>(vk::kF1 + 3);
  Form_KeyDown(f4, 0);
  EXPECT_EQ(names(2), (QStringList{"Anna", "Ben"})) << "the run's rotation and F4: back again";
}

// The run's message is not modal: while it is open nothing moves drivers between lanes, and
// the rotation after it happens once.
TEST_F(GroupRaceAfterRaceTest, WhileTheRunsMessageIsOpenNoLaneChange) {
  setUpRace(4, 1);
  s().iRaceMode = kModeGroupRace;
  startRun();
  QStringList namesInside;
  std::vector<int> enabledInside;
  prompts->onAsk = [&](const PromptRequest&) {
    for (int b : {1, 3, 5, 6})
      if (MainModel().CmdF[b].bEnabled) enabledInside.push_back(b);
    auto f4 = static_cast<int16_t>(vk::kF1 + 3);
    Form_KeyDown(f4, 0);
    CmdF_Click(3);  // the button itself
    auto digit = static_cast<int16_t>(vk::kDigit0 + 2);
    Form_KeyDown(digit, 0);  // a lane switched off would change the rotation
    namesInside = names(4);
  };
  driveRun();
  prompts->onAsk = nullptr;
  EXPECT_TRUE(enabledInside.empty());
  EXPECT_EQ(namesInside, (QStringList{"Anna", "Ben", "Cleo", "Dirk"}));
  EXPECT_FALSE(lane(2).bInactive);
  // Exactly one rotation once the message is answered, and the buttons are back.
  EXPECT_EQ(names(4), (QStringList{"Ben", "Cleo", "Dirk", "Anna"}));
  for (int b : {0, 1, 3, 5, 6}) EXPECT_TRUE(MainModel().CmdF[b].bEnabled) << b;
  // Outside the message F4 rotates as before.
  auto f4 = static_cast<int16_t>(vk::kF1 + 3);
  Form_KeyDown(f4, 0);
  EXPECT_EQ(names(4), (QStringList{"Cleo", "Dirk", "Anna", "Ben"}));
}

}  // namespace

namespace {

// A group race left for another mode before its last run and taken up again ("Nein" to the
// reset question) goes on with the totals of the runs driven: between the runs the screen shows
// them, and after the next run every driver's total, laps and earlier time cover both runs
// (what the records file and the printout are written from). A race driven in between under
// the other mode changes none of it.
TEST_F(GroupRaceAfterRaceTest, TakenUpAgainTheRunsGoOnWithTheirTotals) {
  struct Case {
    const char* name;
    int16_t mode;        // chosen in the mode window before coming back
    bool raceInBetween;  // a normal race driven under that mode
    bool newDriver;      // E put on lane 1 (A's own lane) meanwhile
  };
  for (const Case& c : {Case{"normal race", kModeNormal, false, false},
                        Case{"normal race driven", kModeNormal, true, false},
                        Case{"training", kModeTraining, false, false},
                        Case{"competition", kModeCompetition, false, false},
                        Case{"another driver meanwhile", kModeNormal, false, true}}) {
    SCOPED_TRACE(c.name);
    setUpRace(4, 2);
    setNames({"A", "B", "C", "D"});
    s().iRaceMode = kModeGroupRace;
    s().iGroupRunsLeft = 0;
    startRun();
    driveRun();
    ASSERT_EQ(s().iGroupRunsLeft, 3);
    ASSERT_EQ(names(4), (QStringList{"B", "C", "D", "A"}));
    // Run 1's totals, by the lane each driver has reached.
    std::array<double, 5> run1{};
    std::array<int16_t, 5> badge{};
    for (int i = 1; i <= 4; ++i) {
      run1[static_cast<size_t>(i)] = lane(i).dTotalTime;
      const PictureState& place = MainModel().PicPlatz[static_cast<size_t>(i)];
      ASSERT_TRUE(place.bVisible);
      badge[static_cast<size_t>(i)] = place.iPicture;
      ASSERT_GT(lane(i).dTotalTime, 40.0);
      ASSERT_EQ(TotalLaps(lane(i)), 2);
    }

    fakes.screen.onModeWindow = [&] { ChangeModeTo(c.mode); };
    prompts->clear();
    CmdF_Click(6);
    if (c.raceInBetween) {
      startRun();
      driveRun();
      ASSERT_FALSE(s().bRaceReleased);
    }
    if (c.newDriver) SetDriverName(1, QStringLiteral("E"), 0);

    fakes.screen.onModeWindow = [&] { ChangeModeTo(kModeGroupRace); };
    fakes.screen.inGrid.clear();
    prompts->answer(vb::No);
    CmdF_Click(6);
    ASSERT_EQ(prompts->texts().last(), " Gruppenrennen zurücksetzten ?");
    fakes.screen.onModeWindow = nullptr;
    // A's runs are not E's: E, on the lane A had reached, starts from nothing.
    if (c.newDriver) {
      ASSERT_EQ(names(4), (QStringList{"B", "C", "D", "E"}));
      run1[4] = 0;
    } else {
      ASSERT_EQ(names(4), (QStringList{"B", "C", "D", "A"}));
    }
    for (int i = 1; i <= 4; ++i) {
      if (c.newDriver && i == 4) {
        EXPECT_EQ(lane(i).dTotalTime, 0);
        EXPECT_EQ(TotalLaps(lane(i)), 0);
        continue;
      }
      EXPECT_EQ(lane(i).dTotalTime, run1[static_cast<size_t>(i)]) << "lane " << i;
      EXPECT_EQ(TotalLaps(lane(i)), 2) << "lane " << i;
      EXPECT_GE(lane(i).iPlace, 1) << "lane " << i;
      const PictureState& place = MainModel().PicPlatz[static_cast<size_t>(i)];
      EXPECT_TRUE(place.bVisible) << "lane " << i;
      EXPECT_EQ(place.iPicture, badge[static_cast<size_t>(i)]) << "lane " << i;
    }
    // The screen shows them again.
    std::array<double, 5> shown{};
    for (const auto& call : fakes.screen.inGrid)
      if (call.lane >= 1 && call.lane <= 4) shown[static_cast<size_t>(call.lane)] = call.total;
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(shown[static_cast<size_t>(i)], run1[static_cast<size_t>(i)]);

    // Run 2 of 4: lane i's driver adds 20 + i and 20 s.
    startRun();
    EXPECT_EQ(MainModel().CmdF[6].sCaption, "Modus (F8)\r\n2 / 4");
    driveRun();
    ASSERT_EQ(s().iGroupRunsLeft, 2);
    // Rotated once more: the driver of run 2's lane i is now on lane i - 1 (lane 1's on 4).
    for (int i = 1; i <= 4; ++i) {
      const int now = i == 1 ? 4 : i - 1;
      const double run2 = 2 * 20.0 + i;
      EXPECT_NEAR(lane(now).dTotalTime, run1[static_cast<size_t>(i)] + run2, 1e-6) << "lane " << i;
      EXPECT_EQ(lane(now).dEarlierTime, run1[static_cast<size_t>(i)]) << "lane " << i;
      EXPECT_EQ(TotalLaps(lane(now)), run1[static_cast<size_t>(i)] > 0 ? 4 : 2) << "lane " << i;
    }
    // A reset leaves nothing for the next group race to take up.
    prompts->answer(vb::Yes);
    CmdF_Click(6);
    ASSERT_EQ(s().iGroupRunsLeft, 0);
    prompts->clear();
  }
}

}  // namespace
