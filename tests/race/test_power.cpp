/*
 * Checks how track power is cut and restored, by comparing the hardware calls that the fakes log.
 * iComPort2Mode and gUsbBox[1].bAlive together decide whether calls per lane, calls to the USB box
 * or none go out. The same choice is tested for the master switch and for the timer that ends a
 * false-start cut; other tests cover the reset by InitComPort2FKT and the cut after the finish.
 * Timers run on simulated time, and the log is cleared before the step under test so that older
 * calls don't count.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/hardware.h"
#include "core/random.h"
#include "race/buttons.h"
#include "race/model.h"
#include "race/power.h"
#include "race/start.h"
#include "tests/race/racetest.h"

namespace {

class PowerTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    setUpRace(2);
  }
  // Sets the tick before running the handler, so the handler finds the box in its new state, as
  // after a user's click.
  void click(bool ticked) {
    MainModel().chkBSMaster = ticked;
    chkBSMaster_Click();
  }
  // Starts a lane's cut timer directly, so a test needs no real false start. It does not set
  // aLanePowerCut; a test that needs the flag sets it itself.
  void arm(int lane, int ms) {
    TimerBahnStrom(static_cast<int16_t>(lane)).setInterval(ms);
    TimerBahnStrom(static_cast<int16_t>(lane)).setEnabled(true);
  }
};

// In the line calls true means cut and false means powered. Whole lists are compared, so the order
// of the lanes counts too.
const QStringList kLinesCut = {"BahnStromSpur1(true)", "BahnStromSpur2(true)"};
const QStringList kLinesOn = {"BahnStromSpur1(false)", "BahnStromSpur2(false)"};
const QStringList kUsbCut = {"UsbAllLanesOff()"};
const QStringList kUsbOn = {"UsbAllLanesOn()"};

TEST_F(PowerTest, MasterSwitchPerPortMode) {
  struct Case {
    int16_t mode;
    bool boxAnswers;
    QStringList cut, on;
  } cases[] = {
      {0, false, {}, {}},
      {2, true, {}, {}},
      {3, false, kLinesCut, kLinesOn},
      {3, true, kUsbCut, kUsbOn},  // the box whenever it answers
      {10, true, kUsbCut, kUsbOn},
      {10, false, kLinesCut, kLinesOn},
  };
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message: mode 3 with an answering box
    // gives 31.
    SCOPED_TRACE(c.mode * 10 + c.boxAnswers);
    s().iComPort2Mode = c.mode;
    gUsbBox[1].bAlive = c.boxAnswers;
    fakes.log.clear();
    click(true);
    EXPECT_EQ(fakes.log.lines, c.cut);
    // The tick stays as clicked even in the modes that send nothing.
    EXPECT_TRUE(MainModel().chkBSMaster);
    fakes.log.clear();
    click(false);
    EXPECT_EQ(fakes.log.lines, c.on);
    EXPECT_FALSE(MainModel().chkBSMaster);
  }
}

TEST_F(PowerTest, StartPowersATickedTrackAndLocksTheSwitch) {
  s().iComPort2Mode = 3;
  // Cuts the power first, so that the start has something to restore.
  click(true);
  fakes.log.clear();
  ASSERT_TRUE(CmdF_Start());
  EXPECT_FALSE(MainModel().chkBSMaster);
  EXPECT_FALSE(MainModel().chkBSMasterEnabled);
  EXPECT_TRUE(fakes.log.has("BahnStromSpur1(false)"));
  EXPECT_TRUE(fakes.log.has("BahnStromSpur2(false)"));
  EXPECT_FALSE(fakes.log.has("BahnStromSpur1(true)"));

  // Without switchable power the box stays ticked, and nothing is sent.
  s().iComPort2Mode = 0;
  click(true);
  fakes.log.clear();
  ASSERT_TRUE(CmdF_Start());
  EXPECT_TRUE(MainModel().chkBSMaster);
  EXPECT_TRUE(fakes.log.calls("BahnStromSpur1").isEmpty());
}

TEST_F(PowerTest, ResetOfTheSecondPortPerMode) {
  struct Case {
    int16_t mode;
    bool resets;
  } cases[] = {{0, false}, {2, false}, {3, true}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    s().iComPort2Mode = c.mode;
    auto& power = s().tTrackPower;
    // Set again for each case, because a case that resets clears the flags of lanes 1 and 2.
    power.aLanePowerCut[1] = power.aLanePowerCut[2] = power.aLanePowerCut[3] = true;
    power.bPausePowerOff = true;
    fakes.log.clear();
    InitComPort2FKT();
    EXPECT_EQ(fakes.log.lines, c.resets ? QStringList({"InitTimerBahnStrom(1,false,0)",
                                                       "InitTimerBahnStrom(2,false,0)"})
                                        : QStringList{});
    EXPECT_EQ(power.aLanePowerCut[1], !c.resets);
    EXPECT_EQ(power.aLanePowerCut[2], !c.resets);
    EXPECT_TRUE(power.aLanePowerCut[3]);  // above the lane count
    EXPECT_EQ(power.bPausePowerOff, !c.resets);
  }
}

TEST_F(PowerTest, ResetStopsEveryFalseStartCutTimer) {
  // Mode 0 leaves the cut flags alone on a reset, but the timers must stop there too, including
  // those of lanes above the race's two.
  for (int16_t mode : {0, 3}) {
    SCOPED_TRACE(mode);
    s().iComPort2Mode = mode;
    for (int i = 1; i <= kMaxLanes; ++i) arm(i, 2000);
    InitComPort2FKT();
    for (int i = 1; i <= kMaxLanes; ++i)
      EXPECT_FALSE(TimerBahnStrom(static_cast<int16_t>(i)).running()) << i;
  }
}

TEST_F(PowerTest, PenaltyTimerOfOneRaceNeverFiresInTheNext) {
  s().iComPort2Mode = 3;
  s().tTrackPower.bFalseStartPowerCut = true;
  s().tTrackPower.iFalseStartPowerOffTime = 5;
  ScriptRandom({0.0, 0.0});
  ASSERT_TRUE(CmdF_Start());
  time->advanceMs(5 * 999);
  cross(1);                 // false start: lane 1 cut
  time->advanceSeconds(2);  // released; the penalty runs 5 s
  ASSERT_TRUE(TimerBahnStrom(1).running());
  CmdF_Click(2);

  ASSERT_TRUE(CmdF_Start());
  fakes.log.clear();
  // Emptied, so a false-start caption found below can only come from a timer firing late.
  MainModel().lbl0.sCaption.clear();
  time->advanceMs(4500);  // the old penalty would have ended in this countdown
  EXPECT_TRUE(fakes.log.lines.filter("BahnStromSpur1").isEmpty());
  EXPECT_FALSE(MainModel().lbl0.sCaption.startsWith(QString::fromUtf8("F R Ü H S T A R T")));
  EXPECT_FALSE(s().tTrackPower.aLanePowerCut[1]);
  EXPECT_FALSE(lane(1).bStarted);
}

TEST_F(PowerTest, EndOfAFalseStartCutPerPortMode) {
  struct Case {
    int16_t mode;
    bool boxAnswers;
    int lane;
    QStringList sent;
  } cases[] = {
      {3, false, 1, {"BahnStromSpur1(false)"}},
      {3, false, 2, {"BahnStromSpur2(false)"}},
      {10, true, 4, {"SetUsbOutput(4,false)"}},
      {10, false, 1, {}},  // a silent box gets nothing
  };
  // Four lanes, because one case uses lane 4.
  setUpRace(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lane);
    s().iComPort2Mode = c.mode;
    gUsbBox[1].bAlive = c.boxAnswers;
    startAndRelease();
    s().tTrackPower.aLanePowerCut[c.lane] = true;
    arm(c.lane, 3000);
    fakes.log.clear();
    time->advanceSeconds(3);
    // A running race may log other calls, so only the power commands are compared.
    EXPECT_EQ(fakes.log.lines.filter(QRegularExpression("^(BahnStrom|SetUsb)")), c.sent);
    // The cut ends in the record even when a silent box was sent nothing.
    EXPECT_FALSE(s().tTrackPower.aLanePowerCut[c.lane]);
    EXPECT_FALSE(TimerBahnStrom(static_cast<int16_t>(c.lane)).running());
    EXPECT_TRUE(lane(c.lane).bStarted);
    // The end of the cut stands in for a crossing: the lane counts as started, with its last
    // contact at this moment.
    EXPECT_EQ(lane(c.lane).dLastContact, now());
  }
}

TEST_F(PowerTest, AfterFinishCutRefusesStartUntilItsTimeHasPassed) {
  s().tTrackPower.bPowerOffAtFinish = true;
  StartAfterFinishCut(60);
  EXPECT_EQ(TimerAbSchaltungZielTimer().interval(), 60000);
  time->advanceSeconds(59);
  // One second before the end the start is still refused, and the caption tells the user why.
  EXPECT_FALSE(CmdF_Start());
  EXPECT_EQ(MainModel().lbl0.sCaption, "Bahnstromabschaltung noch aktiv");

  time->advanceSeconds(1);
  EXPECT_FALSE(s().tTrackPower.bFinishPowerOffRunning);
  EXPECT_TRUE(MainModel().lbl0.sCaption.isEmpty());
  EXPECT_FALSE(TimerAbSchaltungZielTimer().running());
  EXPECT_TRUE(CmdF_Start());

  // No cut time: the cut ends at once.
  StartAfterFinishCut(0);
  EXPECT_FALSE(s().tTrackPower.bFinishPowerOffRunning);
}

}  // namespace
