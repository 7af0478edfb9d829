#pragma once
// The texts of the gap panel, the status bar and the two-lane screen, as plain functions of
// the lane records and the settings, so each case is tested without a window.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct LaneRecord;

namespace paneltexts {

// ---- gap panel ----

// Entries of the gap panel's picture menu.
enum GapPicture : int16_t { kDriverPicture = 0, kCarPicture = 1, kNoPicture = 2 };

// What one place row of the gap grid shows for a lane.
struct GapCell {
  QString text;
  enum class Picture { Keep, Driver, Car, Clear } picture = Picture::Keep;
  int32_t placeFore = 0x00FFFF;  // the place number's colours
  int32_t placeBack = 0;
};
GapCell GapCellFor(const LaneRecord& lane, int16_t iGapPicture, const QString& sTimeFormat);

// The two-lane screen's position blocks (1 and 2) and the lanes' own gap labels (1 and 2).
struct TwoLaneGap {
  std::array<QString, 3> fraPosition;
  std::array<QString, 3> lblName;
  std::array<QString, 3> lblPOSGAP;
  std::array<QString, 3> lblGAP;
};
// Redraws the blocks from lanes 1..laneCount in order (a later lane in the same case wins).
void TwoLaneGapTexts(TwoLaneGap& g, int laneCount, bool bBestLapRanking,
                     const QString& sTimeFormat);

// ---- status bar ----

// The panels in their order; an empty optional is a panel this call did not reach.
struct StatusTexts {
  std::optional<QString> box;       // "TalmekoBox"
  std::optional<QString> comport;   // "Comport"
  std::optional<QString> record;    // "RekordZeit"
  std::optional<QString> modus;     // "Modus"
  std::optional<QString> modus8;    // "Modus8"
  std::optional<QString> clock;     // the race clock; empty during a pause
  std::optional<bool> powerSwitch;  // chkBSMaster visible
  bool failed = false;              // a mode outside its name list ended the texts
};
// From the live settings, the USB box and the control unit.
StatusTexts StatusBarTexts();

// No lap source is in force: no port, camera or network input, no USB box or control unit,
// no simulation and no test mode. A race started so would count no lap.
bool NoLapSource();
inline const QString kNoLapSourceText = QStringLiteral("kein Zeitnahme-Gerät");
// What F1 tells the director then, instead of starting.
inline const QString kNoLapSourceNotice = QStringLiteral(
    "Kein Zeitnahme-Gerät eingestellt: dieses Rennen könnte keine Runde zählen.\r\n"
    "Das Gerät wählt der Hardware-Assistent (Einstellungen F5, dort F11).");

// ---- two-lane screen ----

// The race's laps on a fresh lane panel: the race laps in a lap race, "0" in a time race,
// nothing for another race kind.
std::optional<QString> FreshLapsText(int16_t iRaceType, int16_t iRaceLaps);

// One line of a lane's lap list: lap, TAB, time, TAB, whole km/h (empty for 0). A lap the
// source could not time shows the mark and no speed.
QString LapListLine(int16_t iRound, double dTime, double dSpeed, const QString& sTimeFormat,
                    bool bUntimed = false);

// The two-lane labels of one lane after a lap (captions from the settings record).
struct TwoLaneLabels {
  QString lblRound, lblLRunde, lblSRunde, lblGesZeit, lblDurchSpeed;
};
TwoLaneLabels TwoLaneLabelsFor(int16_t Index, int16_t iRound, double dTime, double dBestTime,
                               double dGesTime);
// The comparison colours: true where lane 1 is ahead (then lane 1 dark blue, lane 2 black),
// false otherwise (lane 2 dark blue).
struct Comparison {
  bool lapSpeedLane1 = false, bestLapLane1 = false, averageLane1 = false;
};
Comparison CompareLanes();
constexpr int32_t kDarkBlue = 0x800000;  // RGB(0, 0, 128)

}  // namespace paneltexts
