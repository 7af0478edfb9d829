#pragma once
// The settings file's numbered section and key names, the rules by which its texts become
// numbers and flags, and reading and writing a value by number. Readers and writers name a
// section and a key by number through the live record's aIniSections and aIniKeys.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/lanelimit.h"

// Section numbers of aIniSections.
namespace ini {
constexpr int kSet = 1;            // "SET"
constexpr int kSound = 2;          // "SOUND"
constexpr int kPitStop = 3;        // "BOXENSTOPP"
constexpr int kLightBarriers = 4;  // "LICHTSCHRANKEN"
constexpr int kAgent = 5;          // "AGENT"
constexpr int kTrackPower = 6;     // "BAHNSTROM"
constexpr int kUsbBox = 7;         // "TALMEKO-USB"
constexpr int kControlUnit = 8;    // "CARRERA_DRZ"

// Key numbers of aIniKeys. The four stems take a lane or input number behind them.
enum Key : int {
  kLaneCount = 0,
  kComPort = 1,
  kRaceLaps = 2,
  kScale = 3,
  kTrackLength = 4,
  kSoundOn = 5,
  kDriver1 = 6,
  kDriver2 = 7,
  kDeadTime = 8,
  kFairPlayTime = 9,
  kFairPlay = 10,
  kTimeFormat = 11,
  kMaxComPort = 12,
  kDebug = 13,
  kRaceType = 14,
  kBestLapRanking = 15,
  kRaceDuration = 16,
  kTrackRecord = 17,
  kTrackRecordHolder = 18,
  kStartDelayMax = 19,
  kDisplayType = 20,
  kSimulation = 21,
  kDriver3 = 22,
  kDriver4 = 23,
  kBoxType = 24,
  kLapChart = 25,
  kEndAtFirstFinish = 26,
  kEndWhenAllFinished = 27,
  kComPort2 = 28,
  kComPort2Mode = 29,
  kTankLimit = 30,
  kTyreLimit = 31,
  kStutterTime = 32,
  kStutterFactor = 33,
  kStutterAtLimits = 34,
  kFalseStartPowerCut = 35,
  kFalseStartPowerOffTime = 36,
  kPowerOffInPause = 37,
  kPowerOffAtFinish = 38,
  kFinishPowerOffTime = 39,
  kSoundBase = 50,  // the [SOUND] key of sound number n is kSoundBase + n
  kPausePanel = 79,
  kPauseStartLight = 80,
  kPauseTimeAddMs = 81,
  kPauseDelay = 82,
  kRefuel = 100,
  kPitStopCount = 101,
  kPitStandTime = 102,
  kRefLapPreset = 104,
  kTyreChangeRate = 105,
  kRefuelRate = 106,
  kPitStopHardware = 107,
  kPitDebounce = 108,
  kPitDebug = 109,
  kTyreChange = 110,
  kPitEndBeforeLine = 111,
  kTopSpeed = 112,
  kTopSpeedDistance = 113,
  kSensorMode = 140,
  kPitLaneSensors = 141,
  kPositionThresholdStem = 150,
  kPulseCountStem = 160,
  kHoleCountTimeout = 161,
  kHoleMin31Time = 162,
  kReporterOn = 200,
  kReporterFile = 201,
  kReporterSpeech = 202,
  kReporterIdle = 203,
  kUsbConnected = 230,
  kUsbMode = 231,
  kUsbTrafficLight = 232,
  kUsbNoRC2Long = 233,
  kUsbHardwareKind = 234,
  kControlUnitOn = 250,
  kCuSetTank = 251,
  kCuDialog = 252,
  kCuTankReset = 253,
  kCuPositionTower = 254,
  kStartLightLogo = 255,
  kPrintTemplate = 256,
  kPrintAtRaceEnd = 257,
  kDriver5 = 335,
  kDriver6 = 336,
  kDriver7 = 337,
  kDriver8 = 338,
  kCarStem = 341,
  kGapPicture = 350,
  kLaneActiveStem = 351,
};

// The one key that has no number.
inline const QString kStartupTimerKey = QStringLiteral("TimerProgStart");

// The key numbers of "Spieler1" to "Spieler8", by lane.
constexpr std::array<int, kMaxLanes + 1> kDriverKeys{
    -1, kDriver1, kDriver2, kDriver3, kDriver4, kDriver5, kDriver6, kDriver7, kDriver8};
}  // namespace ini

// One value of the live record's settings file, by section and key number; "" for a number
// outside the tables. A key name may be given in place of the key number (stems with a lane).
QString ReadIni(int section, int key);
QString ReadIniNamed(int section, const QString& key);
bool WriteIni(int section, int key, const QString& value);
bool WriteIniNamed(int section, const QString& key, const QString& value);

// How a value's text becomes a field's value. Each returns no value where the rule fails,
// and the field then keeps what it held.
namespace inirule {
// Leading number with a point as decimal separator; 0 when the text starts with none.
double V(const QString& text);
// V rounded half to even into a 16-bit or 32-bit field; fails outside the field's range.
std::optional<int16_t> VInt(const QString& text);
std::optional<int32_t> VLong(const QString& text);
// The system's number conversion, rounded half to even, range-checked.
std::optional<int16_t> I(const QString& text);
std::optional<int32_t> ILong(const QString& text);
// The system's number conversion, unrounded.
std::optional<double> N(const QString& text);
// Every point first becomes the live record's decimal separator, then as N.
std::optional<double> D(const QString& text);
// "True"/"False" in any case, or a number (0 false, anything else true).
std::optional<bool> B(const QString& text);
}  // namespace inirule

// Fills aIniSections and aIniKeys of the live record.
void InitIniNameTables();
