#include "race/buttons.h"

#include <QKeyEvent>
#include <QString>

#include "core/clock.h"
#include "core/hardware.h"
#include "core/msgbox2.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/carevent.h"
#include "race/grouprace.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/modes.h"
#include "race/pause.h"
#include "race/pitstop.h"
#include "race/raceclock.h"
#include "race/roster.h"
#include "race/services.h"
#include "race/start.h"
#include "race/state.h"
#include "race/stop.h"
#include "race/trace.h"

namespace {

constexpr Ticks kPauseKeyDebounce = kTicksPerSecond / 2;
constexpr int16_t kKeyP = 80;
constexpr int16_t kKeyN = 78;
constexpr int16_t kKeyD = 68;
constexpr int16_t kKeyT = 84;
constexpr int16_t kKeyE = 69;

bool Enabled(int index) { return MainModel().CmdF[index].bEnabled; }

void LaneChange() {
  const SettingsRecord& s = Live();
  switch (s.iRaceMode) {
    case kModeGroupRace: SpurWechsel(true); break;
    case kModeCompetition:
      MsgBox(QStringLiteral("Spurwechsel nicht möglich in diesem Modus!"), vb::Information);
      break;
    case kModeNormal:
    case kModeTraining:
    case kModeQualifying:
      // During a pause the whole records move, so the drivers race on with their laps.
      SpurWechsel(s.bPauseActive);
      // Between races only the names move: the last race's figures, left on the lanes, would
      // stand under the other driver. They go, as when another driver is put on a lane.
      if (!s.bPauseActive && !RaceUnderWay() && LastRaceShown()) ClearLastRace();
      break;
    default: break;
  }
}

void Results() {
  if (gResultsOpen) return;
  gResultsOpen = true;
  // The guard must not stay set when the window fails, or the button would be dead.
  struct Closed {
    ~Closed() { gResultsOpen = false; }
  } closed;
  RaceRecords().ShowResults();
}

void Mode() {
  const SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();
  const int16_t before = s.iRaceMode;
  const ComingRace coming = ComingRaceNow();
  Screen().ShowModeWindow();
  // A race started while the window was open and kept its mode: the buttons stay as its Start
  // set them.
  if (RaceUnderWay()) {
    Screen().SetStatusBar();
    return;
  }
  if (before == kModeCompetition && s.iRaceMode != kModeCompetition)
    CurrentCompetition().ModeLeft();
  // A group race left before its last run gives the lanes back their drivers first: the next
  // mode (a competition's heats among them) starts from the roster before it.
  if (before == kModeGroupRace && s.iRaceMode != kModeGroupRace) GruppenRennenVerlassen();
  ShowComingRace(coming);
  m.CmdF[6].sCaption = m.CmdF[6].sTag;  // without the group race's run counter
  ModelChanged(ModelPart::FunctionButton, 6);
  GruppenRennenResetFrage();
  if (RaceUnderWay()) return;  // started under that question and kept going
  switch (s.iRaceMode) {
    case kModeTraining:
    case kModeQualifying:
      SetFunctionButton(1, false);
      SetFunctionButton(4, false);
      break;
    case kModeCompetition:
      for (int i : {1, 3, 4, 5}) SetFunctionButton(i, false);
      CurrentCompetition().ShowRaceConfig();
      break;
    case kModeNormal:
    case kModeGroupRace:
      SetFunctionButton(2, false);
      for (int i : {1, 0, 3, 4, 5, 6}) SetFunctionButton(i, true);
      break;
    default: break;
  }
}

void TimeChart() {
  MainWindowModel& m = MainModel();
  Screen().TimeGridResize_Set();
  m.bTimeChartVisible = !m.bTimeChartVisible;
  ModelChanged(ModelPart::TimeChart);
}

// The function keys and the Ctrl+Alt switches; the first that applies.
void FunctionKeys(int16_t KeyCode, int16_t Shift) {
  SettingsRecord& s = Live();
  if (Shift == 0 && KeyCode >= vk::kF1 && KeyCode <= vk::kF1 + 8) {
    // F1..F9; F2 has no button.
    static const int kButtonOfKey[] = {0, -1, 2, 3, 1, 4, 5, 6, 7};
    const int button = kButtonOfKey[KeyCode - vk::kF1];
    if (button >= 0 && Enabled(button)) CmdF_Click(static_cast<int16_t>(button));
    return;
  }
  if (KeyCode == kKeyT && Shift == (vk::kCtrl | vk::kAlt)) {
    s.bTestMode = !s.bTestMode;
    if (s.bTestMode) {
      MsgBox(QStringLiteral(
                 "Test-Modus ist aktiviert: \r\nFahrer-Namens-Tasten können zur Auslösung von "
                 "Schaltimpulsen verwendet werden!"),
             vb::Information);
    } else {
      MsgBox(QStringLiteral("Test-Modus aus "), vb::Information);
    }
    return;
  }
  if (KeyCode == kKeyE && Shift == (vk::kCtrl | vk::kAlt)) {
    MainModel().fra[1].clear();
    ModelChanged(ModelPart::Frames, 1);
  }
}

// The digit keys switch lanes on the grid between races.
void LaneSwitch(int16_t KeyCode, int16_t Shift) {
  const SettingsRecord& s = Live();
  if (s.iDisplayType != 1 || s.iLaneCount <= 2 || Shift != 0) return;
  const int lane = KeyCode - vk::kDigit0;
  // Only lanes of this track: "4" on three lanes names none.
  if (lane < 1 || lane > LaneCount()) return;
  if (s.iSimulation != 0 || s.bRaceReleased || GroupRaceMessageOpen()) return;
  MainWindowModel& m = MainModel();
  m.mnuAktivEnabled[lane] = !m.mnuAktivEnabled[lane];
  ModelChanged(ModelPart::LaneMenu, lane);
  mnuAktiv_Click(static_cast<int16_t>(lane));
}

void PauseKey() {
  SettingsRecord& s = Live();
  const Ticks now = GetExactSeconds();
  // The USB box's button uses the same time, so a bounce of either is taken once.
  if (now - SecondsToTicks(s.dLastButtonTime) < kPauseKeyDebounce) return;
  s.dLastButtonTime = TicksToSeconds(now);
  if (s.bPauseActive) {
    PauseStopp();
  } else {
    PauseStart();
  }
}

void PitSensorKey() {
  SettingsRecord& s = Live();
  PitStopSettingsRecord& p = s.tPitStop;
  if (!p.bPitStopHardware) return;
  const bool box = s.iBoxType >= kBox2X2 && s.iLaneCount <= 4 && s.iSensorMode >= kSensorContacts;
  if (!box && s.iSimulation <= 0) return;
  p.bPitEndBeforeLine = !p.bPitEndBeforeLine;
  MsgBox2(QStringLiteral("Sensorenanorgnung gewechselt! \r\n") +
              (p.bPitEndBeforeLine ? QStringLiteral("Boxenstopp Sensoren VOR Start/Ziel")
                                   : QStringLiteral("Boxenstopp Sensoren NACH Start/Ziel")),
          64, QString());
}

}  // namespace

void CmdF_Click(int16_t Index) {
  Live().bStartingUp = false;
  const QString where = QStringLiteral("CmdF_Click (%1)").arg(Index);
  // While the group race's message after a run is open, its rotation is still to come: nothing
  // else may move drivers or change the lanes before it.
  if (GroupRaceMessageOpen() && (Index == 1 || Index == 3 || Index == 5 || Index == 6)) return;
  try {
    switch (Index) {
      case 0:
        // A refused Start ends here, before the closing step.
        if (!CmdF_Start()) return;
        break;
      case 1: {
        const ComingRace coming = ComingRaceNow();
        Options().ShowOptions();
        ShowComingRace(coming);
        InitBoxenstopp();
        Screen().InitGridMorePlayerResize();
        break;
      }
      case 2: RennenStopp(false); break;
      case 3: LaneChange(); break;
      case 4: Results(); break;
      case 5:
        DriverRegister().ShowDriverManager();
        Screen().initPlayer();
        break;
      case 6: Mode(); break;
      case 7: TimeChart(); break;
      default: break;
    }
    if (gTrainingMode || gQualifyingMode) SetFunctionButton(1, false);
  } catch (...) {
    LogCurrentException(where);
  }
}

void Form_KeyDown(int16_t& KeyCode, int16_t Shift) {
  SettingsRecord& s = Live();
  MainWindowModel& m = MainModel();
  if (s.bTestMode) {
    m.fra[0] = QStringLiteral("%1 %2").arg(KeyCode).arg(Shift);
    ModelChanged(ModelPart::Frames, 0);
  }
  if (KeyCode == kKeyD && Shift == (vk::kCtrl | vk::kAlt)) {
    Screen().ShowDebugWindow();
    s.bDebug = true;
  }
  if (KeyCode == vk::kSpace && Shift == 0) {
    KeyCode = kKeyP;
  } else {
    FunctionKeys(KeyCode, Shift);
  }
  LaneSwitch(KeyCode, Shift);
  if (s.iSimulation == 1) {
    int16_t lane = 0;
    if (Shift == 0 && KeyCode >= vk::kDigit0 + 1 && KeyCode <= vk::kDigit0 + 4) {
      lane = static_cast<int16_t>(KeyCode - vk::kDigit0);
    }
    CarEvent(lane, 0);
  }
  if (KeyCode == kKeyP && Shift == 0) PauseKey();
  if (KeyCode == kKeyN && Shift == vk::kCtrl) Screen().BlackScreen(true);
  if (KeyCode == kKeyN && Shift == vk::kShift) Screen().BlackScreen(false);
  if (KeyCode == vk::kOem102 && Shift == vk::kShift) PitSensorKey();
}

void frmMainFormKeyDown(int16_t& KeyCode, int16_t Shift) { Form_KeyDown(KeyCode, Shift); }

void cmd_Click(int16_t Index) {
  if (Live().bTestMode) {
    CarEvent(Index, 0);
  } else if (!GroupRaceMessageOpen()) {
    DriverRegister().ShowMe(true, false, Index);
  }
}

void chk_Click(int16_t Index) {
  if (Index != 0) return;
  Live().bPauseStartLight = MainModel().pausePanel.chk0;
}

VirtualKey VirtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers) {
  VirtualKey out;
  if (modifiers & Qt::ShiftModifier) out.Shift |= vk::kShift;
  if (modifiers & Qt::ControlModifier) out.Shift |= vk::kCtrl;
  if (modifiers & Qt::AltModifier) out.Shift |= vk::kAlt;

  const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
  int code = 0;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    code = vk::kF1 + (key - Qt::Key_F1);
  } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    code = (keypad ? vk::kNumpad0 : vk::kDigit0) + (key - Qt::Key_0);
  } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    code = vk::kLetterA + (key - Qt::Key_A);
  } else {
    switch (key) {
      case Qt::Key_Space: code = vk::kSpace; break;
      case Qt::Key_Less:
      case Qt::Key_Greater: code = vk::kOem102; break;
      case Qt::Key_Backspace: code = 8; break;
      case Qt::Key_Tab: code = 9; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: code = 13; break;
      case Qt::Key_Shift: code = 16; break;
      case Qt::Key_Control: code = 17; break;
      case Qt::Key_Alt: code = 18; break;
      case Qt::Key_Pause: code = 19; break;
      case Qt::Key_Escape: code = 27; break;
      case Qt::Key_PageUp: code = 33; break;
      case Qt::Key_PageDown: code = 34; break;
      case Qt::Key_End: code = 35; break;
      case Qt::Key_Home: code = 36; break;
      case Qt::Key_Left: code = 37; break;
      case Qt::Key_Up: code = 38; break;
      case Qt::Key_Right: code = 39; break;
      case Qt::Key_Down: code = 40; break;
      case Qt::Key_Insert: code = 45; break;
      case Qt::Key_Delete: code = 46; break;
      default: break;
    }
  }
  out.KeyCode = static_cast<int16_t>(code);
  return out;
}

VirtualKey VirtualKeyFromQt(const QKeyEvent& event) {
  return VirtualKeyFromQt(event.key(), event.modifiers());
}
