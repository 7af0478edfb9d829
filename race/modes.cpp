#include "race/modes.h"

#include <algorithm>

#include "core/basic.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/state.h"
#include "race/stop.h"

namespace {

const char* const kModeCaptions[kModeCount] = {"&normales Rennen ", "&Training", "&Qualifying",
                                               "einfaches &Gruppenrennen", "&Wettkampf Modul"};

// The limit of one mode as the window holds it, in laps or minutes.
QString LimitText(int16_t endKind, int16_t limit) {
  double shown = limit;
  if (endKind != 0) shown = basic::RoundHalfEven(limit / 60.0);
  if (shown == 0) return QStringLiteral("3");
  return QString::number(static_cast<long long>(shown));
}

// Takes one mode's limits from the window. An open session keeps what the window showed
// (laps or minutes and the number), so that the window shows it the same way next time and
// ticking the box later starts the session the user saw.
void TakeLimits(bool limitedTicked, bool byTime, const QString& limitText, bool& limited,
                int16_t& endKind, int16_t& limit) {
  limited = limitedTicked;
  QString text = limitText;
  if (text.trimmed().isEmpty()) text = QStringLiteral("3");
  // Typed text is digits only, pasted text is not: cut what the limit cannot hold.
  const double value = basic::RoundHalfEven(basic::Val(text));
  const double max = byTime ? kMaxLimitMinutes : kMaxLimitLaps;
  const int whole = static_cast<int>(std::clamp(value, 0.0, max));
  endKind = byTime ? 1 : 0;
  limit = static_cast<int16_t>(byTime ? whole * 60 : whole);
}

// An open session is a time race whose clock is never started (Start looks at the limited
// flag), so it runs until stopped whatever its limit says.
void ApplyLimits(bool limited, int16_t endKind, int16_t limit) {
  SettingsRecord& s = Live();
  s.iRaceLaps = 0;
  if (!limited) {
    s.iRaceType = 1;
    if (endKind != 0) s.dRaceDuration = limit;
    return;
  }
  s.iRaceType = endKind;
  if (endKind != 0) {
    s.dRaceDuration = limit;
  } else {
    s.iRaceLaps = limit;
  }
}

// The question before the mode changes; true on Yes. Leaving a mode throws away what it holds
// (a group race's runs, a training's limits in force): Return answers "Nein".
bool ConfirmModeChange() {
  const QString text = QStringLiteral("Aktueller Rennmodus '") + ModeText(Live().iRaceMode) +
                       QStringLiteral("' beenden?\r\n");
  return MsgBox(text, vb::YesNo | vb::Question | vb::DefaultButton2) == vb::Yes;
}

// A race that started while the mode window or its question was open (a control unit's start
// light, a box's button) ends the way a stop ends it, with its questions; a race the user
// keeps going keeps its mode.
bool RaceEndedForModeChange() {
  if (!RaceUnderWay()) return true;
  RennenStopp(false);
  return !RaceUnderWay();
}

void ChangeMode(int16_t from, int16_t to) {
  if (to == kModeTraining) {
    if (from == kModeQualifying) QualiModusOFF();
    TraninigModusOn();
  } else if (to == kModeQualifying) {
    if (from == kModeTraining) TraninigModusOFF();
    QualiModusOn();
  } else {
    if (from == kModeTraining) TraninigModusOFF();
    if (from == kModeQualifying) QualiModusOFF();
  }
  Live().iRaceMode = to;
  for (int lane = 1; lane <= LaneCount(); ++lane) gLanes[lane].iDriverTotalLaps = 0;
}

}  // namespace

QString ModeCaption(int iMode) {
  if (iMode < 0 || iMode >= kModeCount) return QString();
  return QString::fromUtf8(kModeCaptions[iMode]);
}

QString ModeText(int iMode) { return ModeCaption(iMode).remove(QLatin1Char('&')); }

QString LimitUnitCaption(bool bByTime) {
  return bByTime ? QStringLiteral("min") : QStringLiteral("Rundenanzahl");
}

void TraninigModusOn() {
  gSettings[0] = gSettings[1];
  gTrainingMode = true;
}

void TraninigModusOFF() {
  gSettings[1] = gSettings[0];
  gTrainingMode = false;
}

void TraninigModusINIT() { ApplyLimits(gTrainingLimited, gTrainingEndKind, gTrainingLimit); }

void QualiModusOn() {
  gSettings[2] = gSettings[1];
  gQualifyingMode = true;
}

void QualiModusOFF() {
  gSettings[1] = gSettings[2];
  gQualifyingMode = false;
}

void QualiModusINIT() {
  ApplyLimits(gQualifyingLimited, gQualifyingEndKind, gQualifyingLimit);
  Live().bBestLapRanking = true;
}

ModeWindowValues ModeWindowLoad() {
  ModeWindowValues v;
  const int16_t mode = Live().iRaceMode;
  v.iMode = (mode >= 0 && mode < kModeCount) ? mode : -1;
  v.bTrainingLimited = gTrainingLimited;
  v.bTrainingByTime = gTrainingEndKind != 0;
  v.sTrainingLimit = LimitText(gTrainingEndKind, gTrainingLimit);
  v.bQualifyingLimited = gQualifyingLimited;
  v.bQualifyingByTime = gQualifyingEndKind != 0;
  v.sQualifyingLimit = LimitText(gQualifyingEndKind, gQualifyingLimit);
  return v;
}

void ModeWindowOk(const ModeWindowValues& v) {
  SettingsRecord& s = Live();
  const int16_t selected =
      static_cast<int16_t>((v.iMode >= 0 && v.iMode < kModeCount) ? v.iMode : kModeNormal);
  if (selected != s.iRaceMode && ConfirmModeChange() && RaceEndedForModeChange())
    ChangeMode(s.iRaceMode, selected);
  s.sModeText = ModeText(s.iRaceMode);

  TakeLimits(v.bTrainingLimited, v.bTrainingByTime, v.sTrainingLimit, gTrainingLimited,
             gTrainingEndKind, gTrainingLimit);
  if (gTrainingMode) TraninigModusINIT();
  TakeLimits(v.bQualifyingLimited, v.bQualifyingByTime, v.sQualifyingLimit, gQualifyingLimited,
             gQualifyingEndKind, gQualifyingLimit);
  if (gQualifyingMode) QualiModusINIT();
}
