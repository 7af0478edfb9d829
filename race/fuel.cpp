#include "race/fuel.h"

#include <cmath>
#include <utility>

#include "core/basic.h"
#include "core/colors.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/model.h"
#include "race/pitdisplay.h"
#include "race/services.h"

namespace {

// Reference values at or above this stand for "no track record" (1E+16 and 1E+18 from the
// settings file, 1E+23 from the program).
constexpr double kNoReference = 1E+16;

// The lap in progress does not count: the crossing that ends it takes no lap. One reason is
// enough; a lap is struck once, however many parts ran out.
void StrikeLapInProgress(int16_t lane, LapKind why) {
  LaneRecord& l = gLanes[lane];
  if (l.iLapStruck == LapKind::Counted) l.iLapStruck = why;
}

void SayTankEmpty(const LaneRecord& l) {
  pit::Say(QStringLiteral("Der Tank von ") + l.sDriverName +
           QStringLiteral(" ist leer. Eine Strafrunde!"));
}

void SayTyresBurst(const LaneRecord& l) {
  pit::Say(QStringLiteral("Die Reifen von ") + l.sDriverName +
           QStringLiteral(" sind geplatzt. Eine Strafrunde!"));
}

// The reference lap, taken from the lane's best lap while the race has none. A time race
// that started without a reference learns its expected laps and laps per tank from it.
bool UsableReference(const LaneRecord& l) {
  SettingsRecord& s = Live();
  PitStopSettingsRecord& p = s.tPitStop;
  if (p.dRefLap >= kNoReference && l.dBestLap < kNoReference && l.dBestLap > 0) {
    p.dRefLap = l.dBestLap;
    const SettingsRecord& race = pit::PractisedRace();
    if (race.iRaceType == 1) {
      p.dEstimatedLaps = race.dRaceDuration / p.dRefLap;
      if (p.lPitStopCount > 0) p.dLapsPerTank = p.dEstimatedLaps / p.lPitStopCount;
    }
  }
  return p.dRefLap > 0 && p.dRefLap < kNoReference && p.dLapsPerTank > 0;
}

void ChargeFuel(int16_t lane) {
  const PitStopSettingsRecord& p = Live().tPitStop;
  LaneRecord& l = gLanes[lane];
  if (!UsableReference(l)) return;

  // A lap faster than the reference costs more than one tank's share, a slower one less.
  const double use = 100 / p.dLapsPerTank * (p.dRefLap / l.dLastLapTime);
  l.dFuelUsed += std::fabs(use);
  l.dTankPercent -= std::fabs(use);

  if (pit::TwoLaneScreen()) {
    // The bar holds the tank on this screen; the lane's level follows it.
    PitWidgets& w = pit::Widgets(lane);
    if (w.BSProBar - use < 0) {
      StrikeLapInProgress(lane, LapKind::TankEmpty);
      pit::SetFrame(w.fraBOXSTOP, colour::kRed, QStringLiteral("STRAFRUNDE"));
      w.BSProBar = 0;
      l.dTankPercent = 0;
      SayTankEmpty(l);
    } else {
      w.BSProBar = static_cast<float>(w.BSProBar - std::fabs(use));
      l.dTankPercent = w.BSProBar;
    }
    pit::Changed(lane);
  } else {
    CellState& cell = pit::TankCell(lane);
    if (l.dTankPercent > 0) {
      pit::ShowLevel(lane, cell, l.dTankPercent);
    } else {
      StrikeLapInProgress(lane, LapKind::TankEmpty);
      pit::ShowEmpty(lane, cell);
      l.dTankPercent = 0;
      SayTankEmpty(l);
    }
  }
}

void WearTyres(int16_t lane) {
  const PitStopSettingsRecord& p = Live().tPitStop;
  LaneRecord& l = gLanes[lane];
  // The out-lap after a tyre change (iTyreLaps -1) is not counted for the average.
  l.iTyreLaps = static_cast<int16_t>(l.iTyreLaps + 1);
  if (l.iTyreLaps < 1) return;

  l.dTyreLapSum += l.dLastLapTime;
  const double average = l.dTyreLapSum / l.iTyreLaps;
  // How far the lap strays from the average on this set, in percent.
  double deviation = std::fabs(100 - 100 / average * l.dLastLapTime);
  if (p.lPitStopCount > 0) {
    const double life = p.dEstimatedLaps / p.lPitStopCount;
    const double conditionCap = 100 / life;
    const double wearCap = 255 / life;
    l.dTyrePercent -= deviation > conditionCap ? conditionCap : deviation;
    if (deviation > wearCap) deviation = wearCap;
  } else {
    l.dTyrePercent -= deviation;
  }
  l.dTyreWear += std::fabs(deviation);

  if (pit::TwoLaneScreen()) {
    // On this screen the tyre level follows the wear.
    PitWidgets& w = pit::Widgets(lane);
    if (l.dTyreWear > 255) {
      StrikeLapInProgress(lane, LapKind::TyresBurst);
      pit::SetFrame(w.fraReifen, colour::kRed, QStringLiteral("STRAFRUNDE Reifen 'geplatzt'"));
      w.lblReifen = QStringLiteral("0");
      w.ShapeReifenFill = colour::Rgb(255, 0, 50);
      w.ProBarReifen = 0;
      l.dTyrePercent = 0;
      SayTyresBurst(l);
    } else {
      pit::SetTyreShape(lane, l.dTyreWear);
      const int x = 100 - pit::RoundLevel(l.dTyreWear / 255 * 100);
      if (x > 0) {
        w.ProBarReifen = static_cast<int16_t>(x);
        w.lblReifen = QString::number(x);
      }
      l.dTyrePercent = x;
    }
    pit::Changed(lane);
  } else {
    CellState& cell = pit::TyreCell(lane);
    if (l.dTyrePercent > 0) {
      pit::ShowLevel(lane, cell, l.dTyrePercent);
    } else {
      StrikeLapInProgress(lane, LapKind::TyresBurst);
      pit::ShowEmpty(lane, cell);
      l.dTyrePercent = 0;
      SayTyresBurst(l);
    }
  }
}

}  // namespace

void VerbrauchBerechnen(int16_t iSpur) {
  if (iSpur < 1 || iSpur > kMaxLanes) return;
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& p = s.tPitStop;
  if (gControlUnit[1].lTankMode > kFuelOff || s.bPauseActive || !(p.bRefuel || p.bTyreChange))
    return;
  LaneRecord& l = gLanes[iSpur];

  // Without a lap there is nothing to charge.
  if (l.dLastLapTime > 0) {
    if (p.bRefuel) ChargeFuel(iSpur);
    if (p.bTyreChange && l.iLaps > 0) WearTyres(iSpur);
  }

  const TrackPowerSettingsRecord& tp = s.tTrackPower;
  if (s.iComPort2Mode >= kPort2PowerLines && tp.bStutterAtLimits &&
      (l.dTankPercent <= tp.dTankLimit || l.dTyrePercent <= tp.dTyreLimit)) {
    Timing().InitTimerBahnStrom(iSpur, true, tp.iStutterTime);
  }
}

void ServedStopEnds(int16_t iSpur) {
  if (iSpur < 1 || iSpur > kMaxLanes) return;
  const SettingsRecord& s = Live();
  const PitStopSettingsRecord& p = s.tPitStop;
  if (gControlUnit[1].lTankMode > kFuelOff || s.bPauseActive || !s.bRaceReleased) return;
  const LaneRecord& l = gLanes[iSpur];
  // On the two-lane screen the tank follows the bar and the tyres' state is the wear; its
  // frame says why the lap will not count, as after a charge (the grid's red cell does).
  const bool twoLane = pit::TwoLaneScreen();
  if (p.bRefuel && !(l.dTankPercent > 0)) {
    StrikeLapInProgress(iSpur, LapKind::TankEmpty);
    if (twoLane) {
      pit::SetFrame(pit::Widgets(iSpur).fraBOXSTOP, colour::kRed, QStringLiteral("STRAFRUNDE"));
    }
  } else if (p.bTyreChange && (twoLane ? l.dTyreWear > 255 : !(l.dTyrePercent > 0))) {
    StrikeLapInProgress(iSpur, LapKind::TyresBurst);
    if (twoLane) {
      pit::SetFrame(pit::Widgets(iSpur).fraReifen, colour::kRed,
                    QStringLiteral("STRAFRUNDE Reifen 'geplatzt'"));
    }
  }
}

LapKind LapEndsStruck(int16_t iSpur) {
  if (iSpur < 1 || iSpur > kMaxLanes) return LapKind::Counted;
  return std::exchange(gLanes[iSpur].iLapStruck, LapKind::Counted);
}
