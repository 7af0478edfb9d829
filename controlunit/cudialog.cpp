/*
 * Keeps the state of the control-unit dialog apart from its widgets and turns its buttons and
 * boxes into unit commands. Handlers change one shared model and then call a single listener,
 * which redraws the window. Sends that must follow one another are built as a list of steps, each
 * started by the completion of the one before, so no handler waits. The refill of the virtual tank
 * uses the same chain, driven by two timers that take turns: one looks for cars to fill, the other
 * holds the pause afterwards.
 */
#include "controlunit/cudialog.h"

#include <memory>
#include <optional>

#include "controlunit/cureceive.h"
#include "core/basic.h"
#include "core/hardware.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/services.h"

namespace {

// Serves both counts: lanes run 1..6, while car addresses and array indexes run 0..5, hence the
// lane - 1 and k + 1 below.
constexpr int kCars = 6;
constexpr int kRefillWaitMs = 2000;

CuDialogModel& Model() {
  static CuDialogModel* model = new CuDialogModel();
  return *model;
}

std::function<void()> gListener;
// A refill tick is under way (its fills or its 2 s): the timer stays off until it ends.
bool gRefillRunning = false;
// "&Tank zurücksetzen" waits for its acknowledgement.
bool gTankResetWaiting = false;
CuCarTable gEmptyTable;
// Never null, so readers use it unchecked. The table is not owned and must outlive its use here.
CuCarTable* gCarTable = &gEmptyTable;

struct DialogTimers {
  ProgramTimer tankV{[] { frmCUDialog::TimerTankV_Timer(); }};
  // The refill's 2 s without holding the program: state 2 goes back to 0 when it fires.
  ProgramTimer refillWait;
  // Construction and ResetCuDialog share reset(), so both leave the two timers off with the same
  // intervals.
  DialogTimers() { reset(); }
  void reset() {
    tankV.setEnabled(false);
    tankV.setInterval(500);
    refillWait.setEnabled(false);
    refillWait.setInterval(0);
  }
};

DialogTimers& Timers() {
  static DialogTimers* timers = new DialogTimers();
  return *timers;
}

// A box's text as a percent: empty (or no number) is not sent.
int16_t BoxValue(const QString& text) {
  if (text.trimmed().isEmpty()) return -1;
  const auto v = basic::CInt(basic::Val(text));
  return v ? *v : int16_t{-1};
}

// A register cell as a percent: empty or no number is -1 (not sent).
int16_t CellValue(const QString& text) {
  if (text.trimmed().isEmpty()) return -1;
  const std::optional<double> d = basic::CDbl(text);
  if (!d) return -1;
  const auto v = basic::CInt(*d);
  return v ? *v : int16_t{-1};
}

bool LaneInactive(int lane) { return gLanes[lane].bInactive; }

// Runs steps one after the other, each starting when the one before is done.
using Step = std::function<void(CuDone next)>;
// Each step must call next exactly once: without the call the chain stops and done never runs,
// with two calls the rest runs twice. A failed step does not stop the others, it only turns the
// final result to false. The lambda holds the shared list, which keeps the steps alive while a
// command waits. An empty list reports true at once.
void Chain(std::shared_ptr<std::vector<Step>> steps, size_t i, bool allOk, CuDone done) {
  if (i >= steps->size()) {
    if (done) done(allOk);
    return;
  }
  (*steps)[i]([steps, i, allOk, done](bool ok) { Chain(steps, i + 1, allOk && ok, done); });
}
void RunChain(std::vector<Step> steps, CuDone done) {
  Chain(std::make_shared<std::vector<Step>>(std::move(steps)), 0, true, std::move(done));
}

void SetSendButton(bool enabled) {
  Model().cmd0Enabled = enabled;
  CuDialogChanged();
}

}  // namespace

CuDialogModel& CuDialog() { return Model(); }
void SetCuDialogListener(std::function<void()> listener) { gListener = std::move(listener); }
void CuDialogChanged() {
  if (gListener) gListener();
}

void SetCuCarTable(CuCarTable* table) { gCarTable = table ? table : &gEmptyTable; }

// Examples: 60 % gives 9; 50 % gives 7.5 and so 8; 30 % gives 4.5 and so 4.
int16_t PercentToLevel(int32_t percent) {
  return static_cast<int16_t>(basic::RoundHalfEven(15.0 * percent / 100.0));
}

namespace frmCUDialog {

void CuDialog_Load() {
  SetCarCaption(-1, QString());
  SetScroll(-1);
}

void CuDialog_Activate() {
  Model().cmd3Enabled = !gControlUnit[1].bPositionTower && !gTankResetWaiting;
  CuDialogChanged();
}

// The ticked columns are read when this is called, not when each command goes out. In a send to
// several cars it is called at each car's turn, so a tick changed meanwhile counts for the cars
// still to come.
void SetWerteToCU(int16_t iID, int16_t iSpeed, int16_t iBrake, int16_t iFuel, CuDone done) {
  const CuDialogModel& m = Model();
  std::vector<Step> steps;
  if (iSpeed >= 0 && m.chk[0])
    steps.push_back([=](CuDone next) { SETSpeed(PercentToLevel(iSpeed), iID, next); });
  if (iBrake >= 0 && m.chk[1])
    steps.push_back([=](CuDone next) { SETBrake(PercentToLevel(iBrake), iID, next); });
  if (iFuel >= 0 && m.chk[2])
    steps.push_back([=](CuDone next) { SETTank(PercentToLevel(iFuel), iID, next); });
  RunChain(std::move(steps), std::move(done));
}

void SeTWerteToCUFromCarManager(CuDone done) {
  std::vector<Step> steps;
  for (int lane = 1; lane <= kCars; ++lane) {
    steps.push_back([lane](CuDone next) {
      // A lane with nothing to send still reports true, so the chain goes on and the result is not
      // spoiled.
      if (LaneInactive(lane)) {
        next(true);
        return;
      }
      // Name and register are read when the lane's turn comes, so a change made during earlier
      // sends is still picked up.
      const QString name = GridCell(static_cast<int16_t>(lane), gGridColumns.iColCar).sText;
      CuCarTable& table = *gCarTable;
      const int32_t rows = table.GetRowCount();
      int32_t found = 0;
      // The first row with the name wins when the register holds it twice. Row 0 is not searched,
      // which leaves found == 0 free to mean "not there".
      for (int32_t row = 1; row <= rows && found == 0; ++row) {
        if (table.GetCellText(row, 2) == name) found = row;
      }
      if (name.isEmpty() || found == 0) {
        next(true);
        return;
      }
      const int16_t speed = CellValue(table.GetCellText(found, 7));
      const int16_t brake = CellValue(table.GetCellText(found, 6));
      const int16_t fuel = CellValue(table.GetCellText(found, 5));
      // The caption shows the values in sending order, for example "name:60,50,100"; a -1 in it
      // marks a value that is not sent.
      SetCarCaption(static_cast<int16_t>(lane - 1),
                    name + QLatin1Char(':') + QString::number(speed) + QLatin1Char(',') +
                        QString::number(brake) + QLatin1Char(',') + QString::number(fuel));
      SetWerteToCU(static_cast<int16_t>(lane - 1), speed, brake, fuel, next);
    });
  }
  RunChain(std::move(steps), std::move(done));
}

void SetCarCaption(int16_t iIndex, const QString& sText) {
  CuDialogModel& m = Model();
  if (iIndex == -1) {
    for (int k = 0; k < kCars; ++k)
      m.chkCarCaption[k] = QStringLiteral("Auto ID ") + QString::number(k + 1);
  } else if (iIndex >= 0 && iIndex < kCars) {
    m.chkCarCaption[iIndex] = sText;
  }
  CuDialogChanged();
}

void SetScroll(int16_t iIndex) {
  for (int16_t i = 0; i < 3; ++i) {
    if (iIndex != -1 && iIndex != i) continue;
    const int value = std::clamp(static_cast<int>(basic::Val(Model().txt[i])), 0, 100);
    // Scroll_Change also rewrites the box, so it is called only for a real difference. At the
    // start the bars stand at 0 and the boxes at "60", which moves each bar to 60.
    if (value != Model().Scroll[i]) Scroll_Change(i, value);
  }
}

void cmd_Click(int16_t Index) {
  CuDialogModel& m = Model();
  switch (Index) {
    case 0: {
      // Locked while its sends wait, so a second press cannot start a send inside the first.
      if (!m.cmd0Enabled) return;
      // Sent by its shortcut, the boxes have not lost the focus: their values are limited
      // to 100 % all the same.
      for (int16_t i = 0; i < 3; ++i) {
        if (!m.txt[i].isEmpty() && basic::Val(m.txt[i]) > 100) txt_LostFocus(i);
      }
      // Clears the "Auto ok!" and register captions of the previous send, so the captions show
      // this send's results only.
      SetCarCaption(-1, QString());
      SetSendButton(false);
      if (m.chkCarManager) {
        // Unlocked whether or not the cars answered; otherwise one silent car would leave the
        // button locked.
        SeTWerteToCUFromCarManager([](bool) { SetSendButton(true); });
        return;
      }
      const int16_t speed = BoxValue(m.txt[0]);
      const int16_t brake = BoxValue(m.txt[1]);
      const int16_t fuel = BoxValue(m.txt[2]);
      std::vector<Step> steps;
      for (int16_t k = 0; k < kCars; ++k) {
        if (!m.chkCar[k]) continue;
        // The loop's k and the three percentages are captured by value, as the step may run long
        // after this function has returned.
        steps.push_back([=](CuDone next) {
          SetWerteToCU(k, speed, brake, fuel, [k, next](bool ok) {
            // A car the unit did not acknowledge keeps its "Auto ID" caption.
            if (ok) SetCarCaption(k, QStringLiteral("Auto ok!"));
            next(ok);
          });
        });
      }
      RunChain(std::move(steps), [](bool) { SetSendButton(true); });
      break;
    }
    case 1: {
      // The tag decides, not the boxes: with an empty tag the click ticks all cars, even if some
      // were ticked by hand, and the next click clears them all.
      const bool all = m.cmd1Tag.isEmpty();
      m.chkCar.fill(all);
      m.cmd1Tag = all ? QStringLiteral("AN") : QString();
      CuDialogChanged();
      break;
    }
    case 2: SETCUReset(); break;
    case 3:
      if (!m.cmd3Enabled) return;
      m.cmd3Enabled = false;
      gTankResetWaiting = true;
      CuDialogChanged();
      SETCUStart_Reset([](bool) {
        // Cleared before CuDialog_Activate, which reads it to decide whether the button may be
        // used again. This also runs when the reset was given up.
        gTankResetWaiting = false;
        Screen().IntGridMorePlayerTank();
        CuDialog_Activate();
      });
      break;
    default: break;
  }
}

bool PercentKeyAllowed(int key) { return (key >= '0' && key <= '9') || key == 8 || key == 13; }

void txt_LostFocus(int16_t Index) {
  if (Index < 0 || Index > 2) return;
  QString& text = Model().txt[Index];
  if (!text.isEmpty() && basic::Val(text) > 100) text = QStringLiteral("100");
  CuDialogChanged();
  SetScroll(Index);
}

void Scroll_Change(int16_t Index, int value) {
  if (Index < 0 || Index > 2) return;
  Model().Scroll[Index] = value;
  Model().txt[Index] = QString::number(value);
  CuDialogChanged();
}

void txtTankV_Change(const QString& text) {
  CuDialogModel& m = Model();
  const int value = static_cast<int>(basic::Val(text));
  // Text outside 1..99 leaves the bar where it is, while the box is put right below: "0" gives
  // factor 1 and the box shows "1".
  if (value >= 1 && value <= 99) m.VScrollTankV = value;
  const int factor = value == 0 ? 1 : std::clamp(value, 1, 99);
  gControlUnit[1].iVirtualTankFactor = static_cast<int16_t>(factor);
  m.txtTankV = QString::number(factor);
  if (!gRefillRunning) TimerTankV().setEnabled(true);
  VirtuellerTankZurueckSetzen();
  CuDialogChanged();
}

void VScrollTankV_Change(int value) {
  Model().VScrollTankV = value;
  txtTankV_Change(QString::number(value));
}

ProgramTimer& TimerTankV() { return Timers().tankV; }

void TimerTankV_Timer() {
  // Off for the whole pass, so a second tick cannot begin while fills are waiting. Both ways out
  // switch it on again: at once when there is nothing to do, or after the refill pause.
  TimerTankV().setEnabled(false);
  ControlUnitRecord& cu = gControlUnit[1];
  if (cu.iVirtualTankFactor <= 1 || Live().bRaceOver) {
    TimerTankV().setEnabled(true);
    return;
  }
  gRefillRunning = true;
  std::vector<Step> steps;
  for (int16_t k = 0; k < kCars; ++k) {
    steps.push_back([k](CuDone next) {
      ControlUnitRecord& unit = gControlUnit[1];
      if (unit.aTankState[k] != 1 || LaneInactive(k + 1)) {
        next(true);
        return;
      }
      // A car goes from state 1 to 2 before its fill is queued, and from 2 to 0 when the pause
      // ends. Level 15 is the highest a command carries, equal to 100 %.
      unit.aTankState[k] = 2;
      SETTank(15, k, next);
    });
  }
  // The pause starts when the last fill is acknowledged or given up, not when it is queued. The
  // result is ignored, so the cycle goes on after a failure.
  RunChain(std::move(steps), [](bool) {
    ProgramTimer& wait = Timers().refillWait;
    wait.setOnTimer([] {
      // Switching itself off makes this timer fire once per pass.
      Timers().refillWait.setEnabled(false);
      for (int k = 0; k < kCars; ++k) {
        if (gControlUnit[1].aTankState[k] == 2 && !LaneInactive(k + 1))
          gControlUnit[1].aTankState[k] = 0;
      }
      TimerTankV().setEnabled(true);
    });
    wait.setInterval(kRefillWaitMs);
    wait.setEnabled(true);
  });
}

}  // namespace frmCUDialog

void CUDialog_Visible(bool bSichtbar) {
  Model().bVisible = bSichtbar;
  // Brings the reset button up to date before the listener shows the window.
  if (bSichtbar) frmCUDialog::CuDialog_Activate();
  CuDialogChanged();
}

void ResetCuDialog() {
  Model() = CuDialogModel();
  Timers().reset();
  gRefillRunning = false;
  gTankResetWaiting = false;
  gCarTable = &gEmptyTable;
  // Must come last: the fresh model has empty captions and bars at 0, which the load fills in, and
  // its change notices redraw the window.
  frmCUDialog::CuDialog_Load();
}
