#pragma once
// The shared settings record: the program's configuration and the state of the running race.
// Element 1 of gSettings is the live record; 0 and 2 hold the copies that free training and
// open qualifying take of it. Every subsystem reads and writes the fields directly.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

#include "core/lanelimit.h"

struct SoundEntry {
  QString sFile;         // full path of the wave file played for this sound number
  QString sDescription;  // German name of the event
  QString sDefaultFile;  // built-in file in the program folder
};

struct PitStopSettingsRecord {
  bool bPitStopsActive = false;
  double dPitStandTime = 0;
  int32_t lPitStopCount = 0;
  double dRefLapPreset = 0;
  double dRefLap = 0;
  double dEstimatedLaps = 0;
  double dLapsPerTank = 0;
  double dRefuelRate = 0;
  double dTyreChangeRate = 0;
  bool bPitStopHardware = false;
  double dPitDebounce = 0;
  bool bPitDebug = false;
  bool bTyreChange = false;
  bool bRefuel = false;
  bool bPitEndBeforeLine = false;
  bool bTopSpeed = false;
  double dTopSpeedDistance = 0;
};

struct TrackPowerSettingsRecord {
  bool bStutterAtLimits = false;
  double dTankLimit = 0;
  double dTyreLimit = 0;
  int32_t iStutterTime = 0;  // ms, up to 60000
  double dStutterFactor = 0;
  bool bFalseStartPowerCut = false;
  std::array<bool, kMaxLanes + 1> aLanePowerCut{};
  int16_t iFalseStartPowerOffTime = 0;
  bool bPowerOffInPause = false;
  bool bPausePowerOff = false;
  bool bPowerOffAtFinish = false;
  int32_t lFinishPowerOffTime = 0;
  bool bFinishPowerOffRunning = false;
};

constexpr int kIniSectionCount = 9;  // 0..8
constexpr int kIniKeyCount = 361;    // 0..360
constexpr int kSoundCount = 21;      // 0..20

struct SettingsRecord {
  // Serial ports and the settings file
  int16_t iComPort = 0;
  int16_t iComPort2 = 0;
  int16_t iComPort2Mode = 0;
  bool bComPort2Ready = false;
  QString sIniFile;
  std::array<QString, kIniSectionCount> aIniSections;
  std::array<QString, kIniKeyCount> aIniKeys;

  // Race state, texts and race parameters
  QString sLapListHeader;
  QDateTime dtRaceStart;
  bool bStartPhase = false;
  bool bRaceReleased = false;
  bool bRaceOver = false;
  QString sLcdFontName;
  int16_t iStartLampCount = 0;
  double dDeadTime = 0;
  int16_t iRaceLaps = 0;
  int16_t iScale = 0;
  double dTrackLength = 0;
  QString sTimeFormat;
  QString sDecimalSeparator;

  // Sound numbers
  int16_t iSoundStart = 0;
  int16_t iSoundRaceEnd = 0;
  std::array<int16_t, kMaxLanes + 1> aLaneSounds{};  // lanes 1..8
  int16_t iSoundStartLamp = 0;
  int16_t iSoundFalseStart = 0;
  int16_t iSoundLastLap = 0;
  int16_t iSoundTimeUp = 0;
  int16_t iSoundRefuel = 0;
  int16_t iSoundTankFull = 0;
  int16_t iSoundPauseOn = 0;
  int16_t iSoundPauseOff = 0;
  int16_t iSoundBestLap = 0;
  int16_t iSoundTrackRecord = 0;
  std::array<SoundEntry, kSoundCount> aSounds;

  // Two-lane screen captions (entries 1 and 2)
  std::array<QString, 3> aBestLapCaption;
  std::array<QString, 3> aLastLapCaption;
  std::array<QString, 3> aTotalTimeCaption;
  std::array<QString, 3> aAvgSpeedCaption;
  std::array<QString, 3> aTopSpeedCaption;

  // Records files, race flags and modes
  QString sRaceLogFolder;
  QString sRaceLogFile;
  std::array<QString, kMaxLanes + 1> aRaceLogFiles;
  bool bSoundOn = false;
  bool bWinnerShown = false;
  std::array<int16_t, 11> aPreviousPlace{};
  bool bTestMode = false;
  bool bStartingUp = false;
  int32_t lMaxComPort = 0;
  bool bDebug = false;
  double dRaceElapsed = 0;
  double dRaceStartTime = 0;  // clock seconds
  bool bRaceClockRunning = false;
  double dRaceDuration = 0;
  int16_t iRaceType = 0;  // 0 lap race, 1 time race
  int16_t iRaceMode = 0;  // 0 normal, 1 training, 2 qualifying, 3 group race, 4 competition
  QString sModeText;
  int16_t iGroupRunsLeft = 0;
  bool bBestLapRanking = false;
  bool bEndAtFirstFinish = false;
  bool bEndWhenAllFinished = false;
  int16_t iLaneCount = 0;
  int16_t iMaxLanes = 0;
  double dRaceBestLap = 0;
  QString sRaceBestLapDriver;
  int32_t lMainDesignHeight = 0;
  int32_t lMainDesignWidth = 0;
  PitStopSettingsRecord tPitStop;

  // Track record, hardware, display and pause
  double dTrackRecord = 0;
  double dNoRecord = 0;
  QString sTrackRecordHolder;
  int32_t lStartDelayMax = 0;
  int16_t iBoxType = 0;
  int16_t iBoxTypeIni = 0;
  int16_t iRtsState = 0;
  int16_t iDisplayType = 0;
  int16_t iSensorMode = 0;
  int16_t iLastHoleCount = 0;
  double dLastHolePercent = 0;
  int16_t iLastCarId = 0;
  int16_t iHoleCountTimeout = 0;
  double dHoleMin31Time = 0;
  bool bPitLaneSensors = false;
  int16_t iSimulation = 0;
  int16_t iClickedRow = 0;
  bool bLapChart = false;
  int16_t iChartType = 0;
  bool bPauseActive = false;
  double dPauseStart = 0;  // clock seconds
  double dPauseDuration = 0;
  double dLastButtonTime = 0;  // clock seconds
  TrackPowerSettingsRecord tTrackPower;

  // Closing, folders, printout, control unit and pause options
  bool bClosing = false;
  QString sCertificateFolder;
  QString sDriverImageFolder;
  QString sDriverImageMark;
  QString sCarImageFolder;
  QString sCarImageMark;
  QString sPrintTemplate;
  bool bPrintAtRaceEnd = false;
  bool bControlUnit = false;
  int16_t iControlUnitKind = 0;
  QString sStartLightLogo;
  int32_t lPauseTimeAddMs = 0;
  bool bPauseStartLight = false;
  int16_t iPauseDelay = 0;
  QString sDataFolder;
  int16_t iDriverImageColumn = 0;
  int16_t iCarImageColumn = 0;
  bool bPausePanel = false;
  double dChartMaxY = 0;
};

// Elements 0..2. Assigning one element to another copies every field; nothing is shared.
extern std::array<SettingsRecord, 3> gSettings;

// The live record.
inline SettingsRecord& Live() { return gSettings[1]; }

// Values that mark a time as "not set".
constexpr double kNoRecord = 1E+23;
constexpr double kNoBestLap = 3E+26;

// Every element back to its program-start state (all empty). Test fixtures call it.
void ResetSettings();
