#include <gtest/gtest.h>

#include <QFile>
#include <iterator>
#include <vector>

#include "core/random.h"

#include "core/colors.h"
#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/screenlayout.h"
#include "race/buttons.h"
#include "race/carevent.h"
#include "race/model.h"
#include "race/start.h"
#include "race/state.h"
#include "tests/race/racetest.h"

namespace {

constexpr int32_t kRecordBlue = colour::kBlue;
constexpr int32_t kBestLapBlue = colour::Rgb(0, 70, 255);

class CarEventTest : public RaceTest {};

TEST_F(CarEventTest, LapsAddUpToTheRaceTimeAndKeepTheBestLap) {
  setUpRace(2);
  startAndRelease();
  // A redraw that takes 7 ms must not be lost from the next lap.
  fakes.screen.onInGrid = [this] { time->advanceMs(7); };

  crossAfter(0.3, 1);  // first crossing: no lap
  EXPECT_EQ(lane(1).iLaps, 0);
  EXPECT_TRUE(lane(1).bStarted);
  EXPECT_EQ(GridCell(1, gGridColumns.iColLaps).sText, "--");
  EXPECT_TRUE(fakes.screen.inGrid.empty());

  crossAfter(10.2, 1);  // lap 1 runs from the release
  crossAfter(9.8765, 1);
  crossAfter(10.0001, 1);
  const Ticks last = now() - 7 * kTicksPerMs;  // the crossing, before its redraw

  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_EQ(lane(1).iDriverTotalLaps, 3);
  EXPECT_EQ(SecondsToTicks(lane(1).dTotalTime), last - releasedAt);
  EXPECT_DOUBLE_EQ(lane(1).dBestLap, 9.8765 + 0.007);
  EXPECT_EQ(lane(1).lBestLapNumber, 2);
  EXPECT_DOUBLE_EQ(lane(1).dLastLapTime, 10.0001 + 0.007);
  EXPECT_EQ(lane(1).dLapTime, 0);
  EXPECT_EQ(lane(1).dLapStart, last);
  EXPECT_EQ(lane(1).dLastContact, last);
  ASSERT_EQ(fakes.screen.inGrid.size(), 3u);
  const auto& g = fakes.screen.inGrid[0];
  EXPECT_EQ(g.lane, 1);
  EXPECT_EQ(g.laps, 1);
  EXPECT_DOUBLE_EQ(g.lap, 10.5);
  EXPECT_FALSE(g.redrawOnly);
  // 32 x 10 m / 1000 per 10.5 s in km/h.
  EXPECT_NEAR(g.speed, 32 * 10.0 / 1000 / (10.5 / 3600), 1e-9);
  // Places and gap panel first, then the lane's row, then the status bar.
  const QStringList order = fakes.log.lines.mid(0, 3);
  EXPECT_EQ(order[0], "GAPAnzeigen()");
  EXPECT_TRUE(order[1].startsWith("InGrid(1,1,10.5,"));
  EXPECT_EQ(order[2], "SetStatusBar()");
}

TEST_F(CarEventTest, DeadTimeIsMeasuredInWholeTicks) {
  setUpRace(1);
  s().dDeadTime = 1.5;
  struct Case {
    const char* name;
    Ticks sinceLastContact;
    Ticks sinceLapStart;
    bool counted;
  };
  const Ticks dead = 15000;
  const Case cases[] = {
      {"both exactly the dead time", dead, dead, true},
      {"contact one tick early", dead - 1, dead + 5000, false},
      {"lap start one tick early", dead + 5000, dead - 1, false},
      {"both well past", 3 * dead, 3 * dead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startAndRelease();
    crossAfter(0, 1);  // first crossing
    lane(1).dLastContact = now() - c.sinceLastContact;
    lane(1).dLapStart = now() - c.sinceLapStart;
    cross(1);
    EXPECT_EQ(lane(1).iLaps, c.counted ? 1 : 0);
  }
}

TEST_F(CarEventTest, FirstCrossingRightAfterTheReleaseIsNotBlocked) {
  setUpRace(1);
  startAndRelease();
  cross(1);
  EXPECT_TRUE(lane(1).bStarted);
  EXPECT_EQ(lane(1).dLastContact, releasedAt);
  // The next crossing exactly one dead time later completes lap 1.
  crossAfter(1.0, 1);
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_DOUBLE_EQ(lane(1).dLapTime + lane(1).dTotalTime, 1.0);
}

TEST_F(CarEventTest, PauseShowsItsMessageAndChangesNothing) {
  setUpRace(2);
  startAndRelease();
  crossAfter(0.5, 1);
  s().bPauseActive = true;
  const LaneRecord before = lane(1);
  crossAfter(10, 1);
  EXPECT_EQ(lane(1).iLaps, before.iLaps);
  EXPECT_EQ(lane(1).dLastContact, before.dLastContact);
  EXPECT_EQ(MainModel().lbl0.sCaption, "PAUSE aktiv");
  EXPECT_EQ(MainModel().lbl0.lForeColor, colour::kRed);
  EXPECT_TRUE(MainModel().lbl0.bVisible);
  EXPECT_TRUE(fakes.log.lines.isEmpty());
  // Lane 0 (any other key in keyboard mode) shows it too; an input above 8 is dropped first.
  MainModel().lbl0 = LabelState{};
  cross(0);
  EXPECT_TRUE(MainModel().lbl0.bVisible);
  MainModel().lbl0 = LabelState{};
  cross(9);
  cross(300);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
}

TEST_F(CarEventTest, InputsThatAreNoLaneOfTheRaceAreIgnored) {
  setUpRace(4);
  lane(3).bInactive = true;
  start();  // countdown running: any counted input would be a false start
  for (int input : {9, 12, 0, -1, 3}) {
    SCOPED_TRACE(input);
    cross(input);
    EXPECT_FALSE(MainModel().lbl0.bVisible);
    EXPECT_TRUE(sound->played.isEmpty());
    EXPECT_TRUE(s().bStartPhase);
  }
  // No race under way at all.
  s().bStartPhase = false;
  cross(1);
  EXPECT_FALSE(MainModel().lbl0.bVisible);
  EXPECT_FALSE(lane(1).bStarted);
}

TEST_F(CarEventTest, FalseStartStopsTheRace) {
  setUpRace(2);
  start();
  crossAfter(2, 2);
  EXPECT_EQ(MainModel().lbl0.sCaption, QString::fromUtf8("F R Ü H S T A R T von Ben"));
  EXPECT_EQ(MainModel().lbl0.lForeColor, colour::kRed);
  EXPECT_TRUE(MainModel().lbl0.bVisible);
  EXPECT_EQ(sound->played, QStringList{sounds::kFalseStart});
  // Stop pressed: the race is no longer under way, nothing was kept.
  EXPECT_FALSE(s().bStartPhase);
  EXPECT_FALSE(gRaceArmed);
  EXPECT_FALSE(MainModel().CmdF[2].bEnabled);
  EXPECT_EQ(fakes.log.count("RangListe"), 0);
  EXPECT_FALSE(lane(2).bStarted);
}

TEST_F(CarEventTest, FalseStartOfALaneWithoutDriverNamesNobody) {
  setUpRace(2);
  lane(2).sDriverName.clear();
  start();
  cross(2);
  EXPECT_EQ(MainModel().lbl0.sCaption, QString::fromUtf8("F R Ü H S T A R T von "));
}

TEST_F(CarEventTest, FalseStartWithPowerCutCutsTheLaneInsteadOfStopping) {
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
      {"second port, lane 3 has no line", 3, false, 3, {}},
      {"USB box", 10, true, 3, {"SetUsbOutput(3,true)"}},
      {"USB box silent", 10, false, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setUpRace(4);
    s().tTrackPower = TrackPowerSettingsRecord{};
    s().tTrackPower.bFalseStartPowerCut = true;
    s().iComPort2Mode = c.portMode;
    gUsbBox[1].bAlive = c.boxAlive;
    fakes.log.clear();
    start();
    cross(c.lane);
    cross(c.lane);  // a second false start of the lane sends nothing more
    EXPECT_EQ(fakes.log.lines, c.calls);
    EXPECT_EQ(s().tTrackPower.aLanePowerCut[c.lane], !c.calls.isEmpty() || c.portMode == 3);
    EXPECT_TRUE(s().bStartPhase);
    EXPECT_TRUE(gRaceArmed);
    EXPECT_FALSE(lane(c.lane).bStarted);
  }
}

TEST_F(CarEventTest, RecordsAreStrictAndAnnouncedOnce) {
  setUpRace(2);
  gReporterOn = true;
  s().dTrackRecord = 10.0;
  startAndRelease();
  cross(1);
  cross(2);

  // 11 s: no track record, but the race's first best lap.
  crossAfter(11.0, 1);
  EXPECT_EQ(MainModel().lbl0.sCaption, "Rundenbestzeit von Anna");
  EXPECT_EQ(MainModel().lbl0.lForeColor, kBestLapBlue);
  EXPECT_EQ(s().sRaceBestLapDriver, "Anna");
  EXPECT_DOUBLE_EQ(s().dRaceBestLap, 11.0);
  EXPECT_EQ(sound->played, QStringList{sounds::kBestLap});
  EXPECT_TRUE(fakes.log.has("AgentSpeak(Neue Rundenbestzeit von Anna,,false,false)"));
  // The position report after an announced record does not stop the speech.
  EXPECT_TRUE(fakes.log.has("AgentSpeakField(3,0,false,false,false)"));

  // Equal to the race best lap: nothing new, the lane's own sound.
  sound->played.clear();
  fakes.log.clear();
  cross(2);
  crossAfter(0.1, 2);  // dead time: not counted
  EXPECT_EQ(lane(2).iLaps, 1);
  EXPECT_EQ(s().sRaceBestLapDriver, "Anna");
  EXPECT_EQ(sound->played, QStringList{sounds::Lane(2)});
  EXPECT_TRUE(fakes.log.has("InitAgnetTextfeld(3,2)"));
  EXPECT_TRUE(fakes.log.has("AgentSpeakField(3,0,true,false,false)"));

  // 10 s equals the track record: only a new race best lap.
  crossAfter(10.0 - 0.1, 2);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 10.0);
  EXPECT_EQ(s().sRaceBestLapDriver, "Ben");

  // 9.5 s: the track record, which is also the race best lap; one message, one sound.
  sound->played.clear();
  fakes.log.clear();
  crossAfter(9.5, 2);
  EXPECT_DOUBLE_EQ(s().dTrackRecord, 9.5);
  EXPECT_EQ(s().sTrackRecordHolder, "Ben");
  EXPECT_DOUBLE_EQ(s().dRaceBestLap, 9.5);
  EXPECT_EQ(MainModel().lbl0.sCaption, "STRECKENREKORD von Ben");
  EXPECT_EQ(MainModel().lbl0.lForeColor, kRecordBlue);
  EXPECT_EQ(sound->played, QStringList{sounds::kTrackRecord});
  EXPECT_EQ(fakes.log.calls("AgentSpeak"),
            QStringList{"AgentSpeak(Neuer Streckenrekord von Ben,,false,false)"});

  // A lap equal to the personal best does not move the best-lap number.
  crossAfter(9.5, 2);
  EXPECT_EQ(lane(2).lBestLapNumber, 3);
  // The message stays until something else changes it.
  EXPECT_EQ(MainModel().lbl0.sCaption, "STRECKENREKORD von Ben");
}

TEST_F(CarEventTest, PitInputsFoldOntoTheirLanes) {
  struct Case {
    int16_t lanes;
    int16_t input;
    int16_t contact;
    FoldedInput expected;
  };
  const Case cases[] = {
      {2, 1, 0, {1, false, 1, false}},
      {2, 3, 0, {1, true, 3, false}},
      {2, 4, 0, {2, true, 4, false}},
      {2, 5, 0, {5, false, 5, true}},
      {3, 4, 0, {1, true, 1, false}},  // the 3-or-4 step starts from the folded lane
      {3, 6, 0, {3, true, 3, false}},
      {3, 7, 0, {3, true, 7, false}},
      {3, 8, 0, {4, true, 8, true}},  // lane 4 of three
      {4, 5, 0, {1, true, 5, false}},
      {4, 8, 0, {4, true, 8, false}},
      {4, 2, 0, {2, false, 2, false}},
      {4, 7, 3, {7, true, 11, false}},  // pit contact of car 7: no lane-count test
      {8, 2, 4, {2, true, 6, false}},
  };
  s().tPitStop.bPitStopHardware = true;
  s().iBoxType = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 lanes, input %2, contact %3")
                     .arg(c.lanes)
                     .arg(c.input)
                     .arg(c.contact)
                     .toStdString());
    s().iLaneCount = c.lanes;
    const FoldedInput f = FoldInput(c.input, c.contact, PitEventKind::OwnInputs);
    EXPECT_EQ(f.lane, c.expected.lane);
    EXPECT_EQ(f.pitInput, c.expected.pitInput);
    EXPECT_EQ(f.partner, c.expected.partner);
    EXPECT_EQ(f.ignored, c.expected.ignored);
  }
  // Pit-lane barriers: contacts 3 and 4 are no pit inputs.
  s().iLaneCount = 4;
  EXPECT_FALSE(FoldInput(2, 3, PitEventKind::PitLaneBarriers).pitInput);
  // Without pit hardware: a 2-lane "2X2" box drops inputs 3 and up.
  s().tPitStop.bPitStopHardware = false;
  s().iLaneCount = 2;
  EXPECT_TRUE(FoldInput(3, 0, PitEventKind::None).ignored);
  s().iSensorMode = 5;
  EXPECT_TRUE(FoldInput(4, 0, PitEventKind::None).ignored);
  s().iSensorMode = 1;
  EXPECT_FALSE(FoldInput(4, 0, PitEventKind::None).ignored);
}

TEST_F(CarEventTest, EventKindFollowsTheHardware) {
  struct Case {
    const char* name;
    bool pitHardware;
    int16_t boxType, sensorMode, lanes, simulation, usbMode;
    bool usbConnected, pitLaneSensors;
    PitEventKind kind;
  };
  const Case cases[] = {
      {"no pit hardware", false, 2, 0, 4, 0, 0, false, false, PitEventKind::None},
      {"box type 2", true, 2, 0, 2, 0, 0, false, false, PitEventKind::SharedInput},
      {"4 lanes on a contact box", true, 4, 0, 4, 0, 0, false, false, PitEventKind::SharedInput},
      {"4 lanes on the USB box", true, 4, 0, 4, 0, 0, true, false, PitEventKind::OwnInputs},
      {"2 lanes on a contact box", true, 4, 0, 2, 0, 0, false, false, PitEventKind::OwnInputs},
      {"simulation", true, 1, -1, 6, 1, 0, false, false, PitEventKind::OwnInputs},
      {"USB car IDs", true, 1, 0, 8, 0, 1, true, false, PitEventKind::OwnInputs},
      {"pit-lane barriers", true, 1, 0, 8, 0, 2, true, true, PitEventKind::PitLaneBarriers},
      {"6 lanes on a serial box", true, 1, 0, 6, 0, 0, false, false, PitEventKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s().tPitStop.bPitStopHardware = c.pitHardware;
    s().iBoxType = c.boxType;
    s().iSensorMode = c.sensorMode;
    s().iLaneCount = c.lanes;
    s().iSimulation = c.simulation;
    s().bPitLaneSensors = c.pitLaneSensors;
    gUsbBox[1].iMode = c.usbMode;
    gUsbBox[1].bConnected = c.usbConnected;
    EXPECT_EQ(EventKind(), c.kind);
  }
}

TEST_F(CarEventTest, APitInputNeverCountsALap) {
  setUpRace(2);
  s().tPitStop.bPitStopHardware = true;
  s().iBoxType = 4;
  startAndRelease();
  crossAfter(0.5, 3);  // lane 1's pit input: not its first crossing
  EXPECT_FALSE(lane(1).bStarted);
  EXPECT_EQ(GridCell(1, gGridColumns.iColLaps).sText, "--");
  crossAfter(0.5, 1);
  crossAfter(5, 3);
  EXPECT_EQ(lane(1).iLaps, 0);
  crossAfter(5, 1);
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_DOUBLE_EQ(lane(1).dTotalTime, 11.0);
}

TEST_F(CarEventTest, TrainingIsReleasedByTheFirstEventOnlyAfterStart) {
  setUpRace(2);
  gTrainingMode = true;
  s().iRaceType = 1;
  s().dRaceDuration = 300;
  // Before Start a crossing counts nothing and releases nothing.
  cross(1);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_FALSE(lane(1).bStarted);

  const Ticks startedAt = now();
  start();
  crossAfter(4, 1);  // releases the training and is lane 1's first crossing
  EXPECT_TRUE(s().bStartPhase);
  EXPECT_TRUE(s().bRaceReleased);
  EXPECT_TRUE(lane(1).bStarted);
  EXPECT_EQ(lane(1).iLaps, 0);
  crossAfter(8, 1);  // lap 1 runs from Start
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(SecondsToTicks(lane(1).dLapTime + lane(1).dTotalTime), now() - startedAt);

  // After the stop a crossing counts nothing again.
  CmdF_Click(2);
  crossAfter(10, 1);
  EXPECT_FALSE(s().bRaceReleased);
  EXPECT_EQ(lane(1).iLaps, 1);
}

TEST_F(CarEventTest, FirstCrossingWritesThePitTrace) {
  setUpRace(1);
  s().tPitStop.bPitDebug = true;
  ClearDebugLines();
  startAndRelease();
  cross(1);
  EXPECT_EQ(lane(1).iIntervalIndex, 2);
  ASSERT_EQ(DebugLines().size(), 1);
  EXPECT_TRUE(DebugLines()[0].startsWith("1: Start 2 Zeit:")) << DebugLines()[0].toStdString();
}

TEST_F(CarEventTest, AZeroLapIsCountedAndTheSpeedFailureLogged) {
  setUpRace(1);
  s().sDataFolder = dataFolder();
  s().dDeadTime = 0;
  startAndRelease();
  lane(1).dLapSpeed = 77;
  cross(1);
  cross(1);  // same instant
  EXPECT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(lane(1).dLapSpeed, 77);
  QFile log(dataFolder() + "/talmeko-error.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromLatin1(log.readAll());
  EXPECT_TRUE(text.contains("CarEvent(1)")) << text.toStdString();
  EXPECT_TRUE(text.contains("Fehlernummer: 11")) << text.toStdString();
}

TEST_F(CarEventTest, ALaneWaitingForTheOthersByBestLapEndsTheEventWithoutItsLogLine) {
  setUpRace(2, 1);
  s().sDataFolder = dataFolder();
  s().dDeadTime = 0;
  s().bBestLapRanking = true;
  startAndRelease();
  cross(1);
  cross(1);  // a zero lap finishes lane 1 while lane 2 still runs
  EXPECT_TRUE(lane(1).bFinished);
  EXPECT_FALSE(QFile::exists(dataFolder() + "/talmeko-error.txt"));
}

// A source that stamps its crossings: the laps are the differences of the stamps, whenever
// the events arrive, and the next lap starts at the stamped crossing.
TEST_F(CarEventTest, AStampedCrossingTimesTheLapNotItsArrival) {
  setUpRace(2);
  startAndRelease();
  time->advanceSeconds(1);
  const Ticks first = now() - 300 * kTicksPerMs;
  CarEventAt(1, first);  // first crossing: no lap
  EXPECT_EQ(lane(1).dLastContact, first);
  time->advanceSeconds(10);
  const Ticks second = first + SecondsToTicks(9.763);
  CarEventAt(1, second);  // arrives 537 ms late
  ASSERT_EQ(lane(1).iLaps, 1);
  EXPECT_EQ(SecondsToTicks(lane(1).dLastLapTime), second - releasedAt);
  EXPECT_EQ(lane(1).dLapStart, second);
  time->advanceSeconds(1.9);
  const Ticks third = second + SecondsToTicks(2.5);
  CarEventAt(1, third);  // 63 ms ahead of the clock it was mapped onto
  ASSERT_EQ(lane(1).iLaps, 2);
  EXPECT_DOUBLE_EQ(lane(1).dLastLapTime, 2.5);
  EXPECT_EQ(SecondsToTicks(lane(1).dTotalTime), third - releasedAt);
  // The dead time is measured between the stamps too.
  CarEventAt(1, third + SecondsToTicks(0.9));
  EXPECT_EQ(lane(1).iLaps, 2);
  // Without a stamp the clock is read as before.
  time->advanceSeconds(4);
  cross(1);
  EXPECT_EQ(lane(1).iLaps, 3);
  EXPECT_EQ(lane(1).dLapStart, now());
}

// A lane above the lane count, or one switched off, takes no part in the race on any lap
// source: during the lamps, the running race and a pause it counts nothing at all.
struct OutsideInput {
  int lane;
  int contact;
};
struct LapSource {
  const char* name;
  void (*setUp)();
  std::vector<OutsideInput> outside;  // the race has three lanes, lane 3 switched off
  void (*deliver)(OutsideInput);
};

void Plain(OutsideInput in) { CarEvent(in.lane, in.contact); }
void Stamped(OutsideInput in) { CarEventAt(in.lane, GetExactSeconds(), in.contact, true); }

const LapSource kLapSources[] = {
    {"keys in the simulation", [] { Live().iSimulation = 1; }, {{3, 0}, {4, 0}},
     [](OutsideInput in) {
       int16_t key = static_cast<int16_t>(vk::kDigit0 + in.lane);
       Form_KeyDown(key, 0);
     }},
    {"serial lines, camera", [] {}, {{3, 0}, {4, 0}, {8, 0}}, Plain},
    {"pit contacts on the lane inputs",
     [] {
       Live().tPitStop.bPitStopHardware = true;
       Live().iBoxType = kBoxPassiveSerial;
     },
     {{3, 0}, {4, 0}, {6, 0}}, Plain},
    {"USB box car IDs with pit sensors",
     [] {
       Live().tPitStop.bPitStopHardware = true;
       gUsbBox[1].iMode = kUsbCarIds;
       gUsbBox[1].bConnected = true;
     },
     {{8, 1}, {4, 3}, {5, 4}, {8, 0}}, Stamped},
    {"pit-lane light barriers",
     [] {
       Live().tPitStop.bPitStopHardware = true;
       Live().bPitLaneSensors = true;
       gUsbBox[1].iMode = kUsbHolePosition;
       gUsbBox[1].bConnected = true;
     },
     {{4, 3}, {4, 4}, {6, 3}}, Stamped},
    {"USB contacts, TCP, control unit", [] {}, {{3, 0}, {4, 0}, {7, 0}}, Stamped},
    {"control unit, untimed", [] {}, {{4, 0}},
     [](OutsideInput in) { CarEventAt(in.lane, GetExactSeconds(), in.contact, false); }},
};

class OutsideLaneTest : public RaceTest, public ::testing::WithParamInterface<int> {};

TEST_P(OutsideLaneTest, CountsNothing) {
  const LapSource& src = kLapSources[GetParam()];
  SCOPED_TRACE(src.name);
  setUpRace(3, 5);
  lane(3).bInactive = true;
  s().dDeadTime = 0.3;
  s().bEndAtFirstFinish = true;
  s().dTrackRecord = 1.85;
  s().sTrackRecordHolder = QStringLiteral("Zoe");
  src.setUp();
  const auto deliverAll = [&] {
    for (const OutsideInput in : src.outside) src.deliver(in);
  };
  const auto nothingCounted = [&] {
    for (int i = 3; i <= kMaxLanes; ++i) {
      EXPECT_FALSE(lane(i).bStarted) << i;
      EXPECT_EQ(lane(i).iLaps, 0) << i;
    }
    EXPECT_FALSE(MainModel().lbl0.bVisible) << MainModel().lbl0.sCaption.toStdString();
    EXPECT_TRUE(sound->played.isEmpty());
    EXPECT_EQ(s().dTrackRecord, 1.85);
    EXPECT_EQ(s().sTrackRecordHolder, "Zoe");
    EXPECT_TRUE(s().bStartPhase);
    EXPECT_FALSE(s().bRaceOver);
    EXPECT_TRUE(gRaceArmed);
  };

  // The lamps: no false start.
  ScriptRandom({0.0});
  const Ticks pressed = now();
  ASSERT_TRUE(CmdF_Start());
  time->advanceTo(pressed + 2 * kTicksPerSecond);
  ASSERT_FALSE(s().bRaceReleased);
  deliverAll();
  nothingCounted();

  // The race: six crossings 0,4 s apart would be five laps under the record, and the end.
  time->advanceTo(pressed + 5 * 999 * kTicksPerMs + kTicksPerSecond);
  ASSERT_TRUE(s().bRaceReleased);
  TimerSimulation().setEnabled(false);
  for (int n = 0; n < 6; ++n) {
    time->advanceMs(400);
    deliverAll();
  }
  nothingCounted();
  EXPECT_TRUE(s().bRaceReleased);

  // A pause, and after it.
  s().bPauseActive = true;
  deliverAll();
  s().bPauseActive = false;
  MainModel().lbl0 = LabelState{};
  for (int n = 0; n < 3; ++n) {
    time->advanceMs(400);
    deliverAll();
  }
  nothingCounted();

  // The same source reaches the race for a lane inside it.
  src.deliver({1, src.outside.front().contact});
  EXPECT_TRUE(lane(1).bStarted);
}

INSTANTIATE_TEST_SUITE_P(EveryLapSource, OutsideLaneTest,
                         ::testing::Range(0, static_cast<int>(std::size(kLapSources))));

}  // namespace
