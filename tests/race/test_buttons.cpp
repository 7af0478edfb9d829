/*
 * Checks what the main window's keys and buttons do to the race: pressing buttons by key, pausing,
 * switching and changing lanes, simulated crossings, test mode and the windows that buttons open.
 * The tests send key codes to Form_KeyDown() or button numbers to the click handlers, then read
 * the result from the global settings, lanes and MainModel(), from the call log of the fakes and
 * from the recorded prompts. That state carries over from one table case to the next, so the loops
 * set or clear whatever their checks depend on.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <stdexcept>

#include "core/prompt.h"
#include "race/grouprace.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/start.h"
#include "race/state.h"
#include "race/stop.h"
#include "tests/race/runtest.h"

namespace {

constexpr int16_t kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117, kF7 = 118,
                  kF8 = 119, kF9 = 120;
// The values are bits: Shift is 1, Ctrl 2 and Alt 4, so Ctrl and Alt together give 6.
constexpr int16_t kShift = 1, kCtrl = 2, kCtrlAlt = 6;
// The code is the digit's ASCII value: Digit(3) is 51. The keypad's 3 has the code 99 instead.
int16_t Digit(int d) { return static_cast<int16_t>('0' + d); }

class ButtonsTest : public RunningRaceTest {
 protected:
  void SetUp() override {
    RunningRaceTest::SetUp();
    setUpRace(4, 20);
  }
  // Drivers in lane order, up to the current lane count, so a lane change shows as a rotated list.
  QStringList names() {
    QStringList out;
    for (int i = 1; i <= LaneCount(); ++i) out << lane(i).sDriverName;
    return out;
  }
  // Gives an empty string when no error has been written, so a search in it fails as an ordinary
  // expectation.
  QString errorLog() {
    QFile f(dataFolder() + "/talmeko-error.txt");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }
};

TEST_F(ButtonsTest, FunctionKeysPressTheirButtonOnlyWhileItIsEnabledAndWithoutShift) {
  const struct {
    int16_t key;
    int button;
    const char* sign;  // a call that only this button makes
  } cases[] = {
      {kF1, 0, "SaveColumnWidths()"}, {kF3, 2, "SetRtsEnable(false)"},
      {kF5, 1, "ShowOptions()"},      {kF4, 3, "initPlayer()"},
      {kF6, 4, "ShowResults()"},      {kF7, 5, "ShowDriverManager()"},
      {kF8, 6, "ShowModeWindow()"},   {kF9, 7, "TimeGridResize_Set()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The button is enabled here, so only the Shift or Ctrl value can keep the key from working.
    for (int16_t shift : {kShift, kCtrl}) {
      MainModel().CmdF[c.button].bEnabled = true;
      key(c.key, shift);
    }
    // Now the key comes without a modifier and only the disabled button can stop it. The empty log
    // below covers this press and the two before it.
    MainModel().CmdF[c.button].bEnabled = false;
    key(c.key);
    EXPECT_TRUE(fakes.log.lines.isEmpty()) << fakes.log.lines.join(' ').toStdString();

    MainModel().CmdF[c.button].bEnabled = true;
    key(c.key);
    EXPECT_TRUE(fakes.log.has(c.sign)) << fakes.log.lines.join(' ').toStdString();
    // F1 starts a race, which must not run on into the next case; the log is cleared last so that
    // it also loses the calls of the stop.
    RennenStopp(true);
    fakes.log.clear();
  }
  // With all eight buttons enabled, F2 still does nothing, so the silence is not due to a disabled
  // button.
  for (int b = 0; b < 8; ++b) MainModel().CmdF[b].bEnabled = true;
  key(kF2);
  EXPECT_TRUE(fakes.log.lines.isEmpty());
}

TEST_F(ButtonsTest, F1DuringARaceAndF3BeforeAStartDoNothing) {
  key(kF3);
  EXPECT_TRUE(fakes.log.lines.isEmpty());
  runRace();
  fakes.log.clear();
  key(kF1);
  EXPECT_TRUE(fakes.log.lines.isEmpty());
  EXPECT_TRUE(s().bRaceReleased);
  // Stopping a running race asks first. The recorded question proves that F3 gets through now,
  // unlike before the start.
  prompts->answer(vb::No);
  key(kF3);
  EXPECT_EQ(prompts->texts(), QStringList{"Soll das Rennen wirklich abgebrochen werden ?"});
}

TEST_F(ButtonsTest, SpaceAndPToggleThePauseAndASecondPressWithinHalfASecondIsIgnored) {
  runRace();
  // Form_KeyDown() changes the code it is given, so the test needs a variable of its own to see
  // Space turn into P.
  int16_t code = 32;
  Form_KeyDown(code, 0);
  EXPECT_EQ(code, 80);  // Space becomes P
  EXPECT_TRUE(s().bPauseActive);
  // The limit is tested from both sides: a press after 499 ms is dropped, one after 500 ms counts.
  // The dropped press does not restart the interval, or the next one, 1 ms later, would be dropped
  // too.
  time->advanceMs(499);
  key(80);
  EXPECT_TRUE(s().bPauseActive);  // a bounce
  time->advanceMs(1);
  key(80);
  EXPECT_FALSE(s().bPauseActive);

  // Well past the half second, so only the modifier can be the reason why the following presses do
  // nothing.
  time->advanceSeconds(1);
  for (int16_t shift : {kShift, kCtrl}) {
    key(80, shift);
    code = 32;
    Form_KeyDown(code, shift);
    EXPECT_EQ(code, 32);
  }
  EXPECT_FALSE(s().bPauseActive);
  key(80);
  EXPECT_TRUE(s().bPauseActive);
}

TEST_F(ButtonsTest, DigitKeysSwitchLanesOnTheGridOnlyBetweenRaces) {
  // Each refused case differs from an accepted one in about one condition, so a failure points to
  // the rule that broke. Switching needs the grid, at least three lanes, no simulation, no
  // released race, no modifier and a digit from 1 to the lane count.
  const struct {
    const char* name;
    int16_t display, lanes, simulation;
    bool released;
    int16_t key, shift;
    int toggled;  // 0: none
  } cases[] = {
      {"grid, four lanes", 1, 4, 0, false, Digit(3), 0, 3},
      {"lane 1", 1, 3, 0, false, Digit(1), 0, 1},
      {"lane 8 of eight", 1, 8, 0, false, Digit(8), 0, 8},
      {"lane 5 of four", 1, 4, 0, false, Digit(5), 0, 0},
      {"lane 4 of three", 1, 3, 0, false, Digit(4), 0, 0},
      {"with Shift", 1, 4, 0, false, Digit(3), kShift, 0},
      {"race released", 1, 4, 0, true, Digit(3), 0, 0},
      {"two lanes", 1, 2, 0, false, Digit(2), 0, 0},
      {"two-lane screen", 0, 4, 0, false, Digit(3), 0, 0},
      {"simulation", 1, 4, 2, false, Digit(3), 0, 0},
      {"keypad digit", 1, 4, 0, false, 99, 0, 0},
      {"digit 0", 1, 4, 0, false, Digit(0), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s().iDisplayType = c.display;
    s().iLaneCount = c.lanes;
    s().iSimulation = c.simulation;
    s().bRaceReleased = c.released;
    // Cases share the lanes, so each begins with all lanes active and their menu entries enabled.
    for (int i = 1; i <= kMaxLanes; ++i) lane(i).bInactive = false;
    MainModel().mnuAktivEnabled.fill(true);
    key(c.key, c.shift);
    // All lanes are checked, also those above the lane count, so that switching a wrong lane is
    // noticed. The menu flag is the opposite of bInactive.
    for (int i = 1; i <= kMaxLanes; ++i) {
      EXPECT_EQ(lane(i).bInactive, i == c.toggled) << i;
      EXPECT_EQ(MainModel().mnuAktivEnabled[static_cast<size_t>(i)], i != c.toggled) << i;
    }
    if (c.toggled > 0) {
      key(c.key, c.shift);  // and back
      EXPECT_FALSE(lane(c.toggled).bInactive);
      EXPECT_TRUE(MainModel().mnuAktivEnabled[static_cast<size_t>(c.toggled)]);
    }
  }
}

TEST_F(ButtonsTest, SimulationKeysOneToFourRaiseLapEventsAndOtherKeysLaneZero) {
  s().iSimulation = 1;
  runRace();
  // Otherwise the simulation's own timer could add crossings to those of the keys.
  TimerSimulation().setEnabled(false);  // only the keys drive here
  // For each lane this is the first crossing, which starts it without counting a lap.
  for (int d = 1; d <= 4; ++d) key(Digit(d));
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(lane(i).bStarted) << i;
  // The dead time of 1 s has to be over, or it would hide a key that wrongly raised a crossing for
  // a real lane.
  time->advanceSeconds(10);
  for (int16_t k : {Digit(5), Digit(0), int16_t{65}, kF2}) key(k);
  key(Digit(2), kShift);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(lane(i).iLaps, 0) << i;
  // The counter-check: at the same instant a plain 2 does count a lap, so the keys before it were
  // not merely blocked by the dead time.
  key(Digit(2));
  EXPECT_EQ(lane(2).iLaps, 1);

  // P pauses; its lane-0 event meets the pause and says so.
  key(80);
  ASSERT_TRUE(s().bPauseActive);
  // Emptied first, so that the text can only come from the next key.
  MainModel().lbl0.sCaption.clear();
  key(Digit(7));
  EXPECT_EQ(MainModel().lbl0.sCaption, "PAUSE aktiv");

  // Any other simulation setting: the keys are just keys.
  PauseStopp();
  s().iSimulation = 2;
  // Again beyond the dead time, so an unchanged lap count means that the key raised no crossing.
  time->advanceSeconds(10);
  const int16_t laps = lane(1).iLaps;
  key(Digit(1));
  EXPECT_EQ(lane(1).iLaps, laps);
}

TEST_F(ButtonsTest, TestModeShowsKeyCodesAndLetsTheDriverButtonsRaiseLapEvents) {
  // Outside test mode a driver button opens its window; later in this test the same kind of click
  // drives a lane.
  cmd_Click(2);
  EXPECT_EQ(fakes.log.lines, QStringList{"ShowMe(true,false,2)"});

  key(84, kCtrlAlt);
  ASSERT_TRUE(s().bTestMode);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            QString::fromUtf8("Test-Modus ist aktiviert: \r\nFahrer-Namens-Tasten können zur "
                              "Auslösung von Schaltimpulsen verwendet werden!"));
  EXPECT_EQ(prompts->asked()[0].style, vb::Information);
  // In test mode the first frame shows the key code and the modifier value, separated by a space.
  key(80);
  EXPECT_EQ(MainModel().fra[0], "80 0");
  int16_t space = 32;
  Form_KeyDown(space, 0);
  EXPECT_EQ(MainModel().fra[0], "32 0");  // before Space becomes P
  key(78, kCtrlAlt);
  EXPECT_EQ(MainModel().fra[0], "78 6");

  runRace();
  fakes.log.clear();
  // The click now counts as a crossing of lane 1. It is the first one after the release, so it
  // shows in bStarted and not in a lap.
  cmd_Click(1);
  EXPECT_TRUE(lane(1).bStarted);
  EXPECT_TRUE(fakes.log.calls("ShowMe").isEmpty());

  key(84, kCtrlAlt);
  EXPECT_FALSE(s().bTestMode);
  EXPECT_EQ(prompts->asked().back().text, "Test-Modus aus ");
  EXPECT_EQ(prompts->asked().back().style, vb::Information);
}

TEST_F(ButtonsTest, DebugFrameAndBlackScreenSwitches) {
  MainModel().fra[1] = "Spur 1";
  key(68, kCtrlAlt);
  EXPECT_TRUE(s().bDebug);
  key(69, kCtrlAlt);
  EXPECT_EQ(MainModel().fra[1], "");
  // Four presses of N yield just two calls, black on and then off; plain N and Ctrl+Alt+N must add
  // nothing to the log.
  key(78, kCtrl);
  key(78, kShift);
  key(78);
  key(78, kCtrlAlt);
  EXPECT_EQ(fakes.log.lines,
            (QStringList{"ShowDebugWindow()", "BlackScreen(true)", "BlackScreen(false)"}));
}

TEST_F(ButtonsTest, PitSensorKeyTogglesWhereThePitSensorsSit) {
  // The simulation case has a box type, lane count and sensor mode that would each be refused on
  // real hardware. It still toggles, whereas simulation does not make up for pit hardware that is
  // switched off.
  const struct {
    const char* name;
    bool hardware;
    int16_t boxType, lanes, sensorMode, simulation;
    bool toggles;
  } cases[] = {
      {"2X2 box", true, 4, 4, 0, 0, true},
      {"light barriers", true, 5, 2, 3, 0, true},
      {"simulation", true, 0, 8, -1, 1, true},
      {"no pit hardware", false, 4, 4, 0, 1, false},
      {"plain box", true, 3, 4, 0, 0, false},
      {"more than four lanes", true, 4, 5, 0, 0, false},
      {"negative sensor mode", true, 4, 4, -1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompts->clear();
    s().tPitStop.bPitStopHardware = c.hardware;
    // The flag starts at false in every case, so the first accepted press selects "VOR" and the
    // second "NACH".
    s().tPitStop.bPitEndBeforeLine = false;
    s().iBoxType = c.boxType;
    s().iLaneCount = c.lanes;
    s().iSensorMode = c.sensorMode;
    s().iSimulation = c.simulation;
    key(226, kShift);
    // If this press toggled as well, it would undo the one before, and the flag check would fail
    // for the accepted cases. For the refused ones the empty prompt list rules out two toggles
    // that cancel out.
    key(226);  // without Shift: nothing
    EXPECT_EQ(s().tPitStop.bPitEndBeforeLine, c.toggles);
    if (!c.toggles) {
      EXPECT_TRUE(prompts->asked().empty());
      continue;
    }
    key(226, kShift);
    EXPECT_FALSE(s().tPitStop.bPitEndBeforeLine);
    ASSERT_EQ(prompts->asked().size(), 2u);
    const PromptRequest& first = prompts->asked()[0];
    EXPECT_EQ(first.kind, PromptKind::MsgBox2);
    EXPECT_EQ(first.style, 64);
    EXPECT_EQ(first.title, AppTitle());  // no title of its own
    EXPECT_EQ(first.text, "Sensorenanorgnung gewechselt! \r\nBoxenstopp Sensoren VOR Start/Ziel");
    EXPECT_EQ(prompts->asked()[1].text,
              "Sensorenanorgnung gewechselt! \r\nBoxenstopp Sensoren NACH Start/Ziel");
  }
}

TEST_F(ButtonsTest, LaneChangeButtonByModeAndPause) {
  s().iLaneCount = 3;
  // Each lane gets as many laps as its number, so the counts tell which lane they came from.
  for (int i = 1; i <= 3; ++i) lane(i).iLaps = static_cast<int16_t>(i);

  s().iRaceMode = kModeCompetition;
  CmdF_Click(3);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            QString::fromUtf8("Spurwechsel nicht möglich in diesem Modus!"));
  EXPECT_EQ(prompts->asked()[0].style, vb::Information);
  EXPECT_EQ(names(), (QStringList{"Anna", "Ben", "Cleo"}));

  s().iRaceMode = kModeNormal;
  // Each driver moves one lane down and the driver of lane 1 goes to the last lane in use.
  CmdF_Click(3);  // between races only the drivers move; the last race's laps go
  EXPECT_EQ(names(), (QStringList{"Ben", "Cleo", "Anna"}));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(lane(i).iLaps, 0) << i;
  for (int i = 1; i <= 3; ++i) lane(i).iLaps = static_cast<int16_t>(i);

  s().bPauseActive = true;  // during a pause the drivers take their laps along
  CmdF_Click(3);
  EXPECT_EQ(names(), (QStringList{"Cleo", "Anna", "Ben"}));
  // Lane 1 has taken over the 2 laps of lane 2 along with its driver.
  EXPECT_EQ(lane(1).iLaps, 2);
  s().bPauseActive = false;

  // A group race carries the laps along even without a pause. The counts were 2, 3, 1 after the
  // last change, so lane 1 now receives 3.
  s().iRaceMode = kModeGroupRace;
  CmdF_Click(3);
  EXPECT_EQ(names(), (QStringList{"Anna", "Ben", "Cleo"}));
  EXPECT_EQ(lane(1).iLaps, 3);
  // Still the single refusal from competition mode: the allowed changes ask and report nothing.
  EXPECT_EQ(prompts->asked().size(), 1u);
}

TEST_F(ButtonsTest, ResultsWindowOpensOnceAndAFailureNeitherBlocksItNorEscapes) {
  int nested = 0;
  // The callback runs while the window counts as open. Without the guard the inner click would
  // open it again, and so on without end.
  fakes.records.onShowResults = [&] {
    ++nested;
    CmdF_Click(4);  // a second press while the window is open
  };
  CmdF_Click(4);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(fakes.log.count("ShowResults"), 1);
  EXPECT_FALSE(gResultsOpen);

  // The exception has to end inside CmdF_Click() and still leave gResultsOpen false, or the button
  // would stay dead from then on.
  fakes.records.onShowResults = [] { throw std::runtime_error("window"); };
  CmdF_Click(4);
  EXPECT_FALSE(gResultsOpen);
  EXPECT_TRUE(errorLog().contains("Fehler im Unterprogramm: CmdF_Click (4)"))
      << errorLog().toStdString();
  fakes.records.onShowResults = nullptr;
  CmdF_Click(4);
  // The three calls are the first opening, the one that failed and this one; the nested press
  // added none.
  EXPECT_EQ(fakes.log.count("ShowResults"), 3);
}

TEST_F(ButtonsTest, ModeButtonSetsTheButtonsOfTheChosenMode) {
  const struct {
    int16_t mode;
    std::vector<int> enabled, disabled;
    bool competitionWindow;
  } cases[] = {
      {kModeNormal, {1, 0, 3, 4, 5, 6}, {2}, false},
      {kModeGroupRace, {1, 0, 3, 4, 5, 6}, {2}, false},
      {kModeTraining, {}, {1, 4}, false},
      {kModeQualifying, {}, {1, 4}, false},
      {kModeCompetition, {}, {1, 3, 4, 5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Buttons 0, 1 and 4 start disabled and the others enabled. For a normal or group race that is
    // the reverse of the result wanted for 0, 1, 2 and 4, so those checks pass only if the click
    // really sets them.
    for (int b = 0; b < 8; ++b) MainModel().CmdF[b].bEnabled = !(b == 1 || b == 4 || b == 0);
    MainModel().CmdF[2].bEnabled = true;
    // The second caption line must be gone once a mode has been chosen.
    MainModel().CmdF[6].sCaption = "Modus (F8)\r\n2 / 4";
    // Stands in for the user's choice in the window. It refers to the current table entry, so it
    // has to be replaced before any click after the loop.
    fakes.screen.onModeWindow = [&] { s().iRaceMode = c.mode; };
    fakes.log.clear();
    CmdF_Click(6);
    // Just the first two calls are compared, because what follows depends on the mode.
    EXPECT_EQ(fakes.log.lines.mid(0, 2), (QStringList{"ShowModeWindow()", "SetStatusBar()"}));
    EXPECT_EQ(MainModel().CmdF[6].sCaption, "Modus (F8)");
    for (int b : c.enabled) EXPECT_TRUE(MainModel().CmdF[b].bEnabled) << b;
    for (int b : c.disabled) EXPECT_FALSE(MainModel().CmdF[b].bEnabled) << b;
    EXPECT_EQ(fakes.log.has("ShowRaceConfig()"), c.competitionWindow);
  }
  EXPECT_TRUE(prompts->asked().empty());

  // A group race with runs left: asked whether to reset; No keeps the runs.
  s().iGroupRunsLeft = 2;
  fakes.screen.onModeWindow = [this] { s().iRaceMode = kModeGroupRace; };
  prompts->answer(vb::No);
  CmdF_Click(6);
  EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(" Gruppenrennen zurücksetzten ?")});
  EXPECT_EQ(s().iGroupRunsLeft, 2);
}

TEST_F(ButtonsTest, OptionsDriversAndLapTimeButtons) {
  CmdF_Click(1);
  EXPECT_EQ(fakes.log.lines,
            (QStringList{"ShowOptions()", "SetStatusBar()", "InitGridMorePlayerResize()"}));
  fakes.log.clear();
  CmdF_Click(5);
  EXPECT_EQ(fakes.log.lines, (QStringList{"ShowDriverManager()", "initPlayer()"}));
  fakes.log.clear();
  // Every press flips the time chart, and the grid is resized both when it appears and when it
  // goes.
  CmdF_Click(7);
  EXPECT_TRUE(MainModel().bTimeChartVisible);
  CmdF_Click(7);
  EXPECT_FALSE(MainModel().bTimeChartVisible);
  EXPECT_EQ(fakes.log.lines, (QStringList{"TimeGridResize_Set()", "TimeGridResize_Set()"}));
}

TEST_F(ButtonsTest, DuringTrainingOrQualifyingEveryButtonLeavesTheOptionsDisabled) {
  // The pointers let one loop switch each mode on alone; the flag is cleared again at the end of
  // its round.
  for (bool* mode : {&gTrainingMode, &gQualifyingMode}) {
    *mode = true;
    for (int16_t b : {3, 4, 5, 7, 9}) {
      // Enabled anew before every click, so that each button has to disable the options by itself.
      MainModel().CmdF[1].bEnabled = true;
      CmdF_Click(b);
      EXPECT_FALSE(MainModel().CmdF[1].bEnabled) << b;
    }
    *mode = false;
  }
  // With neither mode on, the same click leaves the options enabled, so the mode is what disables
  // them.
  MainModel().CmdF[1].bEnabled = true;
  CmdF_Click(5);
  EXPECT_TRUE(MainModel().CmdF[1].bEnabled);
}

TEST_F(ButtonsTest, PausePanelCheckBoxSetsTheRestartLight) {
  // The handler takes the new state from the model, so the box has to be set before the click is
  // sent.
  MainModel().pausePanel.chk0 = true;
  chk_Click(0);
  EXPECT_TRUE(s().bPauseStartLight);
  MainModel().pausePanel.chk0 = false;
  chk_Click(0);
  EXPECT_FALSE(s().bPauseStartLight);
}

TEST_F(ButtonsTest, QtKeysMapOntoTheHandlersKeyCodes) {
  // Letters and digits keep their ASCII codes, while the keypad's 3 becomes 99. Less and Greater
  // both give 226, as they share one key on a German keyboard, and Shift tells them apart. A key
  // without a code gives 0 but still reports its modifiers: Shift+1 arriving as an exclamation
  // mark yields 0 and 1.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int16_t code, shift;
  } cases[] = {
      {Qt::Key_F1, Qt::NoModifier, 112, 0},
      {Qt::Key_F9, Qt::NoModifier, 120, 0},
      {Qt::Key_F3, Qt::ShiftModifier, 114, 1},
      {Qt::Key_Space, Qt::NoModifier, 32, 0},
      {Qt::Key_P, Qt::NoModifier, 80, 0},
      {Qt::Key_P, Qt::ShiftModifier, 80, 1},
      {Qt::Key_1, Qt::NoModifier, 49, 0},
      {Qt::Key_8, Qt::NoModifier, 56, 0},
      {Qt::Key_3, Qt::KeypadModifier, 99, 0},
      {Qt::Key_D, Qt::ControlModifier | Qt::AltModifier, 68, 6},
      {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, 84, 6},
      {Qt::Key_N, Qt::ControlModifier, 78, 2},
      {Qt::Key_N, Qt::ShiftModifier, 78, 1},
      {Qt::Key_Greater, Qt::ShiftModifier, 226, 1},
      {Qt::Key_Less, Qt::NoModifier, 226, 0},
      {Qt::Key_Exclam, Qt::ShiftModifier, 0, 1},
      {Qt::Key_Adiaeresis, Qt::NoModifier, 0, 0},
  };
  for (const auto& c : cases) {
    const VirtualKey v = VirtualKeyFromQt(c.key, c.modifiers);
    EXPECT_EQ(v.KeyCode, c.code) << std::hex << c.key;
    EXPECT_EQ(v.Shift, c.shift) << std::hex << c.key;
  }
  // The overload for a Qt event must agree with the one for key and modifiers: Ctrl+N gives 78 and
  // 2 both ways.
  const QKeyEvent event(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
  const VirtualKey v = VirtualKeyFromQt(event);
  EXPECT_EQ(v.KeyCode, 78);
  EXPECT_EQ(v.Shift, 2);
}

}  // namespace
