/*
 * Maps a mouse press on the grid to the menu or window it asks for, and supplies captions, lane
 * entries and starting fonts for the menus. Nothing is opened here: OnPress returns an action and
 * whether the row is to be remembered, and leaves both to the caller.
 */
#include "screen/gridmenus.h"

#include "core/basic.h"
#include "core/lanelimit.h"
#include "core/screenlayout.h"

namespace gridmenus {

namespace {
constexpr int kCaptionRowTwips = 250;
constexpr int16_t kCompetition = 4;
}  // namespace

PressOutcome OnPress(const Press& p, bool autoFontSize, int16_t raceMode,
                     const GridColumnsRecord& g) {
  PressOutcome out;
  // Tested before the race mode, so the column menu stays reachable in competition; this early
  // return leaves the clicked row untouched.
  if (p.yTwips < kCaptionRowTwips && !autoFontSize) {
    out.action = PressAction::ArmColumnMenu;
    return out;
  }
  if (raceMode == kCompetition) return out;
  out.setsClickedRow = true;
  if (p.right) {
    out.action = PressAction::LaneMenu;
  } else if (p.left) {
    // Tested before the row, so this column asks for its menu from the caption row too.
    if (p.column == g.iColLapTimes) {
      out.action = PressAction::LapTimesMenu;
    } else if (p.row <= 0) {
      // the caption row (or below the last row) names no lane
    } else if (p.column == g.iColName) {
      out.action = PressAction::DriverWindow;
    } else if (p.column == g.iColCar) {
      out.action = PressAction::CarAndDriverWindows;
    }
  }
  return out;
}

QString ColumnFontCaption(const QString& header) {
  return QStringLiteral("Schriftart für Spalte [") + header + QStringLiteral("]");
}

QString ColumnFontResetCaption(const QString& header) {
  return QStringLiteral("Schriftart für Spalte [") + header + QStringLiteral("] zurücksetzen!");
}

void PrepareLaneMenu(int n, std::array<bool, kMaxLanes + 1>& enabled) {
  enabled.fill(false);
  // Entry 0 stays off, and the size test stops an n beyond the array's end.
  for (int i = 1; i <= n && i < static_cast<int>(enabled.size()); ++i) {
    enabled[static_cast<size_t>(i)] = true;
  }
}

QFont ClassFontStart(const QString& name, int16_t& size) {
  if (size == 0) size = 8;
  QFont f;
  if (!name.isEmpty()) {
    f.setFamily(name);
  } else {
    f.setFamily(QStringLiteral("Arial"));
    f.setPointSize(size > 0 ? size : 8);
  }
  return f;
}

QFont ColumnFontStart(const QString& name, int16_t size) {
  QFont f;
  if (size > 0) {
    f.setFamily(name);
    f.setPointSize(size);
  }
  return f;
}

int16_t ChosenSize(const QFont& f) {
  return basic::CInt(f.pointSizeF()).value_or(static_cast<int16_t>(f.pointSize()));
}

}  // namespace gridmenus
