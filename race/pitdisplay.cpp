/*
 * Turns a lane's tank and tyre state into text and colours in the shared display model. The grid
 * functions write a cell and report the change themselves. The widget setters only write, so a
 * caller can set several fields of a lane and then call Changed once.
 */
#include "race/pitdisplay.h"

#include <algorithm>
#include <cmath>

#include "core/basic.h"
#include "core/colors.h"
#include "core/helpers.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "race/services.h"
#include "race/state.h"

namespace pit {

bool TwoLaneScreen() { return Live().iDisplayType == 0; }

CellState& TankCell(int16_t lane) { return GridCell(lane, gGridColumns.iColTank); }
CellState& TyreCell(int16_t lane) { return GridCell(lane, gGridColumns.iColTyres); }

int RoundLevel(double level) {
  const double r = basic::RoundHalfEven(level);
  // Levels live in 0..100; anything far outside is shown at the nearer end.
  return static_cast<int>(std::clamp(r, -1.0e9, 1.0e9));
}

// Leaves the text colour alone, so a caller that needs blue sets it first.
void ShowLevel(int16_t lane, CellState& cell, double level) {
  const int shown = RoundLevel(level);
  cell.sText = QString::number(shown);
  // Clamped before the narrowing to a byte, where -1 would wrap to 255. A level of 104.6 reads
  // "105" but takes the colour of 100.
  cell.lBackColor = static_cast<int32_t>(
      BlendColor(static_cast<uint8_t>(std::clamp(shown, 0, 100)), colour::kGreen, colour::kRed));
  ModelChanged(ModelPart::GridCell, lane);
}

void ShowEmpty(int16_t lane, CellState& cell) {
  cell.lForeColor = colour::kBlue;
  cell.lBackColor = colour::kRed;
  cell.sText = QStringLiteral("0");
  ModelChanged(ModelPart::GridCell, lane);
}

PitWidgets& Widgets(int16_t lane) { return MainModel().pit[static_cast<size_t>(lane)]; }

void Changed(int16_t lane) { ModelChanged(ModelPart::PitWidgets, lane); }

void SetFrame(FrameState& frame, int32_t backColor, const QString& caption) {
  frame.lBackColor = backColor;
  frame.sCaption = caption;
}

void SetTyreShape(int16_t lane, double wear) {
  // Rounded before the test, so 255.4 still paints as 255 while 255.5 becomes 256 and keeps the
  // old fill.
  const double whole = basic::RoundHalfEven(std::fabs(wear));
  if (whole > 255) return;
  Widgets(lane).ShapeReifenFill = colour::Rgb(static_cast<int>(whole), 0, 50);
}

const SettingsRecord& PractisedRace() {
  if (gTrainingMode) return gSettings[0];
  if (gQualifyingMode) return gSettings[2];
  return Live();
}

void Say(const QString& text) {
  if (gReporterOn) RaceReporter().AgentSpeak(text, QString(), false, false);
}

}  // namespace pit
