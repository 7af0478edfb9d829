#pragma once
// Start-up's reading of the settings file "<program>.ini" in the data folder, with every
// default and limit. Its section and key numbers and the rules by which its texts become
// numbers and flags are core/inikeys.h.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/inikeys.h"
#include "core/lanelimit.h"

// Values the settings file gives records and windows above this folder: the lane roster,
// the gap-picture menu and the reporter. Start-up hands them to their owners once those
// exist.
struct SettingsFileValues {
  std::array<QString, kMaxLanes + 1> aDriverNames;  // lanes 1..8 ("Fahrer n" when missing)
  std::array<std::optional<QString>, kMaxLanes + 1> aCarNames;  // lanes 1..iLaneCount as read
  // "SpurAktiv<n>" as it goes into the lane's bInactive; start-up then calls mnuAktiv_Click,
  // which inverts it, so true here ends as an active lane.
  std::array<std::optional<bool>, kMaxLanes + 1> aInactiveBeforeToggle;
  int16_t iGapPicture = 0;  // the gap-picture item to check: 0..2, -1 none
  bool bReporterOn = false;
  bool bAskReporter = false;  // [AGENT] "AN" missing: ask whether to switch it on
  QString sReporterCharacterFile;
  bool bReporterSpeechOn = false;
  int32_t lReporterIdleInterval = 0;  // ms
};
extern SettingsFileValues gSettingsFileValues;
void ResetSettingsFileValues();

// Start-up, in this order (sDataFolder must be set; the message texts are built once before):
// the file's path, the name tables, the fixed values, the built-in sounds and the
// records-file names.
void InitSettingsDefaults();
// "," or "." as the system writes 1/12.
QString FindDecimalSeparator();
// From the lane count to the light-barrier section; writes back the five keys of [SET]
// that are missing. The race screen's set-up follows. A settings file too large to read is
// checked first (CheckSettingsFileSize).
void ReadSettingsFile();

// A settings file larger than kIniMaxFileBytes cannot be read. The user is told which file and
// why, and asked whether to keep it under a new name (KeptSettingsFileName) and start a fresh
// one; without that the program runs on its defaults and saves nothing.
enum class OversizedSettings { None, Kept, Refused };
OversizedSettings CheckSettingsFileSize();
// "talmeko.ini" kept as "talmeko-zu-gross-20261214-145000.ini" (a number added when taken).
QString KeptSettingsFileName(const QString& sIniFile, const QDateTime& when);
// The gap picture, the lane states, DEBUG, Simulation, the USB box and control unit, the
// start-light logo and the printout.
void ReadSettingsFileAfterScreenSetup();
// One lane's "SpurAktiv" key into gSettingsFileValues (its state before the toggle that applies
// it); for lanes the lane count of the file did not reach when it was read.
void ReadLaneState(int lane);
// After the hardware start: DEBUG again, the display type and the reporter.
void ReadSettingsAfterHardwareStart();
// After the reporter's start: laps and length of a race.
void ReadRaceLapsAndDuration();
// After the main window is shown: the start-up timer's interval in ms (never 0 or below).
int32_t ReadStartupTimerInterval();

// The sections on their own, as the steps above use them.
void ReadTrackPowerSettings();    // [BAHNSTROM]
void ReadPitStopSettings();       // [BOXENSTOPP]
void ReadLightBarrierSettings();  // [LICHTSCHRANKEN]
void ReadUsbBoxSettings();        // [TALMEKO-USB] without "MODUS"
void ReadControlUnitSettings();   // [CARRERA_DRZ]
void ReadAgentSettings();         // [AGENT]
// [AGENT] "AN" from the reporter switch into the file; a switch that is off leaves a missing or
// empty key as it is, so start-up asks for the reporter again. False when the write failed.
bool WriteReporterSwitch(bool bOn, const QString& file);
// [TALMEKO-USB] "MODUS", which the hardware start reads once the box has answered.
void ReadUsbBoxMode();
