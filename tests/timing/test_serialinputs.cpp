// The first and second port's events: the classification table, the gates, the hand-over of
// light-barrier edges and the second port's lanes, through a real open port with fake lines.
#include <QRegularExpression>
#include <QStringList>

#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/model.h"
#include "tests/timing/timingtest.h"
#include "timing/comportform.h"
#include "timing/hooks.h"
#include "timing/portsearch.h"

namespace {

// Each test runs on a first port opened for real on a pseudo-terminal. The test injects event
// numbers into the fake lines behind it, then reads the effects: recorded calls, the caption, the
// debug lines and the port form's state. An ASSERT that fails in SetUp keeps the test body from
// running, so the bodies use first without checking it again.
class SerialInputTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    // Both numbers are mapped here although only port 1 is opened, so that openSecond can open
    // port 2 later in a test.
    mapPorts({{1, pty1.path()}, {2, pty2.path()}});
    Live().iComPort = 1;
    ASSERT_EQ(frmComPort().TalmekoBoxComportFestlegen(1), QString());
    first = lines(pty1.path());
    ASSERT_NE(first, nullptr);
  }
  // The mode goes both into the settings and to InitComport. A function that returns a value
  // cannot use ASSERT, so a failed open is only recorded here and callers must check the result
  // for null before injecting.
  FakeLines* openSecond(int16_t mode) {
    Live().iComPort2 = 2;
    Live().iComPort2Mode = mode;
    EXPECT_TRUE(frmComPort().InitComport(2, mode));
    return lines(pty2.path());
  }
  Pty pty1, pty2;
  FakeLines* first = nullptr;
};

// The fields from event to over are what a row sets up, and those from call to trace are what must
// come out.
struct EventRow {
  int event;
  int16_t boxType;
  bool detecting;
  int16_t rtsState;
  bool released;
  bool over;
  QString call;  // "" none
  int ringCount;
  bool answered;
  QString caption;
  QString trace;  // without the time of day
};

// The same event changes meaning with the box type and state. Event 3 is the start button on box
// type 2 but lane 3 on type 4, and event 1001 acts as the start button only on type 4 with
// iRtsState 0. A released or finished race suppresses the click, yet caption and trace still
// appear. Events without a lane are passed on as lane -1.
TEST_F(SerialInputTest, EveryEventOfTheFirstPortAsTheTableSaysIt) {
  const QString none;
  const std::vector<EventRow> rows = {
      {5, 2, false, 0, false, false, "CarEvent(1,0)", 0, false, "Spur: 1",
       ":5 Eingang DCD:  SPUR1  "},
      {4, 2, false, 0, false, false, "CarEvent(2,0)", 0, false, "Spur: 2",
       ":4 Eingang DSR:  SPUR2  "},
      {3, 2, false, 0, false, false, "CmdF_Click(0)", 0, false, "Spur: 0",
       ":3 Eingang CTS:  TASTER  "},
      {3, 2, false, 0, true, false, none, 0, false, "Spur: 0", ":3 Eingang CTS:  TASTER  "},
      {3, 2, false, 0, false, true, none, 0, false, "Spur: 0", ":3 Eingang CTS:  TASTER  "},
      {3, 4, false, 0, false, false, "CarEvent(3,0)", 0, false, "Spur: 3", ":3 SPUR 3   "},
      {6, 4, false, 0, false, false, "CarEvent(4,0)", 0, false, "Spur: 4", ":6 SPUR 4   "},
      {6, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":6   "},
      {6, 2, true, 0, false, false, none, 1, false, "Spur: -1", ":6   "},
      {6, 4, true, 0, false, false, none, 1, false, "Spur: 4", ":6 SPUR 4   "},
      {1001, 4, true, 0, false, false, none, 0, true, "Spur: -1",
       ":1001 Eingang ErrBreak:  BOX 1001  "},
      {1001, 4, false, 0, false, false, "CmdF_Click(0)", 0, false, "Spur: 0", ":1001   "},
      {1001, 4, false, 1, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":1001   "},
      {1001, 4, false, 2, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":1001   "},
      {1001, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":1001   "},
      {1001, 5, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":1001   "},
      {1004, 2, true, 0, false, false, none, 0, true, "Spur: -1",
       ":1004 Eingang ErrBreak:  BOX 1001  "},
      {1004, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":1004   "},
      {2, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":2 Empfang   "},
      {1, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":1 Senden  "},
      {7, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1", ":7   "},
      {1007, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1007 Carrier Detect Timeout  "},
      {1002, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1002 CTS Timeout  "},
      {1011, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1011 Error retrieving DCB  "},
      {1003, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1003 DSR Timeout  "},
      {1006, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1006 Overrun Error  "},
      {1008, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1008 Receive Buffer Overflow  "},
      {1009, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1009 Parity Error  "},
      {1010, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":1010 Transmit Buffer Full  "},
      {42, 2, false, 0, false, false, "CarEvent(-1,0)", 0, false, "Spur: -1",
       ":42 Unknown error or event42  "},
  };
  SettingsRecord& s = Live();
  s.bTestMode = true;
  s.bDebug = true;
  for (const EventRow& r : rows) {
    SCOPED_TRACE(QStringLiteral("event %1 box %2 detecting %3 rts %4")
                     .arg(r.event)
                     .arg(r.boxType)
                     .arg(r.detecting)
                     .arg(r.rtsState)
                     .toStdString());
    // The rows share one open port, so everything a row checks is reset first. Otherwise a caption
    // or flag left by the row before could satisfy this one.
    calls.clear();
    ClearDebugLines();
    MainModel().fra[0].clear();
    frmComPort().iRingCount = 0;
    gBoxAnswered = false;
    gBoxDetecting = r.detecting;
    s.iBoxType = r.boxType;
    s.iRtsState = r.rtsState;
    s.bRaceReleased = r.released;
    s.bRaceOver = r.over;
    first->inject(r.event);
    // The whole list is compared, so a second call for one event fails the row as well as a
    // missing or wrong one.
    EXPECT_EQ(calls, r.call.isEmpty() ? QStringList() : QStringList{r.call});
    EXPECT_EQ(frmComPort().iRingCount, r.ringCount);
    EXPECT_EQ(gBoxAnswered, r.answered);
    EXPECT_EQ(MainModel().fra[0], r.caption);
    EXPECT_EQ(TraceLinesWithoutTime(), QStringList{r.trace});
  }
}

TEST_F(SerialInputTest, TheTraceLineStartsWithTheTimeOfDayInSeconds) {
  Live().bDebug = true;
  first->inject(5);
  // This has to be an ASSERT, because first() on an empty list is undefined.
  ASSERT_EQ(DebugLines().size(), 1);
  // The fraction is optional and follows a comma: "43200:5 " and "43200,25:5 " both match, while a
  // decimal point or a fourth decimal would not.
  EXPECT_TRUE(
      DebugLines().first().contains(QRegularExpression(QStringLiteral("^[0-9]+(,[0-9]{1,3})?:5 "))))
      << DebugLines().first().toStdString();
}

TEST_F(SerialInputTest, GatesOfTheFirstPort) {
  SettingsRecord& s = Live();
  s.bTestMode = true;
  s.bDebug = true;
  s.iBoxType = 2;

  // A waiting wizard page: no trace of the event at all.
  frmComPort().bWizardBusy = true;
  // With detection on, events 6, 1001 and 1004 would raise the ring count or set the answered
  // flag, so the zero and false below show that the busy wizard is checked before them.
  gBoxDetecting = true;
  for (int e : {5, 3, 6, 1001, 1004}) first->inject(e);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(DebugLines().isEmpty());
  EXPECT_EQ(MainModel().fra[0], QString());
  EXPECT_EQ(frmComPort().iRingCount, 0);
  EXPECT_FALSE(gBoxAnswered);
  frmComPort().bWizardBusy = false;

  // A detection probe: traced and shown, no lap and no start.
  first->inject(5);
  first->inject(3);
  EXPECT_TRUE(calls.isEmpty());
  // The debug lines are not cleared between the stages, so the counts add up: two here, four after
  // the start-up stage.
  EXPECT_EQ(DebugLines().size(), 2);
  gBoxDetecting = false;

  // Start-up: the same.
  s.bStartingUp = true;
  first->inject(5);
  first->inject(3);
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(DebugLines().size(), 4);
  // The caption belongs to the last event, 3, which on box type 2 gives 0.
  EXPECT_EQ(MainModel().fra[0], QStringLiteral("Spur: 0"));
  s.bStartingUp = false;

  // A reed contact closing and opening: two lap events, the engine's dead time decides.
  first->inject(5);
  first->inject(5);
  EXPECT_EQ(calls, (QStringList{"CarEvent(1,0)", "CarEvent(1,0)"}));
}

TEST_F(SerialInputTest, TheInputTestPageTakesTheLanesButNeverTheStartButton) {
  QStringList shown;
  Hooks().Comport1TestAnzeige = [&](int16_t p, int16_t k) {
    shown << QStringLiteral("%1,%2").arg(p).arg(k);
  };
  frmComPort().bInputTestActive = true;
  Live().iBoxType = 2;
  first->inject(5);
  first->inject(6);
  first->inject(3);
  // Event 6 has no lane on box type 2 and still reaches the page, as -1. Event 3 goes to the start
  // button instead.
  EXPECT_EQ(shown, (QStringList{"1,0", "-1,0"}));
  EXPECT_EQ(calls, QStringList{"CmdF_Click(0)"});
}

TEST_F(SerialInputTest, LightBarrierEdgesGoToTheDecoderWithTheirStamps) {
  SettingsRecord& s = Live();
  s.iSensorMode = 1;  // a barrier mode whose decoder step does nothing more
  s.iBoxType = 4;
  std::vector<Ticks> stamps;
  for (int i = 1; i <= 21; ++i) {
    time->advanceMs(3);
    // The time is read after the advance and before the injection, so it must equal the stamp the
    // edge carries. Steps of 3 ms make each stamp different, which exposes a swapped or repeated
    // entry.
    stamps.push_back(GetExactSeconds());
    first->inject(5);
  }
  const LightBarrierRecord& b = gLightBarriers[1];
  EXPECT_EQ(b.iEdgeCount, 21);  // the 21st edge is counted, its time is not kept
  // The edge times count from 1 and the vector from 0, so aEdgeTimes[1] belongs to stamps[0] and
  // aEdgeTimes[20] to stamps[19].
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(b.aEdgeTimes[k], stamps[k - 1]) << k;
  EXPECT_TRUE(calls.isEmpty());

  // Without pit hardware the barriers 3 and 4 do nothing at all; with it they count.
  first->inject(3);
  first->inject(6);
  EXPECT_EQ(gLightBarriers[3].iEdgeCount, 0);
  EXPECT_EQ(gLightBarriers[4].iEdgeCount, 0);
  EXPECT_TRUE(calls.isEmpty());
  // The same two events are repeated with only this setting changed, so a count of exactly 1 also
  // shows that the earlier pair left nothing behind.
  s.tPitStop.bPitStopHardware = true;
  first->inject(3);
  first->inject(6);
  EXPECT_EQ(gLightBarriers[3].iEdgeCount, 1);
  EXPECT_EQ(gLightBarriers[4].iEdgeCount, 1);

  // Barriers without car IDs are plain lanes; a ring without a lane is passed on.
  s.iSensorMode = 5;
  first->inject(3);
  first->inject(6);
  s.iBoxType = 2;
  s.iSensorMode = 2;
  first->inject(6);
  EXPECT_EQ(calls, (QStringList{"CarEvent(3,0)", "CarEvent(4,0)", "CarEvent(-1,0)"}));
}

TEST_F(SerialInputTest, TheSecondPortGivesLanesFiveToEightEvenDuringStartUp) {
  FakeLines* second = openSecond(1);
  ASSERT_NE(second, nullptr);
  Live().bStartingUp = true;
  // Start-up, detection and a busy wizard each hold back laps on the first port. All three are set
  // here to show that the second port heeds none of them.
  gBoxDetecting = true;
  frmComPort().bWizardBusy = true;
  for (int e : {5, 4, 3, 6, 2, 1001}) second->inject(e);
  EXPECT_EQ(calls, (QStringList{"CarEvent(5,0)", "CarEvent(6,0)", "CarEvent(7,0)", "CarEvent(8,0)",
                                "CarEvent(-1,0)", "CarEvent(-1,0)"}));

  QStringList shown;
  Hooks().Comport2TestAnzeige = [&](int16_t p) { shown << QString::number(p); };
  frmComPort().bInputTestActive = true;
  // The six calls from above must go, or the check for an empty list below would fail.
  calls.clear();
  second->inject(4);
  // The page receives the lane as the second port numbers it, 6 for event 4, and CarEvent is not
  // called.
  EXPECT_EQ(shown, QStringList{"6"});
  EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SerialInputTest, TheSecondPortSwitchingPowerGivesNoEvents) {
  FakeLines* second = openSecond(3);
  ASSERT_NE(second, nullptr);
  // These are the four events that give lanes 5 to 8 in mode 1, so the empty list is due to mode
  // 3.
  for (int e : {5, 4, 3, 6}) second->inject(e);
  EXPECT_TRUE(calls.isEmpty());
  // Its lines were cleared before it could report anything (power on for lanes 1 and 2).
  EXPECT_EQ(second->history, (QStringList{"DTR=0", "RTS=0", "start"}));
}

}  // namespace
