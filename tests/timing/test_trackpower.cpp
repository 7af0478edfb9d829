// Track power through the second port's lines: the line switches and the stutter on virtual
// time, with its restart, a lane without a line, the power-off pause and the stop.
#include "core/settings.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"

namespace {

class TrackPowerTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    mapPorts({{2, pty.path()}});
    Live().iComPort2 = 2;
    Live().iComPort2Mode = 3;
    Live().tTrackPower.dStutterFactor = 0.5;
    ASSERT_TRUE(frmComPort().InitComport(2, 3));
    l = lines(pty.path());
    ASSERT_NE(l, nullptr);
    l->changes.clear();
    origin = msNow();
  }
  int64_t msNow() const { return (GetExactSeconds() - 1000 * kTicksPerSecond) / kTicksPerMs; }
  // "ms:DTR=1" for every change since the set-up.
  QStringList changes() const {
    QStringList out;
    for (const auto& c : l->changes) {
      out << QStringLiteral("%1:%2=%3").arg(c.ms - origin).arg(c.line).arg(c.on ? 1 : 0);
    }
    return out;
  }
  Pty pty;
  FakeLines* l = nullptr;
  int64_t origin = 0;
};

TEST_F(TrackPowerTest, TheLaneSwitchesSetTheirLineOnlyForACut) {
  HardwareForm& f = frmComPort();
  f.BahnStromSpur1(true);
  f.BahnStromSpur2(true);
  EXPECT_TRUE(l->dtr);
  EXPECT_TRUE(l->rts);
  f.BahnStromSpur1(false);
  f.BahnStromSpur2(false);
  EXPECT_FALSE(l->dtr);
  EXPECT_FALSE(l->rts);
}

TEST_F(TrackPowerTest, TheStutterCutsForItsTimeAndPowersForTheFactor) {
  frmComPort().InitTimerBahnStrom(1, true, 300);
  EXPECT_TRUE(changes().isEmpty());  // a start switches no line
  time->advanceMs(1000);
  EXPECT_EQ(changes(), (QStringList{"300:DTR=0", "450:DTR=1", "750:DTR=0", "900:DTR=1"}));
  EXPECT_FALSE(l->rts);
}

TEST_F(TrackPowerTest, StartingARunningStutterAgainRestartsItsPowerPhase) {
  HardwareForm& f = frmComPort();
  f.InitTimerBahnStrom(1, true, 300);
  time->advanceMs(350);  // in the pause phase now
  EXPECT_TRUE(f.TimerBahnStromPause[1].enabled());
  f.InitTimerBahnStrom(1, true, 200);
  EXPECT_TRUE(f.TimerBahnStrom[1].enabled());
  EXPECT_FALSE(f.TimerBahnStromPause[1].enabled());
  EXPECT_EQ(f.TimerBahnStromPause[1].interval(), 100);
  l->changes.clear();
  time->advanceMs(300);
  EXPECT_EQ(changes(), (QStringList{"550:DTR=0", "650:DTR=1"}));
}

TEST_F(TrackPowerTest, ALaneWithoutALineRunsItsTimersAndSwitchesNothing) {
  HardwareForm& f = frmComPort();
  f.InitTimerBahnStrom(3, true, 300);
  time->advanceMs(400);
  EXPECT_TRUE(f.TimerBahnStromPause[3].enabled());
  time->advanceMs(200);
  EXPECT_TRUE(f.TimerBahnStrom[3].enabled());
  EXPECT_TRUE(changes().isEmpty());
}

TEST_F(TrackPowerTest, APowerOffPauseFreezesTheStutterInItsPhase) {
  HardwareForm& f = frmComPort();
  f.InitTimerBahnStrom(2, true, 300);
  time->advanceMs(460);  // cut at 450
  EXPECT_EQ(changes(), (QStringList{"300:RTS=0", "450:RTS=1"}));
  Live().tTrackPower.bPausePowerOff = true;
  time->advanceMs(5000);
  EXPECT_EQ(changes().size(), 2);
  EXPECT_TRUE(f.TimerBahnStrom[2].enabled());  // still the power phase, still firing
  Live().tTrackPower.bPausePowerOff = false;
  l->changes.clear();
  time->advanceMs(450);
  // The timer keeps its beat: it fires every 300 ms from 750 on, so the pause's last tick
  // was at 5250 and the next at 5550.
  EXPECT_EQ(changes(), (QStringList{"5550:RTS=0", "5700:RTS=1"}));
}

TEST_F(TrackPowerTest, StoppingTheStutterLeavesTheLanePowered) {
  HardwareForm& f = frmComPort();
  f.InitTimerBahnStrom(1, true, 300);
  time->advanceMs(500);
  EXPECT_TRUE(l->dtr);
  f.InitTimerBahnStrom(1, false, 0);
  EXPECT_FALSE(l->dtr);
  EXPECT_FALSE(f.TimerBahnStrom[1].enabled());
  EXPECT_FALSE(f.TimerBahnStromPause[1].enabled());
  l->changes.clear();
  time->advanceMs(2000);
  EXPECT_TRUE(changes().isEmpty());
  // Lanes outside 1..8 are ignored.
  f.InitTimerBahnStrom(0, true, 300);
  f.InitTimerBahnStrom(9, true, 300);
  time->advanceMs(2000);
  EXPECT_TRUE(changes().isEmpty());
}

}  // namespace
