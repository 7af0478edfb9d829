/*
 * Stands in for the race engine's screen, timing, control unit, register, heat, records, speech
 * and options services. A call on a fake turns its arguments into text and adds them to one
 * CallLog held by Services, so the order across different fakes can be read from a single list.
 * Some fakes also keep raw values or state, and some run a std::function hook after logging,
 * through which a test acts in the middle of an engine call. A test builds a Services, sets hooks
 * and canned values, calls plug(), drives the engine and then reads the log; destroying the
 * Services unplugs it.
 */
#pragma once
// Recording fakes of every service the race engine calls. Each call appends one line to a
// shared log ("InGrid(1,3,10.5,10.5,31.2,115.2,false)"), so tests can check what was
// called and in which order. Header only: the benchmarks use it too.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "core/basic.h"
#include "race/services.h"

namespace fake {

// The Arg overloads must stay above CallLog: add() calls Arg on built-in types, for which a
// template finds only functions declared before it. A type without an exact overload, such as
// size_t, is ambiguous between the numeric ones and does not compile, so cast it first.
inline QString Arg(const QString& v) { return v; }
// Without this overload a char pointer would pick the bool one and be logged as true, because
// pointer to bool is a built-in conversion and beats the one to QString.
inline QString Arg(const char* v) { return QString::fromUtf8(v); }
inline QString Arg(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
// The separator is passed explicitly as a point, which also keeps decimals distinct from the
// commas between arguments.
inline QString Arg(double v) { return basic::NumToText(v, QLatin1Char('.')); }
inline QString Arg(int v) { return QString::number(v); }
inline QString Arg(int16_t v) { return QString::number(v); }
inline QString Arg(long long v) { return QString::number(v); }

class CallLog {
 public:
  // Builds the line as name, bracket, arguments joined by commas, bracket: add("SetUsbOutput", 3,
  // true) gives "SetUsbOutput(3,true)". Text arguments go in without quotes or escaping, so a
  // comma inside a name looks like a separator.
  template <typename... A>
  void add(const char* name, const A&... args) {
    QString line = QString::fromLatin1(name) + QLatin1Char('(');
    bool first = true;
    ((line += (first ? QString() : QStringLiteral(",")) + Arg(args), first = false), ...);
    line += QLatin1Char(')');
    lines << line;
  }
  // The lines of calls to one procedure.
  QStringList calls(const QString& name) const {
    QStringList out;
    // The bracket belongs to the prefix so that a longer name does not match: "IntGridMorePlayer("
    // leaves out the lines of IntGridMorePlayerTank.
    const QString prefix = name + QLatin1Char('(');
    for (const QString& l : lines) {
      if (l.startsWith(prefix)) out << l;
    }
    return out;
  }
  int count(const QString& name) const { return static_cast<int>(calls(name).size()); }
  // Compares whole lines, so the expected text needs its arguments and closing bracket, as in
  // "BlackScreen(true)".
  bool has(const QString& line) const { return lines.contains(line); }
  // Empties the text log alone. Values kept in the fakes, such as Screen::inGrid, Heat::lapTimes
  // or the dialog flag, stay until the test resets them.
  void clear() { lines.clear(); }

  QStringList lines;
};

class Screen : public RaceScreen {
 public:
  explicit Screen(CallLog& log) : log_(log) {}
  // The raw arguments of one InGrid call, for comparing numbers without going through their text
  // form. The member order must match the braced list in InGrid.
  struct InGridCall {
    int16_t lane, laps;
    double lap, best, total, speed;
    bool redrawOnly;
  };
  std::vector<InGridCall> inGrid;
  // Runs inside InGrid (a redraw that takes time, a nested event).
  std::function<void()> onInGrid;

  // dGeschwindigKeit comes by reference, but this fake just reads it, so the caller's speed is
  // unchanged unless the hook alters it. The call is stored and logged before the hook runs; a
  // nested InGrid therefore appears after its outer call. Such a nested call enters the hook
  // again, so the hook needs its own stop condition.
  void InGrid(int16_t Index, int16_t iRound, double dTime, double dBestTime, double dGesTime,
              double& dGeschwindigKeit, bool bAnsichtAktuallisieren) override {
    inGrid.push_back(
        {Index, iRound, dTime, dBestTime, dGesTime, dGeschwindigKeit, bAnsichtAktuallisieren});
    log_.add("InGrid", Index, iRound, dTime, dBestTime, dGesTime, dGeschwindigKeit,
             bAnsichtAktuallisieren);
    if (onInGrid) onInGrid();
  }
  void GAPAnzeigen() override { log_.add("GAPAnzeigen"); }
  // The line is already in the log when the hook runs, so the hook can count the current redraw
  // too.
  void SetStatusBar() override {
    log_.add("SetStatusBar");
    if (onStatusBar) onStatusBar();
  }
  std::function<void()> onStatusBar;  // what a test reads off each redraw of the status bar
  void InitGrid() override { log_.add("InitGrid"); }
  void initPlayer() override { log_.add("initPlayer"); }
  void IntGridMorePlayer() override { log_.add("IntGridMorePlayer"); }
  void IntGridMorePlayerKeepingRace() override { log_.add("IntGridMorePlayerKeepingRace"); }
  void InitGridMorePlayerResize() override { log_.add("InitGridMorePlayerResize"); }
  void IntGridMorePlayerTank() override { log_.add("IntGridMorePlayerTank"); }
  void InitTwoPlayerScreen() override { log_.add("InitTwoPlayerScreen"); }
  void InitChart() override { log_.add("InitChart"); }
  void MSChartSetName_Color(int16_t iSeries, const QString& sName, int32_t lColor) override {
    log_.add("MSChartSetName_Color", iSeries, sName, lColor);
  }
  void PicPLATZReiheSetzen() override { log_.add("PicPLATZReiheSetzen"); }
  void PicPLATZGridSetzen(int16_t iRow, int16_t iCol, int16_t iPic) override {
    log_.add("PicPLATZGridSetzen", iRow, iCol, iPic);
  }
  void FahrerBildZuweisung(int16_t iIndex) override { log_.add("FahrerBildZuweisung", iIndex); }
  void CarBildZuweisung(int16_t iIndex) override { log_.add("CarBildZuweisung", iIndex); }
  void SetStartAmpelLOGO() override { log_.add("SetStartAmpelLOGO"); }
  void TimeGridResize_Set() override { log_.add("TimeGridResize_Set"); }
  bool RoundTimes(int16_t iDriver) override {
    log_.add("RoundTimes", iDriver);
    // The result travels through the global gRoundTimes, not the return value, which is false
    // whatever the lane. Fill roundTimes beforehand; left empty, it empties the global as well.
    gRoundTimes = roundTimes;
    return false;
  }
  void BlackScreen(bool bOn) override { log_.add("BlackScreen", bOn); }
  void SaveColumnWidths() override { log_.add("SaveColumnWidths"); }
  // The hook runs before this returns, so the engine sees the user's changes as soon as the call
  // is over, as with a modal window.
  void ShowModeWindow() override {
    log_.add("ShowModeWindow");
    if (onModeWindow) onModeWindow();
  }
  void ShowDebugWindow() override { log_.add("ShowDebugWindow"); }
  void SetPauseFocus() override {
    log_.add("SetPauseFocus");
    if (onPauseFocus) onPauseFocus();
  }
  std::function<void()> onPauseFocus;
  void Beep() override { log_.add("Beep"); }

  std::vector<double> roundTimes;      // what RoundTimes hands back
  std::function<void()> onModeWindow;  // what the user does in the mode window

 private:
  CallLog& log_;
};

class Timing : public TimingOutputs {
 public:
  explicit Timing(CallLog& log) : log_(log) {}
  void SetUsbOutput(int16_t iOutput, bool bActive) override {
    log_.add("SetUsbOutput", iOutput, bActive);
  }
  void UsbAllLanesOff() override { log_.add("UsbAllLanesOff"); }
  void UsbAllLanesOn() override { log_.add("UsbAllLanesOn"); }
  void ResetUsbStartLamps() override { log_.add("ResetUsbStartLamps"); }
  void SetUsbGoLamp(bool bOn) override { log_.add("SetUsbGoLamp", bOn); }
  void SetUsbPauseLamp(bool bOn) override { log_.add("SetUsbPauseLamp", bOn); }
  void BahnStromSpur1(bool bAUS) override { log_.add("BahnStromSpur1", bAUS); }
  void BahnStromSpur2(bool bAUS) override { log_.add("BahnStromSpur2", bAUS); }
  // Logs the request and starts no timer, so a test has to bring about any later switching itself.
  void InitTimerBahnStrom(int16_t iNr, bool bOn, int32_t iTimeMSEC) override {
    log_.add("InitTimerBahnStrom", iNr, bOn, iTimeMSEC);
  }
  void InitLSZ(int16_t iSpurNummer) override { log_.add("InitLSZ", iSpurNummer); }
  void InitLSZQuick(int16_t iSpurNummer) override { log_.add("InitLSZQuick", iSpurNummer); }
  void SetRtsEnable(bool bOn) override { log_.add("SetRtsEnable", bOn); }

 private:
  CallLog& log_;
};

class ControlUnit : public ControlUnitLink {
 public:
  explicit ControlUnit(CallLog& log) : log_(log) {}
  void SETTower(int32_t iRunde) override { log_.add("SETTower", iRunde); }
  void SETCUStart_Reset() override { log_.add("SETCUStart_Reset"); }
  void CUDialog_Visible(bool bSichtbar) override {
    log_.add("CUDialog_Visible", bSichtbar);
    dialogVisible = bSichtbar;
  }
  // Answers from the last CUDialog_Visible call, or from a value the test wrote to dialogVisible,
  // and leaves no line in the log.
  bool CUDialog_IsVisible() override { return dialogVisible; }
  bool dialogVisible = false;

 private:
  CallLog& log_;
};

class DriverRegister : public Registers {
 public:
  explicit DriverRegister(CallLog& log) : log_(log) {}
  void ShowMe(bool bVisible, bool bAll, int16_t iSpur) override {
    log_.add("ShowMe", bVisible, bAll, iSpur);
  }
  void ShowDriverManager() override { log_.add("ShowDriverManager"); }

 private:
  CallLog& log_;
};

class Heat : public Competition {
 public:
  explicit Heat(CallLog& log) : log_(log) {}
  void RaceOver() override { log_.add("RaceOver"); }
  void ShowRaceConfig() override { log_.add("ShowRaceConfig"); }
  // Reading the status is not logged, so polling does not disturb a check of the call order. The
  // value is what the test or SetCurrentHeatStatus last stored.
  int16_t CurrentHeatStatus() override { return status; }
  void SetCurrentHeatStatus(int16_t iStatus) override {
    log_.add("SetCurrentHeatStatus", iStatus);
    status = iStatus;
  }
  // The log line carries just the number of lap times, while the times themselves go to lapTimes.
  // For lane 2 with laps 10.5 and 11.2 the line ends in ",2)" and lapTimes[2] holds both values. A
  // second call for the same lane replaces the first.
  void StoreHeatLane(int16_t iLane, double dTotalTime, int16_t iLaps, int16_t iPlace,
                     double dBestLap, const std::vector<double>& aLapTimes) override {
    log_.add("StoreHeatLane", iLane, dTotalTime, iLaps, iPlace, dBestLap,
             static_cast<int>(aLapTimes.size()));
    lapTimes[iLane] = aLapTimes;
  }
  int16_t status = 0;
  std::map<int, std::vector<double>> lapTimes;  // what each lane's heat slot was given

 private:
  CallLog& log_;
};

class RecordsFake : public Records {
 public:
  explicit RecordsFake(CallLog& log) : log_(log) {}
  void LoadPointsTable() override { log_.add("LoadPointsTable"); }
  void RangListe(const QString& sName, int16_t iPlatz, double dBestZeit) override {
    log_.add("RangListe", sName, iPlatz, dBestZeit);
  }
  void AppendRaceLog(const QString& sFolder, const QString& sFile, int16_t iLane, int16_t iPlace,
                     int16_t iRaceKind) override {
    log_.add("AppendRaceLog", sFolder, sFile, iLane, iPlace, iRaceKind);
  }
  void TabelleListeNeu() override { log_.add("TabelleListeNeu"); }
  void RacePrintOut() override {
    log_.add("RacePrintOut");
    if (onRacePrintOut) onRacePrintOut();
  }
  std::function<void()> onRacePrintOut;  // what happens while the printout is made
  void ShowResults() override {
    log_.add("ShowResults");
    if (onShowResults) onShowResults();
  }
  std::function<void()> onShowResults;  // what happens while the results window is open

 private:
  CallLog& log_;
};

class ReporterFake : public Reporter {
 public:
  explicit ReporterFake(CallLog& log) : log_(log) {}
  QString AgentSpeak(const QString& sText, const QString& sSoundDatei, bool bStopSpeak,
                     bool bWaitSpeak) override {
    log_.add("AgentSpeak", sText, sSoundDatei, bStopSpeak, bWaitSpeak);
    return QString();
  }
  QString AgentSpeakField(int32_t EventNr, int32_t TagNr, bool bStopSpeak, bool bWaitSpeak,
                          bool bPlay) override {
    log_.add("AgentSpeakField", EventNr, TagNr, bStopSpeak, bWaitSpeak, bPlay);
    return QString();
  }
  QString InitAgnetTextfeld(int16_t EventNr, int16_t iCarIndex) override {
    log_.add("InitAgnetTextfeld", EventNr, iCarIndex);
    return QString();
  }
  // No timer runs here; the log shows the requested interval and state, and idle events are up to
  // the test.
  void SetIdleTimer(int32_t iIntervalMs, bool bEnabled) override {
    log_.add("SetIdleTimer", iIntervalMs, bEnabled);
  }

 private:
  CallLog& log_;
};

class OptionsFake : public OptionsWindow {
 public:
  explicit OptionsFake(CallLog& log) : log_(log) {}
  void ShowOptions() override {
    log_.add("ShowOptions");
    if (onShow) onShow();
  }
  std::function<void()> onShow;  // what the user changes in the window

 private:
  CallLog& log_;
};

// All fakes on one log; plug() puts them in, unplug() takes them out again.
struct Services {
  // Must stay the first member: members are built in order and destroyed in reverse, so the log
  // exists before the fakes that refer to it and outlives them.
  CallLog log;
  Screen screen{log};
  Timing timing{log};
  ControlUnit controlUnit{log};
  DriverRegister registers{log};
  Heat competition{log};
  RecordsFake records{log};
  ReporterFake reporter{log};
  OptionsFake options{log};

  // Not called by the constructor, so a test has to do it before driving the engine. The setters
  // receive addresses of members, so this object must stay in place and alive while plugged in.
  void plug() {
    SetRaceScreen(&screen);
    SetTimingOutputs(&timing);
    SetControlUnitLink(&controlUnit);
    SetRegisters(&registers);
    SetCompetition(&competition);
    SetRecords(&records);
    SetReporter(&reporter);
    SetOptionsWindow(&options);
  }
  // The reset takes no argument and so is not tied to this instance; avoid overlapping two
  // Services. It runs a second time in the destructor when a test has already unplugged by hand.
  void unplug() { ResetRaceServices(); }
  ~Services() { unplug(); }
};

}  // namespace fake
