#include <gtest/gtest.h>

#include <functional>

#include "core/random.h"
#include "core/screenlayout.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/raceclock.h"
#include "race/start.h"
#include "race/state.h"
#include "race/stop.h"
#include "tests/race/racetest.h"

namespace {

const QString kTimeUp = QStringLiteral("time.wav");

class RaceClockTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(2);
    s().sTimeFormat = "###0.000";
    s().sDecimalSeparator = ",";
    s().iSoundTimeUp = 8;
    s().aSounds[8].sFile = kTimeUp;
  }
  void timeRace(double seconds) {
    s().iRaceType = 1;
    s().dRaceDuration = seconds;
  }
  // Start pressed now with a release one second after the fifth lamp; returns the release.
  // Time then stands a second later (the go picture's wait).
  Ticks startRace() {
    ScriptRandom({0.0});
    const Ticks pressed = now();
    EXPECT_TRUE(CmdF_Start());
    const Ticks released = pressed + 5 * 999 * kTicksPerMs + kTicksPerSecond;
    time->advanceTo(released);
    EXPECT_TRUE(s().bRaceReleased);
    return released;
  }
  bool timeUp() const { return sound->played.contains(kTimeUp); }
};

TEST_F(RaceClockTest, LapRaceClockCountsUpFromTheRelease) {
  struct Case {
    int16_t displayType, sensorMode;
    int lastTickMs, tickMs;
    const char* before;
    const char* at;
  } cases[] = {
      {1, 0, 9900, 150, "0:9,750", "0:9,900"},
      {0, 0, 9900, 150, "0:9,750", "0:9,900"},
      {1, 5, 9990, 999, "0:8,991", "0:9,990"},  // light barriers: about once a second
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayType * 10 + c.sensorMode);
    s().iDisplayType = c.displayType;
    s().iSensorMode = c.sensorMode;
    StopRaceClock();
    const Ticks released = startRace();
    EXPECT_EQ(TimerHalfSec().interval(), c.tickMs);
    QString& label = c.displayType == 1 ? MainModel().lblZeitMore : MainModel().lblZeit;
    time->advanceTo(released + c.lastTickMs * kTicksPerMs - 1);
    EXPECT_EQ(label, c.before);
    time->advance(1);
    EXPECT_EQ(label, c.at);
    EXPECT_DOUBLE_EQ(s().dRaceElapsed, c.lastTickMs / 1000.0);
    label.clear();
  }
}

TEST_F(RaceClockTest, TimeRaceEndsAtTheRightTick) {
  struct Case {
    int16_t sensorMode;
    Ticks endMs;
  } cases[] = {{0, 300000}, {5, 300699}};  // ticks of 150 ms; of 999 ms with light barriers
  timeRace(300);
  gReporterOn = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensorMode);
    s().iSensorMode = c.sensorMode;
    sound->played.clear();
    fakes.log.clear();
    const Ticks released = startRace();
    cross(1);
    crossAfter(10, 1);
    time->advanceTo(released + 11100 * kTicksPerMs);
    EXPECT_EQ(MainModel().lblZeitMore, c.sensorMode ? "4:49,011" : "4:48,900");  // time left

    time->advanceTo(released + c.endMs * kTicksPerMs - 1);
    EXPECT_FALSE(timeUp());
    EXPECT_TRUE(s().bRaceClockRunning);
    time->advance(1);
    EXPECT_TRUE(timeUp());
    EXPECT_FALSE(s().bRaceClockRunning);
    EXPECT_FALSE(TimerHalfSec().running());
    EXPECT_EQ(s().dRaceElapsed, 300);
    EXPECT_EQ(MainModel().lblZeitMore, "0:0,000");
    // The places are shown and the stop keeps the results without a question.
    EXPECT_EQ(MainModel().PicPlatz[1].iPicture, 8);
    EXPECT_TRUE(MainModel().PicPlatz[1].bVisible);
    EXPECT_TRUE(
        fakes.log.has(QStringLiteral("PicPLATZGridSetzen(1,%1,1)").arg(gGridColumns.iColLane)));
    EXPECT_EQ(fakes.log.count("RangListe"), 2);
    EXPECT_TRUE(prompts->asked().empty());
    EXPECT_TRUE(fakes.log.has("InitAgnetTextfeld(7,0)"));
    EXPECT_EQ(fakes.log.lines.last(), "AgentSpeakField(7,0,true,false,true)");
    EXPECT_FALSE(s().bRaceReleased);
  }
}

TEST_F(RaceClockTest, TimeRaceWaitsForTheLastLaneWhenSoSet) {
  timeRace(300);
  s().bEndWhenAllFinished = true;
  const Ticks released = startRace();
  cross(1);
  cross(2);
  time->advanceTo(released + 300 * kTicksPerSecond);
  // Time is up, but the race goes on; the clock stands at no time left.
  EXPECT_EQ(MainModel().lblZeitMore, "0:0,000");
  EXPECT_FALSE(timeUp());
  EXPECT_TRUE(s().bRaceClockRunning);

  crossAfter(5, 1);
  EXPECT_TRUE(lane(1).bFinished);
  EXPECT_EQ(lane(1).iLaps, 1);
  // The status bar, redrawn at every lap, shows the race time: never more than the duration.
  EXPECT_EQ(s().dRaceElapsed, 300);
  EXPECT_EQ(MainModel().lblZeitMore, "0:0,000");
  time->advanceSeconds(2.02);  // 307.02 s
  cross(2);
  EXPECT_TRUE(lane(2).bFinished);
  EXPECT_FALSE(timeUp());

  // The next tick, at 307.05 s, ends the race.
  time->advanceTo(released + 307050 * kTicksPerMs - 1);
  EXPECT_FALSE(timeUp());
  time->advance(1);
  EXPECT_TRUE(timeUp());
  EXPECT_EQ(s().dRaceElapsed, 300);
  EXPECT_EQ(fakes.log.count("RangListe"), 2);  // decided: the results are kept
}

// A control unit away at a time race's end may hold crossings from before it: the results wait
// for it a minute after the end, then close with a notice. A script of the whole program may
// ask for less, never for more, and the reset gives the minute back.
TEST_F(RaceClockTest, AUnitAwayAtTheEndIsWaitedForAMinuteOrLessWhenAsked) {
  struct AwayUnit : fake::ControlUnit {
    using fake::ControlUnit::ControlUnit;
    bool MayHoldLapsBefore(Ticks) override { return true; }
    int Away() override { return 1; }
  } unit{fakes.log};
  SetControlUnitLink(&unit);
  struct Case {
    double asked;  // seconds; 0: nothing asked
    bool reset;    // the engine reset after asking
    double waited;
  } cases[] = {{0, false, 60}, {10, false, 10}, {10, true, 60}, {90, false, 60}, {-5, false, 60}};
  timeRace(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << (c.reset ? " reset" : ""));
    if (c.asked != 0) ShortenAwayAtTheEndWait(SecondsToTicks(c.asked));
    if (c.reset) ResetRaceClock();
    sound->played.clear();
    prompts->clear();
    const Ticks released = startRace();
    cross(1);
    cross(2);
    const Ticks end = released + 30 * kTicksPerSecond;
    time->advanceTo(end + SecondsToTicks(c.waited) - 1);
    EXPECT_FALSE(timeUp());
    EXPECT_EQ(MainModel().lbl0.sCaption, "Zeit abgelaufen - warte auf die Runden der Control Unit");
    time->advanceTo(end + SecondsToTicks(c.waited) + 150 * kTicksPerMs);
    EXPECT_TRUE(timeUp());
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_TRUE(
        prompts->asked()[0].text.endsWith("fehlen möglicherweise bei: Auto 1 (Anna), Auto 2 (Ben)"))
        << prompts->asked()[0].text.toStdString();
  }
}

// The race's end is decided by each crossing's own stamp, not by the clock's last tick: the
// ticks of a 40 s race fall at 39.900 s and 40.050 s, and a crossing at 40.030 s lies after
// the end. Waiting for every lane, it finishes its lane (its lap still counts, and no lap
// after it does); otherwise the race is over at that crossing and it counts nothing.
TEST_F(RaceClockTest, ACrossingAfterTheEndIsJudgedByItsOwnStamp) {
  for (const bool allFinish : {true, false}) {
    SCOPED_TRACE(allFinish);
    fakes.log.clear();
    timeRace(40);
    s().bEndWhenAllFinished = allFinish;
    const Ticks released = startRace();
    auto at = [&](int ms) { time->advanceTo(released + ms * kTicksPerMs); };
    cross(1);
    cross(2);
    at(20000);
    cross(1);
    cross(2);
    at(39990);  // still inside the race
    cross(2);
    EXPECT_FALSE(lane(2).bFinished);
    at(40030);
    EXPECT_LT(s().dRaceElapsed, 40);  // the clock has not seen the end yet
    cross(1);
    if (allFinish) {
      EXPECT_TRUE(lane(1).bFinished);
      EXPECT_EQ(lane(1).iLaps, 2);
      at(53256);
      cross(1);  // finished: counts nothing
      EXPECT_EQ(lane(1).iLaps, 2);
      EXPECT_FALSE(timeUp());
      at(54000);
      cross(2);
      EXPECT_TRUE(lane(2).bFinished);
      EXPECT_EQ(lane(2).iLaps, 3);
      at(54150);  // the tick after the last lane's finish
    } else {
      EXPECT_EQ(lane(1).iLaps, 1);
    }
    EXPECT_TRUE(timeUp());
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_EQ(s().dRaceElapsed, 40);
    EXPECT_EQ(fakes.log.count("RangListe"), 2);
    sound->played.clear();
  }
}

// The last tick lies up to 150 ms before the end; the stopped clock shows the end itself.
TEST_F(RaceClockTest, StoppedClockShowsTheRaceEndTime) {
  enum class End { Rules, FirstFinish, StampedEarlier, ByHand, TimeUp, TimeByHand };
  struct Case {
    End end;
    int16_t displayType;
    const char* shown;
    double elapsed;
  } cases[] = {
      {End::Rules, 1, "1:46,620", 106.62},           // the last finisher's crossing
      {End::Rules, 0, "1:46,620", 106.62},           // the second finisher on two lanes
      {End::FirstFinish, 1, "0:8,660", 8.66},        // the winner's crossing
      {End::StampedEarlier, 1, "1:46,590", 106.59},  // a control unit's own time stamp
      {End::ByHand, 1, "0:20,123", 20.123},          // aborted: the moment of the stop
      {End::TimeUp, 0, "0:0,000", 30},               // a time race: its duration, no time left
      {End::TimeByHand, 1, "0:0,000", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end) * 10 + c.displayType);
    ResetMainModel();
    s().iDisplayType = c.displayType;
    s().iRaceLaps = 2;
    s().bEndAtFirstFinish = c.end == End::FirstFinish;
    s().iRaceType = 0;
    if (c.end == End::TimeUp || c.end == End::TimeByHand) timeRace(30);
    s().bEndWhenAllFinished = c.end == End::TimeUp;
    const Ticks released = startRace();
    auto at = [&](int ms) { time->advanceTo(released + ms * kTicksPerMs); };
    cross(1);
    cross(2);
    QString& label = c.displayType == 1 ? MainModel().lblZeitMore : MainModel().lblZeit;
    switch (c.end) {
      case End::Rules:
      case End::FirstFinish:
      case End::StampedEarlier:
        at(4327);
        cross(2);
        at(8660);
        cross(2);
        if (c.end == End::FirstFinish) break;
        at(53294);
        cross(1);
        at(106620);
        EXPECT_EQ(label, "1:46,500");  // the last tick
        if (c.end == End::StampedEarlier) {
          CarEventAt(1, released + 106590 * kTicksPerMs);
        } else {
          cross(1);
        }
        break;
      case End::ByHand:
        at(20123);
        RennenStopp(true);
        break;
      case End::TimeUp:
        at(29000);
        cross(1);
        cross(2);
        at(30000);
        EXPECT_TRUE(s().bRaceClockRunning);  // waiting for the last lanes
        at(30100);
        cross(1);
        at(30277);
        cross(2);
        at(30300);  // the next tick ends the race
        break;
      case End::TimeByHand:
        at(12345);
        RennenStopp(true);
        break;
    }
    EXPECT_FALSE(s().bRaceReleased);
    EXPECT_FALSE(s().bRaceClockRunning);
    EXPECT_EQ(label.toStdString(), c.shown);
    EXPECT_NEAR(s().dRaceElapsed, c.elapsed, 1e-9);
  }
}

TEST_F(RaceClockTest, IdleClockKeepsTheEndTimeUntilTheNextStart) {
  s().iRaceLaps = 1;
  const Ticks released = startRace();
  cross(1);
  cross(2);
  time->advanceTo(released + 16201 * kTicksPerMs);
  cross(1);
  time->advanceTo(released + 16290 * kTicksPerMs);
  cross(2);
  ASSERT_FALSE(s().bRaceReleased);
  EXPECT_EQ(MainModel().lblZeitMore, "0:16,290");
  // Idle: no tick moves or clears it.
  time->advanceSeconds(60);
  EXPECT_FALSE(TimerHalfSec().running());
  EXPECT_EQ(MainModel().lblZeitMore, "0:16,290");
  EXPECT_DOUBLE_EQ(s().dRaceElapsed, 16.29);
  // The next Start sets the race time back to 0.
  ScriptRandom({0.0});
  EXPECT_TRUE(CmdF_Start());
  EXPECT_EQ(s().dRaceElapsed, 0);
}

// Once a race is over, a new mode or new race settings put the clock at the coming race's
// start; an open training or qualifying counts nothing down.
TEST_F(RaceClockTest, TheClockShowsTheComingRaceOnceANewOneIsSet) {
  s().iRaceLaps = 1;
  const Ticks released = startRace();
  cross(1);
  cross(2);
  time->advanceTo(released + 56425 * kTicksPerMs);
  cross(1);
  cross(2);
  ASSERT_FALSE(s().bRaceReleased);
  ASSERT_DOUBLE_EQ(ClockSeconds(), 56.425);

  struct Case {
    const char* name;
    std::function<void()> choose;
    double clock;
  };
  const Case cases[] = {
      {"the mode window closed with nothing changed", [] {}, 56.425},
      {"a 13-minute training",
       [] {
         ModeWindowOk({kModeTraining, true, true, "13", false, false, "3"});
       },
       780},
      {"an open qualifying",
       [this] {
         prompts->answer(vb::Yes);
         ModeWindowOk({kModeQualifying, false, false, "3", false, true, "1"});
       },
       0},
      {"back to a normal race by laps",
       [this] {
         prompts->answer(vb::Yes);
         ModeWindowOk({kModeNormal, false, false, "3", false, false, "3"});
         s().iRaceType = 0;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowMessage("Rundenbestzeit von Anna", 0);
    fakes.screen.onModeWindow = c.choose;
    CmdF_Click(6);
    EXPECT_DOUBLE_EQ(ClockSeconds(), c.clock);
    // The banner of the race before goes with it.
    EXPECT_EQ(MainModel().lbl0.bVisible, c.clock == 56.425);
  }
  // A time race chosen in the options: its whole time.
  fakes.options.onShow = [this] { timeRace(90); };
  CmdF_Click(1);
  EXPECT_DOUBLE_EQ(ClockSeconds(), 90);
  // A stop without a race set up (the competition's end) leaves it there.
  RennenStopp(true);
  EXPECT_DOUBLE_EQ(ClockSeconds(), 90);
  // An open qualifying after its stop still shows no count-down.
  prompts->answer(vb::Yes);
  fakes.screen.onModeWindow = [] {
    ModeWindowOk({kModeQualifying, false, false, "3", false, true, "1"});
  };
  CmdF_Click(6);
  ASSERT_TRUE(OpenPractice());
  ASSERT_TRUE(CmdF_Start());
  cross(1);
  time->advanceSeconds(5);
  cross(1);
  RennenStopp(true);
  EXPECT_DOUBLE_EQ(ClockSeconds(), 0);
  prompts->clear();
}

// While a race's figures stand, the clock shows that race's time whatever the options set for
// the next one (an unchanged F10, more laps, a time race, a time race's new length); another
// mode clears the figures and the clock shows the coming race, and the next Start counts anew.
TEST_F(RaceClockTest, TheClockStaysWithTheFiguresOfItsRace) {
  struct Case {
    const char* name;
    bool timeRaceBefore;
    std::function<void()> options;
    const char* shown;
  };
  const Case cases[] = {
      {"an unchanged F10", false, [] {}, "0:56,425"},
      {"more laps", false, [this] { s().iRaceLaps = 20; }, "0:56,425"},
      {"a time race", false, [this] { timeRace(90); }, "0:56,425"},
      {"a time race's length", true, [this] { timeRace(45); }, "0:0,000"},
      {"a lap race after a time race", true, [this] { s().iRaceType = 0; }, "0:0,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s().iRaceLaps = 1;
    s().iRaceType = 0;
    if (c.timeRaceBefore) timeRace(30);
    const Ticks released = startRace();
    cross(1);
    cross(2);
    time->advanceTo(released + (c.timeRaceBefore ? 20000 : 56425) * kTicksPerMs);
    cross(1);
    cross(2);
    if (c.timeRaceBefore) time->advanceTo(released + 30200 * kTicksPerMs);
    ASSERT_FALSE(s().bRaceReleased);
    ASSERT_TRUE(LastRaceShown());
    ASSERT_EQ(MainModel().lblZeitMore, c.shown);
    ShowMessage("Rundenbestzeit von Anna", 0);
    fakes.options.onShow = c.options;
    CmdF_Click(1);
    fakes.options.onShow = nullptr;
    EXPECT_EQ(FormatSeconds(ClockSeconds()), c.shown);
    EXPECT_TRUE(MainModel().lbl0.bVisible) << "the race's banner stays too";
  }
  // Another mode: the figures go, and the clock shows the coming race.
  prompts->answer(vb::Yes);
  fakes.screen.onModeWindow = [] {
    ModeWindowOk({kModeTraining, true, true, "13", false, false, "3"});
  };
  CmdF_Click(6);
  EXPECT_FALSE(LastRaceShown());
  EXPECT_DOUBLE_EQ(ClockSeconds(), 780);
}

TEST_F(RaceClockTest, PlacePicturesAtTheEndFollowTheRanking) {
  struct Case {
    int16_t displayType;
    bool bestLapRanking;
    bool laps;
    int16_t picture1, picture2;
  } cases[] = {
      {1, false, true, 8, 9}, {1, true, true, 9, 8},   {0, false, true, 5, 6},
      {0, true, true, 6, 5},  {1, false, false, 7, 7}, {0, false, false, 4, 4},
  };
  timeRace(30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.displayType * 100 + c.bestLapRanking * 10 + c.laps);
    ResetMainModel();
    s().iDisplayType = c.displayType;
    s().bBestLapRanking = c.bestLapRanking;
    const Ticks released = startRace();
    if (c.laps) {
      // Lane 1: two laps of 12 s; lane 2: one faster lap of 10 s.
      cross(1);
      cross(2);
      time->advanceTo(released + 10 * kTicksPerSecond);
      cross(2);
      time->advanceTo(released + 12 * kTicksPerSecond);
      cross(1);
      crossAfter(12, 1);
    }
    time->advanceTo(released + 30 * kTicksPerSecond);
    ASSERT_TRUE(timeUp());
    sound->played.clear();
    const auto& pictures = c.displayType == 1 ? MainModel().PicPlatz : MainModel().picDriver;
    EXPECT_EQ(pictures[1].iPicture, c.picture1);
    EXPECT_EQ(pictures[2].iPicture, c.picture2);
    EXPECT_TRUE(pictures[1].bVisible);
    EXPECT_TRUE(pictures[2].bVisible);
  }
}

TEST_F(RaceClockTest, PauseFreezesTheTimeAndBlinksTheBanner) {
  const Ticks released = startRace();
  time->advanceTo(released + 3 * kTicksPerSecond);
  const QString shown = MainModel().lblZeitMore;
  const double elapsed = s().dRaceElapsed;
  s().bPauseActive = true;
  ShowMessage("PAUSE aktiv", 0xFF00FF);

  time->advanceMs(150);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  time->advanceMs(150);
  EXPECT_TRUE(MainModel().lbl0.bVisible);
  time->advanceSeconds(10);
  EXPECT_EQ(MainModel().lblZeitMore, shown);
  EXPECT_EQ(s().dRaceElapsed, elapsed);
  EXPECT_TRUE(s().bRaceClockRunning);
}

TEST_F(RaceClockTest, TimerFollowsTheRunningFlag) {
  StartRaceClock();
  EXPECT_TRUE(TimerHalfSec().running());
  s().bRaceClockRunning = false;  // cleared without the timer
  time->advanceMs(150);
  EXPECT_FALSE(TimerHalfSec().running());
  EXPECT_TRUE(MainModel().lblZeitMore.isEmpty());
}

}  // namespace
