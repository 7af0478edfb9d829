/*
 * Turns a snapshot of the options window's controls into live settings and writes those to the
 * settings file. One rule table holds the range of each number box; the check before F10 and the
 * taking of a value both go through it, so they agree on what is valid. RunF10 applies, settles
 * the reporter and saves while the window still exists; FinishF10 does what has to wait until it
 * is gone. The saving reads only the settings in memory, so values must be applied before it runs.
 * Other windows are reached through the host set by SetOptionsHost.
 */
#include "options/apply.h"

#include <cmath>
#include <optional>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/inikeys.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/sounds.h"
#include "options/host.h"
#include "race/services.h"
#include "race/state.h"

namespace {

OptionsHost gDefaultHost;
OptionsHost* gHost = nullptr;

// Both conversions give an empty result for a value outside the type. ApplyOptionValues
// dereferences them untested, which holds only while the rule table keeps each box whole and
// within the type: box 18 goes up to 60000, too much for the 32767 of Whole16, so it needs
// Whole32.
std::optional<int16_t> Whole16(double v) { return basic::CInt(v); }
std::optional<int32_t> Whole32(double v) { return basic::CLng(v); }

// What each number box takes: its page, the caption the user sees beside it, its range.
struct BoxRule {
  int box;
  int page;
  const char* name;
  double lo, hi;
  bool whole;
};
// CheckOptionValues reports the first row that fails, so the order of the rows decides which page
// the user is sent to. The numbers are those of the window's txt boxes and index the snapshot's
// arrays, so they must stay within 0 to 20.
constexpr BoxRule kBoxRules[] = {
    {1, 0, "Rundenanzahl", 1, 9999, true},
    {5, 0, "Zeitrennen [min.]", 0.1, 999, false},
    {0, 1, "Auto Maßstab 1:", 1, 1000, true},
    {2, 1, "Streckenlänge [m]", 0.1, 1000, false},
    {7, 1, "Sperrzeit [sec]", 0, 60, false},
    {9, 3, "Tankgeschwindigkeit [%/sec.]", 0.1, 100, false},
    {11, 3, "Reifenwechsel [%/sec.]", 0.1, 100, false},
    {8, 3, "Ø Boxenstoppanzahl", 0, 99, true},
    {10, 3, "Boxenstandzeit [sec.]", 0, 60, false},
    {12, 3, "Rundenzeitvorgabe [sec.]", 0, 999, false},
    {19, 3, "Abstand der Sensoren [mm]", 1, 10000, false},
    {15, 4, "Fehlstart, Bestrafzeit [sec.]", 0, 60, true},
    {20, 4, "Nachlaufzeit [sec.]", 0, 99, true},
    {16, 4, "Rennende, Wiedereinschaltzeit [sec.]", 0, 60, true},
    {13, 4, "Grenzen: Tank [%]", 0, 100, false},
    {14, 4, "Reifen [%]", 0, 100, false},
    {18, 4, "Dauer [msec.]", 0, 60000, true},
    {17, 4, "Faktor", 0.1, 10, false},
};

// Null for a number without a row, such as 3, 4 or 6; BoxValue then takes nothing from that box.
const BoxRule* RuleOf(int box) {
  for (const BoxRule& r : kBoxRules)
    if (r.box == box) return &r;
  return nullptr;
}

// The whole text as one number; "." and "," both stand for the decimal point, so "1.5" is
// never read as 15 with a digit group.
std::optional<double> BoxNumber(const QString& text) {
  // Since both signs become the decimal separator and no group character is passed on, "1.000"
  // means 1 and not one thousand.
  QString t = text.trimmed();
  const QChar dec = basic::DecimalSeparator();
  t.replace(QLatin1Char('.'), dec).replace(QLatin1Char(','), dec);
  return basic::CDbl(t, dec, QChar());
}

// Both ends of the range belong to it. For the lap count 1 and 9999 pass, while 10000 fails on the
// range and 2.5 on the whole-number test; for the race time 2.5 passes.
bool Fits(const BoxRule& r, double v) {
  return v >= r.lo && v <= r.hi && (!r.whole || v == std::floor(v));
}

// The box's value when it was changed and can be taken.
std::optional<double> Taken(const OptionsSnapshot& snap, int box) {
  // Tested before the text is looked at: an untouched box must not write back its shortened
  // display even though that would be a valid number.
  if (snap.kept[box]) return std::nullopt;
  return BoxValue(box, snap.txt[box]);
}

}  // namespace

std::optional<double> BoxValue(int box, const QString& text) {
  const BoxRule* r = RuleOf(box);
  const auto v = BoxNumber(text);
  // No rule, no number and out of range all give the same empty result. For the reason in words,
  // CheckOptionValues has to be asked.
  if (!r || !v || !Fits(*r, *v)) return std::nullopt;
  return v;
}

// The pointer is kept, not owned: the host must outlive its use here, or be replaced first.
// Passing null brings back gDefaultHost, whose calls do nothing, so Host() can be used before a
// host is set.
void SetOptionsHost(OptionsHost* p) { gHost = p; }
OptionsHost& Host() { return gHost ? *gHost : gDefaultHost; }

std::optional<RefusedBox> CheckOptionValues(const OptionsSnapshot& snap) {
  for (const BoxRule& r : kBoxRules) {
    // A stored value outside its range, from a hand-edited file for example, does not block F10 as
    // long as nobody touches its box.
    if (snap.kept[r.box]) continue;
    const auto v = BoxNumber(snap.txt[r.box]);
    if (v && Fits(r, *v)) continue;
    const QString name = QString::fromUtf8(r.name);
    const QString typed = snap.txt[r.box].trimmed();
    // A box left empty or holding only blanks gets the message about a missing value, other text
    // is quoted back. Text and caption go in through a single arg call, so a "%2" typed by the
    // user is not taken for a place marker.
    QString first = typed.isEmpty()
                        ? QStringLiteral("Für „%1“ fehlt ein Wert.").arg(name)
                        : QStringLiteral("„%1“ ist für „%2“ kein gültiger Wert.").arg(typed, name);
    const QString kind = r.whole ? QStringLiteral("eine ganze Zahl") : QStringLiteral("eine Zahl");
    // The arg call belongs to the second literal alone, not to the sum, so the typed text inside
    // first is not searched for place markers.
    return RefusedBox{r.box, r.page,
                      first + QStringLiteral("\r\nBitte %1 von %2 bis %3 eingeben.")
                                  .arg(kind, basic::NumToText(r.lo), basic::NumToText(r.hi))};
  }
  return std::nullopt;
}

QString RaceMinutesText(double dSeconds) {
  // Rounds to thousandths of a minute: 100 s are 1.66667 min and show as 1.667. Read back, that
  // would be 100.02 s, which is why an unchanged box is not taken.
  return basic::NumToText(std::round(dSeconds / 60 * 1000) / 1000);
}

// Changes memory only; the file follows in SaveOptions. Number boxes pass through take and may
// leave their setting alone, whereas the ticks read from the snapshot are copied each time,
// changed or not.
void ApplyOptionValues(const OptionsSnapshot& snap) {
  SettingsRecord& s = Live();
  PitStopSettingsRecord& pit = s.tPitStop;
  TrackPowerSettingsRecord& tp = s.tTrackPower;
  const auto take = [&snap](int box) { return Taken(snap, box); };

  if (const auto v = take(7)) s.dDeadTime = *v;
  if (const auto v = take(12)) pit.dRefLapPreset = *v;
  if (const auto v = take(0)) s.iScale = *Whole16(*v);
  if (const auto v = take(1)) s.iRaceLaps = *Whole16(*v);
  // Whole milliseconds: minutes typed with many decimals give no float noise in the file.
  if (const auto v = take(5)) s.dRaceDuration = std::round(*v * 60 * 1000) / 1000;
  if (const auto v = take(2)) {
    // The record belongs to the old length, so a new length voids it together with its holder. The
    // comparison has to come before the length is stored. Typing "10,0" over 10 gives the same
    // number and keeps the record.
    if (*v != s.dTrackLength) {
      s.dTrackRecord = s.dNoRecord;
      s.sTrackRecordHolder.clear();
    }
    s.dTrackLength = *v;
  }

  s.bSoundOn = snap.chk[3];
  s.bPrintAtRaceEnd = snap.chk[4];
  s.iRaceType = snap.bLapRace ? 0 : 1;
  s.bBestLapRanking = snap.chk[5];
  s.bEndAtFirstFinish = snap.chk[8];
  s.bEndWhenAllFinished = snap.chk[9];
  pit.bRefuel = snap.chk[0];
  if (const auto v = take(8)) pit.lPitStopCount = *Whole32(*v);
  if (const auto v = take(10)) pit.dPitStandTime = *v;
  if (const auto v = take(11)) pit.dTyreChangeRate = *v;
  if (const auto v = take(9)) pit.dRefuelRate = *v;
  if (const auto v = take(19)) pit.dTopSpeedDistance = *v;
  pit.bTyreChange = snap.chk[2];
  // Derived from the two flags, so it must follow both assignments: pit stops are on as soon as
  // refuelling or tyre change is.
  pit.bPitStopsActive = pit.bRefuel || pit.bTyreChange;

  if (const auto v = take(15)) tp.iFalseStartPowerOffTime = *Whole16(*v);
  if (const auto v = take(16)) tp.lFinishPowerOffTime = *Whole32(*v);
  if (const auto v = take(13)) tp.dTankLimit = *v;
  if (const auto v = take(14)) tp.dTyreLimit = *v;
  if (const auto v = take(18)) tp.iStutterTime = *Whole32(*v);
  if (const auto v = take(17)) tp.dStutterFactor = *v;
  if (const auto v = take(20)) s.iPauseDelay = *Whole16(*v);
}

bool ApplyReporterChoice(const OptionsSnapshot& snap) {
  bool restart = false;
  // An empty name is no character: the one in force stays.
  if (!snap.sAgentText.isEmpty() && snap.sAgentText != gReporterCharacterFile && gReporterOn) {
    // The host is unloaded while gReporterCharacterFile still names the old character; only then
    // is the new name taken, which FinishF10 has shown after the save.
    Host().UnloadReporter();
    gReporterCharacterFile = snap.sAgentText;
    restart = true;
  }
  // gReporterOn follows the tick at once, so it cannot tell whether the reporter was just switched
  // on. The state at opening can: off then and on now means it has to be shown.
  if (snap.chk[7] != snap.bReporterAtOpen && gReporterOn) restart = true;
  if (!gReporterOn) Host().UnloadReporter();
  return restart;
}

F10Result RunF10(const OptionsSnapshot& snap) {
  // Both steps before SaveOptions change what it writes: the settings record and the character's
  // file name. Its result is not passed on, since SaveOptions tells the user itself and the window
  // closes either way.
  ApplyOptionValues(snap);
  F10Result r;
  r.bRestartReporter = ApplyReporterChoice(snap);
  SaveOptions();
  return r;
}

void FinishF10(const F10Result& r, bool bPrintAfterClose) {
  if (r.bRestartReporter) {
    // Showing loads the character, so it has to come before the greeting is spoken.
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

// Writes single values and remembers whether one of them failed. A failure does not stop the rest:
// later keys are still tried, and failed is not reset within a run.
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
  // Puts a point as the decimal sign whatever NumToText gives, whereas number leaves its sign
  // alone. Track length and dead time go this way, the race duration through number; swapping the
  // two changes the form of the value in the file.
  void point(int section, int key, double v) {
    put(section, key, basic::NumToText(v).replace(QLatin1Char(','), QLatin1Char('.')));
  }
};

}  // namespace

namespace {
// Every option into the settings file; false when any of them could not be written.
bool WriteOptions() {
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
  // Without pit stop hardware this section is skipped as a whole, and its lines in the file stay
  // as they were.
  if (pit.bPitStopHardware) {
    w.flag(kPitStop, kPitStopHardware, pit.bPitStopHardware);
    w.flag(kPitStop, kRefuel, pit.bRefuel);
    w.whole(kPitStop, kPitStopCount, pit.lPitStopCount);
    w.number(kPitStop, kPitStandTime, pit.dPitStandTime);
    // A negative preset is not written, 0 is: at 0 the window announces the track record as the
    // basis.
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
  return !w.failed;
}
}  // namespace

bool SaveOptions() {
  // Counts as success, so callers in training or qualifying neither warn nor keep a write pending.
  if (gTrainingMode || gQualifyingMode) return true;
  // One key for the pending write: a later success clears what an earlier failure left. The
  // function kept for the retry calls WriteOptions again, which reads Live() when it runs, so it
  // writes the values of that moment and not those of the failed attempt.
  const QString key = QStringLiteral("Optionen");
  if (WriteOptions()) {
    UnwrittenDone(key);
    return true;
  }
  const QString file = Live().sIniFile;
  // A run the user chose to keep read-only says so in its status bar; nothing is to be
  // saved, now or at the close.
  if (!MaySave(file)) return false;
  WriteLogFile(QStringLiteral("OptionenSpeichern()"), err::kPathFileAccess, false);
  // The values hold in memory; the close writes them again (and asks while it cannot).
  KeepUnwritten(key, QStringLiteral("Einstellungen"), file, [] { return WriteOptions(); });
  MsgBox(WriteFailureText(QStringLiteral("Die Einstellungen"), file) +
             QStringLiteral("\r\n\r\nEs geht nichts verloren: die Werte gelten und werden beim "
                            "Beenden des Programms noch einmal gespeichert."),
         vb::OKOnly | vb::Exclamation, AppTitle());
  return false;
}
