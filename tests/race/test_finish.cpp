#include <gtest/gtest.h>

#include "core/hardware.h"
#include "core/screenlayout.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/state.h"
#include "tests/race/racetest.h"

namespace {

class FinishTest : public RaceTest {};

TEST_F(FinishTest, LapRaceOnTheGridEndsWhenEveryLaneHasFinished) {
  setUpRace(3, 3);
  gReporterOn = true;
  startAndRelease();
  firstCrossings();

  lap(1, 10);
  lap(2, 11);
  lap(3, 12);
  sound->played.clear();
  fakes.log.clear();
  lap(1, 10);  // lap 2 of 3: the last lap
  EXPECT_EQ(fakes.log.calls("AgentSpeak"),
            QStringList{"AgentSpeak(Anna ist in der letzten Runde.,,false,false)"});
  EXPECT_EQ(fakes.log.count("AgentSpeakField"), 0);
  EXPECT_EQ(sound->played, QStringList{sounds::kLastLap});
  lap(2, 11);
  lap(3, 12);

  sound->played.clear();
  fakes.log.clear();
  lap(1, 10);  // Anna finishes first
  EXPECT_TRUE(lane(1).bFinished);
  EXPECT_EQ(lane(1).iPlace, 1);
  EXPECT_EQ(MainModel().PicPlatz[1].iPicture, 8);
  EXPECT_TRUE(MainModel().PicPlatz[1].bVisible);
  EXPECT_FALSE(MainModel().PicPlatz[2].bVisible);
  EXPECT_TRUE(
      fakes.log.has(QStringLiteral("PicPLATZGridSetzen(1,%1,1)").arg(gGridColumns.iColLane)));
  EXPECT_TRUE(fakes.log.has("AgentSpeak(Anna im Ziel. Auf Platz 1,,false,false)"));
  EXPECT_EQ(sound->played, QStringList{sounds::kRaceEnd});
  EXPECT_TRUE(s().bRaceReleased);

  // A finished lane takes no more laps.
  crossAfter(1, 1);
  EXPECT_EQ(lane(1).iLaps, 3);

  lap(2, 11);  // Ben second
  EXPECT_EQ(MainModel().PicPlatz[2].iPicture, 9);
  EXPECT_TRUE(s().bRaceReleased);
  fakes.log.clear();
  lap(3, 12);  // the last lane: the race is over and stopped

  EXPECT_EQ(MainModel().PicPlatz[3].iPicture, 10);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_FALSE(s().bRaceOver);
  EXPECT_FALSE(lane(3).bFinished);  // the stop clears the marks
  EXPECT_EQ(fakes.log.calls("RangListe"),
            (QStringList{"RangListe(Anna,1,10)", "RangListe(Ben,2,11)", "RangListe(Cleo,3,12)"}));
  EXPECT_EQ(fakes.log.count("AppendRaceLog"), 3);
  // After the stop, the results and closing words, with their animation.
  const QStringList& l = fakes.log.lines;
  EXPECT_EQ(l.mid(l.size() - 2),
            (QStringList{"InitAgnetTextfeld(7,0)", "AgentSpeakField(7,0,true,false,true)"}));
}

TEST_F(FinishTest, ARaceOfOneLapHasNoLastLap) {
  setUpRace(2, 1);
  gReporterOn = true;
  startAndRelease();
  firstCrossings();
  lap(2, 9);
  EXPECT_TRUE(lane(2).bFinished);
  EXPECT_EQ(fakes.log.calls("AgentSpeak").filter("letzten").size(), 0);
}

TEST_F(FinishTest, LapsAboveTheRaceLapsNeverFinish) {
  setUpRace(1, 5);
  startAndRelease();
  firstCrossings();
  for (int i = 0; i < 3; ++i) lap(1, 10);
  s().iRaceLaps = 2;  // lowered during the race
  lap(1, 10);
  EXPECT_FALSE(lane(1).bFinished);
  EXPECT_EQ(lane(1).iLaps, 4);
}

TEST_F(FinishTest, TwoLaneScreenShowsWinnerAndSecondByFinishOrder) {
  setUpRace(2, 2);
  s().iDisplayType = 0;
  startAndRelease();
  firstCrossings();
  lap(2, 10);
  lap(2, 10);  // Ben finishes first
  EXPECT_EQ(MainModel().picDriver[2].iPicture, 5);
  EXPECT_TRUE(MainModel().picDriver[2].bVisible);
  EXPECT_TRUE(s().bWinnerShown);
  EXPECT_TRUE(s().bRaceReleased);
  lap(1, 20);
  lap(1, 20);  // Anna second: the race is over
  EXPECT_EQ(MainModel().picDriver[1].iPicture, 6);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(fakes.log.count("PicPLATZGridSetzen"), 0);
}

// A lane without a driver (a heat of an odd field) finished before the start: the race ends
// with the one driver's finish, whichever lane he drives.
TEST_F(FinishTest, TwoLaneScreenWithOneDriverEndsWhenHeFinishes) {
  for (int empty : {1, 2}) {
    SCOPED_TRACE(empty);
    const int driver = 3 - empty;
    setUpRace(2, 2);
    s().iDisplayType = 0;
    lane(empty).sDriverName.clear();
    startAndRelease();
    cross(driver);
    lap(driver, 10);
    EXPECT_TRUE(s().bRaceReleased);
    lap(driver, 10);
    EXPECT_EQ(MainModel().picDriver[driver].iPicture, 5);
    EXPECT_FALSE(s().bRaceReleased) << "the race is over and stopped";
  }
}

TEST_F(FinishTest, EndAtFirstFinishShowsEveryPlace) {
  setUpRace(3, 2);
  s().bEndAtFirstFinish = true;
  startAndRelease();
  firstCrossings();
  lap(1, 10);
  lap(2, 11);
  lap(2, 11);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(MainModel().PicPlatz[2].iPicture, 8);
  EXPECT_EQ(MainModel().PicPlatz[1].iPicture, 9);
  EXPECT_EQ(MainModel().PicPlatz[3].iPicture, 7);  // no lap, no place
  EXPECT_EQ(fakes.log.count("PicPLATZGridSetzen"), 1 + 3);
}

TEST_F(FinishTest, BestLapRankingWaitsForTheLastFinisher) {
  setUpRace(3, 2);
  s().bBestLapRanking = true;
  gReporterOn = true;
  startAndRelease();
  firstCrossings();
  lap(2, 9);
  lap(1, 10);
  lap(3, 12);
  sound->played.clear();
  fakes.log.clear();
  lap(2, 9.5);  // finished, but others still run: no picture, no words, no sound
  EXPECT_TRUE(lane(2).bFinished);
  EXPECT_FALSE(MainModel().PicPlatz[2].bVisible);
  EXPECT_EQ(fakes.log.count("AgentSpeak"), 0);
  EXPECT_TRUE(sound->played.isEmpty());
  lap(1, 10);
  lap(3, 8.5);  // the last one ends the race: places by best lap
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(MainModel().PicPlatz[3].iPicture, 8);
  EXPECT_EQ(MainModel().PicPlatz[2].iPicture, 9);
  EXPECT_EQ(MainModel().PicPlatz[1].iPicture, 10);
  EXPECT_TRUE(fakes.log.has("RangListe(Cleo,1,8.5)"));
}

TEST_F(FinishTest, TimeRaceFinishesEachLaneAtItsFirstLapAfterTimeIsUp) {
  setUpRace(2);
  s().iRaceType = 1;
  s().dRaceDuration = 300;
  s().bEndWhenAllFinished = true;
  startAndRelease();
  s().dRaceStartTime = TicksToSeconds(releasedAt);
  firstCrossings();
  lap(1, 10);
  EXPECT_FALSE(lane(1).bFinished);
  time->advanceTo(releasedAt + 300 * kTicksPerSecond);  // time is up
  sound->played.clear();
  cross(1);
  EXPECT_TRUE(lane(1).bFinished);
  EXPECT_EQ(lane(1).iLaps, 2);                             // still counted
  EXPECT_EQ(sound->played, QStringList{sounds::Lane(1)});  // as a normal lap
  lap(1, 10);
  EXPECT_EQ(lane(1).iLaps, 2);
  // Ending the time race is the race clock's task.
  EXPECT_TRUE(s().bRaceReleased);

  // Training limited by time finishes nobody.
  lane(2).bFinished = false;
  gTrainingMode = true;
  crossAfter(10, 2);
  EXPECT_FALSE(lane(2).bFinished);
}

TEST_F(FinishTest, AFinishedLaneLosesItsPowerWhenSoSet) {
  struct Case {
    const char* name;
    int16_t portMode;
    bool boxAlive;
    int lane;
    QStringList calls;
  };
  const Case cases[] = {
      {"second port, lane 1", 3, false, 1, {"BahnStromSpur1(true)"}},
      {"second port, lane 2", 3, false, 2, {"BahnStromSpur2(true)"}},
      {"second port, lane 3", 3, false, 3, {}},
      {"USB box", 10, true, 3, {"SetUsbOutput(3,true)"}},
      {"USB box silent", 10, false, 3, {}},
      {"no switching", 0, true, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpRace(3, 1);
    s().tTrackPower.bPowerOffAtFinish = true;
    s().iComPort2Mode = c.portMode;
    gUsbBox[1].bAlive = c.boxAlive;
    startAndRelease();
    firstCrossings();
    fakes.log.clear();
    lap(c.lane, 10);  // first finisher: the race goes on
    QStringList power = fakes.log.calls("BahnStromSpur1") + fakes.log.calls("BahnStromSpur2") +
                        fakes.log.calls("SetUsbOutput");
    EXPECT_EQ(power, c.calls);
    CmdF_Click(2);
  }
}

}  // namespace
