#include <gtest/gtest.h>

#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/random.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "race/raceclock.h"
#include "race/pitcontacts.h"
#include "race/start.h"
#include "race/stop.h"
#include "tests/race/pittest.h"

namespace {

class PitContactTest : public PitTest {
 protected:
  // Refuelling only, a reference of 10 s and 10 laps per tank.
  void setUpKind(int lanes = 2) {
    setUpPits(lanes);
    s().dTrackRecord = 10;
    s().tPitStop.bTyreChange = false;
  }
  void go() {
    startPits();
    release();
  }
  // A passage of lane 1's contact after the given seconds: it closes, and opens 20 ms later.
  void pass(double seconds) {
    crossAfter(seconds, 1);
    crossAfter(0.02, 1);
  }
  // Fuel of one lap of the given time: 10 % at the reference pace of 10 s.
  static double Use(double lap) { return 10 * 10 / lap; }
};

// Kind 1: the line (contact 1) and the pit end (contact 2) share the lane's input. The
// serial line reports every change, so each passage of a contact is two events 20 ms apart.
TEST_F(PitContactTest, SharedInputDrivesAWholePitStop) {
  setUpKind();
  s().iBoxType = 2;
  ASSERT_EQ(EventKind(), PitEventKind::SharedInput);
  go();
  pass(0.5);   // first crossing
  pass(0.28);  // pit end: its short interval is the first recognised contact
  EXPECT_TRUE(lane(1).bFirstLapDone);
  EXPECT_EQ(lane(1).iLaps, 0);

  pass(9.68);  // line: lap 1 from the release, the stand timer runs
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_DOUBLE_EQ(lane(1).dLastLapTime, 10.5);
  EXPECT_TRUE(StandTimerRunning(1));
  pass(0.28);  // pit end without a stop: lap 1 is charged, no lap counted
  EXPECT_FALSE(StandTimerRunning(1));
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - Use(10.5));

  pass(9.68);  // line: lap 2; the car stops in its pit before the pit end
  EXPECT_EQ(lane(1).iLaps, 2);
  time->advanceMs(2000);
  EXPECT_TRUE(lane(1).bPitStopMade);
  EXPECT_TRUE(tankCell(1).sText.startsWith("tanken ")) << tankCell(1).sText.toStdString();
  time->advanceMs(999);  // one service tick fills the tank
  EXPECT_EQ(lane(1).dTankPercent, 100);
  EXPECT_EQ(sound->played.count(sounds::kTankFull), 1);
  EXPECT_EQ(sound->played.count(sounds::kRefuel), 0);
  pass(2.5);  // pit end after the stop: the stop ends, nothing charged, no lap
  EXPECT_FALSE(ServiceTimerRunning(1));
  EXPECT_FALSE(lane(1).bPitStopMade);
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_EQ(lane(1).dTankPercent, 100);

  pass(9.68);  // line: lap 3 holds the stop
  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_NEAR(lane(1).dLastLapTime, 0.02 + 2 + 0.999 + 2.5 + 0.02 + 9.68, 1e-9);
  pass(0.28);  // and is charged at its pit end
  EXPECT_NEAR(lane(1).dTankPercent, 100 - Use(lane(1).dLastLapTime), 1e-9);
  EXPECT_EQ(lane(1).iLaps, 3);
}

TEST_F(PitContactTest, SharedInputTracesEveryStep) {
  setUpKind();
  s().iBoxType = 2;
  s().tPitStop.bPitDebug = true;
  go();
  pass(0.5);
  crossAfter(0.28, 1);
  ClearDebugLines();
  crossAfter(0.02, 1);
  QStringList lines = DebugLines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "1Kontakt2 durchfahren, nach START");
  EXPECT_EQ(lines[1], "1: DIFF. -0,26");
  EXPECT_TRUE(lines[2].startsWith("1: Ermitt. 5 Zeit:")) << lines[2].toStdString();

  ClearDebugLines();
  crossAfter(9.68, 1);
  EXPECT_EQ(DebugLines()[0], "1Kontakt1 durchfahren, Endprellung ");
  EXPECT_EQ(DebugLines()[1], "1: DIFF. 0");
  ClearDebugLines();
  crossAfter(0.02, 1);
  pass(0.28);
  lines = DebugLines();
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "Kontakt2 ohne Boxenstopp");
  EXPECT_TRUE(lines[1].startsWith("1: 1 Zeit:")) << lines[1].toStdString();
  EXPECT_EQ(lines[2], "1Kontakt2 ** durchfahren");

  pass(9.68);
  time->advanceMs(3000);
  ClearDebugLines();
  crossAfter(3, 1);
  EXPECT_EQ(DebugLines()[0], "Kontakt2 mit Boxenstopp,Endprellung");
}

TEST_F(PitContactTest, SharedInputWithoutPitStopsCountsEveryLap) {
  setUpKind();
  s().iBoxType = 2;
  s().tPitStop.bRefuel = false;
  s().tPitStop.bPitStopsActive = false;
  go();
  pass(0.5);
  pass(0.28);  // first recognised contact
  for (int lap = 1; lap <= 4; ++lap) {
    pass(9.68);  // line
    EXPECT_EQ(lane(1).iLaps, lap);
    pass(0.28);  // pit end: no lap
    EXPECT_EQ(lane(1).iLaps, lap);
  }
}

TEST_F(PitContactTest, SharedInputWaitsForARecognisedContact) {
  setUpKind();
  s().iBoxType = 2;
  go();
  crossAfter(0.5, 1);
  for (int i = 0; i < 8; ++i) crossAfter(5, 1);  // evenly spaced: never recognised
  EXPECT_FALSE(lane(1).bFirstLapDone);
  EXPECT_EQ(lane(1).iLaps, 0);
  EXPECT_EQ(lane(1).iIntervalIndex, 10);
  EXPECT_DOUBLE_EQ(lane(1).aContactIntervals[10], 5);

  // A full ring counts as recognised, so the index starts again.
  lane(1).iIntervalIndex = 50;
  crossAfter(5, 1);
  EXPECT_TRUE(lane(1).bFirstLapDone);
  EXPECT_EQ(lane(1).iIntervalIndex, 1);
}

// Kind 2: the pit-end sensor is an input of its own (input 3 is lane 1's on two lanes).
TEST_F(PitContactTest, OwnPitInputAfterTheLineDrivesAWholePitStop) {
  setUpKind();
  s().iBoxType = 4;
  ASSERT_EQ(EventKind(), PitEventKind::OwnInputs);
  go();
  crossAfter(0.5, 1);  // first crossing
  crossAfter(1, 3);    // pit end before the first lap: nothing
  crossAfter(9, 1);    // lap 1
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_FALSE(StandTimerRunning(1));
  crossAfter(0.5, 3);  // pit end: lap 1 is charged
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - Use(10.5));

  crossAfter(9.5, 1);  // lap 2; the line starts the stand timer
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_TRUE(StandTimerRunning(1));
  time->advanceMs(2000 + 999);  // stands, then one service tick
  EXPECT_EQ(lane(1).dTankPercent, 100);
  crossAfter(2, 3);  // leaves: the stop ends, nothing charged
  EXPECT_FALSE(ServiceTimerRunning(1));
  EXPECT_EQ(lane(1).dTankPercent, 100);
  EXPECT_EQ(lane(1).iLaps, 2);

  crossAfter(9.5, 1);  // lap 3 holds the stop
  EXPECT_EQ(lane(1).iLaps, 3);
  crossAfter(0.5, 3);
  EXPECT_NEAR(lane(1).dTankPercent, 100 - Use(lane(1).dLastLapTime), 1e-9);
}

TEST_F(PitContactTest, OwnPitInputBeforeTheLineSwapsTheRoles) {
  setUpKind();
  s().iBoxType = 4;
  s().tPitStop.bPitEndBeforeLine = true;
  go();
  crossAfter(0.5, 1);
  crossAfter(10, 1);   // lap 1
  crossAfter(9.5, 3);  // the pit end starts the stand timer
  EXPECT_TRUE(StandTimerRunning(1));
  crossAfter(0.5, 1);  // the line stops it and charges lap 1
  EXPECT_FALSE(StandTimerRunning(1));
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - Use(10.5));

  crossAfter(9.5, 3);  // stops in the pit
  time->advanceMs(2000 + 999);
  EXPECT_EQ(lane(1).dTankPercent, 100);
  crossAfter(1, 1);  // serviced: nothing charged, the stop ends, the lap counts
  EXPECT_FALSE(ServiceTimerRunning(1));
  EXPECT_EQ(lane(1).dTankPercent, 100);
  EXPECT_EQ(lane(1).iLaps, 3);
}

TEST_F(PitContactTest, PitInputsKeepADeadTimeOfTheirOwn) {
  // Three lanes on a contact box: input 4 is lane 1's pit end.
  setUpKind(3);
  s().iBoxType = 4;
  go();
  crossAfter(0.5, 1);
  crossAfter(10, 1);   // lap 1
  crossAfter(0.5, 4);  // the pit end right after the line still counts: lap 1 is charged
  const double tank = lane(1).dTankPercent;
  EXPECT_DOUBLE_EQ(tank, 100 - Use(10.5));
  crossAfter(0.9, 4);  // within the pit input's own dead time: ignored
  EXPECT_EQ(lane(1).dTankPercent, tank);
  crossAfter(0.1, 4);  // exactly the dead time later: taken
  EXPECT_LT(lane(1).dTankPercent, tank);

  // With the sensors before the line the crossing right after the pit end counts its lap.
  s().tPitStop.bPitEndBeforeLine = true;
  crossAfter(8.2, 4);
  crossAfter(0.3, 1);
  EXPECT_EQ(lane(1).iLaps, 2);
}

TEST_F(PitContactTest, APitContactOfOneCarNeverCostsAnotherCarItsLap) {
  setUpKind(8);
  s().iBoxType = 1;
  gUsbBox[1].iMode = 1;  // car IDs: pit contacts arrive as contacts 3 and 4
  ASSERT_EQ(EventKind(), PitEventKind::OwnInputs);
  go();
  cross(1);
  cross(5);
  crossAfter(10, 1);
  crossAfter(0.1, 5);
  ASSERT_EQ(lane(5).iLaps, 1);
  crossAfter(9.7, 1, 3);  // car 1 at its pit end
  crossAfter(0.2, 5);     // car 5 on the line right after
  EXPECT_EQ(lane(5).iLaps, 2);
  EXPECT_EQ(lane(1).iLaps, 1);
  // Cars 5 to 8 have pit contacts of their own too.
  crossAfter(0.5, 5, 4);
  crossAfter(0.2, 5, 4);  // within car 5's pit dead time
  EXPECT_EQ(lane(5).iLaps, 2);
}

// Kind 3: light barriers on the line (1), the pit-lane entry (3) and its exit (4).
TEST_F(PitContactTest, PitLaneBarriersDriveAWholePitStop) {
  setUpKind();
  s().iBoxType = 1;
  s().bPitLaneSensors = true;
  gUsbBox[1].iMode = 2;
  ASSERT_EQ(EventKind(), PitEventKind::PitLaneBarriers);
  go();
  crossAfter(0.5, 1, 1);
  crossAfter(10, 1, 1);  // lap 1: nothing to charge before it
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(lane(1).dTankPercent, 100);
  crossAfter(10, 1, 1);  // lap 2; lap 1 is charged
  EXPECT_EQ(lane(1).iLaps, 2);
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - Use(10.5));

  crossAfter(3, 1, 3);  // pit-lane entry: service 100 ms later, no lap
  time->advanceMs(99);
  EXPECT_FALSE(lane(1).bPitStopMade);
  time->advanceMs(1);
  EXPECT_TRUE(lane(1).bPitStopMade);
  time->advanceMs(999);
  EXPECT_EQ(lane(1).dTankPercent, 100);
  crossAfter(2, 1, 4);  // exit: the stop ends, no lap
  EXPECT_FALSE(ServiceTimerRunning(1));
  EXPECT_EQ(lane(1).iLaps, 2);
  crossAfter(3, 1, 1);  // lap 3; lap 2 is charged
  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_DOUBLE_EQ(lane(1).dTankPercent, 100 - Use(10));
}

// A time race's results are handed over while its stop is still under way (the printout); a
// crossing stamped after the end that only arrives then adds no lap and takes none, on any
// input that can add or take a lap: the line, and a pit end that charges the last lap.
TEST_F(PitContactTest, ACrossingAfterATimeRacesEndArrivingDuringTheStopChangesNoLap) {
  enum class Kind { LineOnly, OwnInputs, PitLaneBarriers };
  struct Case {
    const char* name;
    Kind kind;
    int16_t input, contact;
    bool emptyTank;  // the charge of the late crossing would empty the tank and take a lap
  } cases[] = {
      {"the line, no pit hardware", Kind::LineOnly, 1, 0, false},
      {"the line, own pit inputs", Kind::OwnInputs, 1, 0, false},
      {"the pit end, own pit inputs", Kind::OwnInputs, 3, 0, true},
      {"the line, pit-lane barriers", Kind::PitLaneBarriers, 1, 1, true},
  };
  using Row = std::pair<int16_t, LapKind>;
  auto rows = [] {
    std::vector<Row> r;
    for (const LapLogEntry& e : LapLog()) r.emplace_back(e.iLap, e.kind);
    return r;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpKind();
    gUsbBox[1] = UsbBoxRecord{};
    s().iBoxType = c.kind == Kind::OwnInputs ? 4 : 1;
    s().bPitLaneSensors = c.kind == Kind::PitLaneBarriers;
    s().tPitStop.bPitStopHardware = c.kind != Kind::LineOnly;
    if (c.kind == Kind::PitLaneBarriers) gUsbBox[1].iMode = 2;
    s().iRaceType = 1;
    s().dRaceDuration = 16;
    s().iRaceMode = kModeNormal;
    s().bPrintAtRaceEnd = true;
    fakes.log.clear();
    ClearLapLog();
    go();
    s().dRaceStartTime = TicksToSeconds(releasedAt);
    StartRaceClock();
    const int lineContact = c.kind == Kind::PitLaneBarriers ? 1 : 0;
    lane(1).dTankPercent = 100;
    s().tPitStop.dLapsPerTank = 10;  // a short race would learn a tank of less than two laps
    s().tPitStop.dPitStandTime = 5;  // the pit end at 16 s is a car driving through
    for (double at : {0.5, 4.5, 4.5, 4.5}) crossAfter(at, 1, lineContact);  // lap 3 at 14 s
    ASSERT_EQ(lane(1).iLaps, 3);
    if (c.emptyTank) lane(1).dTankPercent = 0.5;

    std::vector<Row> atTheEnd;
    int16_t lapsAtTheEnd = -1;
    fakes.records.onRacePrintOut = [&] {
      atTheEnd = rows();
      lapsAtTheEnd = lane(1).iLaps;
      CarEventAt(c.input, releasedAt + 16010 * kTicksPerMs, c.contact);
    };
    time->advanceTo(releasedAt + 16050 * kTicksPerMs);  // the clock's tick after the end
    fakes.records.onRacePrintOut = nullptr;
    ASSERT_EQ(fakes.log.count("RacePrintOut"), 1);
    EXPECT_EQ(rows(), atTheEnd);
    EXPECT_EQ(lane(1).iLaps, lapsAtTheEnd);
    EXPECT_FALSE(s().bRaceReleased);
  }
}

}  // namespace

// The simulation's own timer raises line crossings only. With the pit-end sensors after the
// line each crossing is a car entering its pit: it is refuelled there and its tank never
// empties. Shift and "<" puts the sensors before the line: each simulated lap costs fuel, an
// empty tank costs a lap ("STRAFRUNDE"); key 3 is lane 1's pit-end sensor and sends the car in.
TEST_F(PitContactTest, TheSimulationRefuelsAtEveryCrossingUntilTheSensorsMove) {
  setUpKind();
  s().iRaceLaps = 100;
  s().tPitStop.lPitStopCount = 10;  // a tank lasts 10 laps at the reference pace
  s().iSimulation = 1;
  s().iDisplayType = 0;  // the two-lane screen, its tank bar and pit frame
  s().iBoxType = 0;
  s().tPitStop.dPitStandTime = 1.0;
  // Every simulated crossing on lane 1, 5 s apart: (0.25 * 16 + 1) s, lane Int(2 * 0.25 + 1).
  s().lStartDelayMax = 16;
  ScriptRandom(std::vector<double>(400, 0.25));
  ASSERT_EQ(EventKind(), PitEventKind::OwnInputs);
  go();
  TimerSimulation().setInterval(5000);
  TimerSimulation().setEnabled(true);
  time->advanceMs(5000);  // the first crossing
  for (int crossing = 1; crossing <= 12; ++crossing) {
    time->advanceMs(5000);
    EXPECT_EQ(lane(1).iLaps, crossing);
    EXPECT_EQ(lane(1).dTankPercent, 100) << crossing;
    EXPECT_NE(widgets(1).fraBOXSTOP.sCaption, "STRAFRUNDE") << crossing;
  }

  int16_t key = vk::kOem102;
  prompts->answer(1);
  Form_KeyDown(key, vk::kShift);
  ASSERT_TRUE(s().tPitStop.bPitEndBeforeLine);
  time->advanceMs(5000);  // out of the pit it stood in
  double tank = lane(1).dTankPercent;
  int laps = lane(1).iLaps;
  bool penalty = false;
  for (int crossing = 1; crossing <= 12 && !penalty; ++crossing) {
    time->advanceMs(5000);
    if (tank > 0) {
      EXPECT_LT(lane(1).dTankPercent, tank) << crossing;  // every lap costs fuel
    } else {
      penalty = true;  // empty: the lap is taken
      EXPECT_EQ(lane(1).iLaps, laps) << crossing;
      EXPECT_EQ(widgets(1).fraBOXSTOP.sCaption, "STRAFRUNDE");
    }
    tank = lane(1).dTankPercent;
    laps = lane(1).iLaps;
  }
  EXPECT_TRUE(penalty);
  key = vk::kDigit0 + 3;
  Form_KeyDown(key, 0);
  EXPECT_TRUE(StandTimerRunning(1));
  time->advanceMs(1000 + 999);
  EXPECT_GT(lane(1).dTankPercent, 0);
  ClearRandomScript();
}

// A lap driven on an empty tank or on burst tyres is taken by the crossing that ends it: it
// never shows as a best lap or a record, on the way or at the race's end.
TEST_F(PitContactTest, ALapOnAnEmptyTankOrBurstTyresIsNeverABestLap) {
  struct Case {
    const char* name;
    int display;
    bool refuel, tyres;
    double tank, tyrePercent, wear;
  };
  const Case cases[] = {
      {"empty tank", 1, true, false, 0, 100, 0},
      {"burst tyres in the grid", 1, false, true, 100, 0, 0},
      {"burst tyres on the two-lane screen", 0, false, true, 100, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpKind();
    s().iDisplayType = static_cast<int16_t>(c.display);
    s().tPitStop.bRefuel = c.refuel;
    s().tPitStop.bTyreChange = c.tyres;
    s().iBoxType = 4;
    s().tPitStop.bPitEndBeforeLine = true;
    s().sTrackRecordHolder = "Alt";
    go();
    crossAfter(0.5, 1);
    lane(1).dTankPercent = c.tank;
    lane(1).dTyrePercent = c.tyrePercent;
    lane(1).dTyreWear = c.wear;
    fakes.log.clear();
    crossAfter(10.5, 1);
    ASSERT_EQ(lane(1).iLaps, 1);
    // Each crossing takes the lap it ends, driven on the empty tank or burst tyres, the 8 s
    // one the fastest yet.
    for (double seconds : {10.5, 8.0, 10.5}) {
      crossAfter(seconds, 1);
      EXPECT_EQ(lane(1).iLaps, 1) << seconds;
    }
    EXPECT_DOUBLE_EQ(s().dTrackRecord, 10);
    EXPECT_EQ(s().sTrackRecordHolder, "Alt");
    EXPECT_GT(lane(1).dBestLap, 8);
    EXPECT_GT(s().dRaceBestLap, 8);
    EXPECT_FALSE(fakes.log.has("AgentSpeak(Neuer Streckenrekord von Anna,,false,false)"));
    // Nothing shown was withdrawn either.
    for (const QString& said : spoken()) EXPECT_FALSE(said.contains("zählt nicht mehr")) << said.toStdString();
    EXPECT_FALSE(MainModel().lbl0.sCaption.contains("gestrichen"))
        << MainModel().lbl0.sCaption.toStdString();
    // The race ends at a fast lap driven empty: it was taken at its crossing, so the end
    // leaves it as it is.
    crossAfter(8.0, 1);
    EXPECT_GT(lane(1).dBestLap, 8);
    RennenStopp(true);
    EXPECT_EQ(lane(1).iLaps, 1);
    EXPECT_GT(lane(1).dBestLap, 8);
    EXPECT_DOUBLE_EQ(s().dTrackRecord, 10);
    EXPECT_EQ(s().sTrackRecordHolder, "Alt");
  }
}
