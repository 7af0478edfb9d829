#pragma once
// The control-unit settings dialog frmCUDialog ("Control Unit Einstellungen") without its
// widgets: percent values for speed, brake and fuel sent to the ticked cars (or taken from the
// car register by the lanes' car names), the virtual tank's factor and its refill timer, and
// the unit's tank reset. The window (cudialogwindow.h) renders this model.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "controlunit/cucommands.h"
#include "core/clock.h"

struct CuDialogModel {
  std::array<QString, 3> txt{QStringLiteral("60"), QStringLiteral("60"), QStringLiteral("60")};
  std::array<bool, 3> chk{true, true, true};  // "Aktive"
  std::array<int, 3> Scroll{0, 0, 0};         // 0..100
  std::array<bool, 6> chkCar{};
  std::array<QString, 6> chkCarCaption;
  QString cmd1Tag;             // "AN" while "&wechseln" ticked all
  bool chkCarManager = false;  // "Wert von Autoverwaltung verwenden"
  QString txtTankV = QStringLiteral("1");
  int VScrollTankV = 1;     // 1..99
  bool cmd0Enabled = true;  // "&setzten"
  bool cmd3Enabled = true;  // "&Tank zurücksetzen"
  bool bVisible = false;
};
CuDialogModel& CuDialog();
void SetCuDialogListener(std::function<void()> listener);
void CuDialogChanged();

// The car register as the dialog reads it: rows 1..GetRowCount, column 2 the car's name,
// 5 fuel, 6 brake, 7 speed in percent. app/ plugs in the car register; the default is empty.
class CuCarTable {
 public:
  virtual ~CuCarTable() = default;
  virtual int32_t GetRowCount() { return 0; }
  virtual QString GetCellText(int32_t row, int32_t col) {
    (void)row;
    (void)col;
    return QString();
  }
};
void SetCuCarTable(CuCarTable* table);  // nullptr: the empty default

// 15 x percent / 100, halves to the even neighbour.
int16_t PercentToLevel(int32_t percent);

// Shows (normal, in front) or hides the window.
void CUDialog_Visible(bool bSichtbar);

// The window's procedures and handlers.
namespace frmCUDialog {

// The load: car captions, the scroll bars from their boxes.
void CuDialog_Load();
// The window's activation: the tank reset only without a position tower.
void CuDialog_Activate();

// Sends the percent values (negative: not sent) of the ticked columns to car address iID, one
// after the other; done(true) when all were acknowledged.
void SetWerteToCU(int16_t iID, int16_t iSpeed, int16_t iBrake, int16_t iFuel, CuDone done = {});
// The car register's values for the cars of lanes 1..6, by the lanes' car names.
void SeTWerteToCUFromCarManager(CuDone done = {});
// -1: every car box "Auto ID 1".."Auto ID 6"; otherwise box iIndex gets sText.
void SetCarCaption(int16_t iIndex, const QString& sText);
// Scroll bar iIndex (-1: all three) to its box's value.
void SetScroll(int16_t iIndex);

// The buttons: 0 "&setzten", 1 "&wechseln", 2 "&zurücksetzen" (never shown), 3 "&Tank
// zurücksetzen".
void cmd_Click(int16_t Index);
// The percent boxes and their scroll bars.
bool PercentKeyAllowed(int key);  // digits, Backspace and Enter
void txt_LostFocus(int16_t Index);
void Scroll_Change(int16_t Index, int value);
// The factor box and its scroll bar.
void txtTankV_Change(const QString& text);
void VScrollTankV_Change(int value);

// Virtual refills: every 500 ms once the factor was changed.
ProgramTimer& TimerTankV();
void TimerTankV_Timer();

}  // namespace frmCUDialog

// Back to the program-start state (the window keeps its values otherwise).
void ResetCuDialog();
