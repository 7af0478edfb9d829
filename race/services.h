#pragma once
// What the race engine calls on the subsystems above it. Each interface holds the
// procedures the engine calls, under their own names; every one has a do-nothing default,
// so the engine runs headless. app/ plugs the real windows and links in at start-up, tests
// plug recording fakes. Booleans the peers see as -1/0 are plain bool here.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "race/model.h"

// The race screen: the main window and its satellite windows.
class RaceScreen {
 public:
  virtual ~RaceScreen() = default;
  // One lane's laps, lap, best and total time and speed; with bAnsichtAktuallisieren only
  // a redraw, without an entry in the lap lists.
  virtual void InGrid(int16_t Index, int16_t iRound, double dTime, double dBestTime,
                      double dGesTime, double& dGeschwindigKeit, bool bAnsichtAktuallisieren) {
    (void)Index;
    (void)iRound;
    (void)dTime;
    (void)dBestTime;
    (void)dGesTime;
    (void)dGeschwindigKeit;
    (void)bAnsichtAktuallisieren;
  }
  virtual void GAPAnzeigen() {}
  virtual void SetStatusBar() {}
  virtual void InitGrid() {}
  virtual void initPlayer() {}
  virtual void IntGridMorePlayer() {}
  // The same with the race on screen kept (its figures and lap chart), for a change of the
  // display after a race.
  virtual void IntGridMorePlayerKeepingRace() { IntGridMorePlayer(); }
  virtual void InitGridMorePlayerResize() {}
  virtual void IntGridMorePlayerTank() {}
  virtual void InitTwoPlayerScreen() {}
  virtual void InitChart() {}
  virtual void MSChartSetName_Color(int16_t iSeries, const QString& sName, int32_t lColor) {
    (void)iSeries;
    (void)sName;
    (void)lColor;
  }
  virtual void PicPLATZReiheSetzen() {}
  // Lays the place box PicPlatz(iPic) over the cell (iRow, iCol) of GridMore.
  virtual void PicPLATZGridSetzen(int16_t iRow, int16_t iCol, int16_t iPic) {
    (void)iRow;
    (void)iCol;
    (void)iPic;
  }
  virtual void FahrerBildZuweisung(int16_t iIndex) { (void)iIndex; }
  virtual void CarBildZuweisung(int16_t iIndex) { (void)iIndex; }
  virtual void SetStartAmpelLOGO() {}
  virtual void TimeGridResize_Set() {}
  // Refills gRoundTimes with the lane's lap times from the lap-time table.
  virtual bool RoundTimes(int16_t iDriver) {
    (void)iDriver;
    gRoundTimes.clear();
    return false;
  }
  virtual void BlackScreen(bool bOn) { (void)bOn; }
  // SaveColumnWidths of the multi-lane grid under the main window's name.
  virtual void SaveColumnWidths() {}
  // The mode window frmModus, modal over the main window.
  virtual void ShowModeWindow() {}
  // The debug window frmDeBug.
  virtual void ShowDebugWindow() {}
  // The keyboard focus goes to txPauseSetFocus.
  virtual void SetPauseFocus() {}
  // The system beep.
  virtual void Beep() {}
  // While on, the lap being taken may leave its grid cells, gap panel, status bar and lap
  // chart to the screen's next refresh (a display period later), so that a run of laps costs
  // one drawing instead of one each.
  virtual void LapRedraws(bool bLater) { (void)bLater; }
};

// The timing interfaces: USB box commands, the second port's power lines, the first port's
// RTS line, the track-power pulsing and the light-barrier decoder.
class TimingOutputs {
 public:
  virtual ~TimingOutputs() = default;
  virtual void SetUsbOutput(int16_t iOutput, bool bActive) {
    (void)iOutput;
    (void)bActive;
  }
  virtual void UsbAllLanesOff() {}
  virtual void UsbAllLanesOn() {}
  virtual void ResetUsbStartLamps() {}
  virtual void SetUsbGoLamp(bool bOn) { (void)bOn; }
  virtual void SetUsbPauseLamp(bool bOn) { (void)bOn; }
  virtual void BahnStromSpur1(bool bAUS) { (void)bAUS; }
  virtual void BahnStromSpur2(bool bAUS) { (void)bAUS; }
  virtual void InitTimerBahnStrom(int16_t iNr, bool bOn, int32_t iTimeMSEC) {
    (void)iNr;
    (void)bOn;
    (void)iTimeMSEC;
  }
  virtual void InitLSZ(int16_t iSpurNummer) { (void)iSpurNummer; }
  virtual void InitLSZQuick(int16_t iSpurNummer) { (void)iSpurNummer; }
  // MSComm1.RTSEnable of the first serial port.
  virtual void SetRtsEnable(bool bOn) { (void)bOn; }
  // The lap inputs hand on now what they have read and stamped and not handed on yet (a
  // time race's end counts every crossing stamped before it).
  virtual void TakeInArrived() {}
  // A pause or a stop follows: the lap inputs hand on the crossings they hold back for a
  // verdict on their contact (such as the USB box's), without one where it is not in yet.
  virtual void TakeInHeldLaps() {}
  // The lap inputs hold back crossings stamped before tEnd until their contact's verdict is in
  // (within about a second).
  virtual bool HoldsLapsBefore(Ticks tEnd) {
    (void)tEnd;
    return false;
  }
};

// The control-unit link.
class ControlUnitLink {
 public:
  virtual ~ControlUnitLink() = default;
  virtual void SETTower(int32_t iRunde) { (void)iRunde; }
  virtual void SETCUStart_Reset() {}
  virtual void CUDialog_Visible(bool bSichtbar) { (void)bSichtbar; }
  virtual bool CUDialog_IsVisible() { return false; }
  // The unit may still hold crossings it stamped before tEnd (program clock) that have not
  // arrived: it is the lap source (here or away), and it has not shown since tEnd that it holds
  // none.
  virtual bool MayHoldLapsBefore(Ticks tEnd) {
    (void)tEnd;
    return false;
  }
  // The unit is away from its link (pulled out, lost or silent): 1 while the link still looks
  // for it, 2 once the director has told it to stop; 0 while it answers.
  virtual int Away() { return 0; }
  // Crossings read from the unit that wait until its clock is known (briefly, after it came
  // back on a new line): they may lie before the end.
  virtual bool HoldsLaps() { return false; }
  // The race stops: crossings read from the unit that still wait for its clock count now, on
  // its clock as far as it is known.
  virtual void TakeInLapsRead() {}
};

// The driver register.
class Registers {
 public:
  virtual ~Registers() = default;
  // frmDriverManager.ShowMe.
  virtual void ShowMe(bool bVisible, bool bAll, int16_t iSpur) {
    (void)bVisible;
    (void)bAll;
    (void)iSpur;
  }
  // frmCarManager.ShowMe.
  virtual void CarShowMe(bool bVisible, bool bAll, int16_t iSpur) {
    (void)bVisible;
    (void)bAll;
    (void)iSpur;
  }
  // The drivers button: the window visible, in front, as wide as its three frames + 250.
  virtual void ShowDriverManager() {}
};

// The competition, while a heat is driven (race mode 4).
class Competition {
 public:
  virtual ~Competition() = default;
  virtual void RaceOver() {}
  // frmRaceConfig, shown not modally.
  virtual void ShowRaceConfig() {}
  // The race mode changed away from the competition (the mode window).
  virtual void ModeLeft() {}
  // Start was pressed in competition mode: true when the competition has handed a heat over
  // (its drivers on the lanes, its laps reset); otherwise it says so in front and no race
  // starts.
  virtual bool TakeStart() { return true; }
  // iStatus of the current heat of the current class (-1 finished).
  virtual int16_t CurrentHeatStatus() { return 0; }
  virtual void SetCurrentHeatStatus(int16_t iStatus) { (void)iStatus; }
  // The lane's slot in the current heat receives a kept result.
  virtual void StoreHeatLane(int16_t iLane, double dTotalTime, int16_t iLaps, int16_t iPlace,
                             double dBestLap, const std::vector<double>& aLapTimes) {
    (void)iLane;
    (void)dTotalTime;
    (void)iLaps;
    (void)iPlace;
    (void)dBestLap;
    (void)aLapTimes;
  }
};

// Records, rankings and race documents.
class Records {
 public:
  virtual ~Records() = default;
  virtual void LoadPointsTable() {}
  virtual void RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) {
    (void)sName;
    (void)iPlatz;
    (void)dBestZeit;
  }
  virtual void AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane,
                             int16_t iPlace, int16_t iRaceKind) {
    (void)sFolder;
    (void)sFile;
    (void)iLane;
    (void)iPlace;
    (void)iRaceKind;
  }
  virtual void TabelleListeNeu() {}
  // frmHTMLDruck shown, then its RacePrintOut for the race just finished.
  virtual void RacePrintOut() {}
  // frmTOP, modal.
  virtual void ShowResults() {}
};

// The race reporter.
class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual QString AgentSpeak(const QString& sText, const QString& sSoundDatei, bool bStopSpeak,
                             bool bWaitSpeak) {
    (void)sText;
    (void)sSoundDatei;
    (void)bStopSpeak;
    (void)bWaitSpeak;
    return QString();
  }
  virtual QString AgentSpeakField(int32_t EventNr, int32_t TagNr, bool bStopSpeak, bool bWaitSpeak,
                                  bool bPlay) {
    (void)EventNr;
    (void)TagNr;
    (void)bStopSpeak;
    (void)bWaitSpeak;
    (void)bPlay;
    return QString();
  }
  virtual QString InitAgnetTextfeld(int16_t EventNr, int16_t iCarIndex) {
    (void)EventNr;
    (void)iCarIndex;
    return QString();
  }
  // The idle-remarks timer TimerIdel.
  virtual void SetIdleTimer(int32_t iIntervalMs, bool bEnabled) {
    (void)iIntervalMs;
    (void)bEnabled;
  }
};

// The options window frmOpt, modal.
class OptionsWindow {
 public:
  virtual ~OptionsWindow() = default;
  virtual void ShowOptions() {}
  // Writes the options of every page to the settings file (nothing in training or qualifying).
  virtual void OptionenSpeichern() {}
};

// The plugged implementations; nullptr puts the do-nothing default back.
void SetRaceScreen(RaceScreen* p);
void SetTimingOutputs(TimingOutputs* p);
void SetControlUnitLink(ControlUnitLink* p);
void SetRegisters(Registers* p);
void SetCompetition(Competition* p);
void SetRecords(Records* p);
void SetReporter(Reporter* p);
void SetOptionsWindow(OptionsWindow* p);

RaceScreen& Screen();
TimingOutputs& Timing();
ControlUnitLink& ControlUnit();
Registers& DriverRegister();
Competition& CurrentCompetition();
Records& RaceRecords();
Reporter& RaceReporter();
OptionsWindow& Options();

// Every service back to its default.
void ResetRaceServices();
