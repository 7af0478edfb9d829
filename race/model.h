#pragma once
// The main window's state that the race engine writes and reads back: the message label,
// the function buttons, the place pictures, the grid cells the engine writes, the two-lane
// screen's pit widgets, the start light, the pause panel. The race screen renders it and
// learns of every change through the listener; tests assert on it without a window.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/lanelimit.h"

// Parts of the model, as the listener is told of them (with the element's index).
enum class ModelPart {
  Label,           // lbl(index)
  FunctionButton,  // CmdF(index)
  PlacePicture,    // PicPlatz(lane)
  DriverPicture,   // picDriver(lane)
  GridCell,        // GridMore, row index
  PitWidgets,      // fraBOXSTOP, BSProBar, fraReifen, ProBarReifen, lblReifen, ShapeReifen (lane)
  TopSpeedLabel,   // lblTopSpeed(lane)
  ClockLabel,      // lblZeit / lblZeitMore
  StartFrames,     // fraStart(index)
  StartLight,      // frmsAmpel
  PowerSwitch,     // chkBSMaster
  LaneMenu,        // mnuAktiv(lane)
  PausePanel,      // fraPauseOptWindows and its controls
  Frames,          // fra(index) captions
  DriverButton,    // Cmd(index) of the two-lane screen
  TimeChart,       // frmTimeChart and its copy button
  LapLog,          // a lap added to the lap log (lane); the lap-time window shows it
  LapsTakenAway,   // the lane's last laps no longer count (lane)
  LapsMoved,       // a lane change moved the drivers with their laps to other lanes
};

constexpr int kFunctionButtonCount = 8;  // F1..F9 buttons CmdF(0..7)

struct LabelState {
  QString sCaption;
  int32_t lForeColor = 0;  // red in the low byte
  bool bVisible = false;
};

struct ButtonState {
  bool bEnabled = true;
  QString sCaption;
  QString sTag;
};

struct PictureState {
  int16_t iPicture = 0;  // picture number of the main window's image list; 0 none
  bool bVisible = false;
};

struct CellState {
  QString sText;
  int32_t lBackColor = -1;  // -1: the grid's own colour
  int32_t lForeColor = -1;
  bool bStrikeThrough = false;
};

struct FrameState {
  QString sCaption;
  int32_t lBackColor = -1;
  bool bVisible = false;
};

// The pit widgets of one lane of the two-lane screen.
struct PitWidgets {
  FrameState fraBOXSTOP;
  float BSProBar = 0;  // 0..100
  FrameState fraReifen;
  int16_t ProBarReifen = 0;  // 0..100
  QString lblReifen;
  int32_t ShapeReifenFill = 0;
};

struct StartLightState {
  bool bVisible = false;
  std::array<int16_t, 6> PIC{};  // lamps 1..5 are PIC(0..4): 1 dark, 2 lit
  int16_t PIC2ER = 0;            // 3 countdown, 4 go
};

struct PausePanelState {
  bool bVisible = false;
  bool chk0 = false;                   // "mit Startampel einblenden"
  QStringList lstDriverStrafe;         // items
  std::vector<bool> lstDriverChecked;  // tick box per item
  // Whose lane record each item names (its lap-log key, which moves with the record): a lane
  // change in the pause moves the drivers, and a tick stays with its driver.
  std::vector<int16_t> lstDriverKey;
  QString txtStrafe = QStringLiteral("1");
  int16_t vSStrafe = 0;
};

struct MainWindowModel {
  LabelState lbl0;                        // lbl(0), the large message label
  std::array<ButtonState, kFunctionButtonCount> CmdF;  // function buttons 0..7
  std::array<PictureState, kMaxLanes + 1> PicPlatz;    // place boxes over the grid, lanes 1..8
  std::array<PictureState, kMaxLanes + 1> picDriver;   // lane pictures of the two-lane screen
  // Cells of GridMore the engine wrote, by (row, column); columns as gGridColumns numbers them.
  std::map<std::pair<int16_t, int16_t>, CellState> GridMore;
  std::array<PitWidgets, kMaxLanes + 1> pit;       // two-lane screen, lanes 1..2 (room for 8)
  std::array<QString, kMaxLanes + 1> lblTopSpeed;  // captions, lanes 1..2
  QString lblZeit;                     // clock of the two-lane screen
  QString lblZeitMore;                 // clock of the grid screen
  std::array<bool, 5> fraStart{};      // visibility
  StartLightState ampel;               // frmsAmpel
  bool chkBSMasterEnabled = true;
  bool chkBSMaster = false;               // "Bahnstrom aus" ticked
  std::array<bool, kMaxLanes + 1> mnuAktivChecked{};  // lanes 1..8
  std::array<bool, kMaxLanes + 1> mnuAktivEnabled{};
  PausePanelState pausePanel;
  std::array<QString, 4> fra;         // captions of fra(0)..fra(3)
  std::array<QString, 3> CmdCaption;  // driver-name buttons Cmd(1), Cmd(2)
  std::array<bool, 3> CmdVisible{};
  bool bTimeChartVisible = false;
  bool bTimeChartCopyEnabled = false;  // Cmd(1) "&kopieren F9" of the lap-time window
};

MainWindowModel& MainModel();

// The cell of the multi-lane grid (created empty on first use).
CellState& GridCell(int16_t row, int16_t col);

// Shows a text in lbl(0) in the given colour and makes it visible.
void ShowMessage(const QString& sCaption, int32_t lForeColor);
// Enables or disables the function button CmdF(index) and tells the listener.
void SetFunctionButton(int index, bool enabled);

// Tells the listener (the race screen) that a part changed.
void ModelChanged(ModelPart part, int index = 0);
void SetModelListener(std::function<void(ModelPart, int)> listener);

// The lap times of one lane, indexed by lap number, as RoundTimes refills them.
extern std::vector<double> gRoundTimes;

// Program-start state: the design captions of the buttons, everything hidden.
void ResetMainModel();
