#pragma once
// The program modes (0 normal race, 1 training, 2 qualifying, 3 simple group race,
// 4 competition) and the switching of training and qualifying: entering either saves the
// whole live settings record (training into element 0, qualifying into element 2) and
// leaving it copies that element back, so everything changed meanwhile is undone.
// The mode window's logic lives here, so it runs and is tested without the window.
#include <QString>
#include <cstdint>

constexpr int16_t kModeNormal = 0;
constexpr int16_t kModeTraining = 1;
constexpr int16_t kModeQualifying = 2;
constexpr int16_t kModeGroupRace = 3;
constexpr int16_t kModeCompetition = 4;
constexpr int kModeCount = 5;

// The race kind a records line keeps (the first digit of its mode field): 0 lap race, 1 time
// race; a group race's runs add kRaceLogGroupRun, so its lines name the group race.
constexpr int16_t kRaceLogGroupRun = 2;
constexpr int16_t RaceLogKind(int16_t iRaceType, bool bGroupRace) {
  return static_cast<int16_t>(iRaceType + (bGroupRace ? kRaceLogGroupRun : 0));
}

// Largest limits that a 16-bit limit can hold: laps, and minutes (546 × 60 = 32760 s).
constexpr int kMaxLimitLaps = 32767;
constexpr int kMaxLimitMinutes = 546;

// Caption of the mode window's option for a mode, with its access-key mark
// ("&normales Rennen " ...); empty for a number that names no mode.
QString ModeCaption(int iMode);
// The same without "&": the status bar's mode text.
QString ModeText(int iMode);
// Unit beside a limit box: "min" for a limit by time, else "Rundenanzahl".
QString LimitUnitCaption(bool bByTime);

// Training on: gSettings(0) := gSettings(1). Off: gSettings(1) := gSettings(0).
void TraninigModusOn();
void TraninigModusOFF();
// The training limits applied to the live record (race type, laps, duration).
void TraninigModusINIT();
// The same for qualifying with element 2; its INIT also ranks by best lap.
void QualiModusOn();
void QualiModusOFF();
void QualiModusINIT();

// What the mode window shows, and what the user set in it.
struct ModeWindowValues {
  int iMode = kModeNormal;          // the selected option; -1 none
  bool bTrainingLimited = false;    // "mit Einstellungen für Trainingsende"
  bool bTrainingByTime = false;     // "Zeit" (else "Runden")
  QString sTrainingLimit;           // laps or minutes as typed
  bool bQualifyingLimited = false;  // "mit Einstellungen für Qualifying"
  bool bQualifyingByTime = false;
  QString sQualifyingLimit;
};

// The window's values on opening, from the mode in force and the mode variables
// (a limit by time shown in whole minutes, "3" in place of an empty or 0 limit).
ModeWindowValues ModeWindowLoad();

// "&Ok": a change of mode is asked for first (Yes switches, leaving and entering training
// or qualifying and clearing every lane's lap total); then the mode text is set and both
// limits are taken from the window and applied while their mode is on. A limit above what
// 16 bits hold is cut to the largest one (32767 laps, 546 minutes); a negative one to 0.
void ModeWindowOk(const ModeWindowValues& v);
