#include <gtest/gtest.h>

#include <algorithm>

#include "core/prompt.h"
#include "race/buttons.h"
#include "race/modes.h"
#include "race/state.h"
#include "tests/race/racetest.h"

namespace {

const QString kLeaveNormal = QStringLiteral("Aktueller Rennmodus 'normales Rennen ' beenden?\r\n");
const QString kLeaveTraining = QStringLiteral("Aktueller Rennmodus 'Training' beenden?\r\n");

class ModesTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(3, 20);
    // A normal race of 20 laps with settings of every kind.
    s().iRaceType = 0;
    s().dRaceDuration = 180;
    s().bBestLapRanking = false;
    s().dTrackRecord = 9.5;
    s().sTrackRecordHolder = QStringLiteral("Vera");
    s().aSounds[7].sFile = QStringLiteral("ampel.wav");
    s().tPitStop.dRefuelRate = 2.5;
    s().tTrackPower.aLanePowerCut[2] = true;
  }

  // The mode window as it opens, with the mode chosen.
  ModeWindowValues window(int mode) {
    ModeWindowValues v = ModeWindowLoad();
    v.iMode = mode;
    return v;
  }
  // "&Ok" with the mode chosen and Yes (or No) to the question.
  void choose(int mode, int answer = vb::Yes) {
    prompts->answer(answer);
    ModeWindowOk(window(mode));
  }
  ModeWindowValues limitedTraining(const QString& limit, bool byTime) {
    ModeWindowValues v = window(kModeTraining);
    v.bTrainingLimited = true;
    v.bTrainingByTime = byTime;
    v.sTrainingLimit = limit;
    return v;
  }

  struct Snapshot {
    int16_t iRaceType, iRaceLaps, iRaceMode;
    double dRaceDuration, dTrackRecord, dDeadTime, dRefuelRate;
    bool bBestLapRanking, bLanePowerCut2;
    QString sTrackRecordHolder, sSound7, sModeText;
  };
  Snapshot snapshot() {
    const SettingsRecord& r = s();
    return {r.iRaceType,
            r.iRaceLaps,
            r.iRaceMode,
            r.dRaceDuration,
            r.dTrackRecord,
            r.dDeadTime,
            r.tPitStop.dRefuelRate,
            r.bBestLapRanking,
            r.tTrackPower.aLanePowerCut[2],
            r.sTrackRecordHolder,
            r.aSounds[7].sFile,
            r.sModeText};
  }
  void expectSettings(const Snapshot& e) {
    const Snapshot a = snapshot();
    EXPECT_EQ(a.iRaceType, e.iRaceType);
    EXPECT_EQ(a.iRaceLaps, e.iRaceLaps);
    EXPECT_EQ(a.iRaceMode, e.iRaceMode);
    EXPECT_EQ(a.dRaceDuration, e.dRaceDuration);
    EXPECT_EQ(a.dTrackRecord, e.dTrackRecord);
    EXPECT_EQ(a.dDeadTime, e.dDeadTime);
    EXPECT_EQ(a.dRefuelRate, e.dRefuelRate);
    EXPECT_EQ(a.bBestLapRanking, e.bBestLapRanking);
    EXPECT_EQ(a.bLanePowerCut2, e.bLanePowerCut2);
    EXPECT_EQ(a.sTrackRecordHolder, e.sTrackRecordHolder);
    EXPECT_EQ(a.sSound7, e.sSound7);
  }
  // Each lane drives the laps of the given seconds (lane 1 the first list); the crossings
  // come in time order.
  void drive(const std::vector<std::vector<double>>& laps) {
    std::vector<size_t> done(laps.size(), 0);
    for (;;) {
      int next = 0;
      Ticks due = 0;
      for (size_t i = 0; i < laps.size(); ++i) {
        if (done[i] >= laps[i].size()) continue;
        const int n = static_cast<int>(i) + 1;
        const Ticks at = lane(n).dLapStart + SecondsToTicks(laps[i][done[i]]);
        if (next == 0 || at < due) {
          next = n;
          due = at;
        }
      }
      if (next == 0) return;
      ASSERT_GE(due, now());
      time->advance(due - now());
      cross(next);
      ++done[next - 1];
    }
  }
};

TEST_F(ModesTest, FirstOpeningShowsTheNormalRaceAndThreeLaps) {
  const ModeWindowValues v = ModeWindowLoad();
  EXPECT_EQ(v.iMode, kModeNormal);
  EXPECT_FALSE(v.bTrainingLimited);
  EXPECT_FALSE(v.bQualifyingLimited);
  EXPECT_FALSE(v.bTrainingByTime);
  EXPECT_FALSE(v.bQualifyingByTime);
  EXPECT_EQ(v.sTrainingLimit, "3");
  EXPECT_EQ(v.sQualifyingLimit, "3");
  EXPECT_EQ(s().sModeText, "");
}

TEST_F(ModesTest, TrainingAndBackRestoresEveryFieldEvenANewTrackRecord) {
  const Snapshot before = snapshot();
  ModeWindowOk(limitedTraining("5", false));  // answered Yes by the script running dry
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::MsgBox);
  EXPECT_EQ(prompts->asked()[0].text, kLeaveNormal);
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_TRUE(gTrainingMode);
  EXPECT_EQ(s().iRaceMode, kModeTraining);
  EXPECT_EQ(s().sModeText, "Training");
  EXPECT_EQ(gSettings[0].iRaceMode, kModeNormal);
  EXPECT_EQ(s().iRaceType, 0);
  EXPECT_EQ(s().iRaceLaps, 5);
  EXPECT_EQ(s().dRaceDuration, 180);  // a lap limit leaves the duration

  // During the training: a new track record, options changed.
  CmdF_Click(0);
  firstCrossings();
  drive({{8.25}, {9.0}, {10.0}});
  EXPECT_EQ(s().dTrackRecord, 8.25);
  EXPECT_EQ(s().sTrackRecordHolder, "Anna");
  s().dDeadTime = 2.5;
  s().tPitStop.dRefuelRate = 7;
  s().aSounds[7].sFile = QStringLiteral("neu.wav");
  CmdF_Click(2);

  prompts->answer(vb::Yes);
  ModeWindowOk(window(kModeNormal));
  EXPECT_EQ(prompts->asked().back().text, kLeaveTraining);
  EXPECT_FALSE(gTrainingMode);
  expectSettings(before);
  EXPECT_EQ(s().iRaceMode, kModeNormal);
  EXPECT_EQ(s().sModeText, "normales Rennen ");
}

TEST_F(ModesTest, QualifyingFromTrainingRestoresFirstAndSavesThenIntoElementTwo) {
  const Snapshot before = snapshot();
  choose(kModeTraining);
  s().dTrackRecord = 7.0;  // set during the training
  ModeWindowValues v = window(kModeQualifying);
  v.bQualifyingLimited = true;
  v.bQualifyingByTime = true;
  v.sQualifyingLimit = "4";
  prompts->answer(vb::Yes);
  ModeWindowOk(v);
  EXPECT_EQ(prompts->asked().back().text, kLeaveTraining);
  EXPECT_FALSE(gTrainingMode);
  EXPECT_TRUE(gQualifyingMode);
  EXPECT_EQ(gSettings[2].dTrackRecord, 9.5);
  EXPECT_EQ(gSettings[2].iRaceMode, kModeNormal);
  EXPECT_EQ(s().iRaceType, 1);
  EXPECT_EQ(s().iRaceLaps, 0);
  EXPECT_EQ(s().dRaceDuration, 240);
  EXPECT_TRUE(s().bBestLapRanking);
  EXPECT_EQ(s().sModeText, "Qualifying");

  choose(kModeGroupRace);
  EXPECT_EQ(prompts->asked().back().text, "Aktueller Rennmodus 'Qualifying' beenden?\r\n");
  EXPECT_FALSE(gQualifyingMode);
  Snapshot expected = before;
  expected.iRaceMode = kModeGroupRace;
  expectSettings(expected);
  EXPECT_EQ(s().iRaceMode, kModeGroupRace);
  EXPECT_EQ(s().sModeText, "einfaches Gruppenrennen");
}

TEST_F(ModesTest, NoKeepsTheModeButTakesTheLimits) {
  choose(kModeTraining);
  ModeWindowValues v = limitedTraining("12", false);
  v.iMode = kModeCompetition;
  prompts->answer(vb::No);
  ModeWindowOk(v);
  EXPECT_TRUE(gTrainingMode);
  EXPECT_EQ(s().iRaceMode, kModeTraining);
  EXPECT_EQ(s().sModeText, "Training");
  EXPECT_TRUE(gTrainingLimited);
  EXPECT_EQ(gTrainingLimit, 12);
  EXPECT_EQ(s().iRaceLaps, 12);
}

// Leaving a mode throws away what it holds, a group race's runs halfway through included:
// Return answers "Nein", from every mode.
TEST_F(ModesTest, TheQuestionBeforeLeavingAModeAnswersNeinOnReturn) {
  const struct {
    int from, to;
  } cases[] = {{kModeNormal, kModeTraining},
               {kModeTraining, kModeQualifying},
               {kModeQualifying, kModeGroupRace},
               {kModeGroupRace, kModeNormal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    if (s().iRaceMode != c.from) choose(c.from);
    if (c.from == kModeGroupRace) s().iGroupRunsLeft = 2;
    prompts->clear();
    choose(c.to);
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(prompts->asked()[0].text.startsWith("Aktueller Rennmodus '"));
    EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  }
}

TEST_F(ModesTest, StayingInTheModeAsksNothingAndAppliesTheLimitsAgain) {
  choose(kModeTraining);
  prompts->clear();
  ModeWindowOk(limitedTraining("2", true));
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(s().iRaceType, 1);
  EXPECT_EQ(s().dRaceDuration, 120);

  // In the normal race the limits are kept but change no setting.
  choose(kModeNormal);
  prompts->clear();
  ModeWindowValues v = limitedTraining("9", false);
  v.iMode = kModeNormal;
  ModeWindowOk(v);
  EXPECT_TRUE(prompts->asked().empty());
  EXPECT_EQ(gTrainingLimit, 9);
  EXPECT_EQ(s().iRaceType, 0);
  EXPECT_EQ(s().iRaceLaps, 20);
}

TEST_F(ModesTest, AChangeOfModeClearsTheLapTotalsOfTheLanesInUse) {
  for (int i = 1; i <= kMaxLanes; ++i) lane(i).iDriverTotalLaps = 30;
  choose(kModeGroupRace);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(lane(i).iDriverTotalLaps, 0) << i;
  EXPECT_EQ(lane(4).iDriverTotalLaps, 30);

  for (int i = 1; i <= 3; ++i) lane(i).iDriverTotalLaps = 30;
  choose(kModeTraining, vb::No);
  EXPECT_EQ(lane(1).iDriverTotalLaps, 30);
}

TEST_F(ModesTest, LimitsAreReadFromTheTextAndCutToWhatTheyCanHold) {
  const struct {
    const char* text;
    bool byTime;
    int16_t endKind;
    int16_t limit;
  } cases[] = {
      {"", false, 0, 3},
      {"", true, 1, 180},
      {"0", false, 0, 0},
      {"12abc", false, 0, 12},
      {"abc", false, 0, 0},
      {" 7", false, 0, 7},
      {"2.5", false, 0, 2},
      {"3.5", false, 0, 4},
      {"32767", false, 0, 32767},
      {"40000", false, 0, 32767},
      {"546", true, 1, 32760},
      {"600", true, 1, 32760},
      {"99999999999", true, 1, 32760},
      {"-5", false, 0, 0},
  };
  choose(kModeQualifying);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ModeWindowValues v = window(kModeQualifying);
    v.bQualifyingLimited = true;
    v.bQualifyingByTime = c.byTime;
    v.sQualifyingLimit = QString::fromUtf8(c.text);
    ModeWindowOk(v);
    EXPECT_TRUE(gQualifyingLimited);
    EXPECT_EQ(gQualifyingEndKind, c.endKind);
    EXPECT_EQ(gQualifyingLimit, c.limit);
    EXPECT_EQ(s().iRaceType, c.endKind);
  }
}

TEST_F(ModesTest, TheWindowShowsStoredLimitsInMinutes) {
  ModeWindowOk(limitedTraining("5", true));
  EXPECT_EQ(gTrainingEndKind, 1);
  EXPECT_EQ(gTrainingLimit, 300);
  ModeWindowValues v = ModeWindowLoad();
  EXPECT_EQ(v.iMode, kModeTraining);
  EXPECT_TRUE(v.bTrainingLimited);
  EXPECT_TRUE(v.bTrainingByTime);
  EXPECT_EQ(v.sTrainingLimit, "5");

  // Half minutes round to the even minute; a limit of 0 shows 3.
  const struct {
    int16_t seconds;
    const char* shown;
  } cases[] = {{150, "2"}, {210, "4"}, {89, "1"}, {0, "3"}, {20, "3"}};
  for (const auto& c : cases) {
    gTrainingLimit = c.seconds;
    EXPECT_EQ(ModeWindowLoad().sTrainingLimit, c.shown) << c.seconds;
  }

  gTrainingLimit = 300;
  v = ModeWindowLoad();
  v.bTrainingLimited = false;
  v.bTrainingByTime = false;
  v.sTrainingLimit = "8";
  ModeWindowOk(v);
  EXPECT_FALSE(gTrainingLimited);
  // An open training runs as a time race without clock, whatever the window shows.
  EXPECT_EQ(s().iRaceType, 1);
  EXPECT_EQ(s().iRaceLaps, 0);
  EXPECT_EQ(s().dRaceDuration, 300);
}

// Opening and closing the window with "&Ok" and nothing changed shows the same limits every
// time, ticked or not, and ticking the box later gives the session the window showed.
TEST_F(ModesTest, TheLimitsShowTheSameWayAfterEveryOk) {
  const struct {
    const char* name;
    bool limited;
    bool byTime;
    const char* text;
  } cases[] = {{"open, laps", false, false, "3"}, {"open, minutes", false, true, "5"},
               {"limited, laps", true, false, "7"}, {"limited, minutes", true, true, "4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModeWindowValues v = ModeWindowLoad();
    v.bTrainingLimited = v.bQualifyingLimited = c.limited;
    v.bTrainingByTime = v.bQualifyingByTime = c.byTime;
    v.sTrainingLimit = v.sQualifyingLimit = QString::fromUtf8(c.text);
    ModeWindowOk(v);
    for (int round = 0; round < 3; ++round) {
      const ModeWindowValues again = ModeWindowLoad();
      EXPECT_EQ(again.bTrainingLimited, c.limited);
      EXPECT_EQ(again.bTrainingByTime, c.byTime);
      EXPECT_EQ(again.sTrainingLimit, c.text);
      EXPECT_EQ(again.bQualifyingLimited, c.limited);
      EXPECT_EQ(again.bQualifyingByTime, c.byTime);
      EXPECT_EQ(again.sQualifyingLimit, c.text);
      ModeWindowOk(again);
    }
  }

  // The first window shows three laps; "&Ok" unticked, then the qualifying box ticked with
  // what the window shows: a qualifying of three laps, not of three minutes.
  ResetRaceState();
  choose(kModeQualifying);
  ModeWindowValues v = ModeWindowLoad();
  ASSERT_FALSE(v.bQualifyingByTime);
  ASSERT_EQ(v.sQualifyingLimit, "3");
  v.bQualifyingLimited = true;
  ModeWindowOk(v);
  EXPECT_EQ(s().iRaceType, 0);
  EXPECT_EQ(s().iRaceLaps, 3);
  EXPECT_TRUE(s().bBestLapRanking);
}

TEST_F(ModesTest, OpenTrainingRunsWithoutClockFromStart) {
  choose(kModeTraining);
  const Ticks startedAt = now();
  CmdF_Click(0);
  EXPECT_EQ(MainModel().lbl0.sCaption, "F R E I E S - T R A I N I N G");
  EXPECT_EQ(MainModel().lbl0.lForeColor, 0x00FFFF);
  EXPECT_FALSE(s().bRaceClockRunning);
  EXPECT_FALSE(MainModel().ampel.bVisible);
  EXPECT_FALSE(MainModel().CmdF[1].bEnabled);  // no options while training
  time->advanceSeconds(2);
  firstCrossings();
  drive({{9}});
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(SecondsToTicks(lane(1).dTotalTime), now() - startedAt);  // lap 1 ran from Start
  time->advanceSeconds(600);
  EXPECT_TRUE(s().bRaceReleased);  // open: it runs until stopped
}

TEST_F(ModesTest, LimitedTrainingByLapsEndsWhenEveryLaneHasDrivenThem) {
  ModeWindowOk(limitedTraining("3", false));
  CmdF_Click(0);
  EXPECT_EQ(MainModel().lbl0.sCaption, "T R A I N I N G");
  EXPECT_TRUE(s().bRaceClockRunning);
  firstCrossings();
  drive({{10, 10, 10}, {11, 11, 11}, {12, 12}});
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(lane(1).bFinished);
  EXPECT_FALSE(lane(3).bFinished);
  drive({{}, {}, {12}});
  EXPECT_EQ(lane(3).iLaps, 3);
  EXPECT_FALSE(s().bRaceReleased);  // stopped
  EXPECT_FALSE(s().bRaceClockRunning);
  EXPECT_EQ(fakes.log.count("RangListe"), 0);  // a training stores nothing
}

TEST_F(ModesTest, LimitedTrainingByMinutesEndsWhenTheTimeIsUp) {
  ModeWindowOk(limitedTraining("2", true));
  const Ticks startedAt = now();
  CmdF_Click(0);
  EXPECT_EQ(MainModel().lbl0.sCaption, "T R A I N I N G");
  EXPECT_TRUE(s().bRaceClockRunning);
  firstCrossings();
  drive({{30, 30, 30}, {40, 40}, {50}});
  EXPECT_TRUE(s().bRaceReleased);
  time->advance(startedAt + SecondsToTicks(119.8) - now());
  EXPECT_TRUE(s().bRaceReleased);
  time->advanceSeconds(0.5);
  EXPECT_FALSE(s().bRaceReleased);  // the time is up: stopped
  EXPECT_FALSE(s().bRaceClockRunning);
  EXPECT_EQ(s().dRaceElapsed, 120);
  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_EQ(lane(2).iLaps, 2);
  EXPECT_EQ(fakes.log.count("RangListe"), 0);
}

TEST_F(ModesTest, QualifyingRanksByBestLap) {
  choose(kModeQualifying);  // open
  EXPECT_TRUE(s().bBestLapRanking);
  CmdF_Click(0);
  EXPECT_EQ(MainModel().lbl0.sCaption, "OFFENES - Q U A L I F Y I N G");
  EXPECT_EQ(MainModel().lbl0.lForeColor, 0xFF0000);
  EXPECT_FALSE(s().bRaceClockRunning);
  firstCrossings();
  // Anna drives most laps, Cleo the best one.
  drive({{10, 10, 10}, {11, 9.5, 12}, {9.2, 15}});
  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_EQ(lane(3).iLaps, 2);
  EXPECT_EQ(lane(3).iPlace, 1);
  EXPECT_EQ(lane(2).iPlace, 2);
  EXPECT_EQ(lane(1).iPlace, 3);
}

// With pit stops on, a tank and a set of tyres last in training and qualifying as long as in
// the race they practise (20 laps, 2 stops: 10 laps a tank), not a share of the session's own
// few laps: at the reference pace no lap is taken, and a session of 3 laps ends after them.
TEST_F(ModesTest, ASessionsTankLastsAsLongAsInTheRace) {
  PitStopSettingsRecord& p = s().tPitStop;
  p.bPitStopHardware = true;
  p.bRefuel = true;
  p.bTyreChange = true;
  p.bPitStopsActive = true;
  p.bPitEndBeforeLine = true;  // every crossing is a lap past the pits
  p.lPitStopCount = 2;
  s().iSimulation = 1;
  for (int mode : {kModeTraining, kModeQualifying}) {
    SCOPED_TRACE(mode);
    ModeWindowValues v = window(mode);
    v.bTrainingLimited = v.bQualifyingLimited = true;
    v.sTrainingLimit = v.sQualifyingLimit = QStringLiteral("3");
    prompts->answer(vb::Yes);
    ModeWindowOk(v);
    CmdF_Click(0);
    EXPECT_EQ(s().tPitStop.dLapsPerTank, 10);
    firstCrossings();
    drive({{9.5, 9.5, 9.5}, {9.5, 9.5, 9.5}, {9.5, 9.5, 9.5}});
    EXPECT_EQ(lane(1).iLaps, 3);
    EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 80);
    EXPECT_FALSE(s().bRaceReleased);  // over after its 3 laps
  }
}

}  // namespace
