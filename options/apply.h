#pragma once
// F10 of the options window as plain code: the values of the window's controls checked,
// corrected and applied to the live settings, and the writing of the options to the
// settings file.
#include <QString>
#include <array>
#include <optional>

// The controls F10 reads, taken from the window at the moment of the key.
struct OptionsSnapshot {
  std::array<QString, 21> txt;  // txt(0)..txt(20)
  // The box still shows what the window filled in: its setting stays exactly as it is, so a
  // value shown shortened (the race time in minutes) is not written back changed.
  std::array<bool, 21> kept{};
  std::array<bool, 21> chk{};   // chk(0)..chk(20): ticked
  bool bLapRace = true;         // optModus(0) "Rundenrennen" selected
  QString sAgentText;           // cmbAgent's text
  bool bReporterAtOpen = false;
};

// A number box whose text cannot be taken: its page and the German message naming its range.
struct RefusedBox {
  int box = 0;
  int page = 0;
  QString message;
};
// The number boxes that were changed, in page order: the first whose text is no number of
// its kind (whole or not) inside its range. Nothing when every box can be taken.
std::optional<RefusedBox> CheckOptionValues(const OptionsSnapshot& snap);

// A number box's text as F10 takes it; nothing when F10 would refuse it.
std::optional<double> BoxValue(int box, const QString& text);

// The race time as its box shows it: minutes, at most three decimals.
QString RaceMinutesText(double dSeconds);

// The values on the live settings record. A box that was not changed leaves its setting as
// it is; one that CheckOptionValues refuses does too.
void ApplyOptionValues(const OptionsSnapshot& snap);

// The reporter after the apply: unloads the host where needed and takes the character.
// True when the reporter must be shown again and greet after saving.
bool ApplyReporterChoice(const OptionsSnapshot& snap);

// Apply, save, then (after the window is gone, through finishAfterClose) the reporter, the
// control-unit dialog and the printout window.
struct F10Result {
  bool bRestartReporter = false;
};
F10Result RunF10(const OptionsSnapshot& snap);
void FinishF10(const F10Result& r, bool bPrintAfterClose);

// F11: the wizard's first port closed; the caller closes the window, then ShowWizardAfterF11.
void RunF11();
void ShowWizardAfterF11();

// Writes the options from memory into the settings file; nothing in training or qualifying.
// False when they could not all be written: the user is told, and the close tries again.
bool SaveOptions();
