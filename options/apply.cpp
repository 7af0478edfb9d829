#include "options/apply.h"

#include <cmath>
#include <optional>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/sounds.h"
#include "options/host.h"
#include "race/services.h"
#include "race/state.h"

namespace {

OptionsHost gDefaultHost;
OptionsHost* gHost = nullptr;

using basic::CDbl;
using basic::Val;

QString Dotless(QString t) { return t.replace(QLatin1Char('.'), QLatin1Char(',')); }

std::optional<int16_t> Whole16(double v) { return basic::CInt(v); }
std::optional<int32_t> Whole32(double v) { return basic::CLng(v); }

template <typename T>
void Apply(T& field, const std::optional<T>& v) {
  if (v) field = *v;
}

// Boxes read as locale numbers: "0,5" is a value there, not a zero.
bool ReadAsLocale(int i) {
  return i == 2 || i == 5 || i == 8 || i == 9 || i == 10 || i == 11 || i == 17 || i == 19;
}

}  // namespace

void SetOptionsHost(OptionsHost* p) { gHost = p; }
OptionsHost& Host() { return gHost ? *gHost : gDefaultHost; }

void ApplyOptionValues(OptionsSnapshot snap) {
  SettingsRecord& s = Live();
  PitStopSettingsRecord& pit = s.tPitStop;
  TrackPowerSettingsRecord& tp = s.tTrackPower;
  auto& t = snap.txt;

  Apply(s.dDeadTime, CDbl(Dotless(t[7])));
  Apply(pit.dRefLapPreset, CDbl(t[12]));

  // Zero rule; the pause delay may be 0.
  for (int i = 0; i < 20; ++i) {
    if (Val(t[i]) != 0) continue;
    if (ReadAsLocale(i)) {
      const auto v = CDbl(i == 2 || i == 5 ? Dotless(t[i]) : t[i]);
      if (v && *v != 0) continue;
    }
    t[i] = QStringLiteral("1");
  }

  Apply(s.iScale, Whole16(Val(t[0])));
  Apply(s.iRaceLaps, Whole16(Val(t[1])));
  if (const auto v = CDbl(Dotless(t[5]))) s.dRaceDuration = *v * 60;

  QString len = Dotless(t[2]);
  const int first = len.indexOf(QLatin1Char(','));
  if (first >= 0) {
    const int second = len.indexOf(QLatin1Char(','), first + 1);
    if (second >= 0) len.truncate(second);
  }
  const auto length = CDbl(len);
  if (!length || *length != s.dTrackLength) {
    s.dTrackRecord = s.dNoRecord;
    s.sTrackRecordHolder.clear();
  }
  Apply(s.dTrackLength, length);
  if (s.dTrackLength <= 0) s.dTrackLength = 5.8;

  s.bSoundOn = snap.chk[3];
  s.bPrintAtRaceEnd = snap.chk[4];
  s.iRaceType = snap.bLapRace ? 0 : 1;
  s.bBestLapRanking = snap.chk[5];
  s.bEndAtFirstFinish = snap.chk[8];
  s.bEndWhenAllFinished = snap.chk[9];
  pit.bRefuel = snap.chk[0];
  if (const auto v = CDbl(t[8])) Apply(pit.lPitStopCount, Whole32(*v));
  if (Val(t[10]) > 60)
    pit.dPitStandTime = 2.0;
  else
    Apply(pit.dPitStandTime, CDbl(t[10]));
  Apply(pit.dTyreChangeRate, CDbl(t[11]));
  Apply(pit.dRefuelRate, CDbl(t[9]));
  Apply(pit.dTopSpeedDistance, CDbl(t[19]));
  pit.bTyreChange = snap.chk[2];
  pit.bPitStopsActive = pit.bRefuel || pit.bTyreChange;

  const auto inRange = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
  double v = Val(t[15]);
  if (inRange(v, 0, 60))
    Apply(tp.iFalseStartPowerOffTime, Whole16(v));
  else
    tp.iFalseStartPowerOffTime = 2;
  v = Val(t[16]);
  if (inRange(v, 0, 60))
    Apply(tp.lFinishPowerOffTime, Whole32(v));
  else
    tp.lFinishPowerOffTime = 10;
  v = Val(t[13]);
  tp.dTankLimit = inRange(v, 0, 100) ? v : 5.0;
  v = Val(t[14]);
  tp.dTyreLimit = inRange(v, 0, 100) ? v : 5.0;
  v = Val(t[18]);
  if (inRange(v, 0, 60000))
    Apply(tp.iStutterTime, Whole32(v));
  else
    tp.iStutterTime = 300;
  if (const auto f = CDbl(t[17])) tp.dStutterFactor = (*f > 0 && *f <= 10) ? *f : 1.0;
  if (const auto d = CDbl(t[20])) {
    if (*d > 0 && *d <= 99)
      Apply(s.iPauseDelay, Whole16(*d));
    else
      s.iPauseDelay = 0;
  }
}

bool ApplyReporterChoice(const OptionsSnapshot& snap) {
  bool restart = false;
  if (snap.sAgentText != gReporterCharacterFile && gReporterOn) {
    Host().UnloadReporter();
    gReporterCharacterFile = snap.sAgentText;
    restart = true;
  }
  if (snap.chk[7] != snap.bReporterAtOpen && gReporterOn) restart = true;
  if (!gReporterOn) Host().UnloadReporter();
  return restart;
}

F10Result RunF10(const OptionsSnapshot& snap) {
  ApplyOptionValues(snap);
  F10Result r;
  r.bRestartReporter = ApplyReporterChoice(snap);
  SaveOptions();
  return r;
}

void FinishF10(const F10Result& r, bool bPrintAfterClose) {
  if (r.bRestartReporter) {
    Host().ShowReporter();
    RaceReporter().AgentSpeakField(1, 0, false, false, false);
  }
  if (Live().iControlUnitKind == kCuStatusFrames && gControlUnit[1].bCuDialog)
    ControlUnit().CUDialog_Visible(true);
  if (bPrintAfterClose) Host().ShowPrintout();
}

void RunF11() { Host().CloseWizardPort(); }
void ShowWizardAfterF11() { Host().ShowWizard(); }

namespace {

struct Writer {
  bool failed = false;
  void put(int section, int key, QString value) {
    // The settings file holds one value per line.
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    if (!WriteIni(section, key, value)) failed = true;
  }
  void whole(int section, int key, long long v) { put(section, key, QString::number(v)); }
  void flag(int section, int key, bool b) {
    put(section, key, b ? QStringLiteral("True") : QStringLiteral("False"));
  }
  void number(int section, int key, double v) { put(section, key, basic::NumToText(v)); }
  void point(int section, int key, double v) {
    put(section, key, basic::NumToText(v).replace(QLatin1Char(','), QLatin1Char('.')));
  }
};

}  // namespace

void SaveOptions() {
  if (gTrainingMode || gQualifyingMode) return;
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& pit = s.tPitStop;
  const TrackPowerSettingsRecord& tp = s.tTrackPower;
  const UsbBoxRecord& usb = gUsbBox[1];
  const ControlUnitRecord& cu = gControlUnit[1];
  using namespace ini;
  Writer w;
  w.whole(kSet, kRaceLaps, s.iRaceLaps);
  w.whole(kSet, kScale, s.iScale);
  w.point(kSet, kTrackLength, s.dTrackLength);
  w.flag(kSet, kSoundOn, s.bSoundOn);
  w.point(kSet, kDeadTime, s.dDeadTime);
  w.whole(kSet, kRaceType, s.iRaceType);
  w.flag(kSet, kBestLapRanking, s.bBestLapRanking);
  w.number(kSet, kRaceDuration, s.dRaceDuration);
  w.flag(kSet, kEndAtFirstFinish, s.bEndAtFirstFinish);
  w.flag(kSet, kEndWhenAllFinished, s.bEndWhenAllFinished);
  w.number(kSet, kTrackRecord, s.dTrackRecord);
  w.put(kSet, kTrackRecordHolder, s.sTrackRecordHolder);
  SaveSoundTable();
  if (pit.bPitStopHardware) {
    w.flag(kPitStop, kPitStopHardware, pit.bPitStopHardware);
    w.flag(kPitStop, kRefuel, pit.bRefuel);
    w.whole(kPitStop, kPitStopCount, pit.lPitStopCount);
    w.number(kPitStop, kPitStandTime, pit.dPitStandTime);
    if (pit.dRefLapPreset >= 0) w.number(kPitStop, kRefLapPreset, pit.dRefLapPreset);
    w.number(kPitStop, kTyreChangeRate, pit.dTyreChangeRate);
    w.number(kPitStop, kRefuelRate, pit.dRefuelRate);
    w.number(kPitStop, kPitDebounce, pit.dPitDebounce);
    w.flag(kPitStop, kTyreChange, pit.bTyreChange);
    w.flag(kPitStop, kTopSpeed, pit.bTopSpeed);
    w.number(kPitStop, kTopSpeedDistance, pit.dTopSpeedDistance);
  }
  w.whole(kSet, kDisplayType, s.iDisplayType);
  if (!WriteReporterSwitch(gReporterOn, s.sIniFile)) w.failed = true;
  w.put(kAgent, kReporterFile, gReporterCharacterFile);
  w.number(kTrackPower, kTankLimit, tp.dTankLimit);
  w.number(kTrackPower, kTyreLimit, tp.dTyreLimit);
  w.whole(kTrackPower, kStutterTime, tp.iStutterTime);
  w.number(kTrackPower, kStutterFactor, tp.dStutterFactor);
  w.flag(kTrackPower, kStutterAtLimits, tp.bStutterAtLimits);
  w.flag(kTrackPower, kFalseStartPowerCut, tp.bFalseStartPowerCut);
  w.whole(kTrackPower, kFalseStartPowerOffTime, tp.iFalseStartPowerOffTime);
  w.flag(kTrackPower, kPowerOffInPause, tp.bPowerOffInPause);
  w.flag(kTrackPower, kPowerOffAtFinish, tp.bPowerOffAtFinish);
  w.whole(kTrackPower, kFinishPowerOffTime, tp.lFinishPowerOffTime);
  w.flag(kUsbBox, kUsbConnected, usb.bConnected);
  w.whole(kUsbBox, kUsbMode, usb.iMode);
  w.flag(kUsbBox, kUsbTrafficLight, usb.bTrafficLight);
  w.flag(kUsbBox, kUsbNoRC2Long, usb.bNoRC2Long);
  w.whole(kUsbBox, kUsbHardwareKind, usb.iHardwareKind);
  if (!s.sStartLightLogo.isEmpty()) w.put(kSet, kStartLightLogo, s.sStartLightLogo);
  w.flag(kControlUnit, kCuSetTank, cu.bSetTank);
  w.flag(kControlUnit, kCuDialog, cu.bCuDialog);
  w.flag(kControlUnit, kCuTankReset, cu.bTankReset);
  w.flag(kControlUnit, kCuPositionTower, cu.bPositionTower);
  w.flag(kSet, kPrintAtRaceEnd, s.bPrintAtRaceEnd);
  w.put(kSet, kPrintTemplate, s.sPrintTemplate);
  w.flag(kSet, kPausePanel, s.bPausePanel);
  w.whole(kSet, kPauseDelay, s.iPauseDelay);
  if (w.failed) WriteLogFile(QStringLiteral("OptionenSpeichern()"), err::kPathFileAccess, false);
}
