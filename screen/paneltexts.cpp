#include "screen/paneltexts.h"

#include <array>
#include <cmath>

#include "core/basic.h"
#include "core/clock.h"
#include "core/hardware.h"
#include "core/lapround.h"
#include "core/messages.h"
#include "core/settings.h"
#include "race/gaptime.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/raceclock.h"
#include "race/start.h"
#include "race/state.h"
#include "screen/laptexts.h"
#include "timing/usbbox.h"
#include "timing/winsock.h"

namespace paneltexts {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString Repeat(const QString& s, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

QString Laps(double v) { return basic::NumToText(v); }
}  // namespace

GapCell GapCellFor(const LaneRecord& l, int16_t iGapPicture, const QString& fmt) {
  GapCell c;
  const QString secs = laptexts::SecondsText(std::fabs(ShownGapTime(l)), fmt);
  if (l.dGapLaps != 0) {
    c.text = l.sDriverName + kCrLf + QStringLiteral("GAP: ") + Laps(l.dGapLaps) +
             QStringLiteral(" Runde(n)");
  } else {
    c.text = l.sDriverName + kCrLf + QStringLiteral("GAP: ") + secs + QStringLiteral(" sec.");
  }
  const bool driverFile = !l.sDriverPicture.isEmpty();
  const bool anyFile = driverFile || !l.sCarPicture.isEmpty();
  if (anyFile) {
    if (iGapPicture == kDriverPicture) {
      c.picture = GapCell::Picture::Driver;
      if (driverFile) {
        c.text = Repeat(kCrLf, 4) +
                 (l.dGapLaps != 0
                      ? QStringLiteral("GAP: ") + Laps(l.dGapLaps) + QStringLiteral(" Runde(n)")
                      : QStringLiteral("- ") + secs + QStringLiteral(" sec."));
      }
    } else if (iGapPicture == kCarPicture) {
      c.picture = GapCell::Picture::Car;
    }
  } else if (iGapPicture == kDriverPicture || iGapPicture == kCarPicture) {
    c.picture = GapCell::Picture::Clear;
  }
  if (l.iPlace == 1) {
    // A group race's leader has driven the laps of the earlier runs too.
    const QString laps = QString::number(TotalLaps(l));
    c.text = l.sDriverName + kCrLf + laps + QStringLiteral(" Runde(n) gefahren");
    if ((iGapPicture == kDriverPicture || iGapPicture == kCarPicture) && driverFile) {
      c.text = Repeat(kCrLf, 3) + laps + QStringLiteral(". Runde");
    }
  }
  if (l.lForeColor > 0) c.placeFore = l.lForeColor;
  if (l.lBackColor > 0) c.placeBack = l.lBackColor;
  return c;
}

// Far beyond any race; the engine's value for a lane without a total lies above it.
constexpr double kNoTimeGap = 1E+12;

void TwoLaneGapTexts(TwoLaneGap& g, int laneCount, bool bBestLapRanking, const QString& fmt) {
  const int n = std::clamp(laneCount, 0, 2);
  std::array<bool, 3> written{};
  for (int i = 1; i <= n; ++i) {
    const LaneRecord& l = gLanes[static_cast<size_t>(i)];
    g.lblGAP[static_cast<size_t>(i)].clear();
    QString G;
    const double gap = ShownGapTime(l);
    if (basic::RoundHalfEven(gap * 1e5) == 0 && l.dGapLaps == 0) {
      G = QString::number(TotalLaps(l)) + QStringLiteral(". Runde(n)");  // a group race's runs
      g.fraPosition[1] = QStringLiteral(" 1. Position");
      written[1] = true;
      g.lblName[1] = l.sDriverName;
      g.lblPOSGAP[1] = G;
    } else if (l.dGapLaps == 0 && !(std::fabs(gap) < kNoTimeGap)) {
      // On the leader's lap count while nobody has a time (penalty laps before anyone's
      // first lap): the engine's no-total value is no gap to show.
    } else if (l.dGapLaps == 0) {
      // Behind on the leader's lap, also by less than half a millisecond.
      g.fraPosition[2] = QStringLiteral(" 2. Position");
      written[2] = true;
      g.lblName[2] = l.sDriverName;
      g.lblPOSGAP[2] = QStringLiteral("GAP: ") + laptexts::LapMinutes(std::fabs(gap)) +
                       QStringLiteral(" min:sec.");
      G = QStringLiteral("Rückstand (GAP): ") + laptexts::SecondsText(std::fabs(gap), fmt) +
          QStringLiteral(" sec.");
    } else if (l.dGapLaps > 0) {
      g.fraPosition[2] = QStringLiteral(" 2. Position");
      written[2] = true;
      g.lblName[2] = l.sDriverName;
      g.lblPOSGAP[2] = QStringLiteral("GAP: ") + Laps(l.dGapLaps) + QStringLiteral(" Runde(n)");
      G = QStringLiteral(" Rückstand (GAP): ") + Laps(l.dGapLaps) + QStringLiteral(" Runde(n)");
    }
    if (bBestLapRanking && l.iPlace == 1) {
      for (int j = 1; j <= n; ++j) {
        if (g.lblName[static_cast<size_t>(j)] == l.sDriverName) {
          g.lblPOSGAP[static_cast<size_t>(j)] += QStringLiteral(" Bestzeit: ") +
                                                 laptexts::SecondsText(l.dBestLap, fmt) +
                                                 QStringLiteral(" sec.");
        }
      }
    }
    g.lblGAP[static_cast<size_t>(i)] = G;
  }
  // A block no lane took this time (both lanes level in the first) holds an earlier
  // standing: it goes back to its empty texts, so nobody shows twice.
  for (size_t j = 1; j <= 2; ++j) {
    if (written[j] || n < 1) continue;
    g.lblName[j] = QStringLiteral("----------");
    g.lblPOSGAP[j] = QStringLiteral("GAP");
  }
}

bool NoLapSource() {
  const SettingsRecord& s = Live();
  return s.iComPort == 0 && s.iSimulation < 1 && !s.bTestMode && !s.bControlUnit &&
         !gUsbBox[1].bConnected && !gControlUnit[1].bLinkDown;
}

StatusTexts StatusBarTexts() {
  const SettingsRecord& s = Live();
  const UsbBoxRecord& usb = gUsbBox[1];
  const ControlUnitRecord& cu = gControlUnit[1];
  StatusTexts t;

  QString box =
      s.iBoxType == kBox2X2 ? QStringLiteral("Talmeko2X2 Box") : QStringLiteral("Talmeko Box");
  box += QStringLiteral(" vorhanden");
  if (usb.bConnected) {
    box = gBoxName + QLatin1Char(' ') + usb.sVersion;
  } else if (s.bControlUnit || cu.bLinkDown || s.iComPort < 0) {
    // Laps from the control unit, the camera or the network: no box is there to name (the
    // interface panel names the source).
    box.clear();
  }
  t.box = box;

  QString T;
  if (s.iSimulation >= 1) {
    t.box = QStringLiteral("Simulationsmodus");
  } else {
    // A TCP port above 32767 does not fit the 16-bit setting: name the real one.
    const int port = s.iComPort < -1 ? -NetworkInputPort() : s.iComPort;
    T = s.iComPort == -1 ? QStringLiteral("Kameraerfassung")
                         : QStringLiteral("Comport : ") + QString::number(port);
  }
  if (usb.bConnected) {
    if (usb.iMode < kUsbNoMode || usb.iMode > kUsbContacts) {
      t.failed = true;
      return t;
    }
    T += QStringLiteral(" - ") + usb.aModeNames[static_cast<size_t>(usb.iMode)];
    // What keeps laps from counting goes before all else, where it can be read.
    if (const QString note = UsbContactNote(); !note.isEmpty()) T = note;
  } else if (s.iSensorMode > kSensorContacts) {
    T += QStringLiteral(" | ") + Msg(MSG_SENSOR_SYSTEM);
    if (s.iSensorMode == kSensorHoleCount)
      T += QStringLiteral(" | LZ:") + QString::number(s.iLastHoleCount);
    if (s.iSensorMode == kSensorNoCarIds)
      T = QStringLiteral("Lichtschranke: ") + QString::number(s.iLastHoleCount);
    T += QStringLiteral("=>") + QString::number(s.iLastCarId);
  }
  if (s.bControlUnit) {
    if (cu.lTankMode < kFuelOff || cu.lTankMode > kFuelReal) {
      t.failed = true;
      return t;
    }
    T = cu.aDeviceNames[0] + QStringLiteral(" Comport:") + QString::number(s.iComPort) +
        QLatin1Char(' ') + cu.aTankModeTexts[static_cast<size_t>(cu.lTankMode)];
  } else if (cu.bLinkDown) {
    T = cu.aDeviceNames[0] + QStringLiteral(" Comport:") + QString::number(s.iComPort) +
        QStringLiteral(" Verbindung unterbrochen");
  }
  // Nothing to name: no box is there, and no lap would count.
  if (NoLapSource()) t.box = kNoLapSourceText;
  t.comport = T;

  t.record = s.sTrackRecordHolder.isEmpty()
                 ? QString()
                 : QStringLiteral("Rekord: ") +
                       laptexts::SecondsText(s.dTrackRecord, s.sTimeFormat) +
                       QStringLiteral(" von ") + s.sTrackRecordHolder;

  QString modus;
  if (OpenPractice()) {
    // Open-ended: no race time runs out and no lap count ends it.
    modus =
        gTrainingMode ? QStringLiteral("Freies Training") : QStringLiteral("Offenes Qualifying");
  } else if (s.iRaceType == 0) {
    modus = QStringLiteral("Rundenrennen (") + QString::number(s.iRaceLaps) +
            QStringLiteral(" Runden)");
    if (s.bEndAtFirstFinish) modus += QStringLiteral(", bis erster im Ziel.");
  } else if (s.iRaceType == 1) {
    // Seconds to the millisecond: a stored 90,4999999999998 reads 90,5.
    modus = QStringLiteral("Zeitrennen (") +
            basic::NumToText(std::round(s.dRaceDuration * 1000) / 1000) + QStringLiteral(")");
    if (s.bEndWhenAllFinished) modus += QStringLiteral(", bis alle im Ziel.");
  }
  if (s.bBestLapRanking) modus += QStringLiteral(" mit Rundenbestzeit");
  // The label above the grid soon shows laps and records: the mode's panel keeps saying, for
  // the whole race, that nobody saw it start.
  if (gRaceTakenUpByItself) modus += QStringLiteral(" - ohne Startampel");
  t.modus = modus;
  t.modus8 = s.sModeText;

  if (!s.bPauseActive) {
    t.clock = MinSecText(ClockSeconds());
  }
  t.powerSwitch = s.iComPort2Mode >= kPort2PowerLines;
  return t;
}

std::optional<QString> FreshLapsText(int16_t iRaceType, int16_t iRaceLaps) {
  if (iRaceType == 0) return QString::number(iRaceLaps);
  if (iRaceType == 1) return QStringLiteral("0");
  return std::nullopt;
}

QString LapListLine(int16_t iRound, double dTime, double dSpeed, const QString& fmt,
                    bool bUntimed) {
  if (bUntimed)
    return QString::number(iRound) + QLatin1Char('\t') + laptexts::kUntimed + QLatin1Char('\t');
  return QString::number(iRound) + QLatin1Char('\t') + LapText(dTime, fmt) + QLatin1Char('\t') +
         basic::Format(dSpeed, QStringLiteral("####"));
}

TwoLaneLabels TwoLaneLabelsFor(int16_t Index, int16_t iRound, double dTime, double dBestTime,
                               double dGesTime) {
  const SettingsRecord& s = Live();
  const size_t i = static_cast<size_t>(std::clamp<int>(Index, 1, 2));
  const LaneRecord& l = gLanes[static_cast<size_t>(Index)];
  const double d = laptexts::LapDistanceKm(s.iScale, s.dTrackLength);
  const QString unit = QStringLiteral("min:sec.");
  TwoLaneLabels t;
  t.lblRound = laptexts::LaneLapsText(Index, iRound, dGesTime);
  // A lane without a lap (penalty laps given in a pause, a run's start) has a no-lap value as
  // its best and 0 as its lap: the captions alone, as before its first lap.
  const double lap = laptexts::ShownLap(Index, iRound >= 1 ? dTime : 0, dBestTime);
  // The lane's own best is the best of all runs of a group race, as its printouts show it.
  const double best = dBestTime == l.dBestLap ? BestLapOfRuns(l) : dBestTime;
  const bool noBest = !laptexts::IsLap(best);
  t.lblLRunde = s.aLastLapCaption[i];
  if (laptexts::ShownLapUntimed(Index, iRound >= 1 ? dTime : 0)) {
    t.lblLRunde += laptexts::kUntimed;
  } else if (laptexts::IsLap(lap)) {
    t.lblLRunde += laptexts::LapMinutes(lap) + unit + QStringLiteral(" | ") +
                   laptexts::WholeSpeed(laptexts::ShownLapSpeed(Index, lap)) +
                   QStringLiteral(" km/h");
  }
  t.lblSRunde = s.aBestLapCaption[i];
  if (!noBest) t.lblSRunde += laptexts::LapMinutes(best) + unit;
  t.lblGesZeit = s.aTotalTimeCaption[i];
  if (dGesTime > 0)
    t.lblGesZeit +=
        laptexts::LapMinutes(dGesTime == l.dTotalTime ? ShownTotal(Index) : dGesTime) + unit;
  if (const auto bestSpeed = laptexts::SpeedForTime(d, best); bestSpeed && !noBest) {
    t.lblSRunde += QStringLiteral(" | ") + laptexts::WholeSpeed(*bestSpeed) + QStringLiteral(" km/h");
  }
  t.lblDurchSpeed = s.aAvgSpeedCaption[i];
  if (l.dTotalTime != 0)
    t.lblDurchSpeed +=
        laptexts::AverageSpeedText(static_cast<int16_t>(TotalLaps(l)), l.dTotalTime, d) +
        QStringLiteral(" km/h");
  return t;
}

Comparison CompareLanes() {
  const SettingsRecord& s = Live();
  const double d = laptexts::LapDistanceKm(s.iScale, s.dTrackLength);
  const LaneRecord& a = gLanes[1];
  const LaneRecord& b = gLanes[2];
  Comparison c;
  // The speeds of the laps the labels show.
  const auto shownSpeed = [](int16_t lane) {
    const LaneRecord& l = gLanes[static_cast<size_t>(lane)];
    return laptexts::ShownLapSpeed(lane, laptexts::ShownLap(lane, l.dLapTime, l.dBestLap));
  };
  c.lapSpeedLane1 = shownSpeed(1) > shownSpeed(2);
  c.bestLapLane1 = BestLapOfRuns(a) < BestLapOfRuns(b);
  c.averageLane1 = laptexts::AverageSpeed(static_cast<int16_t>(TotalLaps(a)), a.dTotalTime, d) >
                   laptexts::AverageSpeed(static_cast<int16_t>(TotalLaps(b)), b.dTotalTime, d);
  return c;
}

}  // namespace paneltexts
