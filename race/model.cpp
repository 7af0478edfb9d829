/*
 * Owns the single main window model and the one listener told of its changes. ShowMessage and
 * SetFunctionButton write the model before calling ModelChanged, so the listener reads the new
 * state. Code that writes through MainModel or GridCell has to call ModelChanged itself.
 */
#include "race/model.h"

namespace {
MainWindowModel gModel;
std::function<void(ModelPart, int)> gListener;
}  // namespace

std::vector<double> gRoundTimes;

MainWindowModel& MainModel() { return gModel; }

// The reference survives later insertions into the map, but not ResetMainModel, which replaces the
// whole model.
CellState& GridCell(int16_t row, int16_t col) { return gModel.GridMore[{row, col}]; }

void ShowMessage(const QString& sCaption, int32_t lForeColor) {
  gModel.lbl0.sCaption = sCaption;
  gModel.lbl0.lForeColor = lForeColor;
  gModel.lbl0.bVisible = true;
  ModelChanged(ModelPart::Label, 0);
}

void SetFunctionButton(int index, bool enabled) {
  gModel.CmdF[index].bEnabled = enabled;
  ModelChanged(ModelPart::FunctionButton, index);
}

void ModelChanged(ModelPart part, int index) {
  if (gListener) gListener(part, index);
}

void SetModelListener(std::function<void(ModelPart, int)> listener) {
  gListener = std::move(listener);
}

void ResetMainModel() {
  gModel = MainWindowModel{};
  static const char* const kCaptions[kFunctionButtonCount] = {
      "Start (F1)",      "Einstellungen (F5)", "Stopp (F3)", "Spurwechsel (F4)",
      "Ergebnisse (F6)", "Fahrer (F7)",        "Modus (F8)", "Rundenzeit (F9)"};
  for (int i = 0; i < kFunctionButtonCount; ++i)
    gModel.CmdF[i].sCaption = QString::fromUtf8(kCaptions[i]);
  gModel.CmdF[2].bEnabled = false;
  gModel.CmdF[6].sTag = gModel.CmdF[6].sCaption;
  gModel.mnuAktivEnabled.fill(true);
  gModel.mnuAktivChecked.fill(true);  // every lane active, as designed
  gModel.CmdVisible = {false, true, true};
  gModel.pausePanel = PausePanelState{};
  gRoundTimes.clear();
  // The reset reports nothing, and a listener has to be set again afterwards.
  gListener = nullptr;
}
