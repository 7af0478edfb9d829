#pragma once
// What the multi-lane grid's mouse handlers and its pop-up menus decide, without widgets.
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

#include "core/lanelimit.h"

struct GridColumnsRecord;

namespace gridmenus {

enum class PressAction {
  None,
  ArmColumnMenu,        // a press on the caption row: the click that follows opens the column menu
  LaneMenu,             // right button: "MorePlayer"
  LapTimesMenu,         // "Runden Darstellung"
  DriverWindow,         // the driver register fills the row's lane
  CarAndDriverWindows,  // the driver register, then the car register in front, both for the lane
};

struct Press {
  bool left = false;
  bool right = false;
  int yTwips = 0;   // from the grid's top
  int row = -1;     // row under the pointer, -1 below the last
  int column = -1;  // column under the pointer
};

struct PressOutcome {
  PressAction action = PressAction::None;
  bool setsClickedRow = false;  // iClickedRow takes the row
};

PressOutcome OnPress(const Press& p, bool autoFontSize, int16_t raceMode,
                     const GridColumnsRecord& g);

// "Schriftart für Spalte [<header>]" and its reset entry.
QString ColumnFontCaption(const QString& header);
QString ColumnFontResetCaption(const QString& header);

// Only the lanes in use can be switched: entries 1..n enabled, the others not.
void PrepareLaneMenu(int n, std::array<bool, kMaxLanes + 1>& enabled);

// The font dialog's start for a class font: its name without a size, or "Arial" with the
// class size; a size of 0 becomes 8 first (in the caller's variable, whatever the dialog does).
QFont ClassFontStart(const QString& name, int16_t& size);
// The start for a column font: the column's font when it has a size, else the dialog's own.
QFont ColumnFontStart(const QString& name, int16_t size);
// The chosen size as a whole number (halves to the even neighbour).
int16_t ChosenSize(const QFont& f);

}  // namespace gridmenus
