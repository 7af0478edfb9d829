#include "race/pitstop.h"

#include <algorithm>
#include <array>

#include "core/basic.h"
#include "core/clock.h"
#include "core/colors.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "race/fuel.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/pitcontacts.h"
#include "race/pitdisplay.h"
#include "race/services.h"
#include "race/trace.h"

namespace {

constexpr int kServiceIntervalMs = 999;
// Reference values at or above this stand for "no track record" (1E+16 and 1E+18 from the
// settings file, 1E+23 from the program).
constexpr double kNoReference = 1E+16;

void StandTick(int16_t lane);
void ServiceTick(int16_t lane);

// One stand timer and one service timer per lane. Never destroyed: the program's timers
// must outlive every call that may still reach them at exit.
struct PitTimers {
  std::array<ProgramTimer, kMaxLanes + 1> stand;
  std::array<ProgramTimer, kMaxLanes + 1> service;
  PitTimers() {
    for (int16_t i = 1; i <= kMaxLanes; ++i) {
      stand[i].setOnTimer([i] { StandTick(i); });
      service[i].setOnTimer([i] { ServiceTick(i); });
    }
  }
};

PitTimers& Timers() {
  static PitTimers* timers = new PitTimers();
  return *timers;
}

bool ValidLane(int16_t lane) { return lane >= 1 && lane <= kMaxLanes; }

bool PitStopsInUse() {
  const SettingsRecord& s = Live();
  return s.tPitStop.bRefuel || s.tPitStop.bTyreChange;
}

void Start(ProgramTimer& t, int ms) {
  t.setInterval(ms);
  t.setEnabled(true);
}

// Tick of the stand timer: the car has stood long enough. During a pause the timer keeps
// running, so the service begins at its first tick after the pause.
void StandTick(int16_t lane) {
  if (Live().bPauseActive) return;
  gLanes[lane].bPitStopMade = true;
  Timers().stand[lane].setEnabled(false);
  BOXENSTOPP(lane);
}

// One service tick: fuel in, tyres changed, and the stutter ends once the levels are back
// at their limits. T and R are the tank and tyre values the limits are checked against.
void ServiceTick(int16_t lane) {
  SettingsRecord& s = Live();
  if (s.bPauseActive) return;
  LaneRecord& l = gLanes[lane];
  const PitStopSettingsRecord& p = s.tPitStop;
  double tank = 0;
  double tyres = 0;

  if (p.bRefuel) {
    if (!pit::TwoLaneScreen()) {
      if (l.dTankPercent != 100) {
        if (l.dTankPercent + p.dRefuelRate > 100) {
          l.dTankPercent = 100;
          PlaySound(s.iSoundTankFull);
        } else {
          l.dTankPercent += p.dRefuelRate;
          PlaySound(s.iSoundRefuel);
        }
      }
      pit::ShowLevel(lane, pit::TankCell(lane), l.dTankPercent);
      tank = l.dTankPercent;
    } else {
      PitWidgets& w = pit::Widgets(lane);
      if (w.BSProBar != 100) {
        if (w.BSProBar + p.dRefuelRate > 100) {
          w.BSProBar = 100;
          PlaySound(s.iSoundTankFull);
          pit::SetFrame(w.fraBOXSTOP, colour::kGreen, QStringLiteral("Tank voll !"));
        } else {
          w.BSProBar = static_cast<float>(w.BSProBar + p.dRefuelRate);
          PlaySound(s.iSoundRefuel);
        }
      } else {
        pit::SetFrame(w.fraBOXSTOP, colour::kGreen, QStringLiteral("Tank voll !!"));
      }
      // The bar holds the tank on this screen; the lane's level follows it at once, so the
      // limits see the filled tank before the next lap is charged.
      l.dTankPercent = w.BSProBar;
      pit::Changed(lane);
      tank = w.BSProBar;
    }
  }

  if (p.bTyreChange) {
    if (!pit::TwoLaneScreen()) {
      if (l.dTyrePercent + p.dTyreChangeRate > 100) {
        l.dTyrePercent = 100;
        l.dTyreWear = 0;
        l.iTyreLaps = -1;
        l.dTyreLapSum = 0;
        pit::ShowLevel(lane, pit::TyreCell(lane), l.dTyrePercent);
        Screen().Beep();
      } else {
        l.dTyrePercent += p.dTyreChangeRate;
        pit::ShowLevel(lane, pit::TyreCell(lane), l.dTyrePercent);
      }
      Screen().Beep();
      tyres = l.dTyrePercent;
    } else {
      PitWidgets& w = pit::Widgets(lane);
      if (l.dTyreWear > 0) {
        Screen().Beep();
        l.dTyreWear = basic::RoundHalfEven(l.dTyreWear - p.dTyreChangeRate);
        pit::SetTyreShape(lane, l.dTyreWear);
        const int x = 100 - pit::RoundLevel(l.dTyreWear / 255 * 100);
        if (x >= 0 && x <= 100) {
          w.lblReifen = QString::number(x);
          w.ProBarReifen = static_cast<int16_t>(x);
        }
      } else {
        l.dTyreWear = 0;
        l.iTyreLaps = -1;
        l.dTyreLapSum = 0;
        w.ShapeReifenFill = colour::kBlack;
        pit::SetFrame(w.fraReifen, colour::kGreen, QStringLiteral("Reifen gewechselt!"));
        w.ProBarReifen = 100;
        w.lblReifen = QStringLiteral("100");
      }
      // As with the tank: the lane's tyre level follows the bar on this screen.
      l.dTyrePercent = w.ProBarReifen;
      pit::Changed(lane);
      tyres = w.ProBarReifen;
    }
  }

  const TrackPowerSettingsRecord& tp = s.tTrackPower;
  const bool switchable = (s.iComPort2Mode == kPort2PowerLines && tp.bStutterAtLimits) ||
                          (s.iComPort2Mode == kPort2UsbPower && gUsbBox[1].bAlive);
  if (switchable) {
    bool backAtLimits = false;
    if (p.bRefuel && p.bTyreChange) {
      backAtLimits = tank >= tp.dTankLimit && tyres >= tp.dTyreLimit;
    } else if (p.bRefuel) {
      backAtLimits = tank >= tp.dTankLimit;
    } else {
      backAtLimits = tyres >= tp.dTyreLimit;
    }
    if (backAtLimits) Timing().InitTimerBahnStrom(lane, false, 0);
  }
}

// Text colour blue; the level on its colour.
void ShowRacingLevel(int16_t lane, CellState& cell, double level) {
  cell.lForeColor = colour::kBlue;
  pit::ShowLevel(lane, cell, level);
}

// The control unit reports the tanks itself: its cells show what it reported (or nothing until
// it has), never a level of the engine's.
bool UnitReportsTank() { return gControlUnit[1].lTankMode > kFuelOff; }

}  // namespace

void BoxStoppTimerStarten(int16_t iSpur, int16_t iTimerBoxenStoppIntervall) {
  const SettingsRecord& s = Live();
  if (s.bPauseActive || !PitStopsInUse() || !ValidLane(iSpur)) return;
  const PitStopSettingsRecord& p = s.tPitStop;
  int ms = iTimerBoxenStoppIntervall;
  if (ms == 0) {
    const double standMs = basic::RoundHalfEven(p.dPitStandTime * 1000);
    ms = static_cast<int>(std::clamp(standMs, 0.0, 2147483647.0));
  }
  Start(Timers().stand[iSpur], ms);

  LaneRecord& l = gLanes[iSpur];
  l.bContact1Passed = true;
  l.bContact2Passed = false;

  if (pit::TwoLaneScreen()) {
    PitWidgets& w = pit::Widgets(iSpur);
    if (p.bRefuel)
      pit::SetFrame(w.fraBOXSTOP, colour::kMagenta, QStringLiteral("BOXENSTOPP einlegen?"));
    if (p.bTyreChange) pit::SetFrame(w.fraReifen, colour::kMagenta, QStringLiteral("?"));
    pit::Changed(iSpur);
  } else {
    if (p.bRefuel) pit::TankCell(iSpur).lBackColor = colour::kMagenta;
    if (p.bTyreChange) pit::TyreCell(iSpur).lBackColor = colour::kMagenta;
    ModelChanged(ModelPart::GridCell, iSpur);
  }
}

void BOXENSTOPP(int16_t iSpur) {
  const SettingsRecord& s = Live();
  if (!ValidLane(iSpur) || iSpur > LaneCount() || s.bPauseActive || !PitStopsInUse()) return;
  const PitStopSettingsRecord& p = s.tPitStop;
  if (!pit::TwoLaneScreen()) {
    if (p.bRefuel) {
      CellState& c = pit::TankCell(iSpur);
      c.lBackColor = colour::kYellow;
      c.sText = QStringLiteral("tanken ") + c.sText;
    }
    if (p.bTyreChange) {
      CellState& c = pit::TyreCell(iSpur);
      c.lBackColor = colour::kYellow;
      c.sText = QStringLiteral("wechsel") + c.sText;
    }
    ModelChanged(ModelPart::GridCell, iSpur);
  } else {
    PitWidgets& w = pit::Widgets(iSpur);
    if (p.bRefuel)
      pit::SetFrame(w.fraBOXSTOP, colour::kYellow,
                    QStringLiteral("BOXENSTOPP: Auto wird getankt!"));
    if (p.bTyreChange)
      pit::SetFrame(w.fraReifen, colour::kYellow, QStringLiteral("Reifenwechsel!"));
    pit::Changed(iSpur);
  }
  Start(Timers().service[iSpur], kServiceIntervalMs);
  pit::Say(gLanes[iSpur].sDriverName + QStringLiteral(" macht einen Boxenstopp"));
}

void BoxStoppTimerStoppen(int16_t iSpur) {
  const SettingsRecord& s = Live();
  if (s.bPauseActive || !PitStopsInUse() || !ValidLane(iSpur)) return;
  Timers().stand[iSpur].setEnabled(false);
  Timers().service[iSpur].setEnabled(false);

  LaneRecord& l = gLanes[iSpur];
  if (l.bPitStopMade) ServedStopEnds(iSpur);
  l.bContact1Passed = false;
  l.bContact2Passed = false;
  l.bPitStopMade = false;
  l.iPitSequence = 0;

  const PitStopSettingsRecord& p = s.tPitStop;
  if (!pit::TwoLaneScreen()) {
    if (p.bRefuel && !UnitReportsTank())
      ShowRacingLevel(iSpur, pit::TankCell(iSpur), l.dTankPercent);
    if (p.bTyreChange) ShowRacingLevel(iSpur, pit::TyreCell(iSpur), l.dTyrePercent);
  } else {
    PitWidgets& w = pit::Widgets(iSpur);
    // A penalty lap's caption stays while the tank or the tyres that caused it are not
    // renewed: the crossing that charged it ends the pit sequence too.
    const bool tankPenalty =
        w.fraBOXSTOP.sCaption == QLatin1String("STRAFRUNDE") && !(l.dTankPercent > 0);
    const bool tyrePenalty =
        w.fraReifen.sCaption.startsWith(QLatin1String("STRAFRUNDE")) && l.dTyreWear > 255;
    if (p.bRefuel && !tankPenalty)
      pit::SetFrame(w.fraBOXSTOP, colour::kWhite, QStringLiteral("Im Rennen"));
    if (p.bTyreChange && !tyrePenalty) pit::SetFrame(w.fraReifen, colour::kWhite, QString());
    pit::Changed(iSpur);
  }
}

void InitBoxenstopp() {
  ResetPitInputMemory();
  SettingsRecord& s = Live();
  if (!s.tPitStop.bPitStopHardware) return;
  try {
    PitStopSettingsRecord& p = s.tPitStop;
    for (int16_t lane = 1; lane <= LaneCount(); ++lane) {
      BoxStoppTimerStoppen(lane);
      LaneRecord& l = gLanes[lane];
      if (!pit::TwoLaneScreen()) {
        if (p.bRefuel && !UnitReportsTank())
          ShowRacingLevel(lane, pit::TankCell(lane), l.dTankPercent);
        if (p.bTyreChange) ShowRacingLevel(lane, pit::TyreCell(lane), l.dTyrePercent);
      } else {
        PitWidgets& w = pit::Widgets(lane);
        // Full bars for the next race: a penalty caption of the last one goes with them.
        if (p.bRefuel) {
          w.fraBOXSTOP.bVisible = p.bPitStopsActive;
          pit::SetFrame(w.fraBOXSTOP, colour::kWhite, QStringLiteral("Im Rennen"));
          w.BSProBar = 100;
        } else {
          w.fraBOXSTOP.bVisible = false;
        }
        if (p.bTyreChange) {
          w.ShapeReifenFill = colour::kBlack;
          w.fraReifen.bVisible = true;
          pit::SetFrame(w.fraReifen, colour::kWhite, QString());
          w.ProBarReifen = 100;
          w.lblReifen = QStringLiteral("100");
        } else {
          w.fraReifen.bVisible = false;
        }
        pit::Changed(lane);
      }
    }

    p.dRefLap = p.dRefLapPreset > 0 ? p.dRefLapPreset : s.dTrackRecord;
    const bool referenceKnown = p.dRefLap > 0 && p.dRefLap < kNoReference;
    const SettingsRecord& race = pit::PractisedRace();
    if (race.iRaceType == 0) {
      p.dEstimatedLaps = race.iRaceLaps;
    } else if (referenceKnown) {
      p.dEstimatedLaps = race.dRaceDuration / p.dRefLap;
    } else {
      // Unknown until the fuel model takes the first best lap as the reference; a race time
      // divided by a "not set" record would empty the tank at the first charge.
      p.dEstimatedLaps = 0;
      p.dLapsPerTank = 0;
    }
    if (p.lPitStopCount > 0) p.dLapsPerTank = p.dEstimatedLaps / p.lPitStopCount;

    for (int lane = 1; lane <= LaneCount(); ++lane) {
      gLanes[lane].iTyreLaps = 0;
      gLanes[lane].dTyreLapSum = 0;
    }
  } catch (...) {
    LogCurrentException(QStringLiteral("InitBoxenstopp"));
  }
}

void TankCUAnzeigeDisplay(int16_t iSpur) {
  if (pit::TwoLaneScreen() || !ValidLane(iSpur)) return;
  LaneRecord& l = gLanes[iSpur];
  CellState& c = pit::TankCell(iSpur);
  if (l.dTankPercent > 0) {
    pit::ShowLevel(iSpur, c, l.dTankPercent);
    return;
  }
  pit::ShowEmpty(iSpur, c);
  l.dTankPercent = 0;
  pit::Say(QStringLiteral("Der Tank von ") + l.sDriverName +
           QStringLiteral(" ist leer. Eine Strafrunde!"));
}

void ShowPitFigures(int16_t iSpur) {
  if (!ValidLane(iSpur)) return;
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& p = s.tPitStop;
  if (p.bPitStopHardware) {
    const LaneRecord& l = gLanes[iSpur];
    if (!pit::TwoLaneScreen()) {
      auto show = [iSpur](CellState& cell, double level) {
        if (level > 0) {
          ShowRacingLevel(iSpur, cell, level);
        } else {
          pit::ShowEmpty(iSpur, cell);
        }
      };
      if (p.bRefuel && !UnitReportsTank()) show(pit::TankCell(iSpur), l.dTankPercent);
      if (p.bTyreChange) show(pit::TyreCell(iSpur), l.dTyrePercent);
    } else {
      pit::Changed(iSpur);
    }
  }
  ShowTopSpeed(iSpur);
}

bool StandTimerRunning(int16_t iSpur) {
  return ValidLane(iSpur) && Timers().stand[iSpur].running();
}
bool ServiceTimerRunning(int16_t iSpur) {
  return ValidLane(iSpur) && Timers().service[iSpur].running();
}

void ResetPitStops() {
  PitTimers& t = Timers();
  for (int i = 1; i <= kMaxLanes; ++i) {
    t.stand[i].setInterval(0);
    t.stand[i].setEnabled(true);
    t.service[i].setInterval(0);
    t.service[i].setEnabled(true);
  }
  ResetPitInputMemory();
}
