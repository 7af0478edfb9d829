// The guide-keel light-barrier decoder: the beam edges of one passage of a coded car become
// its car ID, counted as holes (light-barrier mode 2). Times are clock ticks; the formulas
// take them as milliseconds or seconds where they name them.
#include "core/basic.h"
#include "core/debuglines.h"
#include "core/hardware.h"
#include "core/settings.h"
#include "race/lanes.h"
#include "timing/comportform.h"
#include "timing/hooks.h"

namespace {

bool Lane(int16_t L) { return L >= 1 && L <= 8; }

QString Num(double v) { return basic::NumToText(v); }
double Seconds(Ticks t) { return TicksToSeconds(t); }
double Ms(Ticks t) { return static_cast<double>(t) / kTicksPerMs; }

void Trace(const QString& line) {
  if (Live().bDebug) DebugLineAppend(line);
}

// dDeadTime is in seconds: 0.5 gives 500. A value CLng cannot convert gives 0.
int DeadTimeMs() { return basic::CLng(Live().dDeadTime * 1000.0).value_or(0); }

// The largest interval a window timer takes.
constexpr double kMaxWindowMs = 65535;

}  // namespace

// Expects the newest edge to be counted in iEdgeCount and its time stored in aEdgeTimes already.
// Edge 1 starts the dead time, edge 3 sets the reference interval and arms the window, and from
// edge 4 on a long gap or a full count ends the passage.
void HardwareForm::LSZSpur(int16_t L) {
  if (!Lane(L)) return;
  SettingsRecord& s = Live();
  LightBarrierRecord& b = gLightBarriers[L];
  const int16_t n = b.iEdgeCount;
  // Past the kept edges there is no time to read: the passage ends by its timers.
  if (n < 1 || n > kMaxEdgeTimes) {
    if (!s.bDebug && s.iSensorMode == kSensorHoleCount) s.iLastHoleCount = n;
    return;
  }
  const auto& t = b.aEdgeTimes;
  Trace(QStringLiteral("Spur:") + QString::number(L) + QStringLiteral(" Count:") +
        QString::number(n) + QStringLiteral(" Time: ") + Num(Seconds(t[n])));
  if (s.iSensorMode != kSensorHoleCount) return;

  s.iLastHoleCount = n;
  b.dEdgeInterval = t[n] - t[n - 1];
  Trace(QString::number(n) + QLatin1Char('-') + QString::number(n - 1) +
        QStringLiteral("DiffTime: ") + Num(Ms(t[n] - t[n - 1])) + QStringLiteral("   dDiffTIME:") +
        Num(Seconds(b.dEdgeInterval)));

  if (n > 3) {
    // The allowed gap shrinks as the count grows. With a limit of 8 and a reference of 10 ms, edge
    // 4 may come up to 20 ms after edge 3 and edge 5 up to 16 ms after edge 4; edge 8 ends the
    // passage whatever its gap.
    const double factor = static_cast<double>(gLightBarriers[0].aPulseCounts[4]) / n;
    const bool goesOn = factor * static_cast<double>(b.dReferenceInterval) >=
                            static_cast<double>(b.dEdgeInterval) &&
                        n < b.aPulseCounts[4];
    if (!goesOn) {
      Trace(Num(Seconds(t[n] - t[n - 1])));
      Trace(QStringLiteral("Faktor: ") + Num(factor));
      Trace(QStringLiteral("ENDEZEIT : ") + Num(factor * Seconds(b.dReferenceInterval) * 1000));
      Trace(QStringLiteral("COUNT : ") + QString::number(n) +
            QStringLiteral(" ENDE LEITKIEL erkannt"));
      LZAuswertung(L);
      return;
    }
    Trace(Num(Seconds(b.dEdgeInterval)));
  }

  if (n >= 3 && !TimerLZ[L].running()) {
    const Ticks firstToThird = t[3] - t[1];
    b.dReferenceInterval = (t[3] - t[2]) + (t[2] - t[1]);
    b.bReferenceRaised = Ms(b.dReferenceInterval) < s.dHoleMin31Time;
    if (b.bReferenceRaised) b.dReferenceInterval = SecondsToTicks(s.dHoleMin31Time / 1000.0);
    // With 20 ms from edge 1 to edge 3 and an iMaxEdgeCount of 10 the window is 200 ms, which an
    // iHoleCountTimeout of 300 lifts to 300. With 3 ms and a dHoleMin31Time of 4 the reference is
    // raised, and the window becomes 4 / 2 * 300 = 600 ms.
    double w = Ms(firstToThird) * b.iMaxEdgeCount;
    if (w >= 60000) {
      w = 500;
    } else if (w < s.iHoleCountTimeout) {
      w = s.iHoleCountTimeout;
      if (b.bReferenceRaised) w = s.dHoleMin31Time / 2 * s.iHoleCountTimeout;
    }
    const double interval = basic::RoundHalfEven(w);
    if (interval > kMaxWindowMs) return;  // the window timer cannot take it: not armed
    TimerLZ[L].setInterval(static_cast<int>(interval));
    TimerLZ[L].setEnabled(true);
    Trace(QStringLiteral("Timeout : ") + QString::number(TimerLZ[L].interval()));
    Trace(QStringLiteral("DiffMerker 3-1 :") + Num(Ms(b.dReferenceInterval)));
  } else if (n == 1) {
    TimerTotZeit[L].setEnabled(false);
    TimerTotZeit[L].setEnabled(true);
  }
}

void HardwareForm::TimerLZ_Timer(int16_t L) {
  TimerLZ[L].setInterval(0);
  TimerLZ[L].setEnabled(false);
  TimerTotZeit[L].setEnabled(false);
  LZAuswertung(L);
}

void HardwareForm::LZAuswertung(int16_t L) {
  if (!Lane(L)) return;
  LightBarrierRecord& b = gLightBarriers[L];
  const int16_t c = b.iEdgeCount;
  b.iEdgeCount = 0;
  TimerLZ[L].setEnabled(false);
  TimerTotZeit[L].setEnabled(false);
  const auto& p = b.aPulseCounts;
  // Stays 0 when the count falls in no band, and 0 is passed on like any other ID. With limits 2,
  // 4, 6, 8 and an iMaxEdgeCount of 10, counts up to 2 give 1, 3 and 4 give 2, 5 and 6 give 3, 7
  // to 9 give 4, and 10 gives 0.
  int16_t id = 0;
  if (c < p[2] - 1 && c <= p[1])
    id = 1;
  else if (p[2] - 1 <= c && c < p[3] - 1)
    id = 2;
  else if (p[3] - 1 <= c && c < p[4] - 1)
    id = 3;
  else if (p[4] - 1 <= c && c < b.iMaxEdgeCount)
    id = 4;
  b.iCarId = id;
  Trace(QStringLiteral("Timer : ") + QString::number(TimerLZ[L].interval()));
  Trace(QStringLiteral("-->CAR ID : ") + QString::number(id) + QStringLiteral("  SPUR:") +
        QString::number(L) + QStringLiteral("      Runde: ") +
        QString::number(gLanes[id].iLaps - 1));
  LS_EVENTNOW(b.iCarId, L);
}

// Nothing evaluated the passage within the dead time, so its edges are dropped without a car
// event. One or two stray edges end here, as the window is armed only from the third edge on.
void HardwareForm::TimerTotZeit_Timer(int16_t L) {
  TimerTotZeit[L].setEnabled(false);
  Trace(QStringLiteral("TOTZEITTIMER : ") + QString::number(TimerTotZeit[L].interval()));
  Trace(QStringLiteral("id : Keine Auswertung "));
  InitLSZ(L);
}

// LZAuswertung passes the car ID in intSpur and the lane in iKontakt. During the input test the
// crossing goes to the test display alone and counts no lap.
void HardwareForm::LS_EVENTNOW(int16_t intSpur, int16_t iKontakt) {
  InitLSZQuick(iKontakt);
  Live().iLastCarId = intSpur;
  if (bInputTestActive) {
    if (Hooks().Comport1TestAnzeige) Hooks().Comport1TestAnzeige(intSpur, iKontakt);
  } else {
    RaceEntry().CarEvent(intSpur, iKontakt);
  }
}

// A number below 1 resets the lanes from 1 to the lane count, at most 8; a number above 8 resets
// none.
void HardwareForm::InitLSZ(int16_t iSpurNummer) {
  const SettingsRecord& s = Live();
  int first = iSpurNummer;
  int last = iSpurNummer;
  if (iSpurNummer < 1) {
    first = 1;
    last = LaneCount();
  }
  const LightBarrierRecord& master = gLightBarriers[0];
  for (int L = std::max(first, 1); L <= std::min(last, 8); ++L) {
    LightBarrierRecord& b = gLightBarriers[L];
    b.iEdgeCount = 0;
    b.aEdgeTimes[0] = GetExactSeconds();
    if (s.iSensorMode == kSensorHoleCount) {
      TimerLZ[L].setEnabled(false);
      TimerTotZeit[L].setEnabled(false);
    }
    // The lanes work with copies of the limits, so a change in entry 0 needs this call to reach a
    // lane's bands.
    for (int k = 1; k <= 4; ++k) b.aPulseCounts[k] = master.aPulseCounts[k];
    b.iMaxEdgeCount = static_cast<int16_t>(master.aPulseCounts[4] + 2);
    TimerTotZeit[L].setInterval(DeadTimeMs());
    TimerTotZeit[L].setEnabled(false);
  }
}

// Clears the measurements of one passage; limits, dead time and aEdgeTimes[0] stay as InitLSZ left
// them.
void HardwareForm::InitLSZQuick(int16_t iSpurNummer) {
  if (!Lane(iSpurNummer)) return;
  LightBarrierRecord& b = gLightBarriers[iSpurNummer];
  b.iEdgeCount = 0;
  TimerLZ[iSpurNummer].setEnabled(false);
  TimerTotZeit[iSpurNummer].setEnabled(false);
  b.aEdgeTimes[1] = 0;
  b.aEdgeTimes[3] = 0;
  b.dReferenceInterval = 0;
  b.bReferenceRaised = false;
}
